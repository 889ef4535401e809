/*
 * Copies 16-bit pool pictures into the 32-bit frame. The public drawers only choose a position and
 * a column count; Blit then checks the picture against the screen, clips the rectangle and expands
 * the texels. ScreenTarget takes the screen size from Startup, so that must be set before a target
 * is made here.
 */
#include "PictureDrawing.h"

#include <algorithm>

#include "DataPools.h"
#include "EngineGlobals.h"
#include "FrameStages.h"

namespace {

bool FitsScreen(const FrameTarget& screen, const PictureHeader* picture) {
    return screen.pixels && picture && picture->width > 0 && picture->height > 0 &&
           picture->width <= screen.screenWidth && picture->height <= screen.screenHeight;
}

// Columns 0 .. columns - 1 of the picture at (x, y), clipped to the screen.
void Blit(const FrameTarget& screen, const PictureHeader* picture, int32_t x, int32_t y,
          int32_t columns) {
    if (!FitsScreen(screen, picture)) return;
    // A wipe may ask for more columns than the picture has; the smaller count keeps the reads
    // inside one row of texels.
    const int32_t width = std::min<int32_t>(picture->width, columns);
    const int32_t x0 = std::max(x, 0);
    const int32_t x1 = std::min(x + width, screen.screenWidth);
    const int32_t y0 = std::max(y, 0);
    const int32_t y1 = std::min(y + picture->height, screen.screenHeight);
    const uint16_t* texels = PicturePixels16(picture);
    for (int32_t row = y0; row < y1; ++row) {
        // row - y turns a screen row back into a picture row: at y = -3 the first drawn row is 0
        // and reads picture row 3. Columns work the same way.
        const uint16_t* source = texels + static_cast<ptrdiff_t>(row - y) * picture->width;
        uint32_t* target = screen.pixels + static_cast<ptrdiff_t>(row) * screen.pitch;
        for (int32_t column = x0; column < x1; ++column) {
            const uint16_t texel = source[column - x];
            if (texel != 0) target[column] = ExpandTexel(texel);
        }
    }
}

int32_t CentreX(const FrameTarget& screen, const PictureHeader* picture) {
    return (screen.screenWidth - picture->width) / 2;
}
int32_t CentreY(const FrameTarget& screen, const PictureHeader* picture) {
    return (screen.screenHeight - picture->height) / 2;
}

}  // namespace

FrameTarget ScreenTarget(uint32_t* frame, int32_t pitch) {
    return {frame, pitch, Startup.ScreenWidth, Startup.ScreenHeight};
}

void DrawPictureAt(const FrameTarget& screen, const PictureHeader* picture, int32_t x, int32_t y) {
    if (!picture) return;
    Blit(screen, picture, x, y, picture->width);
}

void DrawPictureCentred(const FrameTarget& screen, const PictureHeader* picture) {
    // Must come before the call: CentreX and CentreY read the picture's size before Blit can test
    // the pointer.
    if (!picture) return;
    Blit(screen, picture, CentreX(screen, picture), CentreY(screen, picture), picture->width);
}

void DrawPictureWipe(const FrameTarget& screen, const PictureHeader* picture, int32_t columns) {
    if (!picture || columns <= 0) return;
    Blit(screen, picture, CentreX(screen, picture), CentreY(screen, picture), columns);
}

void DrawBanner(uint32_t* frame, int32_t pitch, int32_t picture) {
    DrawPictureAt(ScreenTarget(frame, pitch), GfxPicture(picture), 0, 0);
}
