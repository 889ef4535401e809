// The sample nodes of area lights (laid out once per frame relative to the
// light) and the radiosity samples appended to them: light bounced off
// emitting objects, one node per accepted surface sample.

#include <algorithm>
#include <cmath>

#include "Config.h"
#include "FrameValues.h"
#include "RayCalclight.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TexelLookup.h"
#include "raymappinglight.h"
#include "raymath.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"
#include "rayshadow_fkt.h"

namespace {

// Fills the node tables of the lights in two stages that must run in this order each frame.
// SetAreaLightData lays a light's own nodes out as a line, grid, cube or single point, depending
// on how many of its extents are non-zero, then scales them and shares the light's colour among
// them. SetAreaRadioLightData then appends bounce samples behind those nodes, starting at the
// NodeCount the first stage left. A sampler for the emitter's shape hands candidate surface points
// to a callback, which reads the texel, tests the facing and lets CalcRadioSampleTerms accept or
// reject the point. Nodes are stored as offsets from the light's position, and NodeCount is the
// state both stages share.
constexpr float kSqrt2 = 1.41421356f;
constexpr float kInvSqrt2 = 0.70710678f;
constexpr float kHalfPi = 1.5707964f;
constexpr float kInvPi = 0.318309886f;
// Caps a cube at 10 x 10 x 10 = 1000 nodes, however many the light asks for.
constexpr int32_t kMaxCubeSide = 10;
// A procedural light samples its space on a 5 x 5 x 5 stencil per node.
constexpr int32_t kStencil = 2;
// The space is addressed as x + 32 y + 1024 z, so cell numbers must stay within 0 .. 31 on each
// axis.
constexpr int32_t kSpaceSide = 32;
// Sample counts per axis: the editor's detail 15 at the largest radiosity
// detail the configuration can hold (9.99). Larger values come only from a
// damaged attribute file and would stall the frame.
constexpr int32_t kMaxRadioCount = 150;
// Radiosity samples lie this far in front of a polygon.
constexpr float kPolygonLift = 10.0f;

template <size_t N>
float Table(const float (&table)[N], int32_t m) {
    // The modulo wraps the running number, so a caller may count past the end of a table and the
    // pattern repeats.
    return table[static_cast<size_t>(m) % N];
}

// Jitter tables of the node axes x, y, z.
float AxisJitter(int32_t axis, int32_t m) {
    switch (axis) {
        case 0:
            return Table(J23, m);
        case 1:
            return Table(J17, m);
        default:
            return Table(J19, m);
    }
}

// --- Area-light layouts ----------------------------------------------------

// Appends nodes at unscaled positions (-0.5 .. 0.5 per axis), up to the size
// of the node tables.
class NodeLayout {
  public:
    // `requested` is the number of nodes the caller has already passed through InitNode. Add
    // relies on it to tell which nodes still lack a colour and a range.
    NodeLayout(LightRecord& light, int32_t requested) : l_(light), requested_(requested) {}

    int32_t Count() const { return count_; }

    void Add(float x, float y, float z) {
        if (count_ >= MaxLightNodes) return;
        // A layout may place more nodes than were requested. LayGrid with n = 5 walks a and b over
        // 0, 1, 2 because sqrt(5) is 2.24, which makes 9 nodes; numbers 5 to 8 get their colour
        // here.
        if (count_ >= requested_) InitNode(count_);
        Place(x, y, z);
    }
    void AddColoured(float x, float y, float z, float r, float g, float b) {
        if (count_ >= MaxLightNodes) return;
        // InitNode has to come first: it also sets the distances and the range, and the three
        // colours written after it replace the light's own.
        InitNode(count_);
        l_.NodeR[count_] = r;
        l_.NodeG[count_] = g;
        l_.NodeB[count_] = b;
        Place(x, y, z);
    }

    // The light's colour, no path travelled, the light's full reach.
    void InitNode(int32_t i) {
        l_.NodeR[i] = l_.ColorR;
        l_.NodeG[i] = l_.ColorG;
        l_.NodeB[i] = l_.ColorB;
        l_.NodeDist[i] = 0.0f;
        l_.NodeDist2[i] = 0.0f;
        // Stored squared. Radiosity samples replace it with the square of the reach left after
        // their path from the light.
        l_.NodeRange2[i] = l_.RangeBox * l_.RangeBox;
    }

  private:
    void Place(float x, float y, float z) {
        // No bounds check here; both callers have already compared count_ with MaxLightNodes.
        l_.NodeX[count_] = x;
        l_.NodeY[count_] = y;
        l_.NodeZ[count_] = z;
        ++count_;
    }

    LightRecord& l_;
    int32_t requested_;
    int32_t count_ = 0;
};

void LayLine(NodeLayout& nodes, int32_t n, int32_t axis, float jitter) {
    // One step beyond +0.5 for the last node: the step is 1 / (n - 2).
    const float step = n - 1 > 1 ? 1.0f / static_cast<float>(n - 2) : 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        // The jitter is scaled by the step, so with n of 1 or 2, where the step is 0, the nodes
        // sit unjittered at -0.5.
        const float c = -0.5f + static_cast<float>(i) * step +
                        AxisJitter(axis, i) * 0.5f * Table(S13, i) * step * jitter;
        float p[3] = {0.0f, 0.0f, 0.0f};
        p[axis] = c;
        nodes.Add(p[0], p[1], p[2]);
    }
}

