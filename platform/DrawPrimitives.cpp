/*
 * Draws pixels, lines, boxes, circles, pictures, fades and glyphs by software into a caller's 16-
 * or 32-bit pixel buffer. All of it works on one shared state, g, so buffer and geometry have to
 * be set before anything shows, and the clip, font, pixel mode and cursor stay as last set. Lines,
 * boxes, circles and single pixels end in StorePixel, which applies the pixel mode; pictures,
 * fades and glyphs end in WritePixel, which does not. Unscaled pictures meet in Blit, scaled ones
 * in ScaledBlit. Some entry points cut to the clip rectangle and others only to the target, so
 * which one is called matters.
 */
#include "DrawPrimitives.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

DrawState g;

// Half-open: x1 and y1 lie just outside, so {0, 0, 640, 480} holds columns 0 to 639, and a
// rectangle with x0 equal to x1 holds nothing.
struct Rect {
    int x0, y0, x1, y1;
    bool Empty() const { return x0 >= x1 || y0 >= y1; }
};

// Any depth but 32 is handled as 16 bits by the callers; SetDrawGeometry lets only these two
// values in.
bool Is32() {
    return g.bitsPerPixel == 32;
}
bool HasTarget() {
    return g.buffer && g.width > 0 && g.height > 0 && g.pitch > 0;
}

Rect TargetArea() {
    return {0, 0, g.width, g.height};
}

// The clip rectangle, never reaching outside the target.
Rect ClipArea() {
    // A clip wholly outside the target gives an inverted rectangle, which Inside and the drawing
    // loops treat as empty.
    return {std::max(0, g.clipX0), std::max(0, g.clipY0), std::min(g.width, g.clipX1),
            std::min(g.height, g.clipY1)};
}

bool Inside(const Rect& r, int x, int y) {
    return x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1;
}

template <class P>
P* PixelAt(int x, int y) {
    // The pitch counts bytes and x counts pixels, so the row is found on the byte pointer and x is
    // added after the cast. Nothing is checked here: callers must have tested HasTarget and the
    // bounds.
    return reinterpret_cast<P*>(g.buffer + static_cast<ptrdiff_t>(y) * g.pitch) + x;
}

// Modes 1, 2 and 3 are AND, OR and XOR with what is already there; any other value replaces it.
// Drawing the same thing twice with XOR restores the old pixels.
uint32_t Combine(uint32_t old, uint32_t colour, int mode) {
    switch (mode) {
        case 1:
            return old & colour;
        case 2:
            return old | colour;
        case 3:
            return old ^ colour;
        default:
            return colour;
    }
}

// Writes one pixel known to lie in the target, with the pixel mode.
void StorePixel(int x, int y, uint32_t colour) {
    if (Is32()) {
        uint32_t* p = PixelAt<uint32_t>(x, y);
        *p = Combine(*p, colour, g.pixelMode);
    } else {
        uint16_t* p = PixelAt<uint16_t>(x, y);
        *p = static_cast<uint16_t>(Combine(*p, colour, g.pixelMode));
    }
}

// Writes one pixel known to lie in the target, ignoring the pixel mode.
void WritePixel(int x, int y, uint32_t colour) {
    if (Is32()) {
        *PixelAt<uint32_t>(x, y) = colour;
    } else {
        *PixelAt<uint16_t>(x, y) = static_cast<uint16_t>(colour);
    }
}

uint32_t ReadPixel(int x, int y) {
    return Is32() ? *PixelAt<uint32_t>(x, y) : *PixelAt<uint16_t>(x, y);
}

// A 16-bit colour as the target shows it.
uint32_t From565(uint16_t colour) {
    // A 16-bit target gets the colour unchanged, even when screenPixelFormat is 15; only
    // MapColor565 turns single colours into that layout.
    return Is32() ? Rgb565ToXrgb(colour) : colour;
}

struct Picture {
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
};

// A picture block is a 16-bit width, a 16-bit height and then the pixels, row after row without
// padding. The header is read with memcpy because the block need not be aligned. The result points
// into the block, which must outlive it; a null block gives a picture of size 0 without pixels.
Picture ReadPicture(const void* block) {
    Picture p;
    if (!block) return p;
    int16_t w, h;
    std::memcpy(&w, block, 2);
    std::memcpy(&h, static_cast<const uint8_t*>(block) + 2, 2);
    p.width = w;
    p.height = h;
    p.pixels = static_cast<const uint8_t*>(block) + 4;
    return p;
}

// The source decides both the bytes per pixel and the conversion: Rgb565 is converted for the
// target, Indexed8 goes through a colour table, and TargetFormat holds pixels as the target stores
// them, so its size follows the current depth.
enum class Source { Rgb565, Indexed8, TargetFormat };

