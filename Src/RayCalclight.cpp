#include "RayCalclight.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "FrameValues.h"
#include "RayIntersect.h"
#include "RenderBuffers.h"
#include "SceneState.h"
#include "TexelLookup.h"
#include "raymappinglight.h"
#include "raymath.h"
#include "raypreselect.h"
#include "rayrender.h"
#include "rayshadow_fkt.h"

HitLightState HitLight;
AreaLightState AreaLight;

void ResetCalcLightState() {
    static_assert(std::is_trivially_copyable_v<HitLightState>);
    std::memset(&HitLight, 0, sizeof HitLight);
    AreaLight = AreaLightState{};
}

namespace {

constexpr int32_t kCurveIndexMin = -kShadeCurveCentre;
constexpr int32_t kCurveIndexMax = kShadeCurveSize - kShadeCurveCentre - 1;
constexpr float kGreenStrength = 1.0f / 2048.0f;

// Which of the four lighting situations a loop serves.
enum class Pass { One, Two };
enum class Hit { Direct, Reflected };

bool ValidObject(int32_t object) {
    return object >= 0 && object < MaxObjects;
}

uint32_t LightBit(int32_t light) {
    return 1u << light;
}

// The record the passes are filling. Without a sample buffer (never in a
// frame) the bits go to a scratch record.
int32_t* CurrentRecord() {
    static SampleRecord scratch;
    SampleRecord* samples = Buffers.SampleBuffer.get();
    if (!samples) return scratch.words;
    return samples[static_cast<uint32_t>(RayVars.SampleIndex) >> 4].words;
}

// The record stays the same through a hit's light loop; the loops look it
// up once.
void SetRecordBit(int32_t* record, int32_t word, int32_t light) {
    int32_t& bits = record[word];
    bits = static_cast<int32_t>(static_cast<uint32_t>(bits) | LightBit(light));
}

void SetRecordBit(int32_t word, int32_t light) {
    SetRecordBit(CurrentRecord(), word, light);
}

// Shading curve `curve` around its centre; numbers from the attribute files
// are held to the 17 curves.
const float* Curve(int32_t curve) {
    return Lookup.ShadeCurveCentres[std::clamp(curve, 0, kShadeCurveCount - 1)];
}

// The two material strengths and curves of an object at a hit.
struct Material {
    float first = 0.0f;   // D: highlight strength
    float second = 0.0f;  // S: angle-term strength
    const float* phm = nullptr;
    const float* dim = nullptr;
};

// Strength from the six green bits of a map texel.
float MapStrength(int32_t tex, int32_t u, int32_t v, float strength) {
    const uint32_t texel = TextureTexelFixed(tex, u, v);
    return static_cast<float>(texel & 0x7E0u) * kGreenStrength * strength;
}

[[gnu::always_inline]] inline Material MaterialAt(int32_t object, int32_t uWord) {
    const ObjRecord& o = Scene.ObjTable[object];
    const int32_t* rec = CurrentRecord();
    const int32_t u = rec[uWord], v = rec[uWord + 1];
    Material m;
    m.first = o.Pht != 0 ? MapStrength(o.DiffTex, u, v, o.Pho) : o.Pho;
    m.second = o.Dft != 0 ? MapStrength(o.SpecTex, u, v, o.Dii) : o.Dii;
    m.phm = Curve(o.Phm);
    m.dim = Curve(o.Dim);
    return m;
}

int32_t CurveIndex(float value) {
    return std::clamp(RoundToInt(value), kCurveIndexMin, kCurveIndexMax);
}

// Shading factor of the current light vector: the angle term against the
// surface normal (x and z enter negated), the highlight term against the
// mirror direction. 0 when the light does not reach the surface.
[[gnu::always_inline]] inline float ShadeFactor(const Material& m) {
    if (!m.phm || !m.dim) return 0.0f;
    const HitLightState& h = HitLight;
    const float* n = Surface.SurfaceNormal;
    const float* b = Surface.ReflectVector;
    const int32_t iA = CurveIndex(-(h.LightVecX * n[0] - h.LightVecY * n[1] + h.LightVecZ * n[2]) *
                                  2047.0f * h.LightInvDist);
    const int32_t iB = CurveIndex((h.LightVecX * b[0] + h.LightVecY * b[1] + h.LightVecZ * b[2]) *
                                  2047.0f * h.LightInvDist);
    const float f = (m.first * m.phm[iB] + 1.0f) * (m.second * m.dim[iA]);
    return f > 0.0f ? f : 0.0f;
}

void SetLightVector(float x, float y, float z) {
    HitLightState& h = HitLight;
    h.LightVecX = x;
    h.LightVecY = y;
    h.LightVecZ = z;
    h.LightDist2 = x * x + y * y + z * z;
}

bool AnyBelowOne(const ShadowFilter& f) {
    return f.R < 1.0f || f.G < 1.0f || f.B < 1.0f;
}
bool AnyAboveZero(const ShadowFilter& f) {
    return f.R > 0.0f || f.G > 0.0f || f.B > 0.0f;
}

// Adds point light L with the factor in LightDist2, scaled by the filter
// when given. A light that projects its flare texture adds that texture's
// colour; a filter scales it channel by channel too, so an occluder shadows
// such a light like any other.
[[gnu::always_inline]] inline void AddPointLight(int32_t light, const ShadowFilter* filter) {
    HitLightState& h = HitLight;
    const LightRecord& l = Scene.LightTable[light];
    const ShadowFilter pass = filter ? *filter : ShadowFilter{};
    if (l.Active != 0) {
        const float before[3] = {h.LightSum[0], h.LightSum[1], h.LightSum[2]};
        AddTexelColor(light);
        if (filter) {
            h.LightSum[0] = before[0] + (h.LightSum[0] - before[0]) * pass.R;
            h.LightSum[1] = before[1] + (h.LightSum[1] - before[1]) * pass.G;
            h.LightSum[2] = before[2] + (h.LightSum[2] - before[2]) * pass.B;
        }
        return;
    }
    const float a = h.LightDist2;
    h.LightSum[0] += l.ColorR * a * pass.R;
    h.LightSum[1] += l.ColorG * a * pass.G;
    h.LightSum[2] += l.ColorB * a * pass.B;
}

// --- Pass-2 reuse of the block corners' shadow bits -----------------------

enum class Reuse { Lit, Shadowed, Trace };

// Corner masks are stored top-left, top-right, bottom-right, bottom-left.
enum Corner : int32_t { TopLeft = 0, TopRight = 1, BottomRight = 2, BottomLeft = 3 };

struct CornerPair {
    int32_t a, b;
};

// What the corners say for every light of one hit, worked out once per hit:
// the block's corners all answer, a pair of them answers, none does (the
// point is traced) or the point stays lit.
struct CornerAnswer {
    enum class Kind { Block, Pair, Trace, Lit } kind = Kind::Trace;
    uint32_t maskA = 0, maskB = 0;

