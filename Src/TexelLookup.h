#pragma once
// One texel of the texture table. Texture numbers come from the attribute
// files plus an animation offset, so a number outside the table (or a slot
// that was never set up) reads as 0, the transparent or black texel, instead
// of reading through a stray pointer.

#include <cstdint>

#include "TextureTable.h"

// RGB565 texel of texture `tex` at integer texel coordinates (x, y), each
// wrapped by the texture's masks. Always inlined: the candidate loops call it
// per texel test, and the call costs as much as the lookup.
[[gnu::always_inline]] inline uint16_t TextureTexel(int32_t tex, int32_t x, int32_t y) {
    if (!IsTextureNumber(tex)) return 0;
    const uint16_t* pixels = TextureTable.TexPixels[static_cast<size_t>(tex)];
    if (!pixels) return 0;
    const int32_t column = x & TextureTable.TexWidthMask[static_cast<size_t>(tex)];
    const int32_t row = y & TextureTable.TexHeightMask[static_cast<size_t>(tex)];
    return pixels[column + (row << TextureTable.TexShift[static_cast<size_t>(tex)])];
}

// The same at 16.16 coordinates: the integer parts select the texel.
[[gnu::always_inline]] inline uint16_t TextureTexelFixed(int32_t tex, int32_t u, int32_t v) {
    return TextureTexel(tex, u >> 16, v >> 16);
}
