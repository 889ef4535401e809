#pragma once
// The display's built-in 8 × 8 text font, in the in-memory form of a font
// file (20-byte header, then 255 glyphs for the codes 0 to 254, one byte a
// row, most significant bit leftmost), so it is made current like any
// loaded font.

#include <cstdint>

constexpr int kBuiltinFontGlyphs = 255;
constexpr int kBuiltinFontSide = 8;

const uint8_t* BuiltinFontBlock();