    Reuse For(uint32_t bit) const {
        switch (kind) {
            case Kind::Block:
                return (maskA & bit) != 0 ? Reuse::Shadowed : Reuse::Lit;
            case Kind::Pair: {
                const bool a = (maskA & bit) != 0;
                const bool b = (maskB & bit) != 0;
                if (a != b) return Reuse::Trace;
                return a ? Reuse::Shadowed : Reuse::Lit;
            }
            case Kind::Lit:
                return Reuse::Lit;
            case Kind::Trace:
                break;
        }
        return Reuse::Trace;
    }
};

CornerAnswer Answer(CornerAnswer::Kind kind, uint32_t maskA = 0, uint32_t maskB = 0) {
    return {kind, maskA, maskB};
}

// A pair of corners answers for a point only when both hit the object the
// point hit: the bits of a corner on another object say nothing of its
// shadow, and borrowing them leaves wrongly lit dots along edges.
CornerAnswer PairAnswer(CornerPair pair) {
    const RenderPassState& rp = RenderPass;
    const int32_t object = RayVars.HitObj;
    if (rp.CornerObj[pair.a] != object || rp.CornerObj[pair.b] != object) {
        return Answer(CornerAnswer::Kind::Trace);
    }
    return Answer(CornerAnswer::Kind::Pair, rp.CornerShadowMask[pair.a],
                  rp.CornerShadowMask[pair.b]);
}

// All four corners agree on the object and its bits; they answer for a
// point that hit that object too.
bool BlockAnswers() {
    const RenderPassState& rp = RenderPass;
    return rp.BlockShadowMask >= 0 && rp.CornerObj[TopLeft] == RayVars.HitObj;
}

CornerAnswer BlockAnswer() {
    return Answer(CornerAnswer::Kind::Block, RenderPass.CornerShadowMask[TopLeft]);
}

// Inner points 0..4 of a block: top middle, left middle, centre, right
// middle, bottom middle.
CornerAnswer InnerPointAnswer(int32_t pointType) {
    if (BlockAnswers()) return BlockAnswer();
    static constexpr CornerPair kPairs[InnerPointCount] = {{TopLeft, TopRight},
                                                           {TopLeft, BottomLeft},
                                                           {TopLeft, BottomRight},
                                                           {TopRight, BottomRight},
                                                           {BottomLeft, BottomRight}};
    if (pointType < 0 || pointType >= InnerPointCount) return Answer(CornerAnswer::Kind::Trace);
    return PairAnswer(kPairs[pointType]);
}

// Single pixels of a sub-block: 0 its top-left pixel (always traced), 1 the
// right, 2 the lower, 3 the diagonal pixel; others stay lit.
CornerAnswer SubBlockPixelAnswer(int32_t pointType) {
    if (BlockAnswers()) return BlockAnswer();
    switch (pointType) {
        case 0:
            return Answer(CornerAnswer::Kind::Trace);
        case 1:
            return PairAnswer({TopLeft, TopRight});
        case 2:
            return PairAnswer({TopLeft, BottomLeft});
        case 3:
            return PairAnswer({TopRight, BottomLeft});
        default:
            return Answer(CornerAnswer::Kind::Lit);
    }
}

// The reflected hit: only corners that saw the same object in the same
// mirror answer for it. Whether they all did is the same for every light of
// the hit.
bool CornersSawReflectedHit() {
    const RenderPassState& rp = RenderPass;
    for (int32_t k = 0; k < 4; ++k) {
        if (rp.CornerObj[k] != RayVars.HitObj || rp.CornerMirrObj[k] != RayVars.MirrHitObj)
            return false;
    }
    return true;
}

Reuse ReflectedReuse(bool cornersSawHit, uint32_t bit) {
    if (!cornersSawHit) return Reuse::Trace;
    const RenderPassState& rp = RenderPass;
    const uint32_t* masks = rp.CornerMirrShadowMask;
    if (rp.BlockMirrShadowMask >= 0) {
        return (masks[TopLeft] & bit) != 0 ? Reuse::Shadowed : Reuse::Lit;
    }
    const uint32_t first = masks[0] & bit;
    for (int32_t k = 1; k < 4; ++k) {
        if ((masks[k] & bit) != first) return Reuse::Trace;
    }
    return first != 0 ? Reuse::Shadowed : Reuse::Lit;
}

// --- Point lights ----------------------------------------------------------

// Light vector to light L and the strict reach test. Pass 1 on a direct hit
// gives up after the x, then the z, then the y term.
[[gnu::always_inline]] inline bool PointInReach(const ObjRecord& o, const LightRecord& l,
                                                bool earlyExit) {
    const float x = l.PosX - o.HitX, y = l.PosY - o.HitY, z = l.PosZ - o.HitZ;
    if (earlyExit) {
        const float xx = x * x;
        if (!(xx < l.Falloff)) return false;
        const float xz = xx + z * z;
        if (!(xz < l.Falloff)) return false;
        if (!(xz + y * y < l.Falloff)) return false;
    }
    SetLightVector(x, y, z);
    if (!(l.Falloff > HitLight.LightDist2)) return false;
    HitLight.LightInvDist = 1.0f / std::sqrt(HitLight.LightDist2);
    return true;
}

// Attenuation by the light's range, stored into LightDist2 for the adders.
void Attenuate(const LightRecord& l, float shade) {
    HitLight.LightDist2 = (1.0f - HitLight.LightDist2 * l.InvRange2) * shade;
}

// The light lists of the hit object; a light number outside the table is
// skipped.
template <typename Body>
void ForEachLight(const int32_t* list, int32_t count, Body&& body) {
    count = std::clamp(count, 0, MaxLights);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t light = list[k];
        if (light >= 0 && light < MaxLights) body(light);
    }
}

