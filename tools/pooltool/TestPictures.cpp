/*
 * Draws pictures from short text specs such as "checker:64x64:8". GeneratePicture splits the spec,
 * checks the size, allocates a zeroed image and calls the generator for the kind, which paints the
 * image in place. Random values come from generators seeded by constants or by the spec, so the
 * same spec and font give the same picture. Texel 0 means a hole, so many generators pass their
 * colours through Opaque and write 0 only where an opening is wanted. Bricks with BrickHeights,
 * and MarbleTiles with TileMask, compute the same layout separately and must be changed together.
 */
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

// Columns from one character to the next at scale 1: three for the glyph and one blank, as
// TextWidth and Digit assume.
constexpr int kCharStep = 4;
constexpr int kMaxSide = 4096;
// Black would be transparent; generated colours keep clear of it.
constexpr uint32_t kNearBlack = 0x080808;

// Splits at the separator into at most `maxParts` parts; the last one keeps any separators left in
// it. The result has at least one part, even for empty text, so the caller may read parts[0]
// unchecked.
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

// Reads six hex digits as 0xRRGGBB, or "none" as 0, the transparent texel. `colour` may already be
// overwritten when this returns false.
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

// Blends each channel on its own, from `a` at t = 0 to `b` at t = 1, rounding to nearest: halfway
// from 0 to 255 is 127.5, which gives 128. `t` must stay within 0..1, or a channel could spill
// into its neighbour's bits.
uint32_t Mix(uint32_t a, uint32_t b, double t) {
    auto channel = [&](int shift) {
        const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lround(ca + (cb - ca) * t)) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

// Darkens towards black. The factor is clamped here, so callers need not keep it in range.
uint32_t Scale(uint32_t colour, double factor) {
    return Mix(0, colour, std::fmin(std::fmax(factor, 0.0), 1.0));
}

// A small deterministic generator, so pools come out the same every build.
struct Random {
    uint32_t state;
    uint32_t Next() {
        // A linear congruential step; the unsigned product wraps modulo 2^32 by design. Changing
        // either constant changes the generated pictures that draw from it.
        state = state * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped.
        return state >> 8;
    }
    // Both ends can occur: 0 gives 0.0 and 0xFFFF gives exactly 1.0.
    double Unit() { return (Next() & 0xFFFF) / 65535.0; }
};

void Bars(RgbImage& image) {
    static const uint32_t kColours[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                                        0xFF00FF, 0xFF0000, 0x0000FF, kNearBlack};
    for (int y = 0; y < image.height; ++y) {
        // The index runs from 0 to 7 at any width, since x stays below the width. At 64 wide each
        // bar takes 8 columns; below 8 wide some bars are left out.
        for (int x = 0; x < image.width; ++x) image.At(x, y) = kColours[x * 8 / image.width];
    }
}

// `cell` must be at least 1, which GeneratePicture ensures. The cell's column and row numbers are
// added, and an odd sum takes `b`, so neighbours sharing a side differ.
void Checker(RgbImage& image, int cell, uint32_t a, uint32_t b) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) image.At(x, y) = ((x / cell + y / cell) % 2) ? b : a;
    }
}

// With a cell of 1 every texel would be grout, hence the minimum of 2 in GeneratePicture.
void Tiles(RgbImage& image, int cell, uint32_t a, uint32_t b) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const bool grout = x % cell == 0 || y % cell == 0;
            // Brightens each tile towards its lower right corner. In a cell of 32 the last texel
            // has 31 + 31 = 62, giving 0.85 + 0.15 * 62 / 64, about 0.995.
            const double shade = 0.85 + 0.15 * ((x % cell) + (y % cell)) / (2.0 * cell);
            image.At(x, y) = grout ? b : Scale(a, shade);
        }
    }
}

void Gradient(RgbImage& image, uint32_t top, uint32_t bottom) {
    for (int y = 0; y < image.height; ++y) {
        // Dividing by height - 1 makes the last row exactly `bottom`. A picture one row high would
        // divide by zero, so it takes `top`.
        const uint32_t c = Mix(top, bottom, image.height > 1 ? double(y) / (image.height - 1) : 0);
        for (int x = 0; x < image.width; ++x) image.At(x, y) = c;
    }
}

void Rings(RgbImage& image, uint32_t a, uint32_t b) {
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Measured from the texel's centre, so the rings are symmetric at even and odd sizes.
            // One light and dark cycle takes 2 pi / 0.35, about 18 texels.
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            image.At(x, y) = Mix(a, b, 0.5 + 0.5 * std::sin(r * 0.35));
        }
    }
}