// Raw value of a picture pixel.
uint32_t Fetch(const Picture& p, Source s, int x, int y) {
    // No bounds are checked: x and y must lie in the picture. The index is computed in size_t so
    // that large pictures do not overflow an int.
    size_t index = static_cast<size_t>(y) * p.width + x;
    if (s == Source::Indexed8) return p.pixels[index];
    if (s == Source::Rgb565) {
        uint16_t v;
        std::memcpy(&v, p.pixels + 2 * index, 2);
        return v;
    }
    if (Is32()) {
        uint32_t v;
        std::memcpy(&v, p.pixels + 4 * index, 4);
        return v;
    }
    uint16_t v;
    std::memcpy(&v, p.pixels + 2 * index, 2);
    return v;
}

uint32_t Shown(uint32_t raw, Source s, const uint16_t* colours) {
    // The table holds 565 colours and needs an entry for each index the picture uses. Without a
    // table, the pixels come out black.
    if (s == Source::Indexed8) return From565(colours ? colours[raw & 0xFF] : 0);
    if (s == Source::Rgb565) return From565(static_cast<uint16_t>(raw));
    return raw;
}

// Handed to Blit by value, since Blit rewrites the window and the position while cutting them.
struct BlitSpec {
    Picture picture;
    PictureWindow window;
    int x = 0;
    int y = 0;
    Source source = Source::Rgb565;
    const uint16_t* colours = nullptr;
    bool transparent = true;
    bool mirrorH = false;
    bool mirrorV = false;
    Rect area{};
};

// One routine for every unscaled copy: the picture's window, mirrored as
// asked, drawn at (x, y) within the area. Returns 1 when any of it lies in
// the area.
int Blit(BlitSpec s) {
    if (!HasTarget() || !s.picture.pixels) return 0;
    PictureWindow& w = s.window;
    // The window never reaches outside the picture.
    int wx0 = std::max(0, w.x), wy0 = std::max(0, w.y);
    int wx1 = std::min(s.picture.width, w.x + w.width);
    int wy1 = std::min(s.picture.height, w.y + w.height);
    if (wx0 >= wx1 || wy0 >= wy1) return 0;
    // What was cut from the window's left and top moves the target position by as much, so the
    // rest stays in place. With w.x = -3, a width of 10 and s.x = 20, columns 0 to 6 of the
    // picture are drawn from x = 23.
    s.x += wx0 - w.x;
    s.y += wy0 - w.y;
    w = {wx0, wy0, wx1 - wx0, wy1 - wy0};
    Rect d{std::max(s.x, s.area.x0), std::max(s.y, s.area.y0), std::min(s.x + w.width, s.area.x1),
           std::min(s.y + w.height, s.area.y1)};
    if (d.Empty()) return 0;
    for (int dy = d.y0; dy < d.y1; ++dy) {
        int i = dy - s.y;
        // Mirroring counts back from the window's last row, within the window and not the whole
        // picture. For a window with y = 4 and height 4, target rows 0 to 3 read picture rows 7,
        // 6, 5 and 4.
        int sy = s.mirrorV ? w.y + w.height - 1 - i : w.y + i;
        for (int dx = d.x0; dx < d.x1; ++dx) {
            int j = dx - s.x;
            int sx = s.mirrorH ? w.x + w.width - 1 - j : w.x + j;
            uint32_t raw = Fetch(s.picture, s.source, sx, sy);
            // Transparency is tested on the raw value, before conversion: in an indexed picture
            // index 0 is left out whatever colour the table gives it.
            if (s.transparent && raw == 0) continue;
            WritePixel(dx, dy, Shown(raw, s.source, s.colours));
        }
    }
    // Tells that the rectangle overlapped the area, not that a pixel was written: a wholly
    // transparent overlap also gives 1.
    return 1;
}

PictureWindow Whole(const Picture& p) {
    return {0, 0, p.width, p.height};
}

// The transparent family draws nothing of a picture narrower than 4 pixels
// or without rows.
int ClippedBlit(const void* block, const PictureWindow* window, int x, int y, Source source,
                const uint16_t* colours, bool mirrorH, bool mirrorV) {
    Picture p = ReadPicture(block);
    if (p.width < 4 || p.height <= 0) return 0;
    BlitSpec s;
    s.picture = p;
    s.window = window ? *window : Whole(p);
    s.x = x;
    s.y = y;
    s.source = source;
    s.colours = colours;
    s.mirrorH = mirrorH;
    s.mirrorV = mirrorV;
    s.area = ClipArea();
    return Blit(s);
}