void ResetSum() {
    HitLight.LightSum[0] = HitLight.LightSum[1] = HitLight.LightSum[2] = 0.0f;
}

// The reflected point lies beyond the view range: it gets no light.
bool ReflectedBeyondRange() {
    return !(FrameVars.ViewRange2 > Intersect.NearestDist2 + RayVars.PrimaryHitDist);
}

// The objects the block corners hit beside the point's own: across an edge
// the neighbour often shadows the point in a sliver that no grid point of
// the row saw, so it is missing from the row's casters. They are gathered
// at the first light of a hit that needs them, without those the receiver's
// pair flags rule out for every light; the shadow walk would skip them.
struct CornerCasters {
    int32_t list[4];
    int32_t count = -1;  // -1: not gathered yet for this hit

    void Gather(int32_t receiver) {
        const uint8_t* pairs = Preselect.ShadowPairFlags[receiver];
        count = 0;
        for (const int32_t c : RenderPass.CornerObj) {
            if (!ValidObject(c) || c == receiver || (pairs[c] & 2) == 0 ||
                std::find(list, list + count, c) != list + count)
                continue;
            list[count++] = c;
        }
    }
};

// Kept out of the light loop: few lights of a hit get this far.
[[gnu::noinline]] void TestCornerCasters(int32_t light, int32_t& code, int32_t receiver,
                                         ShadowFilter& filter, CornerCasters& casters) {
    if (casters.count < 0) casters.Gather(receiver);
    const int32_t* flags = Preselect.LightObjShaFlags[light];
    const int32_t* begin = casters.list;
    if (std::none_of(begin, begin + casters.count, [flags](int32_t c) { return flags[c] != 0; }))
        return;
    RayShadowTest(casters.count, light, code, receiver, flags, casters.list, filter);
}

