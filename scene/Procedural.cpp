/*
 * Computes animated 3D fields of 16-bit cells, four-float colour ramps, and density functions over
 * points in space. ProceduralSpacesCalc walks the slots and lets GenerateSlot rebuild those
 * requested through SpaceRegenFlags, from random layers, blurs, sine sums or soft spheres stamped
 * by SpaceSphere. A forced call is a warm-up: it advances the random layers, the particles and the
 * random sequence but skips fields that depend on time alone. Spaces, flags, particles and ramp
 * pointers are shared through the global Procedural, and ResetProceduralRunState restarts only the
 * flags and particles.
 */
#include "Procedural.h"

#include <algorithm>
#include <cmath>

#include "Random.h"

ProceduralState Procedural;

// Indexed by density kind, to bring sums of different size to a similar range: kind 7 adds six
// sines and has 0.1666, kind 8 adds four and has 0.25. SpaceDensityFactor returns before it would
// read entry 0.
const std::array<float, DensityKindCount> DensityScale = {0.0f, 0.25f, 0.3333f, 0.5f,  1.0f,
                                                          1.0f, 0.5f,  0.1666f, 0.25f, 0.5f,
                                                          1.0f, 1.0f,  1.0f,    1.0f,  1.0f};

namespace {

constexpr int32_t kPlasmaTableSize = 2048;
constexpr float kPlasmaAngleStep = 0.00306796166f;  // 2 pi / 2048
// 33 samples at steps of 1/32 cover 0 to 1 with both ends. The step is exact in binary, so the
// running t reaches 1 without drift; change both constants together.
constexpr int32_t kCurveSteps = 33;
constexpr float kCurveStep = 0.03125f;
// Sparks and bubbles share one particle table, so their index ranges must stay disjoint.
constexpr int32_t kSparkFirst = 0, kSparkEnd = 32;
constexpr int32_t kBubbleFirst = 64, kBubbleEnd = 128;

// The values index both ProceduralSpaces and SpaceRegenFlags, so renumbering one moves its field
// to another space.
enum Slot : int32_t {
    kSlotSmoke = 0,
    kSlotDisc = 1,
    kSlotPlasma = 2,
    kSlotColumns = 3,
    kSlotLava = 4,
    kSlotFilaments = 5,
    kSlotSparks = 6,
    kSlotTubes = 7,
    kSlotBubbles = 8,
};

// Built on the first call and kept; one period spans the whole table, which lets callers wrap an
// index with a mask.
const float* PlasmaSineTable() {
    static const std::array<float, kPlasmaTableSize> table = [] {
        std::array<float, kPlasmaTableSize> t{};
        for (int32_t i = 0; i < kPlasmaTableSize; ++i) {
            t[i] = 4096.0f * std::sin(static_cast<float>(i) * kPlasmaAngleStep);
        }
        return t;
    }();
    return table.data();
}

// Example of the wrap: a cell at 65000 that receives 1000 ends at 464.
void AddToCell(uint16_t& cell, int64_t amount) {
    // Blobs add up modulo 65536, as the 16-bit cells wrap.
    cell = static_cast<uint16_t>(static_cast<uint32_t>(cell) + static_cast<uint32_t>(amount));
}

// Cubic that starts at a[1] for t = 0 and ends at a[2] for t = 1. The outer controls are not
// reached; they only set the end slopes, a[2] - a[0] and a[3] - a[1].
float CurvePoint(const std::array<float, 4>& a, float t) {
    const float d = a[0] - a[1];
    const float c = a[3] - a[2] - d;
    return ((c * t + (d - c)) * t + (a[2] - a[0])) * t + a[1];
}

// Random offset of a filament's outer control point: -1.5 .. 1.5.
float Jitter() {
    return static_cast<float>(Rand15() & 3) - 1.5f;
}

// --- Slot generators -------------------------------------------------------

// Four rising blobs: x and z sway around a centre, y climbs at its own rate.
struct LavaBlob {
    // x and z are centres in cells, the sways are angular rates of a one-cell swing, and climb
    // counts tenths of a cell per time unit: 150 rises 15 cells per unit.
    float x, swayX, climb, z, swayZ;
};
constexpr LavaBlob kLavaBlobs[] = {{19, 0.3f, 150, 13, 0.4f},
                                   {14, 0.7f, 177, 19, 0.2f},
                                   {13, 0.5f, 183, 15, 0.3f},
                                   {17, 0.2f, 199, 19, 0.9f}};

void GenerateLava(uint16_t* space, float t) {
    SpaceClear(space);
    SpaceSphere(space, 13.0f, 16.0f, 31.0f, 16.0f, 2);
    SpaceSphere(space, 13.0f, 16.0f, 0.0f, 16.0f, 2);
    for (const LavaBlob& b : kLavaBlobs) {
        // From y = -8 to about 40, then from the bottom again.
        const float y = static_cast<float>(RoundToInt(b.climb * t) % 480) * 0.1f - 8.0f;
        // At y = -8 a radius of 8 reaches row 0 with nothing left to add, so a blob grows into the
        // volume instead of appearing at once.
        SpaceSphere(space, 8.0f, b.x + std::sin(b.swayX * t), y, b.z + std::sin(b.swayZ * t), 4);
    }
    SpaceSquare(space);
}

void GenerateFilaments(uint16_t* space, float t, bool draw) {
    if (draw) SpaceClear(space);
    for (int32_t j = 0; j < 32; ++j) {
        const float a = t + static_cast<float>(j) * 32.0f * 0.15915494580678602f;
        const float dx = 10.0f * std::cos(a), dy = static_cast<float>(j - 16),
                    dz = 10.0f * std::sin(a);
        // dx and dz alone give a length of 10, so the divisor cannot be zero, even at j = 16 where
        // dy is 0.
        const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const float ux = dx / length, uy = dy / length, uz = dz / length;
        const float px = 16.0f + 2.0f * ux, py = 16.0f + 2.0f * uy, pz = 16.0f + 2.0f * uz;
        const float qx = 16.0f + 16.0f * ux, qy = 16.0f + 16.0f * uy, qz = 16.0f + 16.0f * uz;
        // Drawn in this order whether or not the curve is drawn, so the
        // sequence advances the same way in the warm-up.
        const float startX = Jitter(), startZ = Jitter(), startY = Jitter();
        const float endX = Jitter(), endZ = Jitter(), endY = Jitter();
        if (!draw) continue;
        SpaceCurve curve;
        // The jitter goes into the outer controls only: each filament keeps its ends, 2 and 16
        // cells from the centre, and just its bend flickers.
        curve.x = {px + startX, px, qx, qx + endX};
        curve.y = {py + startY, py, qy, qy + endY};
        curve.z = {pz + startZ, pz, qz, qz + endZ};
        SpaceCurveBlobs(space, 2.0f, 14, curve);
    }
    if (draw) SpaceSquare(space);
}

// Moves each spark one step per call, whatever the time, so the speed follows the number of calls.
// Without draw the particles still move and respawn, and the space is left untouched.
void GenerateSparks(uint16_t* space, bool draw) {
    SpaceParticleTable& p = Procedural.SpaceParticles;
    if (draw) SpaceClear(space);
    for (int32_t i = kSparkFirst; i < kSparkEnd; ++i) {
        // A spark restarts once it falls below the floor or its life ends. Starting at a speed of
        // 0.8 and losing 0.02 a step, it peaks near 16.4 and drops below 0 after about 82 steps.
        if (p.Y[i] < 0.0f || p.Life[i] <= 0) {
            p.Life[i] = (Rand15() & 63) + 100;
            p.Y[i] = 0.0f;
            p.X[i] = p.Z[i] = 16.0f;
            p.VX[i] = static_cast<float>(Rand15() & 1023) * 0.00048828125f - 0.25f;
            p.VY[i] = static_cast<float>(Rand15() & 255) * 0.0009765625f + 0.8f;
            p.VZ[i] = static_cast<float>(Rand15() & 1023) * 0.00048828125f - 0.25f;
        }
        p.X[i] += p.VX[i];
        p.Y[i] += p.VY[i];
        p.Z[i] += p.VZ[i];
        p.VY[i] -= 0.02f;
        p.Life[i] -= 1;
        if (draw) SpaceSphere(space, 4.0f, p.X[i], p.Y[i] - 2.0f, p.Z[i], 12);
    }
    if (draw) SpaceSquare(space);
}

// Eight spokes 45 degrees apart leave the centre, first in the x-y plane, then in the z-y plane.
// Their lengths swing between 4 and 12 at a rate proportional to j, so spoke 0 keeps a length of
// 8.
void GenerateTubes(uint16_t* space, float t) {
    SpaceClear(space);
    for (int32_t pass = 0; pass < 2; ++pass) {
        for (int32_t j = 0; j < 8; ++j) {
            const float fj = static_cast<float>(j);
            const float radius = 8.0f + 4.0f * std::sin(t * fj);
            const float a = t + fj * 0.785398185f;
            const float u = 16.0f + radius * std::sin(a);
            const float w = 16.0f + radius * std::cos(a);
            SpaceCurve curve;
            // Controls (start, start, end, end) on each axis: a straight tube.
            curve.x = pass == 0 ? std::array<float, 4>{16, 16, u, u}
                                : std::array<float, 4>{16, 16, 16, 16};
            curve.y = {16, 16, w, w};
            curve.z = pass == 0 ? std::array<float, 4>{16, 16, 16, 16}
                                : std::array<float, 4>{16, 16, u, u};
            SpaceCurveTube(space, 3.0f, 5, 55, curve);
        }
    }
    SpaceScale4(space);
}

void GenerateBubbles(uint16_t* space, bool draw) {
    SpaceParticleTable& p = Procedural.SpaceParticles;
    if (draw) SpaceClear(space);
    for (int32_t i = kBubbleFirst; i < kBubbleEnd; ++i) {
        // Even the slowest bubble passes 36 after about 35 steps, well before a life of 100 or
        // more runs out, so the life test mainly starts slots that are still zero.
        if (p.Y[i] >= 36.0f || p.Life[i] <= 0) {
            p.Life[i] = (Rand15() & 63) + 100;
            p.Y[i] = 0.0f;
            p.X[i] = static_cast<float>((Rand15() & 127) - 64) * 0.05f + 16.0f;
            p.Z[i] = static_cast<float>((Rand15() & 127) - 64) * 0.05f + 16.0f;
            p.VX[i] = p.VZ[i] = 0.0f;
            p.VY[i] = static_cast<float>(Rand15() & 255) * 0.001953125f + 0.4f;
        }
        p.X[i] += p.VX[i];
        p.Y[i] += p.VY[i];
        p.Z[i] += p.VZ[i];
        p.VY[i] += 0.04f;
        p.Life[i] -= 1;
        if (draw) {
            // Life counts down, so the radius grows by 0.02 a step: a bubble born with life 163 is
            // first drawn at 5 - 0.02 * 162 = 1.76.
            const float radius = 5.0f - 0.02f * static_cast<float>(p.Life[i]);
            SpaceSphere(space, radius, p.X[i], p.Y[i] - 2.0f, p.Z[i], 42);
        }
    }
    if (draw) SpaceSquare(space);
}

// Smoke, disc and columns ignore draw because they build on what the space already holds, so a
// warm-up has to run them. Plasma, lava and tubes follow from time alone and have nothing to warm
// up.
void GenerateSlot(int32_t slot, uint16_t* space, bool force, float time) {
    const bool draw = !force;
    switch (slot) {
        case kSlotSmoke:
            SpaceRandomBlock(space, 0x7FFF, 511);
            SpaceBlur(space, 100);
            break;
        case kSlotDisc:
            SpaceRandomDisc(space);
            SpaceBlur(space, 300);
            break;
        case kSlotPlasma:
            if (draw) SpacePlasma(space, time);
            break;
        case kSlotColumns:
            SpaceRandomBlock(space, 0x7FFF, 0);
            SpaceBlurSlices(space, 0, 0, 31);
            SpaceBlurSlices(space, 0, 0, 2);
            SpaceBlurSlices(space, 0, 0, 2);
            break;
        case kSlotLava:
            if (draw) GenerateLava(space, time);
            break;
        case kSlotFilaments:
            GenerateFilaments(space, time, draw);
            break;
        case kSlotSparks:
            GenerateSparks(space, draw);
            break;
        case kSlotTubes:
            if (draw) GenerateTubes(space, time);
            break;
        case kSlotBubbles:
            GenerateBubbles(space, draw);
            break;
        default:
            break;
    }
}

// --- Densities -------------------------------------------------------------

float Density(int32_t kind, float x, float y, float z) {
    using std::cos;
    using std::sin;
    const float s = x + y + z;
    switch (kind) {
        case 1:
            return sin(x) + cos(y) + sin(x - z) + cos(y - z);
        case 2:
            return sin(y) - cos(x) + sin(x - z) + cos(y - z);
        case 3:
            return sin(x) * cos(y) + sin(x - z) * cos(y - z);
        case 4:
            return sin(s);
        case 5:
            return sin(s) * sin(x) * sin(y) * sin(z);
        case 6:
            return sin(s) * sin(x) * sin(y) * sin(z) + cos(s) * cos(x) * cos(y) * cos(z);
        case 7:
            return sin(x) + sin(y) + sin(z) + sin(x + y) + sin(x + z) + sin(y + z);
        case 8:
            return sin(s) + sin(x + y) + sin(x + z) + sin(y + z);
        case 9:
            return sin(s) - cos(s);
        case 10:
            return sin(s) * cos(s);
        case 11:
            return sin(s) * sin(x - z) * sin(y - z) * sin(x - y);
        case 12:
            // Cosine is even, so the last four factors repeat the first four in reverse order; the
            // product is a square and does not go below 0.
            return cos(x + y + z) * cos(x + y - z) * cos(x - y + z) * cos(x - y - z) *
                   cos(-x + y + z) * cos(-x + y - z) * cos(-x - y + z) * cos(-x - y - z);
        case 13:
            return sin(s) * sin(x - z) * sin(y - z) * cos(s) * cos(x - z) * cos(y - z);
        case 14:
            return sin(x + y) * sin(y + z) * sin(z + x);
        default:
            return 1.0f;
    }
}

}  // namespace