void OpaqueCopy(const void* block, const PictureWindow* window, int x, int y, const Rect& area) {
    Picture p = ReadPicture(block);
    if (p.width <= 0 || p.height <= 0) return;
    BlitSpec s;
    s.picture = p;
    s.window = window ? *window : Whole(p);
    s.x = x;
    s.y = y;
    // The pixels are copied as they are, so the block must have been made for the target's current
    // depth. Value 0 is drawn like any other.
    s.source = Source::TargetFormat;
    s.transparent = false;
    s.area = area;
    Blit(s);
}

// Advances a scaled source position by one target step.
void ScaleStep(int& position, int& thousandths, int step, int remainder) {
    // Keeps the position as a whole part and thousandths. From 10 source pixels to 4, the step is
    // 2 and the remainder 500, so the positions are 0, 2, 5 and 7. Enlarging 4 to 8 gives step 0
    // and remainder 500, and each pixel is used twice.
    position += step;
    thousandths += remainder;
    if (thousandths >= 1000) {
        thousandths -= 1000;
        ++position;
    }
}

int ScaledBlit(const void* block, const uint16_t* colours, Source source, int x, int y, int width,
               int height) {
    Picture p = ReadPicture(block);
    if (!HasTarget() || p.width < 4 || p.height <= 0 || width <= 0 || height <= 0) return 0;
    // Overwrites the scale steps in the shared state, so values set earlier through SetScaleX and
    // SetScaleY are gone after a scaled copy.
    SetScaleX(p.width, width);
    SetScaleY(p.height, height);
    Rect area = ClipArea();
    bool drawn = false;
    int sy = 0, fy = 0;
    for (int i = 0; i < height && sy < p.height; ++i) {
        int dy = y + i;
        if (dy >= area.y0 && dy < area.y1) {
            int sx = 0, fx = 0;
            for (int j = 0; j < width && sx < p.width; ++j) {
                int dx = x + j;
                if (dx >= area.x0 && dx < area.x1) {
                    drawn = true;
                    uint32_t raw = Fetch(p, source, sx, sy);
                    if (raw != 0) WritePixel(dx, dy, Shown(raw, source, colours));
                }
                // The source moves on for clipped columns too, as it does below for clipped rows;
                // otherwise the visible part would start with the wrong pixels.
                ScaleStep(sx, fx, g.scaleStepX, g.scaleRemX);
            }
        }
        ScaleStep(sy, fy, g.scaleStepY, g.scaleRemY);
    }
    return drawn ? 1 : 0;
}

// Spreads 5 bits over 8 by repeating the top bits below, so that full stays full: 31 gives 248 | 7
// = 255, while a plain shift would stop at 248.
uint32_t Widen5(uint32_t c) {
    return (c << 3) | (c >> 2);
}

// Draws the picture from (sourceX, sourceY) on at the target's top left corner, with each channel
// capped at the level's. Clip and pixel mode play no part. A source position past the picture's
// edge makes rows or cols zero or negative, and nothing is drawn.
void DrawFadeLevel(const Picture& p, int sourceX, int sourceY, int level) {
    int lr = (level >> 10) & 31, lg = (level >> 5) & 31, lb = level & 31;
    int rows = std::min(g.height, p.height - sourceY);
    int cols = std::min(g.width, p.width - sourceX);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            auto v = static_cast<uint16_t>(Fetch(p, Source::Rgb565, sourceX + x, sourceY + y));
            int r = std::min<int>(v >> 11, lr);
            // Green is cut to 5 bits to be compared with the 5-bit level. On a 565 target its
            // lowest bit therefore stays 0, even at the last level of a fade-in.
            int gr = std::min<int>((v >> 6) & 31, lg);
            int b = std::min<int>(v & 31, lb);
            uint32_t out;
            if (Is32()) {
                out = Widen5(r) << 16 | Widen5(gr) << 8 | Widen5(b);
            } else if (g.screenPixelFormat == 15) {
                out = static_cast<uint32_t>(r << 10 | gr << 5 | b);
            } else {
                // Green's 5 bits go to the upper five of its 6-bit field, hence the shift by 6.
                out = static_cast<uint32_t>(r << 11 | gr << 6 | b);
            }
            WritePixel(x, y, out);
        }
    }
}

void Fade(const void* block, int sourceX, int sourceY, int speed, bool in) {
    Picture p = ReadPicture(block);
    if (!HasTarget() || p.width <= 0 || p.height <= 0 || sourceX < 0 || sourceY < 0) return;
    constexpr int kStep = 1057;  // one step in each 5:5:5 channel
    for (int n = 0; n <= 31; ++n) {
        // Runs through 32 levels, from 0 to 31 * 1057 = 32767 (31 in each channel), or back down
        // to black for a fade-out.
        int level = (in ? n : 31 - n) * kStep;
        // There is no timer: a level lasts as long as its redraws take, so a larger speed makes
        // the fade slower. Values below 1 count as 1.
        for (int repeat = 0; repeat < std::max(1, speed); ++repeat) {
            DrawFadeLevel(p, sourceX, sourceY, level);
        }
    }
}