// Pass 2, direct hit, point light: the corners' shadow bits decide where they
// can, a shadow ray where they differ.
[[gnu::always_inline]] inline int32_t Pass2DirectShadow(int32_t light, const ObjRecord& o,
                                                        int32_t receiver, ShadowFilter& filter,
                                                        const CornerAnswer& corners,
                                                        CornerCasters& casters) {
    int32_t code = ShadowCodeClear;
    if (Scene.LightTable[light].ShadowType == 0 || o.ReceiveShadow == 0) return code;
    switch (corners.For(LightBit(light))) {
        case Reuse::Shadowed:
            return 0;
        case Reuse::Lit:
            return code;
        case Reuse::Trace:
            break;
    }
    RenderPassState& rp = RenderPass;
    RayShadowTest(rp.RowRadioCount, light, code, receiver, Preselect.LightObjShaFlags[light],
                  rp.RowRadioList, filter);
    if (code > 0) MoveToFront(code, rp.RowRadioList);
    if (code == ShadowCodeClear) TestCornerCasters(light, code, receiver, filter, casters);
    return code;
}

// Everything the two pass-2 direct operations share; bits: write word 2.
template <bool writeBits>
void Pass2DirectLights(const CornerAnswer& corners) {
    const int32_t object = RayVars.HitObj;
    const ObjRecord& o = Scene.ObjTable[object];
    const Material m = MaterialAt(object, SampleU);
    CornerCasters casters;
    int32_t* const record = CurrentRecord();
    ForEachLight(Preselect.ObjLightList[object], Preselect.ObjLightCount[object], [&](int32_t l) {
        const LightRecord& light = Scene.LightTable[l];
        if (light.NodeCount != 0) {
            RayCalcAreaLightShadow(l);
            return;
        }
        if ((RenderPass.LitUnion & LightBit(l)) == 0) return;
        if (!PointInReach(o, light, false)) return;
        const float shade = ShadeFactor(m);
        if (!(shade > 0.0f)) return;
        ShadowFilter filter;
        const int32_t code = Pass2DirectShadow(l, o, object, filter, corners, casters);
        Attenuate(light, shade);
        if (code == ShadowCodeClear) {
            AddPointLight(l, nullptr);
        } else if (AnyBelowOne(filter)) {
            AddPointLight(l, &filter);
        }
        if (writeBits && code >= 0) SetRecordBit(record, SampleLightBits, l);
    });
}

// --- Area lights -----------------------------------------------------------

struct AreaLoop {
    Pass pass;
    Hit hit;
    int32_t light;
    int32_t column;  // pass 1, direct: the sample's column
};

// Below this many candidates on the source list the near list is the whole
// list: working out the reach would cost more than the walks it saves.
constexpr int32_t kNearFilterMinimum = 8;

// The candidate list of the call, built at the first node that needs it.
// With a filter, the near list of the call too: the candidates the filter
// keeps, in the same order.
void BuildCandidates(const AreaLoop& a, const NodeCandidateFilter* near = nullptr) {
    HitLightState& h = HitLight;
    const PreselectState& ps = Preselect;
    const RenderPassState& rp = RenderPass;
    const int32_t light = a.light;
    const int32_t* source = nullptr;
    int32_t count = 0;
    h.ShaCandCount = 0;
    h.ShaNearCount = 0;
    auto collect = [&](auto&& accept, auto&& nearKeeps) {
        count = std::clamp(count, 0, MaxObjects);
        for (int32_t k = 0; k < count; ++k) {
            const int32_t c = source[k];
            if (c < 0 || c >= MaxObjects || !accept(c)) continue;
            h.ShaCandList[h.ShaCandCount++] = c;
            if (nearKeeps(c)) h.ShaNearList[h.ShaNearCount++] = c;
        }
    };
    // One loop per source of the reach, so that none is chosen per candidate.
    auto keep = [&](auto&& accept) {
        if (!near) {
            collect(accept, [](int32_t) { return false; });
        } else if (NodeReach.Valid != 0) {
            collect(accept, [near](int32_t c) { return near->Keeps(NodeReach.Entries[c]); });
        } else {
            collect(accept, [near](int32_t c) { return near->Keeps(c); });
        }
    };
    if (a.hit == Hit::Direct) {
        const uint8_t* pairs = ps.ShadowPairFlags[RayVars.HitObj];
        if (a.pass == Pass::One) {
            const int32_t half = rp.ShaListHalf != 0 ? 1 : 0;
            source = rp.LineShaList[half][light];
            count = rp.LineShaCount[half][light];
            const ObjLineRange* ranges = ps.LightObjLineRange[light];
            keep([&](int32_t c) {
                return pairs[c] != 0 && ranges[c].FirstColumn <= a.column &&
                       a.column <= ranges[c].LastColumn;
            });
        } else {
            source = rp.RowRadioList;
            count = rp.RowRadioCount;
            const int32_t* flags = ps.LightObjShaFlags[light];
            keep([&](int32_t c) { return (pairs[c] & 2) != 0 && flags[c] != 0; });
        }
        return;
    }
    const uint8_t* pairs = ps.ShadowPairFlags[RayVars.MirrHitObj];
    const int32_t* flags = ps.LightObjMirrShaFlags[light];
    if (a.pass == Pass::One) {
        source = ps.MirrShaList[light];
        count = ps.MirrShaCount[light];
        keep([&](int32_t c) { return pairs[c] != 0 && flags[c] != 0; });
    } else {
        source = rp.MirrObjShaList[RayVars.HitObj];
        count = rp.MirrObjShaCount[RayVars.HitObj];
        keep([&](int32_t c) { return (pairs[c] & 4) != 0 && flags[c] != 0; });
    }
}

