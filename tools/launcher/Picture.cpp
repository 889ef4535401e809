/*
 * Does the colour arithmetic for pictures and encodes finished pixels as a bitmap file. Mixing
 * works on unrounded floats, which are clamped and rounded to bytes only when EncodeBmp24 writes
 * them.
 */
#include "Picture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace launcher_content {
namespace {

// Writes the low byte first whatever the host's byte order.
void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

char Channel(float v) {
    int byte = static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    return static_cast<char>(static_cast<uint8_t>(byte));
}

}  // namespace

Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}
Colour operator*(Colour a, float s) {
    return {a.r * s, a.g * s, a.b * s};
}
Colour Mix(Colour a, Colour b, float t) {
    return a * (1 - t) + b * t;
}

void Picture::Blend(int x, int y, Colour colour, float alpha) {
    // At does no range check, so this must come before it.
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    Colour& p = At(x, y);
    p = Mix(p, colour, std::min(alpha, 1.0f));
}

std::string EncodeBmp24(const Picture& picture) {
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes, rounded up to 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(picture.width) * 3 + 3) & ~3u;
    const uint32_t dataBytes = rowBytes * static_cast<uint32_t>(picture.height);
    const uint32_t headerBytes = 14 + 40;
    std::string out;
    out.reserve(headerBytes + dataBytes);
    out += "BM";
    PutLe(out, headerBytes + dataBytes, 4);
    PutLe(out, 0, 4);
    PutLe(out, headerBytes, 4);
    PutLe(out, 40, 4);
    PutLe(out, static_cast<uint32_t>(picture.width), 4);
    PutLe(out, static_cast<uint32_t>(picture.height), 4);
    PutLe(out, 1, 2);   // planes
    PutLe(out, 24, 2);  // bits per pixel
    PutLe(out, 0, 4);   // no compression
    PutLe(out, dataBytes, 4);
    PutLe(out, 2835, 4);  // 72 dpi
    PutLe(out, 2835, 4);
    PutLe(out, 0, 4);
    PutLe(out, 0, 4);
    for (int y = picture.height - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < picture.width; ++x) {
            const Colour& c = picture.At(x, y);
            // The format stores blue first, then green and red.
            out.push_back(Channel(c.b));
            out.push_back(Channel(c.g));
            out.push_back(Channel(c.r));
        }
        out.append(rowBytes - (out.size() - start), '\0');
    }
    return out;
}

}  // namespace launcher_content