void LayGrid(NodeLayout& nodes, LightRecord& l, int32_t n, int32_t first, int32_t second,
             float jitter) {
    // The side is kept as a real number. For n = 16 it is 4 and the step 1/3, which puts the rows
    // at -0.5, -0.167, 0.167 and 0.5.
    const float s = std::sqrt(static_cast<float>(n));
    const float step = s > 1.0f ? 1.0f / (s - 1.0f) : 0.0f;
    // Writes the count back after LayOutAreaLight has limited it to the table size.
    l.AreaNodeLimit = RoundToInt(s * s);
    for (int32_t a = 0; static_cast<float>(a) < s; ++a) {
        for (int32_t b = 0; static_cast<float>(b) < s; ++b) {
            const float fa = static_cast<float>(a), fb = static_cast<float>(b);
            // With EdgeSteps set only the border of the grid stays. For a square n the side is a
            // whole number and the comparison with s - 1 is exact: n = 16 keeps 12 nodes and drops
            // the inner 4.
            if (l.EdgeSteps != 0 && !(a == 0 || b == 0 || fa == s - 1.0f || fb == s - 1.0f)) {
                continue;
            }
            // The number of the node about to be placed picks the jitter, so nodes skipped above
            // do not use up table entries.
            const int32_t m = nodes.Count();
            const float sign = Table(S13, m);
            float p[3] = {0.0f, 0.0f, 0.0f};
            p[first] = fa * step - 0.5f + AxisJitter(first, m) * 0.5f * sign * step * jitter;
            p[second] = fb * step - 0.5f + AxisJitter(second, m) * 0.5f * sign * step * jitter;
            nodes.Add(p[0], p[1], p[2]);
        }
    }
}

// Finds the largest f with f³ <= n, in integers so that exact cubes are not lost to rounding: 27
// gives 3, 30 also gives 3 since 4³ = 64, and anything below 8 gives 1.
int32_t CubeSide(int32_t n) {
    int32_t f = 1;
    while (f < kMaxCubeSide && (f + 1) * (f + 1) * (f + 1) <= n) ++f;
    return f;
}

// A hollow cube keeps the nodes on its faces; the 3 x 3 x 3 cube instead
// drops its eight corners.
bool KeepCubeNode(int32_t f, int32_t a, int32_t b, int32_t c) {
    auto border = [f](int32_t i) { return i == 0 || i == f - 1; };
    // For f = 3 this keeps 19 of the 27 nodes, the centre included. For f = 4 the next line keeps
    // 56 of 64, and for f of 1 or 2 each node is a border node and stays.
    if (f == 3) return !(border(a) && border(b) && border(c));
    return border(a) || border(b) || border(c);
}

// Sum of the ramp colours of the space values around lattice point g.
bool SampleSpace(const uint16_t* space, const float* ramp, const float g[3], float sums[3]) {
    sums[0] = sums[1] = sums[2] = 0.0f;
    // Clamping before rounding keeps the index inside the 32 cells of an axis.
    auto cell = [](float v) { return RoundToInt(std::clamp(v, 0.0f, 31.0f)); };
    for (int32_t dz = -kStencil; dz <= kStencil; ++dz) {
        for (int32_t dy = -kStencil; dy <= kStencil; ++dy) {
            for (int32_t dx = -kStencil; dx <= kStencil; ++dx) {
                // A lattice coordinate from -0.5 to 0.5 maps to 8.5 .. 22.5, and the stencil
                // widens that to 6.5 .. 24.5, so the samples stay in the middle part of the space.
                const int32_t x = cell(g[0] * 14.0f + 15.5f + static_cast<float>(dx));
                const int32_t y = cell(g[1] * 14.0f + 15.5f + static_cast<float>(dy));
                const int32_t z = cell(g[2] * 14.0f + 15.5f + static_cast<float>(dz));
                const uint16_t v = space[x + kSpaceSide * y + kSpaceSide * kSpaceSide * z];
                // Values above 32767 would run past the ramp's 1024 entries.
                const int32_t entry = std::min<int32_t>(v >> 5, 1023);
                // A ramp entry is four floats; red, green and blue are elements 1 to 3, and
                // element 0 is not used here.
                const float* e = ramp + 4 * entry;
                sums[0] += e[1];
                sums[1] += e[2];
                sums[2] += e[3];
            }
        }
    }
    // False means that the 125 cells around the point give no positive colour, and LayCube then
    // places no node there.
    return sums[0] > 0.0f || sums[1] > 0.0f || sums[2] > 0.0f;
}

// The flare sphere's space and ramp, when the light has both.
bool ProceduralSource(const LightRecord& l, const uint16_t*& space, const float*& ramp) {
    // Checked before the table is indexed. On this early exit `space` and `ramp` keep the caller's
    // values, so they may be used only when the result is true.
    if (l.FlareObj < 0 || l.FlareObj >= Scene.ObjCount) return false;
    const ObjRecord& sphere = Scene.ObjTable[l.FlareObj];
    space = static_cast<const uint16_t*>(sphere.SpaceTable);
    ramp = static_cast<const float*>(sphere.RampTable);
    return space && ramp;
}

// The space shapes a procedural light and its ramp tints it, but the light
// keeps its own colour and strength: each node takes the light's colour
// filtered by the ramp colours around it, and the nodes together give as
// much light (summed over the channels) as the light would alone. Scaling
// by the raw ramp sums instead lit the scene a hundred times over and lost
// the light's colour.
void BalanceProceduralNodes(LightRecord& l, int32_t count) {
    float total = 0.0f;
    for (int32_t i = 0; i < count; ++i) total += l.NodeR[i] + l.NodeG[i] + l.NodeB[i];
    const float light = l.ColorR + l.ColorG + l.ColorB;
    // After scaling, the channels of the nodes sum to light x count, and the equal division by
    // count in FinishNodes brings that back to the light's own sum. With light = 3, four nodes and
    // total = 600 the scale is 0.02, the new sum 12, and 12 / 4 = 3. A total of 0 gives scale 0
    // instead of a division by zero.
    const float scale = total > 0.0f ? light * static_cast<float>(count) / total : 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        l.NodeR[i] *= scale;
        l.NodeG[i] *= scale;
        l.NodeB[i] *= scale;
    }
}