// Draws one character from the bitmap font. endCode is the first code past the font, and codes
// outside the range draw nothing. A negative background leaves the unset pixels as they are; a
// negative foreground has no such meaning and is only masked, so -1 gives all colour bits set.
void Glyph(int character, int x, int y, int32_t foreground, int32_t background, const Rect& area) {
    if (!HasTarget() || !g.glyphs || character < g.firstCode || character >= g.endCode) return;
    int rowBytes = g.glyphWidth / 8;
    // Glyphs lie one after another, each glyphHeight * rowBytes long. In an 8x16 font starting at
    // code 32, code 65 begins at byte 16 * 1 * 33 = 528.
    const uint8_t* bits =
        g.glyphs + static_cast<size_t>(g.glyphHeight) * rowBytes * (character - g.firstCode);
    uint32_t mask = Is32() ? 0x00FFFFFFu : 0xFFFFu;
    uint32_t fg = static_cast<uint32_t>(foreground) & mask;
    uint32_t bg = static_cast<uint32_t>(background) & mask;
    for (int r = 0; r < g.glyphHeight; ++r) {
        int py = y + r;
        if (py < area.y0 || py >= area.y1) continue;
        for (int c = 0; c < g.glyphWidth; ++c) {
            int px = x + c;
            if (px < area.x0 || px >= area.x1) continue;
            // The highest bit of each byte is its leftmost pixel.
            bool set = bits[r * rowBytes + c / 8] & (0x80 >> (c % 8));
            if (set) {
                WritePixel(px, py, fg);
            } else if (background >= 0) {
                WritePixel(px, py, bg);
            }
        }
    }
}

}  // namespace

// Gives the state itself, not a copy: values written through it take effect at once and skip the
// checks in the setters.
DrawState& Drawing() {
    return g;
}

void ResetDrawing() {
    g = DrawState{};
}

// Repeats the top bits of each channel in the freed low ones, so 0xFFFF becomes 0xFFFFFF and
// 0xF800 becomes 0xFF0000. The top byte stays 0.
uint32_t Rgb565ToXrgb(uint16_t c) {
    uint32_t r = c >> 11, gr = (c >> 5) & 63, b = c & 31;
    return ((r << 3) | (r >> 2)) << 16 | ((gr << 2) | (gr >> 4)) << 8 | ((b << 3) | (b >> 2));
}

// Drops the low bits without rounding. A colour widened by Rgb565ToXrgb comes back unchanged.
uint16_t XrgbToRgb565(uint32_t c) {
    return static_cast<uint16_t>(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F));
}

// Turns 565 into 555 for a format 15 screen, dropping green's lowest bit: 0xF800 becomes 0x7C00. 0
// and 0xFFFF pass through as they are.
uint16_t MapColor565(uint16_t c, int screenPixelFormat) {
    if (screenPixelFormat != 15 || c == 0 || c == 0xFFFF) return c;
    auto mapped = static_cast<uint16_t>((((c >> 6) << 5) & 0x7FFF) | (c & 0x1F));
    // A colour that was not 0 must not become 0, the value the transparent copies leave out:
    // 0x0020, green's lowest bit alone, would map to 0 and becomes 1 instead.
    return mapped ? mapped : 1;
}

// Keeps only the pointer: the memory stays the caller's, must hold pitch * height bytes and must
// live as long as it is drawn to. Null turns drawing off, since HasTarget then fails.
void SetDrawBuffer(void* address) {
    g.buffer = static_cast<uint8_t*>(address);
}

void SetDrawGeometry(int width, int height, int pitchBytes, int bitsPerPixel) {
    g.width = std::max(0, width);
    g.height = std::max(0, height);
    g.bitsPerPixel = bitsPerPixel == 16 ? 16 : 32;
    // A pitch too small for a row is raised to the row's own size, for example to 1280 bytes for
    // 640 pixels of 16 bits, so that rows cannot overlap.
    g.pitch = std::max(pitchBytes, g.width * (g.bitsPerPixel / 8));
}

// Stored unchecked; ClipArea cuts it to the target at each use, so it may be set before the
// geometry and survives a change of size. x1 and y1 are exclusive.
void SetClipRegion(int x0, int y0, int x1, int y1) {
    g.clipX0 = x0;
    g.clipY0 = y0;
    g.clipX1 = x1;
    g.clipY1 = y1;
}