// Leaves the spaces' contents and the registered ramps as they are.
void ResetProceduralRunState() {
    Procedural.SpaceRegenFlags.fill(0);
    Procedural.SpaceParticles = SpaceParticleTable{};
}

void ProceduralSpacesCalc(int32_t force, float time) {
    for (int32_t slot = 0; slot < ProceduralSpaceCount; ++slot) {
        uint16_t* space = Procedural.ProceduralSpaces[slot];
        if (space && (Procedural.SpaceRegenFlags[slot] != 0 || force != 0)) {
            GenerateSlot(slot, space, force != 0, time);
        }
        // Cleared even for a slot without a space and after a forced call, so a request lasts for
        // one call only.
        Procedural.SpaceRegenFlags[slot] = 0;
    }
}

// Fills the caller's table with groups of four floats: a flag, then red, green and blue times
// 65536. Each segment starts at its key and stops one step short of the next, so the last key's
// colour is approached but not stored.
void SetSpaceColorRamp(int32_t position, float* table, const RampKeys& keys) {
    if (!table) return;
    constexpr int32_t kSegmentEntries = ColorRampEntries / (ColorRampKeyCount - 1);
    constexpr float kSegmentStep = 1.0f / kSegmentEntries;
    // One running colour over all segments: its rounding carries across them.
    float r = keys[0].r, g = keys[0].g, b = keys[0].b;
    float* entry = table;
    for (int32_t j = 0; j + 1 < ColorRampKeyCount; ++j) {
        const float sr = (keys[j + 1].r - keys[j].r) * kSegmentStep;
        const float sg = (keys[j + 1].g - keys[j].g) * kSegmentStep;
        const float sb = (keys[j + 1].b - keys[j].b) * kSegmentStep;
        for (int32_t k = 0; k < kSegmentEntries; ++k, entry += 4) {
            const float red = 65536.0f * r, green = 65536.0f * g, blue = 65536.0f * b;
            // The flag is 1 once a channel reaches 256 of 65536, that is a key value of 1/256;
            // darker entries get 0.
            entry[0] = (red >= 256.0f || green >= 256.0f || blue >= 256.0f) ? 1.0f : 0.0f;
            entry[1] = red;
            entry[2] = green;
            entry[3] = blue;
            r += sr;
            g += sg;
            b += sb;
        }
    }
    // Only the pointer is kept, so the table must outlive its use through Procedural. With a
    // position out of range the table is still filled, just not registered.
    if (position >= 0 && position < ColorRampCount) Procedural.ColorRampTables[position] = table;
}

