#pragma once
// A picture being made: floating-point RGB, and its 24-bit BMP file.

#include <string>
#include <vector>

namespace launcher_content {

struct Colour {
    float r = 0;
    float g = 0;
    float b = 0;
};

Colour operator+(Colour a, Colour b);
Colour operator*(Colour a, float s);
Colour Mix(Colour a, Colour b, float t);

struct Picture {
    Picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h) {}
    Colour& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    const Colour& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Lays `colour` over the pixel with coverage `alpha` (0..1); outside is ignored.
    void Blend(int x, int y, Colour colour, float alpha);

    int width;
    int height;
    std::vector<Colour> pixels;
};

// The bytes of an uncompressed 24-bit Windows bitmap file, rows bottom-up.
std::string EncodeBmp24(const Picture& picture);

}  // namespace launcher_content