void FillScreen(uint32_t colour) {
    if (!HasTarget()) return;
    // The bytes behind each row up to the pitch are filled too.
    size_t bytes = static_cast<size_t>(g.pitch) * g.height;
    if (Is32()) {
        std::fill_n(reinterpret_cast<uint32_t*>(g.buffer), bytes / 4, colour);
    } else {
        std::fill_n(reinterpret_cast<uint16_t*>(g.buffer), bytes / 2,
                    static_cast<uint16_t>(colour));
    }
}

void FillRows(uint32_t colour) {
    if (!HasTarget()) return;
    // Only whole bands of 16 rows are filled: with a height of 200 there are 12, and the last 8
    // rows keep their content.
    int bands = g.height / 16;
    for (int band = 0; band < bands; ++band) {
        for (int y = band * 16; y < band * 16 + 16; ++y) {
            uint8_t* row = g.buffer + static_cast<ptrdiff_t>(y) * g.pitch;
            if (Is32()) {
                std::fill_n(reinterpret_cast<uint32_t*>(row), g.pitch / 4, colour - band);
            } else {
                // Two pixels are handled as one 32-bit word, so the band number is taken from the
                // first of the pair and reaches the second only by a borrow: colour 2 in band 3
                // gives 0x0001FFFF, that is 0xFFFF and then 1.
                uint32_t word = (colour & 0xFFFF) * 0x10001u - band;
                auto* px = reinterpret_cast<uint16_t*>(row);
                for (int i = 0; i + 1 < g.pitch / 2; i += 2) {
                    px[i] = static_cast<uint16_t>(word);
                    px[i + 1] = static_cast<uint16_t>(word >> 16);
                }
            }
        }
    }
}

// Copies width * height pixels in one piece and ignores the pitch, so both sides must hold their
// rows without gaps. It uses the geometry but not the draw buffer, and the two areas may overlap.
void CopyScreen(void* destination, const void* source) {
    if (!destination || !source || g.width <= 0 || g.height <= 0) return;
    std::memmove(destination, source,
                 static_cast<size_t>(g.width) * g.height * (g.bitsPerPixel / 8));
}

void CopyPage565To555(void* destination, int rows) {
    if (!destination || !HasTarget() || rows <= 0) return;
    rows = std::min(rows, g.height);
    // Converts two 16-bit pixels at a time, with the bytes behind each row up to the pitch
    // included: the destination needs rows * pitch bytes and gets the same row layout.
    size_t words = static_cast<size_t>(rows) * g.pitch / 4;
    auto* out = static_cast<uint8_t*>(destination);
    for (size_t i = 0; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, g.buffer + 4 * i, 4);
        w = Pair565To555(w);
        std::memcpy(out + 4 * i, &w, 4);
    }
}

void PutPixel(int x, int y, uint32_t colour) {
    // Only the target limits this, not the clip rectangle, while GetPixel answers 0 outside the
    // clip, which cannot be told from a pixel of value 0.
    if (!HasTarget() || !Inside(TargetArea(), x, y)) return;
    if (!Is32()) colour = MapColor565(static_cast<uint16_t>(colour), g.screenPixelFormat);
    StorePixel(x, y, colour);
}

uint32_t GetPixel(int x, int y) {
    if (!HasTarget() || !Inside(ClipArea(), x, y)) return 0;
    return ReadPixel(x, y);
}

// For colours given as 565 where the 16-bit screen may be 555; DrawLine itself takes the colour as
// the target stores it.
void DrawLineMapped(int x0, int y0, int x1, int y1, uint32_t colour) {
    if (!Is32()) colour = MapColor565(static_cast<uint16_t>(colour), g.screenPixelFormat);
    DrawLine(x0, y0, x1, y1, colour);
}

// Takes its colour from g.lineColor, which DrawLine and DrawCircle set first.
void PlotLinePixel(int x, int y) {
    if (HasTarget() && Inside(ClipArea(), x, y)) StorePixel(x, y, g.lineColor);
}

