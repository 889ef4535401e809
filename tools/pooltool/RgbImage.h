#pragma once
// Pictures as the pool tool works on them: 24-bit colour, converted to and
// from the pools' 16-bit RGB565 texels.

#include <cstdint>
#include <string>
#include <vector>

#include "ResourceFormats.h"

namespace pooltool {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row

    RgbImage() = default;
    RgbImage(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    uint32_t At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

inline uint16_t ToRgb565(uint32_t rgb) {
    const uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline uint32_t FromRgb565(uint16_t texel) {
    const uint32_t r5 = texel >> 11, g6 = (texel >> 5) & 0x3F, b5 = texel & 0x1F;
    const uint32_t r = (r5 << 3) | (r5 >> 2), g = (g6 << 2) | (g6 >> 4), b = (b5 << 3) | (b5 >> 2);
    return (r << 16) | (g << 8) | b;
}

// A 16-bit picture block (width, height, RGB565 texels).
std::vector<uint8_t> ToPicture(const RgbImage& image);
RgbImage FromPicture(const PictureHeader* picture, int bits, const uint8_t* palette);

// PPM (P6) and BMP (8, 24 or 32 bits, uncompressed) files by host path.
bool ReadImageFile(const std::string& path, RgbImage& image, std::string& error);
bool WritePpm(const std::string& path, const RgbImage& image);

}  // namespace pooltool
