#include "TestPictures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pooltool {
namespace {

constexpr int kCharStep = 4;
constexpr int kMaxSide = 4096;
// Black would be transparent; generated colours keep clear of it.
constexpr uint32_t kNearBlack = 0x080808;

std::vector<std::string> Split(const std::string& text, char separator, size_t maxParts) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) break;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

bool ParseColour(const std::string& text, uint32_t& colour) {
    if (text == "none") {
        colour = 0;
        return true;
    }
    if (text.size() != 6) return false;
    char* end = nullptr;
    colour = static_cast<uint32_t>(std::strtoul(text.c_str(), &end, 16));
    return end && *end == '\0';
}

uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto channel = [&](int shift) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

uint32_t Scale(uint32_t colour, double factor) {
    return Mix(0, colour, std::fmin(std::fmax(factor, 0.0), 1.0));
}

// A small deterministic generator, so pools come out the same every build.
struct Random {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
    double Unit() { return (Next() & 0xFFFF) / 65535.0; }
};

void Bars(RgbImage& image) {
    static const uint32_t kColours[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                        0xFF00FF, 0xFF0000, 0x0000FF, kNearBlack};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.At(x, y) = kColours[x * 8 / image.width];
    }
}

void Checker(RgbImage& image, int cell, uint32_t a, uint32_t b) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.At(x, y) = ((x / cell + y / cell) % 2) ? b : a;
    }
}

void Tiles(RgbImage& image, int cell, uint32_t a, uint32_t b) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool grout = x % cell == 0 || y % cell == 0;
            const double shade = 0.85 + 0.15 * ((x % cell) + (y % cell)) / (2.0 * cell);
            image.At(x, y) = grout ? b : Scale(a, shade);
        }
    }
}

void Gradient(RgbImage& image, uint32_t top, uint32_t bottom) {
    for (int y = 0; y < image.height; ++y) {
        const uint32_t c = Mix(top, bottom, image.height > 1 ? double(y) / (image.height - 1) : 0);
        for (int x = 0; x < image.width; ++x) image.At(x, y) = c;
    }
}

void Rings(RgbImage& image, uint32_t a, uint32_t b) {
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            image.At(x, y) = Mix(a, b, 0.5 + 0.5 * std::sin(r * 0.35));
        }
    }
}

void Bricks(RgbImage& image, uint32_t brick, uint32_t mortar) {
    const int bw = std::max(8, image.width / 8), bh = std::max(4, image.height / 16);
    Random random{12345};
    for (int y = 0; y < image.height; ++y) {
        const int row = y / bh;
        const int shift = (row % 2) * bw / 2;
        for (int x = 0; x < image.width; ++x) {
            const bool joint = y % bh == 0 || (x + shift) % bw == 0;
            image.At(x, y) = joint ? mortar : Scale(brick, 0.8 + 0.2 * random.Unit());
        }
    }
}

void Noise(RgbImage& image, uint32_t seed, uint32_t colour) {
    Random random{seed};
    for (uint32_t& p : image.pixels) p = Scale(colour, 0.35 + 0.65 * random.Unit());
}

void Plasma(RgbImage& image, uint32_t seed) {
    const double phase = seed * 0.7;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Whole periods across the picture, so it tiles as a texture.
            const double u = 2 * M_PI * x / image.width, v = 2 * M_PI * y / image.height;
            const double s =
                std::sin(3 * u + phase) + std::sin(2 * v) + std::sin(2 * u + 3 * v + phase);
            const double t = (s + 3) / 6;
            image.At(x, y) = Mix(Mix(0x2040C0, 0xF0E040, t), 0xC02060, 0.5 * (1 - t) * t * 2);
        }
    }
}

void Marble(RgbImage& image, uint32_t seed) {
    // Value noise on a 16 x 16 lattice that wraps, so the texture tiles.
    constexpr int kLattice = 16;
    Random random{seed};
    std::vector<double> lattice(kLattice * kLattice);
    for (double& v : lattice) v = random.Unit();
    auto smooth = [&](double x, double y) {
        const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        const double fx = x - xi, fy = y - yi;
        auto at = [&](int i, int j) {
            return lattice[(j & (kLattice - 1)) * kLattice + (i & (kLattice - 1))];
        };
        const double top = at(xi, yi) * (1 - fx) + at(xi + 1, yi) * fx;
        const double bottom = at(xi, yi + 1) * (1 - fx) + at(xi + 1, yi + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    };
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double u = double(kLattice) * x / image.width,
                         v = double(kLattice) * y / image.height;
            const double turbulence =
                smooth(u / 2, v / 2) + 0.5 * smooth(u, v) + 0.25 * smooth(2 * u, 2 * v);
            const double vein =
                0.5 + 0.5 * std::sin(2 * M_PI * x / image.width * 3 + turbulence * 5);
            image.At(x, y) = Mix(0x303848, 0xE8E4DC, std::pow(vein, 0.6));
        }
    }
}

bool Digit(RgbImage& image, const TffHeader* font, int digit, uint32_t colour) {
    if (!font || digit < 0 || digit > 9) return false;
    const int scale = std::max(1, std::min(image.width / 3, image.height / 5));
    const int x = (image.width - 3 * scale) / 2;
    const int y = (image.height - 5 * scale) / 2;
    DrawText(image, *font, x, y, scale, std::string(1, static_cast<char>('0' + digit)), colour);
    return true;
}