void Bricks(RgbImage& image, uint32_t brick, uint32_t mortar) {
    // A 256 x 256 picture gets bricks of 32 x 16, joints included. BrickHeights repeats these two
    // formulas and the row shift, so that its relief lies on the same joints.
    const int bw = std::max(8, image.width / 8), bh = std::max(4, image.height / 16);
    Random random{12345};
    for (int y = 0; y < image.height; ++y) {
        const int row = y / bh;
        // Odd rows move by half a brick: with bw = 32 the shift is 16.
        const int shift = (row % 2) * bw / 2;
        for (int x = 0; x < image.width; ++x) {
            const bool joint = y % bh == 0 || (x + shift) % bw == 0;
            // A random value is drawn only for brick texels, so any change to the joints also
            // changes the speckle of the bricks after them.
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
            // The factors of u and v are whole numbers, so the value at the right or bottom edge
            // runs on into the opposite edge. A fractional factor would show a seam.
            const double s =
                std::sin(3 * u + phase) + std::sin(2 * v) + std::sin(2 * u + 3 * v + phase);
            // The three sines sum to -3..3, which this maps to 0..1 for Mix. The second blend
            // below has the weight t * (1 - t), so at most a quarter of its colour enters, at t =
            // 0.5.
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
    // Blends the four lattice values around a point, first along x and then along y.
    auto smooth = [&](double x, double y) {
        const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        const double fx = x - xi, fy = y - yi;
        auto at = [&](int i, int j) {
            // The mask wraps indices because kLattice is a power of two: 16 becomes 0 and -1
            // becomes 15. Another lattice size would need a real modulo, as in ValueNoise::Cell.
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
            // Three stripes across the width, bent by the noise. The turbulence reaches at most
            // 1.75, so it moves the phase by up to 8.75 radians.
            const double vein =
                0.5 + 0.5 * std::sin(2 * M_PI * x / image.width * 3 + turbulence * 5);
            image.At(x, y) = Mix(0x303848, 0xE8E4DC, std::pow(vein, 0.6));
        }
    }
}

bool Digit(RgbImage& image, const TffHeader* font, int digit, uint32_t colour) {
    if (!font || digit < 0 || digit > 9) return false;
    // The largest whole scale at which a 3 x 5 glyph fits. For 64 x 64 that is min(21, 12) = 12,
    // drawn from (14, 2). Smaller pictures use scale 1 and DrawText cuts off the overhang.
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
                // Banners narrower than the second decimal point, or fewer than 4 rows high, lose
                // texels of the points instead of writing outside the image.
                if (x + dx < image.width && image.height - 4 + dy >= 0)
                    image.At(x + dx, image.height - 4 + dy) = label;
            }
        }
    }
    return true;
}

// ---- Pictures of the demo scene. Sizes are free; the layouts that must
// meet the scene's geometry (the back wall's openings) are stated in the
// scene's own units.

// Smooth value noise on a wrapping lattice, so textures tile.
class ValueNoise {
  public:
    // Fills the lattice once from the seed; later calls only read it, so the order in which texels
    // are sampled does not affect the picture.
    ValueNoise(uint32_t seed, int lattice) : lattice_(lattice), values_(size_t(lattice) * lattice) {
        Random random{seed};
        for (double& v : values_) v = random.Unit();
    }
    // x, y in lattice cells; wraps.
    double At(double x, double y) const {
        const int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
        double fx = x - xi, fy = y - yi;
        // Smoothstep weights: 0.25 becomes 0.15625 and 0.5 stays 0.5. Their slope is zero at the
        // lattice points, which hides the creases that plain linear blending leaves there.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const double top = Cell(xi, yi) * (1 - fx) + Cell(xi + 1, yi) * fx;
        const double bottom = Cell(xi, yi + 1) * (1 - fx) + Cell(xi + 1, yi + 1) * fx;
        return top * (1 - fy) + bottom * fy;
    }
    // Three octaves, 0..1.75.
    double Turbulence(double x, double y) const {
        // Doubling the coordinates keeps the wrap: if x spans a whole number of lattice widths, so
        // do 2x and 4x. Callers that want a seamless texture must span such a range, such as 0..8
        // on a lattice of 8.
        return At(x, y) + 0.5 * At(2 * x, 2 * y) + 0.25 * At(4 * x, 4 * y);
    }

  private:
    double Cell(int x, int y) const {
        // The remainder of a negative number is negative in C++, so m is added and the remainder
        // taken again: with m = 8, -1 gives 7. This works for any lattice size.
        const int m = lattice_;
        return values_[size_t(((y % m) + m) % m) * m + ((x % m) + m) % m];
    }
    int lattice_;
    std::vector<double> values_;
};

// Keeps a colour clear of black, which the engine reads as a hole.
uint32_t Opaque(uint32_t c) {
    // Tests the colour after reduction to 16 bits, since dark colours other than 0 also end up as
    // texel 0. 0x070307 loses all its bits and is replaced, while 0x080808 keeps some in each
    // channel.
    return ToRgb565(c) == 0 ? kNearBlack : c;
}

// Grout lies on the first `width` texels of each cell, so only the left and top sides carry it;
// the next cell supplies the other two.
bool IsGrout(int x, int y, int cell, int width) {
    return x % cell < width || y % cell < width;
}