void LayCube(NodeLayout& nodes, LightRecord& l, int32_t n, float jitter) {
    const int32_t f = CubeSide(n);
    // Rounds the limit down to a full cube, 30 becoming 27. Running CubeSide on the new value
    // gives the same side again.
    l.AreaNodeLimit = f * f * f;
    // A single node (f = 1) sits at the corner; 2 / 0 would make it NaN.
    const float step = f > 1 ? 2.0f / static_cast<float>(f - 1) : 0.0f;
    const uint16_t* space = nullptr;
    const float* ramp = nullptr;
    // ProceduralSource runs only when SetupByte1 is set, and the two pointers are read only when
    // this flag is true.
    const bool procedural = l.SetupByte1 != 0 && ProceduralSource(l, space, ramp);
    for (int32_t a = 0; a < f; ++a) {
        for (int32_t b = 0; b < f; ++b) {
            for (int32_t c = 0; c < f; ++c) {
                // `step` is twice the node spacing, hence the factor 0.5: f = 3 gives step 1 and
                // positions -0.5, 0 and 0.5.
                const float g[3] = {static_cast<float>(a) * step * 0.5f - 0.5f,
                                    static_cast<float>(b) * step * 0.5f - 0.5f,
                                    static_cast<float>(c) * step * 0.5f - 0.5f};
                // A procedural cube ignores EdgeSteps and the jitter. Points in empty parts of the
                // space are dropped, so fewer than f³ nodes may result.
                if (procedural) {
                    float sums[3];
                    if (SampleSpace(space, ramp, g, sums)) {
                        nodes.AddColoured(g[0], g[1], g[2], sums[0] * l.ColorR,
                                          sums[1] * l.ColorG, sums[2] * l.ColorB);
                    }
                    continue;
                }
                if (l.EdgeSteps != 0 && !KeepCubeNode(f, a, b, c)) continue;
                const int32_t m = nodes.Count();
                // Since `step` is twice the spacing, this scales the jitter by one whole spacing,
                // where LayGrid uses half of one.
                const float shift = step * 0.5f * Table(S13, m) * jitter;
                nodes.Add(g[0] + Table(J23, m) * shift, g[1] + Table(J17, m) * shift,
                          g[2] + Table(J19, m) * shift);
            }
        }
    }
    // Needs the final node count, and has to run before FinishNodes divides the colours.
    if (procedural) BalanceProceduralNodes(l, nodes.Count());
}

// Positions to the light's extents; colours shared equally, or weighted by
// the distance from the centre (nearer nodes brighter).
void FinishNodes(LightRecord& l, int32_t count) {
    float weights[MaxLightNodes];
    float weightSum = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const float x = l.NodeX[i], y = l.NodeY[i], z = l.NodeZ[i];
        // Taken from the unscaled position, before the extents are multiplied in below, so the
        // weighting does not depend on the light's size. The centre weighs 1.414, a cube corner at
        // distance 0.866 only 0.548.
        weights[i] = kSqrt2 - std::sqrt(x * x + y * y + z * z);
        weightSum += weights[i];
        l.NodeX[i] = x * l.AreaSizeX;
        l.NodeY[i] = y * l.AreaSizeY;
        l.NodeZ[i] = z * l.AreaSizeZ;
        // Marks a node of the light itself; radiosity samples carry the index of their emitter in
        // the same place.
        l.NodeOrder[i] = AreaNodeOrder;
    }
    // A procedural light may end up without nodes, and the divisions by n below would then fail.
    if (count == 0) return;
    const float n = static_cast<float>(count);
    const bool weighted = AreaLight.AreaNodeWeighting == 1 && weightSum != 0.0f;
    // Works out to n / weightSum, so each share below is weights[i] / weightSum and the shares add
    // up to 1. Weights of 1.4 and 0.6 give shares of 0.7 and 0.3.
    const float norm = weighted ? kInvSqrt2 / (weightSum / (n * kSqrt2)) : 1.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (weighted) {
            const float share = weights[i] / n * norm;
            l.NodeR[i] *= share;
            l.NodeG[i] *= share;
            l.NodeB[i] *= share;
        } else {
            l.NodeR[i] /= n;
            l.NodeG[i] /= n;
            l.NodeB[i] /= n;
        }
    }
}

void LayOutAreaLight(LightRecord& l) {
    const int32_t n = std::min(l.AreaNodeLimit, MaxLightNodes);
    NodeLayout nodes(l, n);
    // Prepares the requested nodes in advance; NodeLayout receives the same n and initialises only
    // those beyond it.
    for (int32_t i = 0; i < n; ++i) nodes.InitNode(i);
    const float jitter = static_cast<float>(AreaLight.AreaJitterPercent) * 0.01f;
    const bool ex = l.AreaSizeX != 0.0f, ey = l.AreaSizeY != 0.0f, ez = l.AreaSizeZ != 0.0f;
    const int32_t extents = (ex ? 1 : 0) + (ey ? 1 : 0) + (ez ? 1 : 0);
    if (extents == 1) {
        LayLine(nodes, n, ex ? 0 : ey ? 1 : 2, jitter);
    } else if (extents == 2) {
        // With exactly two extents the pair comes out as x and y, x and z, or y and z; the axis
        // without extent stays at 0.
        LayGrid(nodes, l, n, ex ? 0 : 1, ez ? 2 : 1, jitter);
    } else if (extents == 3) {
        LayCube(nodes, l, n, jitter);
    } else {
        // A light without extent is one node at its position.
        nodes.Add(0.0f, 0.0f, 0.0f);
    }
    FinishNodes(l, nodes.Count());
    // Sets the count anew rather than adding to it, which drops the radiosity samples appended
    // after the previous layout.
    l.NodeCount = nodes.Count();
    l.NodeCount2 =
        Config.radiosity != 0 && Config.radiosityshadow != 0 ? RadioShadowNodeCount : nodes.Count();
}

