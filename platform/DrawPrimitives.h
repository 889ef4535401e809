#pragma once
// Software pixel routines over the current draw target: page fills and
// copies, pixels, lines, rectangles, circles, saved blocks, picture blits
// (transparent, windowed, mirrored, scaled; 16-bit and 8-bit pictures) and
// the glyph writer of the text output.
//
// A draw target is 16-bit (RGB565, or 5:5:5 on a 15-bit screen) or 32-bit
// (0x00RRGGBB, the engine's frame). Colours given to these routines are in
// the target's format. Pictures for the transparent blits are RGB565 (8-bit
// pictures index a table of RGB565 colours) and are widened on a 32-bit
// target; saved blocks and the opaque copies hold pixels of the target's own
// format. Nothing is ever written outside the target.

#include <cstdint>

struct DrawState {
    uint8_t* buffer = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes
    int bitsPerPixel = 32;
    // x from clipX0 up to but not including clipX1; y likewise.
    int clipX0 = 0;
    int clipY0 = 0;
    int clipX1 = 0;
    int clipY1 = 0;
    int pixelMode = 0;  // 0 set, 1 AND, 2 OR, 3 XOR
    uint32_t lineColor = 0;
    int screenPixelFormat = 16;  // 15 or 16
    // Text: glyph bitmaps, codes first .. end - 1, cursor and its step.
    const uint8_t* glyphs = nullptr;
    int glyphWidth = 0;
    int glyphHeight = 0;
    int firstCode = 0;
    int endCode = 0;
    int cursorX = 0;
    int cursorY = 0;
    int stepX = 0;
    int stepY = 0;
    int lineStartX = 0;
    int nextLineY = 0;
    // Scaled blits: integer step and remainder in thousandths per axis.
    int scaleStepX = 1;
    int scaleRemX = 0;
    int scaleStepY = 1;
    int scaleRemY = 0;
};

DrawState& Drawing();
void ResetDrawing();

// Sub-rectangle of a picture.
struct PictureWindow {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// --- pure colour helpers ---
// 5:6:5 to 0x00RRGGBB, each channel widened by repeating its top bits.
uint32_t Rgb565ToXrgb(uint16_t colour);
uint16_t XrgbToRgb565(uint32_t colour);
// A 5:6:5 colour for a 15-bit screen: c other than 0 and 0xFFFF becomes
// 5:5:5 with the lowest green bit dropped, and 1 when that is 0.
uint16_t MapColor565(uint16_t colour, int screenPixelFormat);
// Two 5:6:5 pixels of a 32-bit word to 5:5:5.
inline uint32_t Pair565To555(uint32_t w) {
    return ((w >> 1) & 0x7FE07FE0u) | (w & 0x001F001Fu);
}

// --- target ---
void SetDrawBuffer(void* address);
void SetDrawGeometry(int width, int height, int pitchBytes, int bitsPerPixel);
void SetClipRegion(int x0, int y0, int x1, int y1);

// --- pages ---
void FillScreen(uint32_t colour);
void FillRows(uint32_t colour);
void CopyScreen(void* destination, const void* source);
void CopyPage565To555(void* destination, int rows);

// --- pixels, lines, shapes ---
void PutPixel(int x, int y, uint32_t colour);
uint32_t GetPixel(int x, int y);
void DrawLineMapped(int x0, int y0, int x1, int y1, uint32_t colour);
void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour);
void PlotLinePixel(int x, int y);
void DrawRect(int x0, int y0, int x1, int y1, uint32_t colour);
void FillRect(int x0, int y0, int x1, int y1, uint32_t colour);
void DrawFilledRect(int x0, int y0, int x1, int y1, uint32_t topLeft, uint32_t bottomRight,
                    uint32_t fill);
void DrawCircle(int x, int y, int radius, uint32_t colour);
void FillCircle(int x, int y, int radius, uint32_t colour);

// --- blocks and opaque copies (target format) ---
// Bytes a block of width × height needs on the current target.
int BlockBytes(int width, int height);
void SaveRect(void* block, int x, int y, int width, int height);
void GetBlock(void* block, int x, int y, int width, int height);
void PutBlock(const void* picture, int x, int y);
void PutBlockAt(const void* picture, int x, int y);
void CopyPictureToScreen(const void* picture, int x, int y);
void CopyPictureRect(const void* picture, const PictureWindow& window, int x, int y);
void DrawPictureCentered(const void* picture);

// --- transparent blits of RGB565 pictures; 1 when something was drawn ---
int BlitTransparent(const void* picture, int x, int y);
int BlitTransparentWindow(const void* picture, const PictureWindow& window, int x, int y);
int BlitTransparentMirrorH(const void* picture, const PictureWindow& window, int x, int y);
int BlitTransparentMirrorV(const void* picture, const PictureWindow& window, int x, int y);
int BlitTransparentMirrorHV(const void* picture, const PictureWindow& window, int x, int y);
void SetScaleX(int sourceWidth, int targetWidth);
void SetScaleY(int sourceHeight, int targetHeight);
int BlitScaledTransparent(const void* picture, int x, int y, int width, int height);

// --- 8-bit pictures through a table of RGB565 colours; byte 0 transparent ---
int Blit8(const void* picture, const uint16_t* colours, int x, int y);
int Blit8Window(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                int y);
int Blit8MirrorH(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                 int y);
int Blit8MirrorV(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                 int y);
int Blit8MirrorHV(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                  int y);
int Blit8Scaled(const void* picture, const uint16_t* colours, int x, int y, int width, int height);

// Draws the picture (from source x, y) at the top-left `speed` times per
// level, every 5:5:5 channel limited to a level rising from 0 to 0x7FFF (or
// falling) in steps of 1057.
void FadeInPicture(const void* picture, int sourceX, int sourceY, int speed);
void FadeOutPicture(const void* picture, int sourceX, int sourceY, int speed);

// --- glyphs ---
void SetFont(const uint8_t* glyphs, int width, int height, int firstCode, int endCode);
void SetCursorRaw(int x, int y);
void AdvanceCursor();
// Writes a glyph at the cursor without moving it: set bits in the
// foreground, clear bits in the background unless it is negative
// (transparent). Clipped to the clip rectangle and the target.
void DrawGlyphClipped(int character, int32_t foreground, int32_t background);
// The same, clipped to the target only.
void DrawGlyphAtFast(int character, int x, int y, int32_t foreground, int32_t background);
void DrawGlyphFast(int character, int32_t foreground, int32_t background);