// Polished marble tiles in a checker, with grout lines.
void MarbleTiles(RgbImage& image, int cells, uint32_t light, uint32_t dark, uint32_t grout) {
    // The inner limit prevents a division by zero or a negative count; the outer one leaves some
    // tile beside grout 2 texels wide. TileMask must use the same formula and grout width, or
    // reflections would slip off the tiles.
    const int cell = std::max(4, image.width / std::max(1, cells));
    const ValueNoise noise(71, 8);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (IsGrout(x, y, cell, 2)) {
                image.At(x, y) = grout;
                continue;
            }
            const bool odd = ((x / cell) + (y / cell)) % 2;
            const double u = 8.0 * x / image.width, v = 8.0 * y / image.height;
            // Falls to 0 along thin curves, where the sine crosses zero. The power of 0.25 below
            // lifts everything else quickly (0.0625 already becomes 0.5), so the vein colour stays
            // in narrow lines and the rest is close to `base`.
            const double vein = std::fabs(std::sin((u + v) * 2.1 + 3 * noise.Turbulence(u, v)));
            const uint32_t base = odd ? dark : light;
            const uint32_t veinColour = odd ? Mix(dark, light, 0.35) : Mix(light, dark, 0.45);
            image.At(x, y) = Opaque(Mix(veinColour, base, std::pow(vein, 0.25)));
        }
    }
}

// The mirror map of the tiles: tiles reflect, grout (texel 0) does not.
void TileMask(RgbImage& image, int cells) {
    const int cell = std::max(4, image.width / std::max(1, cells));
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            image.At(x, y) = IsGrout(x, y, cell, 2) ? 0 : 0xF0F0F0;
        }
    }
}

// Planks along x with grain and rings.
void Wood(RgbImage& image, uint32_t seed, uint32_t dark, uint32_t light) {
    const int plank = std::max(4, image.height / 8);
    const ValueNoise noise(seed, 8);
    // A second stream with a seed of its own, so the plank offsets do not repeat the values in the
    // noise lattice.
    Random random{seed * 7 + 1};
    // One more than the whole planks, for a partial one at the bottom: height 100 gives planks of
    // 12, rows 0 to 8 and 9 offsets.
    std::vector<double> offsets(size_t(image.height / plank + 1));
    for (double& o : offsets) o = random.Unit() * 8;
    for (int y = 0; y < image.height; ++y) {
        const int row = y / plank;
        for (int x = 0; x < image.width; ++x) {
            if (y % plank == 0) {
                image.At(x, y) = Opaque(Scale(dark, 0.5));
                continue;
            }
            // Shifts each plank along the grain by its own random amount, so neighbouring planks
            // do not show the same figure.
            const double u = 8.0 * x / image.width + offsets[size_t(row)];
            const double v = double(y % plank) / plank;
            // About three grain lines cross a plank (18 / 2 pi = 2.9), bent by noise. Adding `row`
            // to v samples another band of noise for each plank.
            const double grain =
                0.5 + 0.5 * std::sin(v * 18 + 6 * noise.Turbulence(u * 0.5, v + row));
            image.At(x, y) = Opaque(Mix(dark, light, 0.3 + 0.7 * std::pow(grain, 1.5)));
        }
    }
}

// Height map (grey, read from the blue channel) of the brick layout of
// Bricks(): mortar low, bricks high with a rough face and bevelled edges.
void BrickHeights(RgbImage& image) {
    const int bw = std::max(8, image.width / 8), bh = std::max(4, image.height / 16);
    const ValueNoise noise(19, 16);
    for (int y = 0; y < image.height; ++y) {
        const int shift = ((y / bh) % 2) * bw / 2;
        for (int x = 0; x < image.width; ++x) {
            const int bx = (x + shift) % bw, by = y % bh;
            // Distance in texels to the nearest joint, which makes the bevel: 0 gives the mortar
            // height 0.1, then 0.65, 0.85 and, from 3 on, the full 1.0. The noise afterwards
            // lowers this by up to a fifth.
            const int edge = std::min({bx, bw - bx, by, bh - by});
            double h = edge == 0 ? 0.1 : std::min(1.0, 0.45 + 0.2 * edge);
            h *= 0.8 + 0.2 * noise.At(16.0 * x / image.width, 16.0 * y / image.height);
            image.At(x, y) = Opaque(Mix(0, 0xFFFFFF, h));
        }
    }
}

