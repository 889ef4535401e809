#pragma once
// Frames written as binary PPM pictures, for a developer to look at what a
// test rendered (turn them into PNG with any picture tool).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test {

// Rows of 0x00RRGGBB pixels, width x height. Returns false when the file
// cannot be written.
inline bool WritePpm(const std::string& path, const std::vector<uint32_t>& pixels, int width,
                     int height) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    std::fprintf(out, "P6\n%d %d\n255\n", width, height);
    for (uint32_t p : pixels) {
        const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                      static_cast<unsigned char>(p >> 8),
                                      static_cast<unsigned char>(p)};
        std::fwrite(rgb, 1, 3, out);
    }
    return std::fclose(out) == 0;
}

}  // namespace test