// The number of candidates on the source list of the call.
int32_t SourceCount(const AreaLoop& a) {
    const RenderPassState& rp = RenderPass;
    if (a.hit == Hit::Direct) {
        return a.pass == Pass::One ? rp.LineShaCount[rp.ShaListHalf != 0 ? 1 : 0][a.light]
                                   : rp.RowRadioCount;
    }
    return a.pass == Pass::One ? Preselect.MirrShaCount[a.light]
                               : RenderPass.MirrObjShaCount[RayVars.HitObj];
}

// The box around the hit and the first n nodes of the light: every segment
// of the call's node walks lies in it.
NodeCandidateFilter NearFilter(const LightRecord& l, const ObjRecord& o, int32_t n) {
    float reach[6] = {o.HitX, o.HitX, o.HitY, o.HitY, o.HitZ, o.HitZ};
    for (int32_t i = 0; i < n; ++i) {
        const float node[3] = {l.PosX + l.NodeX[i], l.PosY + l.NodeY[i], l.PosZ + l.NodeZ[i]};
        for (int32_t axis = 0; axis < 3; ++axis) {
            reach[2 * axis] = std::min(reach[2 * axis], node[axis]);
            reach[2 * axis + 1] = std::max(reach[2 * axis + 1], node[axis]);
        }
    }
    return NodeCandidateFilter(reach);
}

void BuildNearCandidates(const AreaLoop& a, const LightRecord& l, const ObjRecord& o, int32_t n) {
    HitLightState& h = HitLight;
    if (SourceCount(a) >= kNearFilterMinimum) {
        const NodeCandidateFilter near = NearFilter(l, o, n);
        BuildCandidates(a, &near);
        return;
    }
    BuildCandidates(a);
    std::copy(h.ShaCandList, h.ShaCandList + h.ShaCandCount, h.ShaNearList);
    h.ShaNearCount = h.ShaCandCount;
}

// The occluder a node walk over the near list moved to its front moves to
// the front of the whole list too, as a walk over that list would have done.
void FollowNearFront() {
    HitLightState& h = HitLight;
    const int32_t front = h.ShaNearList[0];
    for (int32_t k = 0; k < h.ShaCandCount; ++k) {
        if (h.ShaCandList[k] == front) {
            MoveToFront(k, h.ShaCandList);
            return;
        }
    }
}

// Candidates of node i's group: those whose box can lie between the group's
// box and the receiver's.
void BuildGroupCandidates(const AreaLoop& a, int32_t receiver, int32_t node) {
    HitLightState& h = HitLight;
    const LightRecord& l = Scene.LightTable[a.light];
    const float* hb = Scene.ObjTable[receiver].NormBox;
    h.ShaGroupCount = 0;
    for (int32_t k = 0; k < h.ShaCandCount; ++k) {
        const int32_t c = h.ShaCandList[k];
        const float* cb = Scene.ObjTable[c].NormBox;
        bool between = true;
        for (int32_t axis = 0; axis < 3 && between; ++axis) {
            const float glo = l.NodeBox[2 * axis][node], ghi = l.NodeBox[2 * axis + 1][node];
            const float hlo = hb[2 * axis], hhi = hb[2 * axis + 1];
            const float clo = cb[2 * axis], chi = cb[2 * axis + 1];
            between = (clo <= ghi || (glo < hhi && clo <= hhi)) &&
                      (glo <= chi || (hlo < ghi && hlo <= chi));
        }
        if (between) h.ShaGroupList[h.ShaGroupCount++] = c;
    }
}