// The demo's back wall, 3200 wide and 1200 high: bricks with four arched
// windows and a round rose window with stone tracery; openings are texel 0.
void ArchWall(RgbImage& image, uint32_t brick, uint32_t mortar) {
    // The openings are cut after the bricks are drawn, so the brick pattern is the same as without
    // them and matches BrickHeights at the same size.
    Bricks(image, brick, mortar);
    for (int py = 0; py < image.height; ++py) {
        for (int px = 0; px < image.width; ++px) {
            // Converts the texel's centre to wall units, with x from -1600 to 1600 and y upwards
            // from the floor. At 320 wide a texel covers 10 units and the first centre is at
            // -1595. The openings thus stay in place at any picture size.
            const double x = (px + 0.5) * 3200.0 / image.width - 1600;
            const double y = 1200 - (py + 0.5) * 1200.0 / image.height;
            bool open = false;
            for (double cx : {-1100.0, -550.0, 550.0, 1100.0}) {
                const double dx = x - cx;
                // Each window is 300 wide, straight from 250 to 700, with a half circle of radius
                // 150 on top that ends at 850.
                if (std::fabs(dx) < 150 && y > 250 && y < 700) open = true;
                if (y >= 700 && dx * dx + (y - 700) * (y - 700) < 150 * 150) open = true;
            }
            const double rx = x, ry = y - 720, r = std::hypot(rx, ry);
            if (r < 260) {
                const double a = std::atan2(ry, rx);
                // sin(4a) is zero in eight directions. Close to one of them this value is about
                // four times the distance from the spoke's centre line, so the limit of 9 gives
                // spokes about 4.5 units wide.
                const double spoke = std::fabs(std::sin(4 * a)) * r;  // 8 spokes
                // Stone remains as a hub of radius 50, a ring from 161 to 179, the spokes and a
                // rim from 250 to 260.
                const bool tracery = r < 50 || std::fabs(r - 170) < 9 || spoke < 9 || r > 250;
                if (!tracery) open = true;
            }
            if (open) image.At(px, py) = 0;
        }
    }
}

// Stained glass: jittered cells of rich colours with lead between them.
void StainedGlass(RgbImage& image, uint32_t seed, uint32_t lead) {
    static const uint32_t kGlass[] = {0xC01830, 0x1840C0, 0x18A050, 0xE0A018,
                                      0x8020B0, 0x20A0C0, 0xE06018, 0xD0D0F0};
    constexpr int kCellsX = 16, kCellsY = 8;
    Random random{seed};
    struct Seed {
        double x, y;
        uint32_t colour;
    };
    std::vector<Seed> seeds;
    for (int j = 0; j < kCellsY; ++j) {
        for (int i = 0; i < kCellsX; ++i) {
            // Each seed stays within 0.2..0.8 of its own cell, so seeds do not clump. The braces
            // fix the order of the draws as x, y, colour; passing them as ordinary function
            // arguments would leave that order to the compiler.
            seeds.push_back({(i + 0.2 + 0.6 * random.Unit()) / kCellsX,
                             (j + 0.2 + 0.6 * random.Unit()) / kCellsY,
                             kGlass[random.Next() % (sizeof kGlass / sizeof kGlass[0])]});
        }
    }
    // Turns horizontal distances into units of the picture's height, so cells and lead lines keep
    // their proportions in wide pictures.
    const double aspect = double(image.width) / image.height;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double u = (x + 0.5) / image.width, v = (y + 0.5) / image.height;
            double best = 1e9, second = 1e9;
            uint32_t colour = 0;
            for (const Seed& s : seeds) {
                double du = std::fabs(u - s.x);
                // Takes the shorter way round the picture, so cells continue across the edges. The
                // wrap must come before the scaling by `aspect`, because u repeats with period 1.
                du = std::min(du, 1 - du) * aspect;
                double dv = std::fabs(v - s.y);
                dv = std::min(dv, 1 - dv);
                const double d = std::sqrt(du * du + dv * dv);
                // Tracks the two nearest seeds. A new nearest one pushes the old one into second
                // place; without that, `second` could be too large and lead lines would go
                // missing.
                if (d < best) {
                    second = best;
                    best = d;
                    colour = s.colour;
                } else if (d < second) {
                    second = d;
                }
            }
            const double shade = 0.75 + 0.25 * std::sin(u * 40 + v * 25);
            // Where the two nearest seeds are almost equally far away, the texel lies on the
            // border between their cells and becomes lead.
            image.At(x, y) = second - best < 0.012 ? lead : Opaque(Scale(colour, shade));
        }
    }
}

// Sky for the inside of a sphere: 128 texels make one turn, row 64 is the
// horizon. Dusk blue above, a warm glow at the horizon, dark ground below.
void Sky(RgbImage& image) {
    const ValueNoise noise(5, 8);
    for (int y = 0; y < image.height; ++y) {
        const double t = double(y) / (image.height - 1);  // 0 zenith, 0.5 horizon
        for (int x = 0; x < image.width; ++x) {
            uint32_t c;
            if (t < 0.5) {
                const double h = t / 0.5;
                // The sixth power holds the warm glow close to the horizon: halfway up it has a
                // weight of 0.016, at h = 0.9 about 0.53.
                c = Mix(Mix(0x0C1C50, 0x3868B0, h), 0xF0A070, std::pow(h, 6));
                // Only noise above 0.9 of its possible 1.75 becomes cloud, which leaves clear
                // gaps. The factor h in the blend below thins the clouds out towards the zenith.
                const double cloud = noise.Turbulence(8.0 * x / image.width, 8.0 * t * 3) - 0.9;
                if (cloud > 0) c = Mix(c, 0xF8E0D0, std::min(0.7, cloud) * h);
            } else {
                c = Mix(0x402838, 0x100810, (t - 0.5) / 0.5);
            }
            image.At(x, y) = Opaque(c);
        }
    }
}