// --- Radiosity samples -----------------------------------------------------

// One surface sample of an emitter.
struct RadioSample {
    Vec3f point;        // S: the sample, lifted off the surface
    Vec3f hit;          // the surface point handed to the mapping
    Vec3f normal;       // n of the facing test
    float hitU = 0.0f;  // triangle coordinates of the hit (kind 15)
    float hitV = 0.0f;
    int32_t vMode = 0;   // facing vector: 0 the node offset, 1 y negated,
    int32_t vAxis = -1;  // or with this axis component set to 0
};

constexpr int32_t kFacingOffset = 0;
constexpr int32_t kFacingNegY = 1;

int32_t SampleCount(int32_t detail) {
    const float n = static_cast<float>(detail) * Config.radiositydetail;
    // Written as a negated comparison so that NaN is caught too. A result of 0, also possible by
    // rounding a small product, makes the caller skip the emitter.
    if (!(n > 0.0f)) return 0;
    // The limit of one million applies before the rounding, so the conversion to an integer cannot
    // overflow; the clamp then brings the count down to 150 at most.
    return std::clamp(RoundToInt(std::min(n, 1.0e6f)), 0, kMaxRadioCount);
}

void SetComponent(Vec3f& v, int32_t axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}
float Length(const Vec3f& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}
Vec3f Scaled(const Vec3f& v, float s) {
    return {v.x * s, v.y * s, v.z * s};
}

// The object's centre in the lights' y orientation.
Vec3f CentreOf(const ObjRecord& o) {
    return {o.PosX, -o.PosY, o.PosZ};
}

// Walks a count1 x count2 x count3 lattice in order, visiting the cells that
// `keep` accepts. `keep` depends on the last index only through whether it
// is a border index, so the inner cells of a row are skipped in one jump.
template <typename Keep, typename Visit>
void ForLatticeShell(const int32_t counts[3], Keep&& keep, Visit&& visit) {
    // `keep` must not accept an inner cell of a row whose border cells it rejects: when the first
    // cell is refused, the rest of the row is left out.
    const int32_t last = counts[2] - 1;
    for (int32_t a = 0; a < counts[0]; ++a) {
        for (int32_t b = 0; b < counts[1]; ++b) {
            for (int32_t c = 0; c <= last; ++c) {
                if (keep(a, b, c)) {
                    visit(a, b, c);
                } else if (c < last && keep(a, b, last)) {
                    // The loop's ++c moves on to the last cell. In a row of five whose inner cells
                    // are refused, c goes 0, 1, then straight to 4.
                    c = last - 1;
                } else {
                    break;
                }
            }
        }
    }
}

template <typename Emit>
void SphereSamples(const ObjRecord& o, const int32_t counts[3], bool ellipsoid, Emit&& emit) {
    const float br = o.BoundRadius;
    const float centreShift = ellipsoid ? 0.5f * o.ShapeParam2 : 0.5f * br;
    // The factor lifts the samples half a percent of the radius off the surface.
    const float radius = (ellipsoid ? o.ShapeParam2 : br) * 1.005f;
    // An ellipsoid axis with scale 4 is shortened to 0.5. A scale of zero or below gives infinity
    // or NaN, which the isfinite test in the visitor discards.
    const Vec3f axisFactor =
        ellipsoid ? Vec3f{std::sqrt(1.0f / o.AxisScaleX), std::sqrt(1.0f / o.AxisScaleY),
                          std::sqrt(1.0f / o.AxisScaleZ)}
                  : Vec3f{1.0f, 1.0f, 1.0f};
    auto border = [&](int32_t a, int32_t b, int32_t c) {
        return a == 0 || a == counts[0] - 1 || b == 0 || b == counts[1] - 1 || c == 0 ||
               c == counts[2] - 1;
    };
    ForLatticeShell(counts, border, [&](int32_t a, int32_t b, int32_t c) {
        Vec3f r{(static_cast<float>(a) + 0.5f) * br / static_cast<float>(counts[0]) - centreShift,
                (static_cast<float>(b) + 0.5f) * br / static_cast<float>(counts[1]) - centreShift,
                (static_cast<float>(c) + 0.5f) * br / static_cast<float>(counts[2]) - centreShift};
        const float len = Length(r);
        // The middle cell of an odd lattice can lie exactly on the centre, where there is no
        // direction to project along. A 1 x 1 x 1 lattice on a sphere therefore gives no sample.
        if (!(len > 0.0f)) return;
        // Projects the cell centre from the lattice box onto the sphere; the ellipsoid's axis
        // factors must come after this, or the projection would undo them.
        r = Scaled(r, radius / len);
        r = {r.x * axisFactor.x, r.y * axisFactor.y, r.z * axisFactor.z};
        if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z)) return;
        const Vec3f c0 = CentreOf(o);
        RadioSample s;
        s.point = {c0.x + r.x, c0.y + r.y, c0.z + r.z};
        s.hit = s.point;
        s.normal = r;
        // The weight is that of six faces with counts[0] x counts[2] cells: counts of 10 and 10
        // give 1/600.
        emit(s, 1.0f / (6.0f * static_cast<float>(counts[0]) * static_cast<float>(counts[2])));
    });
}