void DrawLine(int x0, int y0, int x1, int y1, uint32_t colour) {
    g.lineColor = colour;
    if (!HasTarget()) return;
    Rect area = ClipArea();
    if (x0 == x1) {
        // Vertical: rows y0 up to but not including y1.
        if (x0 < area.x0 || x0 >= area.x1) return;
        // The larger row is left out whichever end comes first: 5 to 10 and 10 to 5 both draw rows
        // 5 to 9. A line whose two ends are the same point also comes here and draws nothing.
        int top = std::max(std::min(y0, y1), area.y0);
        int end = std::min(std::max(y0, y1), area.y1);
        for (int y = top; y < end; ++y) StorePixel(x0, y, colour);
        return;
    }
    if (y0 == y1) {
        // Horizontal: columns x0 to x1 inclusive.
        if (y0 < area.y0 || y0 >= area.y1) return;
        int left = std::min(x0, x1), right = std::max(x0, x1);
        if (static_cast<int64_t>(right) - left > 32766) return;
        for (int x = std::max(left, area.x0); x <= std::min(right, area.x1 - 1); ++x) {
            StorePixel(x, y0, colour);
        }
        return;
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // Sloped lines include both ends. After the swap x only grows, and sy carries the vertical
    // direction. The error starts at half the longer side, which centres the steps: (0, 0) to (4,
    // 2) plots (0, 0), (1, 0), (2, 1), (3, 1) and (4, 2).
    int dx = x1 - x0, dy = std::abs(y1 - y0), sy = y1 > y0 ? 1 : -1;
    if (dx >= dy) {
        int error = dx / 2;
        for (int x = x0, y = y0; x <= x1; ++x) {
            PlotLinePixel(x, y);
            error -= dy;
            if (error < 0) {
                y += sy;
                error += dx;
            }
        }
    } else {
        int error = dy / 2;
        for (int i = 0, x = x0, y = y0; i <= dy; ++i, y += sy) {
            PlotLinePixel(x, y);
            error -= dx;
            if (error < 0) {
                ++x;
                error += dy;
            }
        }
    }
}

void DrawRect(int x0, int y0, int x1, int y1, uint32_t colour) {
    // The horizontal edges leave the corners to the sides, and the sides end at y1 + 1 because a
    // vertical line leaves out its last row. For (0, 0) to (4, 3) the edges take columns 1 to 3
    // and the sides rows 0 to 3.
    DrawLine(x0 + 1, y0, x1 - 1, y0, colour);
    DrawLine(x0 + 1, y1, x1 - 1, y1, colour);
    DrawLine(x0, y0, x0, y1 + 1, colour);
    DrawLine(x1, y0, x1, y1 + 1, colour);
}

void FillRect(int x0, int y0, int x1, int y1, uint32_t colour) {
    // Row y1 is not filled, but column x1 is, as horizontal lines include their end: rows 10 to 14
    // fill 10, 11, 12 and 13. Equal rows still give one line.
    int rows = std::max(1, std::abs(y1 - y0));
    for (int i = 0; i < rows; ++i) DrawLine(x0, y0 + i, x1, y0 + i, colour);
}

void DrawFilledRect(int x0, int y0, int x1, int y1, uint32_t topLeft, uint32_t bottomRight,
                    uint32_t fill) {
    // The fill leaves row y1 to the bottom edge. The order settles the shared corners: the top and
    // left edges come last and take the top right and bottom left ones.
    FillRect(x0, y0, x1, y1, fill);
    DrawLine(x0, y1, x1, y1, bottomRight);
    DrawLine(x1, y0, x1, y1 + 1, bottomRight);
    DrawLine(x0, y0, x1, y0, topLeft);
    DrawLine(x0, y0, x0, y1 + 1, topLeft);
}

namespace {

// Midpoint circle: the decision value starts at 1 - r, its increments at 3
// and 5 - 2r, growing by 2 and 4.
template <class Visit>
void CircleSteps(int radius, Visit visit) {
    // Walks one eighth of the circle, from (0, radius) to the diagonal; the callers mirror it.
    // Radius 3 starts with d = -2 and visits (0, 3), (1, 3) and (2, 2).
    int x = 0, y = radius, d = 1 - radius, incE = 3, incSE = 5 - 2 * radius;
    visit(x, y);
    while (y > x) {
        if (d < 0) {
            d += incE;
            incE += 2;
            incSE += 2;
        } else {
            d += incSE;
            incE += 2;
            incSE += 4;
            --y;
        }
        ++x;
        visit(x, y);
    }
}

}  // namespace

void DrawCircle(int cx, int cy, int radius, uint32_t colour) {
    if (radius < 0) return;
    g.lineColor = colour;
    CircleSteps(radius, [&](int x, int y) {
        PlotLinePixel(cx + x, cy + y);
        PlotLinePixel(cx - x, cy + y);
        PlotLinePixel(cx + x, cy - y);
        PlotLinePixel(cx - x, cy - y);
        PlotLinePixel(cx + y, cy + x);
        PlotLinePixel(cx - y, cy + x);
        PlotLinePixel(cx + y, cy - x);
        PlotLinePixel(cx - y, cy - x);
    });
}

void FillCircle(int cx, int cy, int radius, uint32_t colour) {
    if (radius < 0) return;
    // Each point gives four rows: for (1, 3), the rows 3 above and below the centre reach 1 to
    // either side, and the rows 1 above and below reach 3.
    CircleSteps(radius, [&](int x, int y) {
        DrawLine(cx - x, cy + y, cx + x, cy + y, colour);
        DrawLine(cx - x, cy - y, cx + x, cy - y, colour);
        DrawLine(cx - y, cy + x, cx + y, cy + x, colour);
        DrawLine(cx - y, cy - x, cx + y, cy - x, colour);
    });
}

// The size a caller must provide for GetBlock or SaveRect: 10 by 10 pixels take 4 + 200 bytes at
// 16 bits. It follows the current depth, so it must be asked after SetDrawGeometry.
int BlockBytes(int width, int height) {
    return 4 + std::max(0, width) * std::max(0, height) * (g.bitsPerPixel / 8);
}

void SaveRect(void* block, int x, int y, int width, int height) {
    if (!block) return;
    Rect area = ClipArea();
    // Only the part within the clip is saved, and the block does not record where it began. If the
    // left or top was cut, it has to be put back at the cut position and not at x, y.
    int x0 = std::max(x, area.x0), y0 = std::max(y, area.y0);
    int x1 = std::min(x + width, area.x1), y1 = std::min(y + height, area.y1);
    if (x1 - x0 < 4 || y1 - y0 < 1) {
        // Too small a rest is stored as a picture of size 0, which the drawing functions refuse,
        // so the block can be handed back without a check. GetBlock, by contrast, leaves the block
        // untouched when it refuses.
        int16_t none[2] = {0, 0};
        std::memcpy(block, none, 4);
        return;
    }
    GetBlock(block, x0, y0, x1 - x0, y1 - y0);
}

void GetBlock(void* block, int x, int y, int width, int height) {
    if (!block || width <= 0 || height <= 0) return;
    // The header has 16 bits for each size, so width and height must not exceed 32767.
    int16_t header[2] = {static_cast<int16_t>(width), static_cast<int16_t>(height)};
    std::memcpy(block, header, 4);
    uint8_t* out = static_cast<uint8_t*>(block) + 4;
    int bytes = g.bitsPerPixel / 8;
    Rect target = TargetArea();
    for (int r = 0; r < height; ++r) {
        for (int c = 0; c < width; ++c) {
            // Pixels outside the target are stored as 0, so the block keeps the full size asked
            // for.
            uint32_t v = HasTarget() && Inside(target, x + c, y + r) ? ReadPixel(x + c, y + r) : 0;
            std::memcpy(out + (static_cast<size_t>(r) * width + c) * bytes, &v, bytes);
        }
    }
}

void PutBlock(const void* picture, int x, int y) {
    Picture p = ReadPicture(picture);
    if (p.width < 4 || p.height < 0) return;
    Rect area = ClipArea();
    // Fewer than 5 visible columns draw nothing: a picture 8 wide at x = -4 with the clip starting
    // at 0 shows 4 and is skipped.
    int visible = std::min(x + p.width, area.x1) - std::max(x, area.x0);
    if (visible < 5) return;
    OpaqueCopy(picture, nullptr, x, y, area);
}

void PutBlockAt(const void* picture, int x, int y) {
    OpaqueCopy(picture, nullptr, x, y, TargetArea());
}

void CopyPictureToScreen(const void* picture, int x, int y) {
    OpaqueCopy(picture, nullptr, x, y, TargetArea());
}

void CopyPictureRect(const void* picture, const PictureWindow& window, int x, int y) {
    OpaqueCopy(picture, &window, x, y, TargetArea());
}

void DrawPictureCentered(const void* picture) {
    Picture p = ReadPicture(picture);
    // Centred only if smaller in both directions: 320x200 on 640x480 lands at (160, 140). One that
    // reaches the target's size in either direction starts at (0, 0) and is cut at the right and
    // bottom.
    if (p.width < g.width && p.height < g.height) {
        OpaqueCopy(picture, nullptr, (g.width - p.width) / 2, (g.height - p.height) / 2,
                   TargetArea());
    } else {
        OpaqueCopy(picture, nullptr, 0, 0, TargetArea());
    }
}

int BlitTransparent(const void* picture, int x, int y) {
    return ClippedBlit(picture, nullptr, x, y, Source::Rgb565, nullptr, false, false);
}

int BlitTransparentWindow(const void* picture, const PictureWindow& window, int x, int y) {
    return ClippedBlit(picture, &window, x, y, Source::Rgb565, nullptr, false, false);
}

int BlitTransparentMirrorH(const void* picture, const PictureWindow& window, int x, int y) {
    return ClippedBlit(picture, &window, x, y, Source::Rgb565, nullptr, true, false);
}

int BlitTransparentMirrorV(const void* picture, const PictureWindow& window, int x, int y) {
    return ClippedBlit(picture, &window, x, y, Source::Rgb565, nullptr, false, true);
}

int BlitTransparentMirrorHV(const void* picture, const PictureWindow& window, int x, int y) {
    return ClippedBlit(picture, &window, x, y, Source::Rgb565, nullptr, true, true);
}

void SetScaleX(int sourceWidth, int targetWidth) {
    // An empty target falls back to one source pixel per step, which avoids a division by zero.
    if (targetWidth <= 0) {
        g.scaleStepX = 1;
        g.scaleRemX = 0;
        return;
    }
    g.scaleStepX = sourceWidth / targetWidth;
    // The product is taken in 64 bits so that it cannot overflow. 100 to 30 gives step 3 and
    // remainder 333; the thousandths are rounded down, so the source position never runs ahead of
    // the exact one.
    g.scaleRemX = static_cast<int>(static_cast<int64_t>(sourceWidth) * 1000 / targetWidth % 1000);
}

void SetScaleY(int sourceHeight, int targetHeight) {
    if (targetHeight <= 0) {
        g.scaleStepY = 1;
        g.scaleRemY = 0;
        return;
    }
    g.scaleStepY = sourceHeight / targetHeight;
    g.scaleRemY = static_cast<int>(static_cast<int64_t>(sourceHeight) * 1000 / targetHeight % 1000);
}

int BlitScaledTransparent(const void* picture, int x, int y, int width, int height) {
    return ScaledBlit(picture, nullptr, Source::Rgb565, x, y, width, height);
}

int Blit8(const void* picture, const uint16_t* colours, int x, int y) {
    return ClippedBlit(picture, nullptr, x, y, Source::Indexed8, colours, false, false);
}

int Blit8Window(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                int y) {
    return ClippedBlit(picture, &window, x, y, Source::Indexed8, colours, false, false);
}

int Blit8MirrorH(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                 int y) {
    return ClippedBlit(picture, &window, x, y, Source::Indexed8, colours, true, false);
}

int Blit8MirrorV(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                 int y) {
    return ClippedBlit(picture, &window, x, y, Source::Indexed8, colours, false, true);
}

int Blit8MirrorHV(const void* picture, const uint16_t* colours, const PictureWindow& window, int x,
                  int y) {
    return ClippedBlit(picture, &window, x, y, Source::Indexed8, colours, true, true);
}

int Blit8Scaled(const void* picture, const uint16_t* colours, int x, int y, int width, int height) {
    return ScaledBlit(picture, colours, Source::Indexed8, x, y, width, height);
}

void FadeInPicture(const void* picture, int sourceX, int sourceY, int speed) {
    Fade(picture, sourceX, sourceY, speed, true);
}

void FadeOutPicture(const void* picture, int sourceX, int sourceY, int speed) {
    Fade(picture, sourceX, sourceY, speed, false);
}

void SetFont(const uint8_t* glyphs, int width, int height, int firstCode, int endCode) {
    // The width must be a multiple of 8 because Glyph finds rows by whole bytes. An unusable font
    // leaves no glyphs and an empty code range, so text draws nothing. The glyph data is not
    // copied and must outlive its use.
    bool usable = glyphs && width > 0 && width % 8 == 0 && height > 0 && endCode >= firstCode;
    g.glyphs = usable ? glyphs : nullptr;
    g.glyphWidth = usable ? width : 0;
    g.glyphHeight = usable ? height : 0;
    g.firstCode = firstCode;
    g.endCode = usable ? endCode : firstCode;
}

void SetCursorRaw(int x, int y) {
    g.cursorX = x;
    g.cursorY = y;
}

// Drawing a glyph does not move the cursor, so this has to be called between characters, or they
// land on each other.
void AdvanceCursor() {
    g.cursorX += g.stepX;
    g.cursorY += g.stepY;
}

void DrawGlyphClipped(int character, int32_t foreground, int32_t background) {
    Glyph(character, g.cursorX, g.cursorY, foreground, background, ClipArea());
}

// Limited by the target alone, so it may draw outside the clip rectangle; the cursor is neither
// used nor changed.
void DrawGlyphAtFast(int character, int x, int y, int32_t foreground, int32_t background) {
    Glyph(character, x, y, foreground, background, TargetArea());
}

void DrawGlyphFast(int character, int32_t foreground, int32_t background) {
    Glyph(character, g.cursorX, g.cursorY, foreground, background, TargetArea());
}