// A strip from black through red and orange to white: the colours of fire.
void FireStrip(RgbImage& image) {
    for (int x = 0; x < image.width; ++x) {
        const double t = double(x) / (image.width - 1);
        // Each section starts with the colour the one before ends with, so there is no step at
        // 0.33 or 0.66. The dark end is kNearBlack, since 0 would be a hole.
        const uint32_t c = t < 0.33   ? Mix(kNearBlack, 0xC02000, t / 0.33)
                           : t < 0.66 ? Mix(0xC02000, 0xFFA020, (t - 0.33) / 0.33)
                                      : Mix(0xFFA020, 0xFFFFF0, (t - 0.66) / 0.34);
        for (int y = 0; y < image.height; ++y) image.At(x, y) = c;
    }
}

// One section of the hologram: the edges and corners of a four-dimensional
// cube, turned and projected into a cube of side 2; the section lies at
// position -1 + 2 section / 32 along x or z. Empty texels are holes.
void TesseractSection(RgbImage& image, char axis, int section) {
    struct P3 {
        double x, y, z, w;
    };
    std::vector<P3> corners;
    const double ca = std::cos(0.55), sa = std::sin(0.55), cb = std::cos(0.35), sb = std::sin(0.35);
    // The four bits of i give the signs of a corner's coordinates, so two corners share an edge
    // exactly when their numbers differ in one bit. The edge loop below relies on this.
    for (int i = 0; i < 16; ++i) {
        double p[4] = {i & 1 ? 1.0 : -1.0, i & 2 ? 1.0 : -1.0, i & 4 ? 1.0 : -1.0,
                       i & 8 ? 1.0 : -1.0};
        // Turn in the xw and zw planes, then in xz, so the inner cube shows.
        const double x = p[0] * ca - p[3] * sa, w1 = p[0] * sa + p[3] * ca;
        const double z = p[2] * cb - w1 * sb, w = p[2] * sb + w1 * cb;
        // Perspective from the fourth dimension: corners with a larger w are drawn larger. After
        // the turns w stays within about -1.64..1.64, so the divisor remains positive.
        const double persp = 2.6 / (3.6 - w);
        const double rx = x * persp, rz = z * persp;
        corners.push_back({(rx * 0.94 - rz * 0.34) * 0.62, p[1] * persp * 0.62,
                           (rx * 0.34 + rz * 0.94) * 0.62, w});
    }
    const double at = -1 + 2.0 * section / 32;
    for (int py = 0; py < image.height; ++py) {
        for (int px = 0; px < image.width; ++px) {
            const double a = -1 + 2 * (px + 0.5) / image.width;
            const double y = 1 - 2 * (py + 0.5) / image.height;
            const double x = axis == 'x' ? at : a, z = axis == 'x' ? a : at;
            uint32_t colour = 0;
            double nearest = 1e9;
            for (int i = 0; i < 16; ++i) {
                for (int bit = 1; bit < 16; bit <<= 1) {
                    // Each edge is taken only from the end whose bit is clear, so the 32 edges are
                    // tested once each.
                    if (i & bit) continue;
                    const P3& p = corners[size_t(i)];
                    const P3& q = corners[size_t(i | bit)];
                    const double ex = q.x - p.x, ey = q.y - p.y, ez = q.z - p.z;
                    const double len2 = ex * ex + ey * ey + ez * ez;
                    double t = ((x - p.x) * ex + (y - p.y) * ey + (z - p.z) * ez) / len2;
                    // Keeps the nearest point on the edge itself, not on its endless line, so
                    // beams stop at their corners.
                    t = std::clamp(t, 0.0, 1.0);
                    const double dx = x - p.x - t * ex, dy = y - p.y - t * ey,
                                 dz = z - p.z - t * ez;
                    const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                    if (d < nearest) {
                        nearest = d;
                        // The colour follows w at the nearest point, from cyan at the low end to
                        // violet at the high end; the shift and divisor bring w into 0..1.
                        const double w = (p.w + (q.w - p.w) * t + 1.8) / 3.6;
                        colour = Mix(0x30E0FF, 0xE040FF, std::clamp(w, 0.0, 1.0));
                        if (bit == 8) colour = Mix(colour, 0xFFFFFF, 0.35);  // the fourth axis
                    }
                }
            }
            for (const P3& p : corners) {
                const double d = std::sqrt((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y) +
                                           (z - p.z) * (z - p.z));
                // Runs after the edges so that corners win. Setting `nearest` to 0 lets the whole
                // ball of radius 0.085 through the test below, which otherwise keeps only what is
                // within 0.045 of an edge.
                if (d < 0.085) colour = 0xFFFFE0, nearest = 0;
            }
            image.At(px, py) = nearest < 0.045 ? Opaque(colour) : 0;
        }
    }
}