// Kinds 2/12, 3/13, 4/14: jittered cells over the two in-plane axes, lifted
// along the normal. Only a plane that faces the light emits.
template <typename Emit>
void PlaneSamples(const ObjRecord& o, const LightRecord& l, const int32_t counts[3], Emit&& emit) {
    int32_t normalAxis, first, second;
    float position, lightPosition, normal;
    const int32_t base = BaseKind[o.Kind];
    if (base == KindPlaneY) {
        normalAxis = 1, first = 0, second = 2;
        position = o.PosY, lightPosition = l.PosY, normal = o.NormalY;
        // The normal's sign counts the opposite way from the x and z planes: at a position below
        // the light's, a y plane needs a negative normal, the others one that is not negative. A
        // normal component of 0 passes in both cases.
        if (!((normal < 0.0f && position < lightPosition) ||
              (normal > 0.0f && position > lightPosition) || normal == 0.0f)) {
            return;
        }
    } else {
        normalAxis = base == KindPlaneX ? 0 : 2;
        first = base == KindPlaneX ? 1 : 0;
        second = base == KindPlaneX ? 2 : 1;
        position = base == KindPlaneX ? o.PosX : o.PosZ;
        lightPosition = base == KindPlaneX ? l.PosX : l.PosZ;
        normal = base == KindPlaneX ? o.NormalX : o.NormalZ;
        if (!((position < lightPosition && normal >= 0.0f) ||
              (position > lightPosition && normal <= 0.0f) || position == lightPosition)) {
            return;
        }
    }
    const float mins[3] = {o.MinX, o.MinY, o.MinZ}, maxs[3] = {o.MaxX, o.MaxY, o.MaxZ};
    const float pos[3] = {o.PosX, o.PosY, o.PosZ};
    const float cut[3] = {o.CutNormX, o.CutNormY, o.CutNormZ};
    const int32_t n1 = counts[0], n2 = counts[1];
    const float cell1 = (maxs[first] - mins[first]) / static_cast<float>(n1);
    const float cell2 = (maxs[second] - mins[second]) / static_cast<float>(n2);
    // BaseKind maps a disc to the plane of the same axis, so a kind that differs from its base is
    // a disc and needs the cut test.
    const bool disc = o.Kind != base;
    // Counted over the whole rectangle. Cells a disc drops do not make the remaining ones
    // stronger.
    const float weight = 1.0f / (static_cast<float>(n1) * static_cast<float>(n2));
    for (int32_t a = 0; a < n1; ++a) {
        for (int32_t b = 0; b < n2; ++b) {
            // Numbers the cells row by row, dropped ones included, so the jitter of a cell does
            // not depend on the cut.
            const int32_t m = a * n2 + b;
            const float sign = Table(S13, m);
            float p[3];
            p[first] = mins[first] + (static_cast<float>(a) + 0.5f) * cell1 +
                       cell1 * Table(J23, m) * 0.5f * sign;
            p[second] = mins[second] + (static_cast<float>(b) + 0.5f) * cell2 +
                        cell2 * Table(J17, m) * 0.5f * sign;
            if (disc) {
                // Tests the point against an ellipse whose limit is stored in the component of the
                // normal axis. With factors 1 and 1 and a limit of 25, offsets 3 and 3 give 18 and
                // lie inside, 4 and 4 give 32 and lie outside. CutDist 1 keeps the inside, 0 the
                // outside.
                const float dp = p[first] - pos[first], dq = p[second] - pos[second];
                const float inside =
                    cut[first] * dp * dp + cut[second] * dq * dq < cut[normalAxis] ? 1.0f : 0.0f;
                if (inside != o.CutDist) continue;
            }
            // The y plane's normal points against the lights' y orientation.
            p[normalAxis] = base == KindPlaneY ? position - normal * Table(L19, m)
                                               : position + normal * Table(L19, m);
            RadioSample s;
            s.point = {p[0], p[1], p[2]};
            s.hit = s.point;
            s.normal = {o.NormalX, o.NormalY, o.NormalZ};
            s.vMode = base == KindPlaneY ? kFacingNegY : kFacingOffset;
            emit(s, weight);
        }
    }
}

template <typename Emit>
void CylinderSamples(const ObjRecord& o, const int32_t counts[3], Emit&& emit) {
    const int32_t axis = o.Kind == KindCylinderZ ? 2 : o.Kind == KindCylinderY ? 1 : 0;
    // The two axes across the cylinder: y and z for an x cylinder, x and z for a y cylinder, x and
    // y for a z cylinder.
    const int32_t crossA = axis == 0 ? 1 : 0, crossB = axis == 2 ? 1 : 2;
    const float mins[3] = {o.MinX, o.MinY, o.MinZ}, maxs[3] = {o.MaxX, o.MaxY, o.MaxZ};
    float cell[3];
    for (int32_t k = 0; k < 3; ++k) cell[k] = (maxs[k] - mins[k]) / static_cast<float>(counts[k]);
    // The cells across count as a sum, not as a product, because only the ring is sampled: 10 and
    // 10 across with 20 along give 1/400.
    const float weight = 1.0f / (static_cast<float>(counts[crossA] + counts[crossB]) *
                                 static_cast<float>(counts[axis]));
    // The y cylinder keeps y in the lights' orientation, the others the file's.
    const Vec3f centre = o.Kind == KindCylinderY ? Vec3f{o.PosX, o.PosY, o.PosZ} : CentreOf(o);
    const float axisPos[3] = {o.PosX, o.PosY, o.PosZ};
    auto ring = [&](int32_t a, int32_t b, int32_t c) {
        const int32_t idx[3] = {a, b, c};
        return idx[crossA] == 0 || idx[crossA] == counts[crossA] - 1 || idx[crossB] == 0 ||
               idx[crossB] == counts[crossB] - 1;
    };
    auto visit = [&](int32_t a, int32_t b, int32_t c) {
        const int32_t idx[3] = {a, b, c};
        float off[3];
        for (int32_t k = 0; k < 3; ++k) {
            // Distance of the cell centre from the middle of the box: with four cells the indices
            // 0 to 3 lie at -1.5, -0.5, 0.5 and 1.5 cells.
            off[k] = (static_cast<float>(idx[k]) + 0.5f - static_cast<float>(counts[k]) / 2.0f) *
                     cell[k];
        }
        Vec3f r{};
        SetComponent(r, crossA, off[crossA]);
        SetComponent(r, crossB, off[crossB]);
        const float len = Length(r);
        if (!(len > 0.0f)) return;
        // Pushes the cell out to just beyond the radius; `r` has no component along the axis, so
        // this moves it purely sideways.
        r = Scaled(r, o.BoundRadius * 1.01f / len);
        RadioSample s;
        s.point = {centre.x + r.x, centre.y + r.y, centre.z + r.z};
        // Overwrites the component along the axis, which so far held only the centre.
        SetComponent(s.point, axis, axisPos[axis] + off[axis]);
        s.hit = s.point;
        s.normal = r;
        // The normal has no part along the axis, so the facing test drops that part of the offset
        // too and measures the angle in the cross-section alone.
        s.vAxis = axis;
        emit(s, weight);
    };
    ForLatticeShell(counts, ring, visit);
}