// The frame-rate banner: a box with the labels beside the engine's digit
// columns (current rate at x 25-69, average at x 106-150) and the decimal
// points between units and tenths.
bool Rate(RgbImage& image, const TffHeader* font, uint32_t box, uint32_t label) {
    if (!font) return false;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool edge = y == 0 || y == image.height - 1 || x == 0 || x == image.width - 1;
            image.At(x, y) = edge ? label : box;
        }
    }
    const int textY = (image.height - 5) / 2;
    DrawText(image, *font, 3, textY, 1, "FPS", label);
    DrawText(image, *font, 84, textY, 1, "AVG", label);
    for (int x : {50, 131}) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                if (x + dx < image.width && image.height - 4 + dy >= 0)
                    image.At(x + dx, image.height - 4 + dy) = label;
            }
        }
    }
    return true;
}

}  // namespace

int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * kCharStep - 1) * scale;
}

void DrawText(RgbImage& image, const TffHeader& font, int x, int y, int scale,
              const std::string& text, uint32_t colour) {
    const size_t rowBytes = font.width / 8;
    for (unsigned char c : text) {
        if (c >= font.firstCode && c < font.endCode) {
            const uint8_t* glyph = TffGlyphData(&font) + (c - font.firstCode) * TffGlyphBytes(font);
            for (int gy = 0; gy < font.height; ++gy) {
                for (int gx = 0; gx < font.width; ++gx) {
                    if (!(glyph[gy * rowBytes + gx / 8] & (0x80 >> (gx % 8)))) continue;
                    for (int sy = 0; sy < scale; ++sy) {
                        for (int sx = 0; sx < scale; ++sx) {
                            const int px = x + gx * scale + sx, py = y + gy * scale + sy;
                            if (px >= 0 && py >= 0 && px < image.width && py < image.height)
                                image.At(px, py) = colour;
                        }
                    }
                }
            }
        }
        x += kCharStep * scale;
    }
}

bool GeneratePicture(const std::string& spec, const TffHeader* font, RgbImage& image,
                     std::string& error) {
    // The text of a text picture may itself hold ':'.
    const bool isText = spec.rfind("text:", 0) == 0;
    const std::vector<std::string> parts = Split(spec, ':', isText ? 6 : 16);
    int width = 0, height = 0;
    char x = 0;
    std::istringstream size(parts.size() > 1 ? parts[1] : "");
    if (!(size >> width >> x >> height) || x != 'x' || width < 1 || height < 1 ||
        width > kMaxSide || height > kMaxSide) {
        error = "'" + spec + "': needs a size <width>x<height> up to 4096";
        return false;
    }
    image = RgbImage(width, height);
    const std::string& kind = parts[0];
    auto arg = [&](size_t i) { return parts.size() > i + 2 ? parts[i + 2] : std::string(); };
    auto colour = [&](size_t i, uint32_t fallback) {
        uint32_t c = fallback;
        if (!arg(i).empty() && !ParseColour(arg(i), c))
            throw std::invalid_argument("colour " + arg(i));
        return c;
    };
    auto number = [&](size_t i, long fallback) {
        return arg(i).empty() ? fallback : std::stol(arg(i));
    };
    try {
        if (kind == "bars") {
            Bars(image);
        } else if (kind == "checker") {
            Checker(image, static_cast<int>(std::max(1L, number(0, 16))), colour(1, 0xC0C0C0),
                    colour(2, 0x404040));
        } else if (kind == "tiles") {
            Tiles(image, static_cast<int>(std::max(2L, number(0, 32))), colour(1, 0xA08060),
                  colour(2, 0x303030));
        } else if (kind == "gradient") {
            Gradient(image, colour(0, 0x4080FF), colour(1, 0xFFFFFF));
        } else if (kind == "rings") {
            Rings(image, colour(0, 0x2040A0), colour(1, 0xF0C060));
        } else if (kind == "bricks") {
            Bricks(image, colour(0, 0xA04030), colour(1, 0xB0B0A0));
        } else if (kind == "noise") {
            Noise(image, static_cast<uint32_t>(number(0, 1)), colour(1, 0xC0C0C0));
        } else if (kind == "plasma") {
            Plasma(image, static_cast<uint32_t>(number(0, 1)));
        } else if (kind == "marble") {
            Marble(image, static_cast<uint32_t>(number(0, 1)));
        } else if (kind == "digit") {
            if (!Digit(image, font, static_cast<int>(number(0, -1)), colour(1, 0xFFD040))) {
                error = "'" + spec + "': digit needs the font and a digit 0-9";
                return false;
            }
        } else if (kind == "text") {
            if (!font) {
                error = "'" + spec + "': text needs the font";
                return false;
            }
            const int scale = static_cast<int>(std::max(1L, number(0, 1)));
            const uint32_t background = colour(2, 0);
            for (uint32_t& p : image.pixels) p = background;
            const std::string text = arg(3);
            DrawText(image, *font, (width - TextWidth(text, scale)) / 2, (height - 5 * scale) / 2,
                     scale, text, colour(1, 0xFFFFFF));
        } else if (kind == "rate") {
            if (!Rate(image, font, colour(0, 0x102040), colour(1, 0xE0E0FF))) {
                error = "'" + spec + "': rate needs the font";
                return false;
            }
        } else {
            error = "'" + spec + "': unknown picture kind";
            return false;
        }
    } catch (const std::exception& e) {
        error = "'" + spec + "': bad argument (" + e.what() + ")";
        return false;
    }
    return true;
}

}  // namespace pooltool