float SpaceDensity(int32_t kind, const Vec3f& p) {
    return Density(kind, p.x, p.y, p.z);
}

// Returns 1 plus the scaled density drop from p0 to p1. Equal densities give exactly 1, as does a
// kind outside the table; for kind 1 the result lies between -1 and 3.
float SpaceDensityFactor(int32_t kind, const Vec3f& p0, const Vec3f& p1) {
    if (kind < 1 || kind >= DensityKindCount) return 1.0f;
    return (Density(kind, p0.x, p0.y, p0.z) - Density(kind, p1.x, p1.y, p1.z)) *
               DensityScale[kind] +
           1.0f;
}

// Writes layer y = 2 only and leaves the other layers to the blur that GenerateSlot runs next.
void SpaceRandomBlock(uint16_t* space, int32_t mask, int32_t base) {
    for (int32_t z = 0; z < SpaceSide; ++z) {
        for (int32_t x = 0; x < SpaceSide; ++x) {
            space[SpaceCell(x, 2, z)] = static_cast<uint16_t>((Rand15() & mask) + base);
        }
    }
}

void SpaceRandomDisc(uint16_t* space) {
    // Drawn once per call and added to every cell of the disc, so its brightness flickers as a
    // whole. The largest sum, 16383 + 4095 + 8191 + 4095 = 32764, fits the cell.
    const int32_t a = Rand15() & 0xFFF;
    for (int32_t z = 0; z < SpaceSide; ++z) {
        for (int32_t x = 0; x < SpaceSide; ++x) {
            // Squared distance from (16, 16): an offset of (7, 0) gives 49 and is inside, (5, 5)
            // gives 50 and is not.
            if ((16 - x) * (16 - x) + (16 - z) * (16 - z) >= 50) continue;
            const int32_t first = Rand15() & 0x3FFF;
            const int32_t second = Rand15() & 0xFFF;
            space[SpaceCell(x, 2, z)] = static_cast<uint16_t>(first + a + 8191 + second);
        }
    }
}