Vec3f Corner(const ObjRecord& o, int32_t k) {
    return {o.CornerX[k], o.CornerY[k], o.CornerZ[k]};
}
Vec3f Lerp(const Vec3f& a, const Vec3f& b, float t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

// A polygon point P (file y) as a sample lifted in front of the polygon.
RadioSample PolygonSample(const ObjRecord& o, const Vec3f& p) {
    RadioSample s;
    s.hit = {p.x, -p.y, p.z};
    // The lift goes against the stored normal, and the facing normal below is negated to match, so
    // both point to the same side of the polygon.
    s.point = {s.hit.x - kPolygonLift * o.PolyNormX, s.hit.y - kPolygonLift * o.PolyNormY,
               s.hit.z - kPolygonLift * o.PolyNormZ};
    s.normal = {-o.PolyNormX, -o.PolyNormY, -o.PolyNormZ};
    return s;
}

template <typename Emit>
void TriangleSamples(const ObjRecord& o, int32_t n, Emit&& emit) {
    const Vec3f c0 = Corner(o, 0), c1 = Corner(o, 1), c2 = Corner(o, 2);
    // count² / 2 in integers is 0 for a single row; the row's weight is then 1.
    const float weight = 1.0f / static_cast<float>(std::max(1, n * n / 2));
    const float fn = static_cast<float>(n);
    for (int32_t a = 0; a < n; ++a) {
        const float along = (static_cast<float>(a) + 0.5f) / fn;
        for (int32_t b = 0; b <= a; ++b) {
            // The quarter offset keeps `across` below `along` even at b = a, so the point stays
            // inside the triangle. For n = 10 this visits 55 points, while the weight is 1/50.
            const float across = (static_cast<float>(b) + 0.25f) / fn;
            const Vec3f p{c2.x + (c0.x - c2.x) * along + (c1.x - c0.x) * across,
                          c2.y + (c0.y - c2.y) * along + (c1.y - c0.y) * across,
                          c2.z + (c0.z - c2.z) * along + (c1.z - c0.z) * across};
            RadioSample s = PolygonSample(o, p);
            // These are the shares of corners 1 and 2 in the point; corner 0 has the remainder,
            // along - across, and the three add up to 1.
            s.hitU = across;
            s.hitV = 1.0f - along;
            emit(s, weight);
        }
    }
}

template <typename Emit>
void DiagonalSamples(const ObjRecord& o, int32_t n1, int32_t n2, Emit&& emit) {
    const Vec3f c0 = Corner(o, 0), c1 = Corner(o, 1), c2 = Corner(o, 2), c3 = Corner(o, 3);
    const float weight = 1.0f / (static_cast<float>(n1) * static_cast<float>(n2));
    for (int32_t i = 0; i < n2; ++i) {
        const float t = (static_cast<float>(i) + 0.5f) / static_cast<float>(n2);
        // Matching points on two opposite edges; the inner loop walks from one to the other, so n2
        // counts along the edges and n1 across.
        const Vec3f a = Lerp(c0, c1, t), b = Lerp(c3, c2, t);
        for (int32_t j = 0; j < n1; ++j) {
            const Vec3f p = Lerp(a, b, (static_cast<float>(j) + 0.5f) / static_cast<float>(n1));
            emit(PolygonSample(o, p), weight);
        }
    }
}

// Reads the emitter's texel under the sample through the mapping. The
// mapping writes u, v into the current record; that record gets its words
// back afterwards, since the frame's passes have not run yet.
uint16_t EmitterTexel(int32_t object) {
    SampleRecord* samples = Buffers.SampleBuffer.get();
    if (!samples) return TextureTexelFixed(Scene.ObjTable[object].Tex, 0, 0);
    // SampleIndex is the record number times 16, which the shift undoes.
    int32_t* rec = samples[static_cast<uint32_t>(RayVars.SampleIndex) >> 4].words;
    const int32_t savedU = rec[SampleU], savedV = rec[SampleV];
    // The caller must have stored the hit point and triangle coordinates in the object before
    // this.
    CalcObjectMapping(SampleU, object);
    const uint16_t texel =
        TextureTexelFixed(Scene.ObjTable[object].Tex, rec[SampleU], rec[SampleV]);
    rec[SampleU] = savedU;
    rec[SampleV] = savedV;
    return texel;
}

void PlaceRadioSamples(int32_t light, int32_t emitter, const float* acosCentre) {
    LightRecord& l = Scene.LightTable[light];
    ObjRecord& o = Scene.ObjTable[emitter];
    const int32_t counts[3] = {SampleCount(o.Rd1), SampleCount(o.Rd2), SampleCount(o.Rd3)};
    // Fixed before sampling starts, because CalcRadioSampleTerms raises NodeCount with each
    // accepted sample. Throughout the walk base + kept equals NodeCount.
    const int32_t base = l.NodeCount;
    int32_t kept = 0;
    auto emit = [&](const RadioSample& s, float weight) {
        const int32_t node = base + kept;
        if (node >= MaxLightNodes) return;
        o.HitX = s.hit.x;
        o.HitY = s.hit.y;
        o.HitZ = s.hit.z;
        o.HitU = s.hitU;
        o.HitV = s.hitV;
        const uint32_t texel = EmitterTexel(emitter);
        const Vec3f offset{s.point.x - l.PosX, s.point.y - l.PosY, s.point.z - l.PosZ};
        // Written before the sample is accepted, since CalcRadioSampleTerms reads the offset from
        // the table. A rejected sample leaves NodeCount alone, and the next candidate overwrites
        // the slot.
        l.NodeX[node] = offset.x;
        l.NodeY[node] = offset.y;
        l.NodeZ[node] = offset.z;
        Vec3f v = offset;
        if (s.vMode == kFacingNegY) v.y = -v.y;
        if (s.vAxis >= 0) SetComponent(v, s.vAxis, 0.0f);
        // The lookup's result is taken as the angle between the normal and the way from the light
        // to the sample. Beyond 90 degrees the two oppose each other, so the surface faces the
        // light: 2.5 radians leave an excess of 0.93, while 1.2 is rejected.
        const float excess = std::fabs(CosTableLookup(v, s.normal, acosCentre)) - kHalfPi;
        if (!(excess > 0.0f)) return;
        // Splits the 16-bit texel into its channels. The green mask keeps the upper five of six
        // bits, so a white texel gives 31, 62 and 31.
        kept += CalcRadioSampleTerms(light, base, kept, emitter, static_cast<int32_t>(texel >> 11),
                                     static_cast<int32_t>((texel & 0x7C0u) >> 5),
                                     static_cast<int32_t>(texel & 0x1Fu), l.RadioColorR,
                                     l.RadioColorG, l.RadioColorB, weight, excess,
                                     AreaLight.RadioCasterCount, AreaLight.RadioCasterList);
    };
    switch (o.Kind) {
        case KindSphere:
        case KindEllipsoid:
            // The samplers divide by their counts, so the counts each shape uses must be positive
            // here; planes use two and triangles one.
            if (counts[0] > 0 && counts[1] > 0 && counts[2] > 0) {
                SphereSamples(o, counts, o.Kind == KindEllipsoid, emit);
            }
            break;
        case KindPlaneY:
        case KindPlaneX:
        case KindPlaneZ:
        case KindDiscY:
        case KindDiscX:
        case KindDiscZ:
            if (counts[0] > 0 && counts[1] > 0) PlaneSamples(o, l, counts, emit);
            break;
        case KindCylinderZ:
        case KindCylinderY:
        case KindCylinderX:
            if (counts[0] > 0 && counts[1] > 0 && counts[2] > 0) CylinderSamples(o, counts, emit);
            break;
        case KindTriangle:
            if (counts[0] > 0) TriangleSamples(o, counts[0], emit);
            break;
        case KindDiagonal:
            if (counts[0] > 0 && counts[1] > 0) DiagonalSamples(o, counts[0], counts[1], emit);
            break;
        default:  // 8, 9, 11, 17 and unknown kinds emit nothing
            break;
    }
}

// The shadow casters of the radiosity samples: objects in range that cast
// shadows.
void CollectRadioCasters() {
    AreaLightState& a = AreaLight;
    const PreselectState& ps = Preselect;
    a.RadioCasterCount = 0;
    // Limits the count to MaxObjects, which also bounds the number of casters collected.
    const int32_t count = std::clamp(ps.RangeObjCount, 0, MaxObjects);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t o = ps.RangeObjList[k];
        if (o >= 0 && o < MaxObjects && Scene.ObjTable[o].RadioSource != 0) {
            a.RadioCasterList[a.RadioCasterCount++] = o;
        }
    }
}