// The lantern's projected pattern: warm light through star-shaped holes in a
// dark shade (a channel of 0 still passes a little light).
void Lantern(RgbImage& image) {
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int cx = x % 32 - 16, cy = y % 32 - 16;
            const double a = std::atan2(double(cy), double(cx));
            const double r = std::hypot(double(cx), double(cy));
            // |cos(2.5a)| peaks five times in a turn, which gives a star with five points reaching
            // radius 10 and notches at radius 5.
            const bool star = r < 5 + 5 * std::fabs(std::cos(2.5 * a));
            // A slit three texels wide through the star's centre, in every other row of 32 x 32
            // cells.
            const bool slit = std::abs(cx) < 2 && (y / 32) % 2 == 0;
            image.At(x, y) = star || slit ? 0xFFC060 : 0x201008;
        }
    }
}

// A red carpet with a gold border and diamonds.
void Carpet(RgbImage& image, uint32_t seed) {
    const ValueNoise noise(seed, 16);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const int border = std::min({x, y, image.width - 1 - x, image.height - 1 - y});
            const double u = double(x) / image.width - 0.5, v = double(y) / image.height - 0.5;
            // The sum of the two distances is constant along a diamond around the centre, so this
            // draws nested outlines, one for each eighth in |u| + |v|.
            const bool diamond = std::fmod(std::fabs(u) * 8 + std::fabs(v) * 8, 1.0) < 0.12;
            uint32_t c = border < image.width / 16 ? 0xC09020 : diamond ? 0xD8A030 : 0x901020;
            c = Scale(c, 0.8 + 0.2 * noise.At(16.0 * x / image.width, 16.0 * y / image.height));
            image.At(x, y) = Opaque(c);
        }
    }
}

// Brushed metal: streaks along x.
void Brushed(RgbImage& image, uint32_t colour) {
    Random random{99};
    for (int y = 0; y < image.height; ++y) {
        double streak = 0.85 + 0.15 * random.Unit();
        for (int x = 0; x < image.width; ++x) {
            // Each texel keeps 97 % of the last brightness and takes 3 % of a new random one, so
            // the tone drifts slowly along x. Every row starts afresh, which makes the streaks.
            streak = 0.97 * streak + 0.03 * (0.8 + 0.2 * random.Unit());
            image.At(x, y) = Opaque(Scale(colour, streak));
        }
    }
}

// Water: bright caustic lines on blue-green.
void Water(RgbImage& image, uint32_t seed) {
    const ValueNoise noise(seed, 8);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double u = 8.0 * x / image.width, v = 8.0 * y / image.height;
            const double n = noise.Turbulence(u, v);
            // Is 1 where the sine crosses zero and drops fast beside it: at a sine of 0.5 the
            // sixth power leaves only 0.016. That turns smooth noise into thin bright lines.
            const double caustic = std::pow(1 - std::fabs(std::sin(n * 5.0)), 6);
            image.At(x, y) = Opaque(Mix(0x0A3850, 0x90F0F0, caustic));
        }
    }
}

// Ice-blue facets for the crystal.
void Crystal(RgbImage& image) {
    const ValueNoise noise(23, 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double u = 4.0 * x / image.width, v = 4.0 * y / image.height;
            // Rounds the noise down to steps of a sixth, so 0.4 becomes 2/6. The steps give flat
            // areas with hard borders instead of a smooth blend.
            const double f = std::floor(noise.At(u, v) * 6) / 6;
            image.At(x, y) = Opaque(Mix(0x3050C0, 0xC0F0FF, f));
        }
    }
}

// Leaves for a shadow mask: leaf texels block light, holes (0) let it pass.
void Leaves(RgbImage& image, uint32_t seed) {
    for (uint32_t& p : image.pixels) p = 0;
    Random random{seed};
    for (int k = 0; k < 90; ++k) {
        const double cx = random.Unit() * image.width, cy = random.Unit() * image.height;
        const double a = random.Unit() * M_PI, len = 10 + 14 * random.Unit();
        const double ca = std::cos(a), sa = std::sin(a);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                double dx = x - cx, dy = y - cy;
                // Moves the distance to the nearest repeat of the leaf, so leaves crossing an edge
                // continue on the other side: at width 128 a dx of 120 becomes -8.
                dx -= image.width * std::round(dx / image.width);
                dy -= image.height * std::round(dy / image.height);
                const double along = dx * ca + dy * sa, across = -dx * sa + dy * ca;
                // An ellipse `len` texels from centre to tip; 0.16 is 0.4 squared, so its half
                // width is 40 % of that.
                if ((along * along) / (len * len) + (across * across) / (len * len * 0.16) < 1)
                    image.At(x, y) = 0x204818;
            }
        }
    }
}

// One frame of a plasma that cycles through `frames` frames.
void PlasmaCycle(RgbImage& image, int frame, int frames) {
    const double phase = 2 * M_PI * frame / std::max(1, frames);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double u = 2 * M_PI * x / image.width, v = 2 * M_PI * y / image.height;
            // The phase enters in whole multiples only, so frame `frames` would equal frame 0 and
            // the cycle closes without a jump.
            const double s =
                std::sin(2 * u + phase) + std::sin(3 * v - phase) + std::sin(u + 2 * v + 2 * phase);
            const double t = (s + 3) / 6;
            image.At(x, y) = Opaque(Mix(Mix(0x1020A0, 0x20F0C0, t), 0xF04080, 4 * t * (1 - t)));
        }
    }
}