bool AreaShadowCondition(const AreaLoop& a, const ObjRecord& receiver) {
    if (receiver.ReceiveShadow == 0) return false;
    if (a.hit == Hit::Direct) return true;
    if (a.pass == Pass::One) return Preselect.MirrShaCount[a.light] != 0;
    return Scene.LightTable[a.light].ShadowType != 0 &&
           RenderPass.MirrObjShaCount[RayVars.HitObj] != 0;
}

// The area shadow test of the variant on one node; pass 2 skips empty lists.
int32_t NodeShadow(const AreaLoop& a, int32_t node, int32_t receiver, int32_t* list, int32_t count,
                   ShadowFilter& filter) {
    int32_t code = ShadowCodeClear;
    if (a.pass == Pass::One) {
        if (a.hit == Hit::Direct) {
            RayAreaShadowTestPass1(count, a.light, node, code, receiver, list,
                                   RenderPass.ShaLineRow, filter);
        } else {
            RayMirrAreaShadowTestPass1(count, a.light, node, code, receiver, list, filter);
            if (code >= 0 && ValidObject(RayVars.HitObj)) {
                RenderPass.MirrPairFlags[RayVars.HitObj][list[code]] |= 2;
            }
        }
    } else if (count > 0) {
        if (a.hit == Hit::Direct) {
            RayAreaShadowTest(count, a.light, node, code, receiver, list, filter);
        } else {
            RayMirrAreaShadowTest(count, a.light, node, code, receiver, list, filter);
        }
    }
    if (code > 0) MoveToFront(code, list);
    return code;
}

void AddNode(const LightRecord& l, int32_t node, float path, float shade,
             const ShadowFilter& filter) {
    HitLightState& h = HitLight;
    const float a = (1.0f - path * path * l.InvRange2) * shade;
    h.LightDist2 = a;
    h.LightSum[0] += l.NodeR[node] * a * filter.R;
    h.LightSum[1] += l.NodeG[node] * a * filter.G;
    h.LightSum[2] += l.NodeB[node] * a * filter.B;
}

// Node i's vector from the hit, its reach and its path length; pass 1
// stamps the node, pass 2 takes only nodes stamped this frame.
bool NodeInReach(const AreaLoop& a, LightRecord& l, uint8_t* stamps, int32_t node, float bx,
                 float by, float bz, float& path) {
    const uint8_t frame = RenderPass.LightRenderFlag;
    if (a.pass == Pass::Two && stamps[node] != frame) return false;
    SetLightVector(bx + l.NodeX[node], by + l.NodeY[node], bz + l.NodeZ[node]);
    if (!(l.NodeRange2[node] > HitLight.LightDist2)) return false;
    const float dist = std::sqrt(HitLight.LightDist2);
    HitLight.LightInvDist = 1.0f / dist;
    path = l.NodeDist[node] + dist;
    if (a.pass == Pass::One) stamps[node] = frame;
    return true;
}