// Light selection's relative terms of the light, for the radiosity shadows.
void RefreshLightTerms(int32_t light) {
    const LightRecord& l = Scene.LightTable[light];
    // A light that moved or changed its range makes the stored terms of the objects in range
    // stale; otherwise only objects flagged in ObjVisible are refreshed.
    const bool all = Scene.LightMovedFlag[light] != 0 || Scene.LightRangeChangedFlag[light] != 0;
    PreselectState& ps = Preselect;
    const int32_t count = std::clamp(ps.RangeObjCount, 0, MaxObjects);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t o = ps.RangeObjList[k];
        if (o < 0 || o >= MaxObjects) continue;
        if (all || Scene.ObjVisible[o] != 0) {
            ps.LightObjRel[light][o] = CalcLightObjRel(Scene.ObjTable[o], l.PosX, l.PosY, l.PosZ);
        }
    }
}

}  // namespace

void SetAreaLightData() {
    for (LightRecord& l : Scene.LightTable) {
        // Lights without a positive node limit are passed over, and their node tables and counts
        // stay as they are.
        if (l.AreaNodeLimit > 0) LayOutAreaLight(l);
    }
}

void SetAreaRadioLightData(const float* acosCentre, float reach, int32_t flag) {
    // Must come before any sample is placed, because the caster list is handed on to the shadow
    // test of each sample.
    CollectRadioCasters();
    const int32_t lights = std::clamp(Scene.LightCount, 0, MaxLights);
    for (int32_t light = 0; light < lights; ++light) {
        LightRecord& l = Scene.LightTable[light];
        const bool flare = l.FlareObj >= 0 && l.FlareObj < Scene.ObjCount;
        // The range check on the flare object comes first and guards the table access.
        l.Active = flare && Scene.ObjTable[l.FlareObj].GlowTex >= 1 ? 1 : 0;
        if (CheckLightRange(reach, light, flag) != 0) RefreshLightTerms(light);
    }
    const PreselectState& ps = Preselect;
    const int32_t objects = std::clamp(ps.RangeObjCount, 0, MaxObjects);
    // Runs over the whole table rather than just the lights in use, so AreaParam2 is cleared in
    // unused entries as well.
    for (int32_t light = 0; light < MaxLights; ++light) {
        LightRecord& l = Scene.LightTable[light];
        l.AreaParam2 = 0;
        if (l.SetupByte2 != 0 || l.NodeCount == 0 || !acosCentre) continue;
        for (int32_t k = 0; k < objects; ++k) {
            const int32_t o = ps.RangeObjList[k];
            if (o < 0 || o >= MaxObjects || Scene.ObjTable[o].Rad <= 0) continue;
            // Once the node table is full, the remaining emitters could add nothing to this light.
            if (l.NodeCount >= MaxLightNodes) break;
            PlaceRadioSamples(light, o, acosCentre);
        }
    }
}