// Sums one sine per axis, each drifting at its own speed. Three swings of 4096 around 16384 keep
// the cells within about 4096 to 28672, so the cast to 16 bits does not wrap.
void SpacePlasma(uint16_t* space, float time) {
    const float* table = PlasmaSineTable();
    constexpr int32_t kMask = kPlasmaTableSize - 1;
    const int32_t c = RoundToInt(100.0f * time);
    const int32_t b = RoundToInt(200.0f * time);
    const int32_t a = RoundToInt(300.0f * time);
    for (int32_t z = 0; z < SpaceSide; ++z) {
        // The masks keep every index in the table whatever the time.
        const float zy = table[(b + 256 * z) & kMask] + 16384.0f;
        for (int32_t y = 0; y < SpaceSide; ++y) {
            const float inner = static_cast<float>(RoundToInt(zy + table[(a + 128 * y) & kMask]));
            for (int32_t x = 0; x < SpaceSide; ++x) {
                const int32_t v = RoundToInt(table[(c + 64 * x) & kMask] + inner);
                space[SpaceCell(x, y, z)] = static_cast<uint16_t>(v);
            }
        }
    }
}

// Adds w * (r * r - distance squared) to each cell inside the sphere, so weight is highest at the
// centre and fades to 0 at the surface. Overlapping spheres accumulate, and callers clear the
// space first if they want a fresh field.
void SpaceSphere(uint16_t* space, float r, float cx, float cy, float cz, int32_t w) {
    // Ranges are clamped only towards the inside: a blob entirely outside
    // leaves an empty range.
    auto range = [r](float c, int32_t& lo, int32_t& hi) {
        lo = std::max(RoundToInt(c - r), 0);
        hi = std::min(RoundToInt(c + r), SpaceSide - 1);
    };
    int32_t y0, y1, z0, z1, x0, x1;
    range(cy, y0, y1);
    range(cz, z0, z1);
    range(cx, x0, x1);
    if (x0 > x1) return;
    // Along x the sum runs in integers: positions in sixteenths, hence squares in 256ths, the
    // scale of big. With r = 4, w = 12 and the centre on a cell, that cell gets 12 * 4096 >> 8 =
    // 192 and its x neighbour 12 * 3840 >> 8 = 180.
    const int64_t cx16 = RoundToInt(16.0f * cx);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t z = z0; z <= z1; ++z) {
            const float dz = cz - static_cast<float>(z), dy = cy - static_cast<float>(y);
            const float q = r * r - dz * dz - dy * dy;
            if (!(q > 0.0f)) continue;
            const int64_t big = RoundToInt(256.0f * q);
            for (int32_t x = x0; x <= x1; ++x) {
                const int64_t d = cx16 - 16 * x;
                const int64_t e = big - d * d;
                if (e > 0) AddToCell(space[SpaceCell(x, y, z)], (w * e) >> 8);
            }
        }
    }
}

// Stamps spheres of equal weight along the curve. Where they overlap the amounts add up, so a
// short curve comes out denser than a long one.
void SpaceCurveBlobs(uint16_t* space, float r, int32_t w, const SpaceCurve& curve) {
    float t = 0.0f;
    for (int32_t k = 0; k < kCurveSteps; ++k, t += kCurveStep) {
        SpaceSphere(space, r, CurvePoint(curve.x, t), CurvePoint(curve.y, t),
                    CurvePoint(curve.z, t), w);
    }
}

void SpaceCurveTube(uint16_t* space, float r, int32_t w0, int32_t w1, const SpaceCurve& curve) {
    // The weight grows evenly over the 32 intervals: from 5 to 55 it gains 1.5625 per sample, and
    // the last sample gets exactly 55.
    const float step = static_cast<float>(w1 - w0) * kCurveStep;
    float weight = static_cast<float>(w0);
    float t = 0.0f;
    for (int32_t k = 0; k < kCurveSteps; ++k, t += kCurveStep, weight += step) {
        SpaceSphere(space, r, CurvePoint(curve.x, t), CurvePoint(curve.y, t),
                    CurvePoint(curve.z, t), RoundToInt(weight));
    }
}