void AreaLightLoop(const AreaLoop& a) {
    if (a.light < 0 || a.light >= MaxLights) return;
    const int32_t object = a.hit == Hit::Direct ? RayVars.HitObj : RayVars.MirrHitObj;
    // A reflected hit also reads the lists of its mirror.
    if (!ValidObject(object) || !ValidObject(RayVars.HitObj)) return;
    const ObjRecord& o = Scene.ObjTable[object];
    LightRecord& l = Scene.LightTable[a.light];
    HitLightState& h = HitLight;
    const bool direct = a.hit == Hit::Direct;
    const bool litBits = direct && a.pass == Pass::One;
    const int32_t n = std::clamp(std::min(l.NodeCount, l.NodeCount2), 0, MaxLightNodes);
    const float bx = l.PosX - o.HitX, by = l.PosY - o.HitY, bz = l.PosZ - o.HitZ;
    uint8_t* stamps = direct ? l.NodeShaCache : l.NodeShaCache2;
    const bool shadows = AreaShadowCondition(a, o);
    const Material m = MaterialAt(object, direct ? SampleU : SampleMirrU);
    int32_t largest = ShadowCodeClear;
    h.ShaCandCount = -1;

    if (l.NodeCount < NodeGroupThreshold) {
        bool shaded = false;
        float shade = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            float path = 0.0f;
            if (!NodeInReach(a, l, stamps, i, bx, by, bz, path)) {
                if (a.pass == Pass::One || stamps[i] == RenderPass.LightRenderFlag) {
                    largest = std::max(largest, ShadowCodeUnreached);
                }
                continue;
            }
            if (l.NodeShadeOnce != 0 || !shaded) {
                shade = ShadeFactor(m);
                shaded = true;
            }
            int32_t code = shade > 0.0f ? ShadowCodeClear : ShadowCodeUnreached;
            ShadowFilter filter;
            if (code == ShadowCodeClear) {
                if (litBits) SetRecordBit(SampleLitBits, a.light);
                if (shadows) {
                    if (h.ShaCandCount < 0) BuildNearCandidates(a, l, o, n);
                    code = NodeShadow(a, i, object, h.ShaNearList, h.ShaNearCount, filter);
                    if (code >= 0) FollowNearFront();
                }
            }
            AddNode(l, i, path, shade, filter);
            largest = std::max(largest, code);
        }
    } else {
        h.ShaGroupCount = -1;
        h.ShaGroupId = -1;
        for (int32_t i = 0; i < n; ++i) {
            if (l.NodeOrder[i] != h.ShaGroupId) {
                h.ShaGroupId = l.NodeOrder[i];
                h.ShaGroupCount = -1;
            }
            float path = 0.0f;
            if (!NodeInReach(a, l, stamps, i, bx, by, bz, path)) continue;
            const float shade = ShadeFactor(m);
            if (!(shade > 0.0f)) continue;
            int32_t code = ShadowCodeClear;
            ShadowFilter filter;
            if (litBits) SetRecordBit(SampleLitBits, a.light);
            if (shadows) {
                if (h.ShaCandCount < 0) BuildCandidates(a);
                if (h.ShaGroupCount < 0) BuildGroupCandidates(a, object, i);
                code = NodeShadow(a, i, object, h.ShaGroupList, h.ShaGroupCount, filter);
            }
            if (AnyAboveZero(filter)) AddNode(l, i, path, shade, filter);
            largest = std::max(largest, code);
        }
    }
    if (largest >= 0) SetRecordBit(direct ? SampleLightBits : SampleMirrLightBits, a.light);
}

}  // namespace

void RayGetMaterialLightFactors(int32_t object, int32_t uWord, float& first, float& second,
                                const float*& dimCurve, const float*& phmCurve) {
    const Material m = MaterialAt(object, uWord);
    first = m.first;
    second = m.second;
    dimCurve = m.dim;
    phmCurve = m.phm;
}

void RayCalcHitLightsPass1(int32_t column, int32_t /*line*/) {
    ResetSum();
    const int32_t object = RayVars.HitObj;
    if (!ValidObject(object)) return;
    const ObjRecord& o = Scene.ObjTable[object];
    RayCalcSurfaceColor(object, SampleU);
    const Material m = MaterialAt(object, SampleU);
    RenderPassState& rp = RenderPass;
    const int32_t half = rp.ShaListHalf != 0 ? 1 : 0;
    int32_t* const record = CurrentRecord();
    ForEachLight(Preselect.ObjLightList[object], Preselect.ObjLightCount[object], [&](int32_t l) {
        const LightRecord& light = Scene.LightTable[l];
        if (light.NodeCount != 0) {
            RayCalcAreaLightShadowPass1(l, column);
            return;
        }
        if (!PointInReach(o, light, true)) return;
        const float shade = ShadeFactor(m);
        if (!(shade > 0.0f)) return;
        SetRecordBit(record, SampleLitBits, l);
        int32_t code = ShadowCodeClear;
        ShadowFilter filter;
        const int32_t count = rp.LineShaCount[half][l];
        if (o.ReceiveShadow != 0 && count != 0) {
            int32_t* list = rp.LineShaList[half][l];
            RayShadowTestPass1(count, l, code, list, rp.ShaLineRow, column, filter);
            if (code > 0) MoveCasterToFront(code, l, list);
        }
        Attenuate(light, shade);
        if (code == ShadowCodeClear) {
            AddPointLight(l, nullptr);
        } else {
            AddPointLight(l, &filter);
            SetRecordBit(record, SampleLightBits, l);
        }
    });
}