// Returns 1 when the sample was appended and 0 when it was rejected; the caller adds the result to
// its running number. The offset in NodeX, NodeY and NodeZ must already be set.
int32_t CalcRadioSampleTerms(int32_t light, int32_t base, int32_t sample, int32_t emitter,
                             int32_t red, int32_t green, int32_t blue, float weightR, float weightG,
                             float weightB, float sampleWeight, float angleExcess,
                             int32_t candCount, const int32_t* candList) {
    if (light < 0 || light >= MaxLights || emitter < 0 || emitter >= MaxObjects) return 0;
    const int32_t j = base + sample;
    if (j < 0 || j >= MaxLightNodes) return 0;
    LightRecord& l = Scene.LightTable[light];
    const float ox = l.NodeX[j], oy = l.NodeY[j], oz = l.NodeZ[j];
    const float d2 = ox * ox + oy * oy + oz * oz;
    const float d = std::sqrt(d2);
    l.NodeDist[j] = d;
    l.NodeDist2[j] = d2;
    // The reach left after the way from the light to the sample: a RangeBox of 1000 and d = 300
    // leave 700, stored as 490000. Squaring hides the sign, so the next line has to reject samples
    // beyond the range.
    l.NodeRange2[j] = (l.RangeBox - d) * (l.RangeBox - d);
    if (!(d < l.RangeBox)) return 0;

    const CameraState& cam = Motion.Camera;
    const float cx = l.PosX + ox - cam.CamX, cy = l.PosY + oy - cam.CamY,
                cz = l.PosZ + oz - cam.CamZ;
    // Drops samples too far from the camera, allowing the sample's own distance from the light on
    // top of the view range.
    if (!(std::sqrt(cx * cx + cy * cy + cz * cz) < FrameVars.ViewRange + d)) return 0;

    HitLightState& h = HitLight;
    // The vector runs from the sample back to the light, the reverse of the stored offset.
    h.LightVecX = -ox;
    h.LightVecY = -oy;
    h.LightVecZ = -oz;
    h.LightDist2 = d2;
    // Becomes infinite for d = 0, a case in which the shadow test below is skipped.
    h.LightInvDist = 1.0f / d;
    ShadowFilter filter;
    int32_t code = ShadowCodeClear;
    // A sample at the light itself has nothing in between.
    if (d > 0.0f) RayRadioShadowTest(candCount, light, code, candList, filter);

    // The table holds pointers to the middle of each curve, which is why the negative indices used
    // below are valid.
    const float* curve =
        Lookup.ShadeCurveCentres[std::clamp(Scene.ObjTable[emitter].Rdm, 0, kShadeCurveCount - 1)];
    // Maps the excess angle to the curve's lower half: 0 gives index 0, and the full quarter turn
    // of pi / 2 gives -2047. The clamp catches rounding and larger angles.
    const int32_t index = std::clamp(-RoundToInt(angleExcess * kInvPi * 2.0f * 2047.0f),
                                     -kShadeCurveCentre, kShadeCurveCentre - 1);
    // Without a curve the sample's strength is zero.
    const float c = curve ? curve[index] : 0.0f;
    // The texel share, the light's radiosity colour, the curve value and the shadow filter
    // multiply, so a zero in one of them darkens the channel completely.
    const float r = static_cast<float>(red) / 32.0f * weightR * c * filter.R;
    const float g = static_cast<float>(green) / 64.0f * weightG * c * filter.G;
    const float b = static_cast<float>(blue) / 32.0f * weightB * c * filter.B;

    // Falls linearly with distance: Range 1000 and d = 250 give 0.75. It serves only the threshold
    // test and does not enter the stored colour.
    const float t = (l.Range - d) / l.Range;
    const float significant = Config.radiositysignificant;
    // One channel above the threshold is enough. The emitter's strength, the sample weight and the
    // intensity are not included yet, so the threshold does not shift with the sample count.
    if (!(r * t > significant || g * t > significant || b * t > significant)) return 0;

    // Brings the colour to the scale where 65536 stands for one: Rad 2, a weight of 1/100 and
    // intensity 1 give 1310.72.
    const float s = static_cast<float>(Scene.ObjTable[emitter].Rad) * 65536.0f * sampleWeight *
                    Config.radiosityintensity;
    l.NodeR[j] = r * s;
    l.NodeG[j] = g * s;
    l.NodeB[j] = b * s;
    l.NodeOrder[j] = emitter;
    // Must go together with the returned 1; raising one without the other would break base + kept
    // = NodeCount in PlaceRadioSamples.
    l.NodeCount += 1;
    return 1;
}