struct Direction {
    double x, y, z;
};

double Dot(Direction a, Direction b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The direction must not have length zero, as the length is divided by.
Direction Unit(Direction a) {
    const double length = std::sqrt(Dot(a, a));
    return {a.x / length, a.y / length, a.z / length};
}

// What the ball mirrors along `mirrored`: a checkered floor fading into the
// distance below the horizon, the sky above it.
uint32_t BallSurroundings(Direction mirrored) {
    if (mirrored.y > 0.05) {
        // Follows the mirrored ray to a floor 1.2 below the ball. The limit on y above keeps t
        // under 24, so the cell numbers stay small; the floor has faded out completely from t =
        // 12, where y is 0.1.
        const double t = 1.2 / mirrored.y;
        const int cell = static_cast<int>(std::floor(mirrored.x * t * 0.5)) +
                         static_cast<int>(std::floor(mirrored.z * t * 0.5));
        return Mix(cell % 2 == 0 ? 0xE8E8E0 : 0x303848, 0x404850, std::fmin(1.0, t / 12));
    }
    return Mix(0xA0C8FF, 0x203870, std::fmin(1.0, -mirrored.y * 1.5 + 0.3));
}

// Adds to `sum` the red, green and blue a ray sees where it meets the ball
// at the unit normal `n`: the ball's colour lit from `light`, the highlight
// of the half vector `half`, and what it mirrors, more so at its rim.
void AddBallRay(Direction n, Direction light, Direction half, uint32_t colour, double sum[3]) {
    auto channel = [](uint32_t c, int shift) { return double((c >> shift) & 0xFF); };
    // The direction to the viewer, (0, 0, 1), reflected at the normal: 2 (n . v) n - v. It has
    // unit length only if `n` has.
    const Direction mirrored{2 * n.z * n.x, 2 * n.z * n.y, 2 * n.z * n.z - 1};
    const uint32_t seen = BallSurroundings(mirrored);
    const double diffuse = std::fmax(0.0, Dot(n, light));
    const double specular = std::pow(std::fmax(0.0, Dot(n, half)), 60);
    // Reflection grows from 0.18 where the ball faces the viewer to 0.68 at the rim, where n.z
    // approaches 0. The ball's own colour gives way by the same share.
    const double mirror = 0.18 + 0.5 * std::pow(1 - n.z, 3);
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        sum[c] += channel(colour, shift) * (0.1 + 0.9 * diffuse) * (1 - mirror) +
                  channel(seen, shift) * mirror + 255 * 0.85 * specular;
    }
}

// A ray-traced ball on nothing, as an icon: lit from the upper left, with a
// highlight, the sky mirrored in its upper half and a checkered floor in its
// lower half. Each texel is the mean of 4 x 4 rays and belongs to the ball
// when at least half of them hit it; the others stay 0, transparent.
void Sphere(RgbImage& image, uint32_t colour) {
    constexpr int kRays = 4;
    // y grows downwards, as in the picture; the viewer looks along -z.
    const Direction light = Unit({-0.5, -0.65, 0.6});
    // Halfway between the light and the viewer at (0, 0, 1); the highlight is brightest where the
    // normal points this way.
    const Direction half = Unit({light.x, light.y, light.z + 1});
    const double radius = 0.5 * std::min(image.width, image.height) - 0.5;
    const double cx = image.width / 2.0, cy = image.height / 2.0;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            double sum[3] = {0, 0, 0};
            int hits = 0;
            for (int ray = 0; ray < kRays * kRays; ++ray) {
                const double u = (x + (ray % kRays + 0.5) / kRays - cx) / radius;
                const double v = (y + (ray / kRays + 0.5) / kRays - cy) / radius;
                // Also keeps the square root below from taking a negative argument.
                if (u * u + v * v >= 1) continue;
                ++hits;
                AddBallRay({u, v, std::sqrt(1 - u * u - v * v)}, light, half, colour, sum);
            }
            // Leaves the texel at the 0 it had from GeneratePicture. It also ensures at least 8
            // hits for the division below, which averages only the rays that hit, so the rim is
            // not darkened by misses.
            if (2 * hits < kRays * kRays) continue;
            uint32_t texel = 0;
            for (int c = 0; c < 3; ++c) {
                const auto level =
                    static_cast<uint32_t>(std::lround(std::fmin(255.0, sum[c] / hits)));
                texel |= level << (16 - 8 * c);
            }
            image.At(x, y) = Opaque(texel);
        }
    }
}

}  // namespace

// The blank column after the last character is not counted: three characters at scale 1 are 3 * 4
// - 1 = 11 wide.
int TextWidth(const std::string& text, int scale) {
    return text.empty() ? 0 : (static_cast<int>(text.size()) * kCharStep - 1) * scale;
}

