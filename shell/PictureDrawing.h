#pragma once
// Pool pictures drawn into the 32-bit frame (0x00RRGGBB): each RGB565 texel
// is expanded to 8 bits a channel and texel 0 is transparent. A picture larger
// than the screen is not drawn; every drawer clips to the screen, so no
// position writes outside the frame.

#include <cstdint>

#include "FrameDriver.h"
#include "ResourceFormats.h"

// red = (t >> 11) * 8, green = ((t >> 5) & 0x3F) * 4, blue = (t & 0x1F) * 8.
constexpr uint32_t ExpandTexel(uint16_t texel) {
    return (static_cast<uint32_t>(texel >> 11) * 8u) << 16 |
           (static_cast<uint32_t>((texel >> 5) & 0x3F) * 4u) << 8 |
           static_cast<uint32_t>(texel & 0x1F) * 8u;
}

// The frame at `frame` with the screen size of the run (Startup).
FrameTarget ScreenTarget(uint32_t* frame, int32_t pitch);

// At (x, y).
void DrawPictureAt(const FrameTarget& screen, const PictureHeader* picture, int32_t x, int32_t y);
// In the middle of the screen.
void DrawPictureCentred(const FrameTarget& screen, const PictureHeader* picture);
// In the middle of the screen, only the first `columns` columns of each row
// (the loading progress bar).
void DrawPictureWipe(const FrameTarget& screen, const PictureHeader* picture, int32_t columns);