void RayCalcMirrorHitLightsPass1() {
    ResetSum();
    const int32_t object = RayVars.MirrHitObj;
    if (!ValidObject(object) || ReflectedBeyondRange()) return;
    const ObjRecord& o = Scene.ObjTable[object];
    RayCalcSurfaceColor(object, SampleMirrU);
    const Material m = MaterialAt(object, SampleMirrU);
    PreselectState& ps = Preselect;
    int32_t* const record = CurrentRecord();
    ForEachLight(ps.MirrObjLightList[object], ps.MirrObjLightCount[object], [&](int32_t l) {
        const LightRecord& light = Scene.LightTable[l];
        if (light.NodeCount != 0) {
            RayCalcMirrAreaLightShadowPass1(l);
            return;
        }
        int32_t code = ShadowCodeUnreached;
        ShadowFilter filter;
        int32_t occluder = -1;
        if (PointInReach(o, light, false)) {
            const float shade = ShadeFactor(m);
            if (shade > 0.0f) code = ShadowCodeClear;
            const int32_t count = ps.MirrShaCount[l];
            if (code == ShadowCodeClear && o.ReceiveShadow != 0 && count != 0) {
                int32_t* list = ps.MirrShaList[l];
                RayMirrShadowTestPass1(count, l, code, object, ps.LightObjMirrShaFlags[l], list,
                                       filter);
                if (code >= 0) occluder = list[code];
                if (code > 0) MoveCasterToFront(code, l, list);
            }
            Attenuate(light, shade);
            if (code == ShadowCodeClear) {
                AddPointLight(l, nullptr);
            } else if (code >= 0 && AnyBelowOne(filter)) {
                AddPointLight(l, &filter);
            }
        }
        if (code != ShadowCodeClear) SetRecordBit(record, SampleMirrLightBits, l);
        if (occluder >= 0 && ValidObject(RayVars.HitObj)) {
            RenderPass.MirrPairFlags[RayVars.HitObj][occluder] |= 2;
        }
    });
}

void RayCalcHitLights(int32_t pointType) {
    ResetSum();
    const int32_t object = RayVars.HitObj;
    if (!ValidObject(object)) return;
    RayCalcSurfaceColor(object, SampleU);
    Pass2DirectLights<true>(InnerPointAnswer(pointType));
}

void RayCalcHitLights2(int32_t pointType) {
    ResetSum();
    if (!ValidObject(RayVars.HitObj)) return;
    Pass2DirectLights<false>(SubBlockPixelAnswer(pointType));
}

void RayCalcMirrorHitLights() {
    ResetSum();
    const int32_t object = RayVars.MirrHitObj;
    const int32_t mirror = RayVars.HitObj;
    if (!ValidObject(object) || !ValidObject(mirror) || ReflectedBeyondRange()) return;
    const ObjRecord& o = Scene.ObjTable[object];
    RayCalcSurfaceColor(object, SampleMirrU);
    const Material m = MaterialAt(object, SampleMirrU);
    PreselectState& ps = Preselect;
    RenderPassState& rp = RenderPass;
    int32_t cornersSawHit = -1;  // -1: not asked yet for this hit
    int32_t* const record = CurrentRecord();
    ForEachLight(ps.MirrObjLightList[object], ps.MirrObjLightCount[object], [&](int32_t l) {
        const LightRecord& light = Scene.LightTable[l];
        if (light.NodeCount != 0) {
            RayCalcMirrAreaLightShadow(l);
            return;
        }
        int32_t code = ShadowCodeUnreached;
        ShadowFilter filter;
        if (PointInReach(o, light, false)) {
            const float shade = ShadeFactor(m);
            if (shade > 0.0f) code = ShadowCodeClear;
            if (code == ShadowCodeClear && light.ShadowType != 0 && o.ReceiveShadow != 0) {
                if (cornersSawHit < 0) cornersSawHit = CornersSawReflectedHit() ? 1 : 0;
                switch (ReflectedReuse(cornersSawHit != 0, LightBit(l))) {
                    case Reuse::Shadowed:
                        code = 0;
                        break;
                    case Reuse::Lit:
                        break;
                    case Reuse::Trace: {
                        const int32_t count = rp.MirrObjShaCount[mirror];
                        if (count == 0) break;
                        int32_t* list = rp.MirrObjShaList[mirror];
                        RayMirrShadowTest(count, l, code, object, ps.LightObjMirrShaFlags[l], list,
                                          filter);
                        if (code > 0) MoveToFront(code, list);
                        break;
                    }
                }
            }
            Attenuate(light, shade);
            if (code == ShadowCodeClear) {
                AddPointLight(l, nullptr);
            } else if (code >= 0 && AnyBelowOne(filter)) {
                AddPointLight(l, &filter);
            }
        }
        if (code != ShadowCodeClear) SetRecordBit(record, SampleMirrLightBits, l);
    });
}

void RayCalcAreaLightShadowPass1(int32_t light, int32_t column) {
    AreaLightLoop({Pass::One, Hit::Direct, light, column});
}

void RayCalcMirrAreaLightShadowPass1(int32_t light) {
    AreaLightLoop({Pass::One, Hit::Reflected, light, 0});
}

void RayCalcAreaLightShadow(int32_t light) {
    AreaLightLoop({Pass::Two, Hit::Direct, light, 0});
}

void RayCalcMirrAreaLightShadow(int32_t light) {
    AreaLightLoop({Pass::Two, Hit::Reflected, light, 0});
}