void DrawText(RgbImage& image, const TffHeader& font, int x, int y, int scale,
              const std::string& text, uint32_t colour) {
    const size_t rowBytes = font.width / 8;
    for (unsigned char c : text) {
        // Characters the font lacks draw nothing but still move x on, so the rest of the text
        // keeps its place.
        if (c >= font.firstCode && c < font.endCode) {
            const uint8_t* glyph = TffGlyphData(&font) + (c - font.firstCode) * TffGlyphBytes(font);
            for (int gy = 0; gy < font.height; ++gy) {
                for (int gx = 0; gx < font.width; ++gx) {
                    // The highest bit of each byte is the leftmost column. Clear bits are skipped,
                    // so the text lies over whatever the picture already shows.
                    if (!(glyph[gy * rowBytes + gx / 8] & (0x80 >> (gx % 8)))) continue;
                    for (int sy = 0; sy < scale; ++sy) {
                        for (int sx = 0; sx < scale; ++sx) {
                            const int px = x + gx * scale + sx, py = y + gy * scale + sy;
                            // Clipped texel by texel, so callers may pass positions that are
                            // negative or run past the edge.
                            if (px >= 0 && py >= 0 && px < image.width && py < image.height)
                                image.At(px, py) = colour;
                        }
                    }
                }
            }
        }
        // The step does not depend on font.width; glyph columns beyond the fourth would run into
        // the next character.
        x += kCharStep * scale;
    }
}

bool GeneratePicture(const std::string& spec, const TffHeader* font, RgbImage& image,
                     std::string& error) {
    // The text of a text picture may itself hold ':'.
    const bool isText = spec.rfind("text:", 0) == 0;
    // In "text:64x32:2:FFFFFF:none:A:B" the sixth part is "A:B", with its colon kept.
    const std::vector<std::string> parts = Split(spec, ':', isText ? 6 : 16);
    int width = 0, height = 0;
    char x = 0;
    std::istringstream size(parts.size() > 1 ? parts[1] : "");
    if (!(size >> width >> x >> height) || x != 'x' || width < 1 || height < 1 ||
        width > kMaxSide || height > kMaxSide) {
        error = "'" + spec + "': needs a size <width>x<height> up to 4096";
        return false;
    }
    // Replaces the caller's image before the kind and arguments are checked, so after a failure it
    // may be blank or partly drawn.
    image = RgbImage(width, height);
    const std::string& kind = parts[0];
    // Argument 0 is the part after the size. Missing and empty arguments look alike, so
    // "checker:64x64::FF0000" keeps the default cell of 16 and changes only the first colour.
    auto arg = [&](size_t i) { return parts.size() > i + 2 ? parts[i + 2] : std::string(); };
    // Throws on a malformed colour, as std::stol does in `number` on a bad or oversized number;
    // the handler at the end turns both into one error message.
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
        } else if (kind == "marbletiles") {
            MarbleTiles(image, static_cast<int>(number(0, 4)), colour(1, 0xE8E4DC),
                        colour(2, 0x383840), colour(3, 0x606060));
        } else if (kind == "tilemask") {
            TileMask(image, static_cast<int>(number(0, 4)));
        } else if (kind == "wood") {
            Wood(image, static_cast<uint32_t>(number(0, 1)), colour(1, 0x5A3418),
                 colour(2, 0xB07840));
        } else if (kind == "brickheights") {
            BrickHeights(image);
        } else if (kind == "archwall") {
            ArchWall(image, colour(0, 0xA04030), colour(1, 0xB0B0A0));
        } else if (kind == "stainedglass") {
            StainedGlass(image, static_cast<uint32_t>(number(0, 1)), colour(1, 0x202020));
        } else if (kind == "sky") {
            Sky(image);
        } else if (kind == "firestrip") {
            FireStrip(image);
        } else if (kind == "tesseract") {
            const std::string axis = arg(0);
            // The default of -1 makes a missing section fail the range check below. The digit kind
            // uses -1 in the same way.
            const long section = number(1, -1);
            if ((axis != "x" && axis != "z") || section < 0 || section > 32) {
                error = "'" + spec + "': tesseract needs the axis x or z and a section 0-32";
                return false;
            }
            TesseractSection(image, axis[0], static_cast<int>(section));
        } else if (kind == "lantern") {
            Lantern(image);
        } else if (kind == "carpet") {
            Carpet(image, static_cast<uint32_t>(number(0, 1)));
        } else if (kind == "brushed") {
            Brushed(image, colour(0, 0xB0B4B8));
        } else if (kind == "water") {
            Water(image, static_cast<uint32_t>(number(0, 1)));
        } else if (kind == "crystal") {
            Crystal(image);
        } else if (kind == "sphere") {
            Sphere(image, colour(0, 0x2060E0));
        } else if (kind == "leaves") {
            Leaves(image, static_cast<uint32_t>(number(0, 1)));
        } else if (kind == "plasmacycle") {
            const long frames = number(1, 8);
            if (frames < 1) {
                error = "'" + spec + "': plasmacycle needs a frame count of at least 1";
                return false;
            }
            PlasmaCycle(image, static_cast<int>(number(0, 0)), static_cast<int>(frames));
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
            // Centres the text. If it is wider than the picture the start is negative, and
            // DrawText cuts it off at both ends.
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
