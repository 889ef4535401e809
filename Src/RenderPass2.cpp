// Render pass 2: the full frame from the grid of pass 1, block by block.

#include <emmintrin.h>

#include <algorithm>
#include <cmath>

#include "Config.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "SampleTrace.h"
#include "SceneState.h"
#include "checkviewplane.h"
#include "raymappinglight.h"
#include "raypreselect.h"
#include "rayrender.h"
#include "rayshadow_fkt.h"

namespace {

bool ValidObject(int32_t n) {
    return n >= 0 && n < MaxObjects;
}

// log2 of a power of two from 2 up, else -1.
int32_t ShiftOf(int32_t size) {
    if (size < 2 || (size & (size - 1)) != 0) return -1;
    int32_t shift = 0;
    while ((1 << shift) < size) ++shift;
    return shift;
}

// A sample point of pass 2: pixel position and record.
struct Point {
    int32_t x, y;
    SampleRecord* rec;
};

struct Pass2Frame {
    int32_t width, height, pitch;
    uint32_t* frame;
    float columnUnit;
    int32_t lastBottomLine;  // bottom line of the last block row
};

Point PointAt(int32_t x, int32_t y) {
    const int32_t p = SamplePixelIndex(x, y);
    return {x, y, p >= 0 ? &Buffers.SampleBuffer[p] : nullptr};
}

// A point of a block row that BlockRowFits accepted: every pixel of its
// lines has a record.
[[gnu::always_inline]] inline Point FittedPoint(int32_t x, int32_t y) {
    return {x, y, Buffers.SampleBuffer.get() + LineTable.LineOffset[y] + x};
}

int32_t FramePixel(const Pass2Frame& f, int32_t x, int32_t y) {
    return x + y * f.pitch;
}

void SelectRecord(const Point& p) {
    RayVars.SampleIndex = static_cast<int32_t>((p.rec - Buffers.SampleBuffer.get()) * 16);
}

const int32_t* W(const Point& p) {
    return p.rec->words;
}

static_assert(SampleObj == 0 && SampleMirrLightBits == 3);

// Words 0-3 of a record: object, mirror object and both light masks.
__m128i Head(const Point& p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(W(p)));
}

bool AllLanes(__m128i equal) {
    return _mm_movemask_epi8(equal) == 0xFFFF;
}

// The four corners agree on object, mirror object and both light masks.
bool Agree(const Point& a, const Point& b, const Point& c, const Point& d) {
    const __m128i v = Head(a);
    return AllLanes(
        _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(v, Head(b)), _mm_cmpeq_epi32(v, Head(c))),
                      _mm_cmpeq_epi32(v, Head(d))));
}

// Two corners agree completely on a hit object: a point between them can be
// interpolated.
bool PairAgrees(const Point& a, const Point& b) {
    return W(a)[SampleObj] >= 0 && AllLanes(_mm_cmpeq_epi32(Head(a), Head(b)));
}

bool SameMirror(const Point& a, const Point& b) {
    return W(a)[SampleMirrObj] == W(b)[SampleMirrObj] &&
           W(a)[SampleMirrLightBits] == W(b)[SampleMirrLightBits];
}

void Interpolate(const Pass2Frame& f, const Point& target, const Point& a, const Point& b) {
    InterpolateTexel(W(a)[SampleObj], W(a)[SampleMirrObj],
                     static_cast<uint32_t>(W(a)[SampleLightBits]),
                     static_cast<uint32_t>(W(a)[SampleMirrLightBits]),
                     FramePixel(f, target.x, target.y), f.frame, target.rec, a.rec, b.rec);
}

// Past grid step 4 the inner points are points of the effects' 4-pixel
// grid, which read their depths too.
void InterpolateInnerPoint(const Pass2Frame& f, const Point& target, const Point& a,
                           const Point& b) {
    Interpolate(f, target, a, b);
    if (RenderPass.BlockStep <= 4) return;
    float* depth = Buffers.DepthBuffer.get();
    const auto at = [](const Point& p) {
        return 2 * static_cast<size_t>(p.rec - Buffers.SampleBuffer.get());
    };
    const size_t t = at(target), pa = at(a), pb = at(b);
    depth[t] = 0.5f * (depth[pa] + depth[pb]);
    if (W(target)[SampleMirrObj] != SampleNone)
        depth[t + 1] = 0.5f * (depth[pa + 1] + depth[pb + 1]);
}

// Interpolates `target` when the two records agree completely; otherwise
// marks it for tracing.
bool InterpolateBetween(const Pass2Frame& f, const Point& target, const Point& a, const Point& b) {
    if (!PairAgrees(a, b)) {
        target.rec->words[SampleObj] = SampleNone;
        return false;
    }
    Interpolate(f, target, a, b);
    return true;
}

// Fills a block or sub-block whose corners agree; nothing where they agree
// on no object.
void FillAgreeing(const Pass2Frame& f, const Point& tl, const Point& tr, const Point& bl,
                  const Point& br, bool half) {
    if (W(tl)[SampleObj] == SampleNone || !f.frame) return;
    const SampleRecord* const corners[4] = {tl.rec, tr.rec, bl.rec, br.rec};
    TexBlockFillCorners(corners, tl.x, tl.y, f.pitch, f.frame, half);
}

// Shadow masks of the corners for the lighting, in the order top-left,
// top-right, bottom-right, bottom-left. All four heads are loaded before the
// stores; lane k of `same` tells whether word k agrees at all four corners.
void SetCornerMasks(const Point& tl, const Point& tr, const Point& bl, const Point& br) {
    RenderPassState& r = RenderPass;
    const __m128i c0 = Head(tl), c1 = Head(tr), c2 = Head(br), c3 = Head(bl);
    const __m128i same = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi32(c0, c1), _mm_cmpeq_epi32(c0, c2)), _mm_cmpeq_epi32(c0, c3));
    // Word by word across the corners.
    const __m128i objMirr01 = _mm_unpacklo_epi32(c0, c1), objMirr23 = _mm_unpacklo_epi32(c2, c3);
    const __m128i masks01 = _mm_unpackhi_epi32(c0, c1), masks23 = _mm_unpackhi_epi32(c2, c3);
    auto store = [](auto* to, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v); };
    store(r.CornerObj, _mm_unpacklo_epi64(objMirr01, objMirr23));
    store(r.CornerMirrObj, _mm_unpackhi_epi64(objMirr01, objMirr23));
    store(r.CornerShadowMask, _mm_unpacklo_epi64(masks01, masks23));
    store(r.CornerMirrShadowMask, _mm_unpackhi_epi64(masks01, masks23));
    const int agree = _mm_movemask_ps(_mm_castsi128_ps(same));
    const int32_t obj = _mm_cvtsi128_si32(c0);
    const bool sameObj = (agree & 1) != 0, sameMirrObj = (agree & 2) != 0;
    const bool sameLight = (agree & 4) != 0, sameMirrLight = (agree & 8) != 0;
    const bool hit = obj >= 0;
    r.BlockShadowMask = hit && sameObj && sameLight ? _mm_cvtsi128_si32(_mm_srli_si128(c0, 8)) : -1;
    r.BlockMirrShadowMask = hit && sameObj && sameMirrObj && sameMirrLight
                                ? _mm_cvtsi128_si32(_mm_srli_si128(c0, 12))
                                : -1;
}

// The candidates of a traced point: the one object all four corners hit, or
// the chunk list of the point's column.
struct DirectCandidates {
    int32_t single[1];
    bool useSingle;
};

DirectCandidates CommonObject(const Point& a, const Point& b, const Point& c, const Point& d) {
    const int32_t o = W(a)[SampleObj];
    const bool common =
        ValidObject(o) && W(b)[SampleObj] == o && W(c)[SampleObj] == o && W(d)[SampleObj] == o;
    return {{o}, common};
}

void SelectDirectCandidates(DirectCandidates& c, int32_t column, int32_t& singleCount) {
    RenderPassState& r = RenderPass;
    if (c.useSingle) {
        singleCount = 1;
        r.CurChunkList = c.single;
        r.CurChunkCount = &singleCount;
        return;
    }
    const ColumnChunkEntry& e = r.ColumnChunkTable[column];
    r.CurChunkList = e.List;
    r.CurChunkCount = e.Count;
}

// How the reflection of a traced point may take over or narrow from its
// neighbours.
struct MirrorHints {
    const Point* copyA = nullptr;  // InterpolateMirrorTexel pair, when agreeing
    const Point* copyB = nullptr;
    const Point* nearA = nullptr;  // the corners next to the point
    const Point* nearB = nullptr;
    const Point* nearC = nullptr;  // second choice (the centre point)
    const Point* nearD = nullptr;
};

// The reflected-ray candidates a point may test, by the rules of its kind:
// list storage lives in `buffer` while the ray is traced.
struct MirrorCandidates {
    int32_t buffer[4];
    const int32_t* list = nullptr;
    int32_t count = 0;
};

// Objects taken from the corners exclude the mirror itself: a ray leaving
// its surface would meet it again at once.
bool PairMirror(const Point* a, const Point* b, int32_t& mirror) {
    if (!a || !b) return false;
    const int32_t m = W(*a)[SampleMirrObj];
    if (m < 0 || m == RayVars.HitObj || W(*b)[SampleMirrObj] != m) return false;
    mirror = m;
    return true;
}

// Corners that all reflect the same object restrict the ray to it; all dark
// leaves nothing to meet. Returns false when the corners do not agree.
bool CommonMirror(const Point* const corners[4], MirrorCandidates& c) {
    const int32_t m = W(*corners[0])[SampleMirrObj];
    for (int i = 1; i < 4; ++i) {
        if (W(*corners[i])[SampleMirrObj] != m) return false;
    }
    if (m == SampleNone) return false;
    if (m >= 0 && m != RayVars.HitObj) {
        c.buffer[0] = m;
        c.list = c.buffer, c.count = 1;
    }
    return true;
}

bool NarrowToPair(const MirrorHints& h, MirrorCandidates& c) {
    int32_t m;
    if (PairMirror(h.nearA, h.nearB, m) || PairMirror(h.nearC, h.nearD, m)) {
        c.buffer[0] = m;
        c.list = c.buffer, c.count = 1;
        return true;
    }
    return false;
}

MirrorCandidates InnerPointMirrors(const Point* const corners[4], const MirrorHints& h) {
    MirrorCandidates c;
    if (CommonMirror(corners, c) || NarrowToPair(h, c)) return c;
    const int32_t mirror = RayVars.HitObj;
    c.list = Preselect.MirrObjList[mirror];
    c.count = Preselect.MirrObjCount[mirror];
    return c;
}

MirrorCandidates PixelMirrors(const Point* const corners[4], const MirrorHints& h) {
    MirrorCandidates c;
    if (CommonMirror(corners, c) || NarrowToPair(h, c)) return c;
    c.list = c.buffer;
    for (int i = 0; i < 4; ++i) {
        const int32_t m = W(*corners[i])[SampleMirrObj];
        if (m < 0 || m == RayVars.HitObj) continue;
        if (std::find(c.buffer, c.buffer + c.count, m) != c.buffer + c.count) continue;
        c.buffer[c.count++] = m;
    }
    return c;
}

// The reflection of a traced point: taken over from two agreeing neighbours,
// or traced against the candidates. `block` is the top-left corner of the
// block, the position the mirror boxes of pass 1 are kept in.
template <typename Candidates>
void ReflectPoint(const Point& pt, const MirrorHints& h, const Point& block, float d2,
                  Candidates&& candidates) {
    SampleRecord& rec = *pt.rec;
    const int32_t p = static_cast<int32_t>(pt.rec - Buffers.SampleBuffer.get());
    if (h.copyA && h.copyB && SameMirror(*h.copyA, *h.copyB)) {
        InterpolateMirrorTexel(W(*h.copyA)[SampleMirrObj],
                               static_cast<uint32_t>(W(*h.copyA)[SampleMirrLightBits]), pt.rec,
                               h.copyA->rec, h.copyB->rec);
        RayVars.MirrHitObj = W(*h.copyA)[SampleMirrObj];
        const int32_t from = static_cast<int32_t>(h.copyA->rec - Buffers.SampleBuffer.get());
        Buffers.DepthBuffer[2 * static_cast<size_t>(p) + 1] =
            Buffers.DepthBuffer[2 * static_cast<size_t>(from) + 1];
        return;
    }
    AimReflectedRay(d2);
    const MirrorCandidates c = candidates();
    Intersect.MirrCandList = c.list;
    Intersect.MirrCandCount = c.count;
    const float reach = FrameVars.ViewRange - std::sqrt(d2);
    Intersect.NearestDist2 = reach * reach;
    RayIntersectMirrorPass2(block.x, block.y);
    const float mirrorD2 = Intersect.NearestDist2;
    Buffers.DepthBuffer[2 * static_cast<size_t>(p) + 1] = mirrorD2;
    const int32_t seen = RayVars.MirrHitObj;
    if (seen < 0) return;
    CalcObjectMapping(SampleMirrU, seen);
    RayCalcMirrorHitLights();
    const float path = std::sqrt(d2) + std::sqrt(mirrorD2);
    StoreLightCodes(rec, SampleMirrLightR, FadeFactor(path * path));
}

// Traces the primary ray of a point; true when it hit. Depth and the
// untouched light masks are written.
bool TracePrimary(const Pass2Frame& f, const Point& pt, DirectCandidates& direct,
                  int32_t& singleCount) {
    SelectRecord(pt);
    pt.rec->words[SampleLightBits] = 0;
    pt.rec->words[SampleMirrLightBits] = 0;
    SetPixelRayVector(pt.y, static_cast<float>(pt.x) * f.columnUnit);
    SelectDirectCandidates(direct, pt.x, singleCount);
    RayIntersectPrimaryPass2(pt.x);
    const int32_t p = static_cast<int32_t>(pt.rec - Buffers.SampleBuffer.get());
    Buffers.DepthBuffer[2 * static_cast<size_t>(p)] = Intersect.NearestDist2;
    ++RenderPass.TracedRayCount;
    return RayVars.HitObj >= 0;
}

struct Block {
    Point tl, tr, bl, br;
    Point inner[InnerPointCount];
};

void TraceInnerPoint(const Pass2Frame& f, const Block& b, int32_t i, DirectCandidates& direct) {
    const Point& pt = b.inner[i];
    int32_t singleCount = 0;
    if (TracePrimary(f, pt, direct, singleCount)) {
        const float d2 = Intersect.NearestDist2;
        CalcObjectMapping(SampleU, RayVars.HitObj);
        RayCalcHitLights(i);
        StoreLightCodes(*pt.rec, SampleLightR, FadeFactor(d2));
        if (TracesReflection(RayVars.HitObj, *pt.rec)) {
            MirrorHints h;
            switch (i) {
                case 0:
                    h.nearA = &b.tl, h.nearB = &b.tr;
                    break;
                case 1:
                    h.nearA = &b.tl, h.nearB = &b.bl;
                    break;
                case 2:
                    h.nearA = &b.tl, h.nearB = &b.br, h.nearC = &b.tr, h.nearD = &b.bl;
                    break;
                case 3:
                    h.copyA = &b.tr, h.copyB = &b.br, h.nearA = &b.tr, h.nearB = &b.br;
                    break;
                default:
                    h.copyA = &b.bl, h.copyB = &b.br, h.nearA = &b.bl, h.nearB = &b.br;
                    break;
            }
            const Point* corners[4] = {&b.tl, &b.tr, &b.bl, &b.br};
            ReflectPoint(pt, h, b.tl, d2, [&] { return InnerPointMirrors(corners, h); });
        }
    }
    pt.rec->words[SampleObj] = RayVars.HitObj;
    pt.rec->words[SampleMirrObj] = RayVars.MirrHitObj;
    if (pt.y != f.lastBottomLine) ShadeGridPixel(FramePixel(f, pt.x, pt.y), f.frame);
}

// Marks a sub-block's pixels for the anti-aliasing of traced pixels: the
// frame counter in the low 15 bits of each pixel and from bit 15 on in the
// first word of each 16-pixel run.
void MarkTracedPixels(const Pass2Frame& f, int32_t sx, int32_t sy, int32_t cols, int32_t lines) {
    uint32_t* marks = Buffers.EffectFrames[3].get();
    if (!marks) return;
    const int64_t size = int64_t{Buffers.screenWidth} * Buffers.screenHeight;
    const uint32_t counter = static_cast<uint32_t>(FrameVars.Pass2FrameCounter) & 0x7FFFu;
    const uint32_t runMark = counter << 15;
    for (int32_t line = 0; line < lines; ++line) {
        const int64_t row = int64_t{sy + line} * f.pitch;
        const int64_t group = row + (sx & ~15);
        if (group < 0 || row + sx + cols > size) continue;
        marks[group] = (marks[group] & 0x7FFFu) | runMark;
        uint32_t* m = marks + row + sx;
        if (cols == 2) {
            // The sub-blocks of grid step 4, two pixels a line.
            m[0] = (m[0] & ~0x7FFFu) | counter;
            m[1] = (m[1] & ~0x7FFFu) | counter;
            continue;
        }
        for (int32_t c = 0; c < cols; ++c) m[c] = (m[c] & ~0x7FFFu) | counter;
    }
}

struct SubBlock {
    Point tl, tr, bl, br;
};

// A pixel of a disagreeing sub-block, traced with the sub-block's lighting
// pairs: row 0 between top-left and top-right, column 0 between top-left and
// bottom-left, the others across the diagonal.
void TraceSubBlockPixel(const Pass2Frame& f, const SubBlock& s, const Point& block, const Point& pt,
                        DirectCandidates& direct) {
    const int32_t dx = pt.x - s.tl.x, dy = pt.y - s.tl.y;
    const int32_t pointType = dy == 0 ? 1 : dx == 0 ? 2 : 3;
    int32_t singleCount = 0;
    if (TracePrimary(f, pt, direct, singleCount)) {
        const float d2 = Intersect.NearestDist2;
        CalcObjectMapping(SampleU, RayVars.HitObj);
        RayCalcSurfaceColor(RayVars.HitObj, SampleU);
        RayCalcHitLights2(pointType);
        StoreLightCodes(*pt.rec, SampleLightR, FadeFactor(d2));
        if (TracesReflection(RayVars.HitObj, *pt.rec)) {
            MirrorHints h;
            if (pointType == 1) {
                h.copyA = h.nearA = &s.tl, h.copyB = h.nearB = &s.tr;
            } else if (pointType == 2) {
                h.copyA = h.nearA = &s.tl, h.copyB = h.nearB = &s.bl;
            } else if (SameMirror(s.tr, s.br)) {
                h.copyA = h.nearA = &s.tr, h.copyB = h.nearB = &s.br;
            } else {
                h.copyA = h.nearA = &s.tl, h.copyB = h.nearB = &s.bl;
            }
            const Point* corners[4] = {&s.tl, &s.tr, &s.bl, &s.br};
            ReflectPoint(pt, h, block, d2, [&] { return PixelMirrors(corners, h); });
        }
    }
    ShadeTracedPixel(FramePixel(f, pt.x, pt.y), f.frame);
}

void ProcessSubBlock(const Pass2Frame& f, const SubBlock& s, const Point& block) {
    if (Agree(s.tl, s.tr, s.bl, s.br)) {
        FillAgreeing(f, s.tl, s.tr, s.bl, s.br, true);
        return;
    }
    const RenderPassState& r = RenderPass;
    const int32_t cols = r.HalfStep, lines = r.HalfLines;
    if (Config.alias == 6) MarkTracedPixels(f, s.tl.x, s.tl.y, cols, lines);
    if (cols == 2 && lines == 2) {
        // The three pixels next to the top-left corner lie midway between
        // corners: interpolated where those agree, traced otherwise.
        const Point right = FittedPoint(s.tl.x + 1, s.tl.y);
        const Point lower = FittedPoint(s.tl.x, s.tl.y + 1);
        const Point diag = FittedPoint(s.tl.x + 1, s.tl.y + 1);
        const bool rightDone = InterpolateBetween(f, right, s.tl, s.tr);
        const bool lowerDone = InterpolateBetween(f, lower, s.tl, s.bl);
        const bool diagDone =
            InterpolateBetween(f, diag, s.tr, s.bl) || InterpolateBetween(f, diag, s.tl, s.br);
        if (!diagDone) diag.rec->words[SampleObj] = SampleNone;
        if (rightDone && lowerDone && diagDone) return;
        SetCornerMasks(s.tl, s.tr, s.bl, s.br);
        DirectCandidates direct = CommonObject(s.tl, s.tr, s.bl, s.br);
        for (const Point* pt : {&right, &lower, &diag}) {
            if (pt->rec->words[SampleObj] == SampleNone)
                TraceSubBlockPixel(f, s, block, *pt, direct);
        }
        return;
    }
    // Larger sub-blocks: every pixel but the top-left corner is traced.
    SetCornerMasks(s.tl, s.tr, s.bl, s.br);
    DirectCandidates direct = CommonObject(s.tl, s.tr, s.bl, s.br);
    for (int32_t dy = 0; dy < lines; ++dy) {
        for (int32_t dx = 0; dx < cols; ++dx) {
            if (dx == 0 && dy == 0) continue;
            TraceSubBlockPixel(f, s, block, FittedPoint(s.tl.x + dx, s.tl.y + dy), direct);
        }
    }
}

// The corners and the five inner points of block (x, y): top middle, left
// middle, centre, right middle, bottom middle.
template <typename PointFn>
void BlockPoints(int32_t x, int32_t y, Block& b, PointFn at) {
    const RenderPassState& r = RenderPass;
    const int32_t hx = r.HalfStep, hy = r.HalfLines, sx = r.BlockStep, sy = r.BlockLines;
    b.tl = at(x, y), b.tr = at(x + sx, y);
    b.bl = at(x, y + sy), b.br = at(x + sx, y + sy);
    b.inner[0] = at(x + hx, y);
    b.inner[1] = at(x, y + hy);
    b.inner[2] = at(x + hx, y + hy);
    b.inner[3] = at(x + sx, y + hy);
    b.inner[4] = at(x + hx, y + sy);
}

bool LoadBlock(int32_t x, int32_t y, Block& b) {
    BlockPoints(x, y, b, PointAt);
    if (!b.tl.rec || !b.tr.rec || !b.bl.rec || !b.br.rec) return false;
    for (const Point& p : b.inner) {
        if (!p.rec) return false;
    }
    return true;
}

int32_t InterpolateLoadedBlock(const Block& b, int32_t pitch, uint32_t* frame) {
    const Pass2Frame f{0, 0, pitch, frame, 0.0f, -1};
    const Point* pairs[InnerPointCount][2] = {
        {&b.tl, &b.tr}, {&b.tl, &b.bl}, {&b.tl, &b.br}, {&b.tr, &b.br}, {&b.bl, &b.br}};
    int32_t done = 0;
    for (int32_t i = 0; i < InnerPointCount; ++i) {
        const Point& pt = b.inner[i];
        // The top and left middles may come from the neighbours done before.
        if (i <= 1 && W(pt)[SampleObj] != SampleNone) {
            done |= 1 << i;
            continue;
        }
        if (PairAgrees(*pairs[i][0], *pairs[i][1])) {
            InterpolateInnerPoint(f, pt, *pairs[i][0], *pairs[i][1]);
            done |= 1 << i;
        } else if (i == 2 && PairAgrees(b.tr, b.bl)) {
            InterpolateInnerPoint(f, pt, b.tr, b.bl);
            done |= 1 << i;
        }
    }
    return done;
}

// Block (x, y) of a block row that BlockRowFits accepted.
void ProcessBlock(const Pass2Frame& f, int32_t x, int32_t y) {
    // Most blocks agree and need no more than their corners.
    const int32_t sx = RenderPass.BlockStep, sy = RenderPass.BlockLines;
    const Point tl = FittedPoint(x, y), tr = FittedPoint(x + sx, y);
    const Point bl = FittedPoint(x, y + sy), br = FittedPoint(x + sx, y + sy);
    if (Agree(tl, tr, bl, br)) {
        FillAgreeing(f, tl, tr, bl, br, false);
        return;
    }
    Block b;
    // Through a lambda, so that the points are worked out inline.
    BlockPoints(x, y, b, [](int32_t px, int32_t py) { return FittedPoint(px, py); });
    if (W(b.tl)[SampleObj] >= 0) {
        SelectRecord(b.tl);
        ShadeGridPixel(FramePixel(f, x, y), f.frame);
    }
    const int32_t done = InterpolateLoadedBlock(b, f.pitch, f.frame);
    SetCornerMasks(b.tl, b.tr, b.bl, b.br);
    RenderPass.LitUnion = static_cast<uint32_t>(W(b.tl)[SampleLitBits] | W(b.tr)[SampleLitBits] |
                                                W(b.bl)[SampleLitBits] | W(b.br)[SampleLitBits]);
    if (done != InnerPointsDone) {
        DirectCandidates direct = CommonObject(b.tl, b.tr, b.bl, b.br);
        for (int32_t i = 0; i < InnerPointCount; ++i) {
            if (W(b.inner[i])[SampleObj] == SampleNone) TraceInnerPoint(f, b, i, direct);
        }
    }
    const Point* in = b.inner;
    ProcessSubBlock(f, {b.tl, in[0], in[1], in[2]}, b.tl);
    ProcessSubBlock(f, {in[0], b.tr, in[2], in[3]}, b.tl);
    ProcessSubBlock(f, {in[1], in[2], b.bl, in[4]}, b.tl);
    ProcessSubBlock(f, {in[2], in[3], in[4], b.br}, b.tl);
}

bool SetGeometry(int32_t step, int32_t blockSize) {
    RenderPassState& r = RenderPass;
    const int32_t stepShift = ShiftOf(step), lineShift = ShiftOf(blockSize);
    if (stepShift < 0 || lineShift < 0) return false;
    r.BlockStep = step, r.BlockLines = blockSize;
    r.HalfStep = step / 2, r.HalfLines = blockSize / 2;
    r.StepShift = stepShift, r.LineShift = lineShift;
    r.HalfStepShift = stepShift - 1, r.HalfLineShift = lineShift - 1;
    return true;
}

// Every line of the block row lies in the sample buffer.
bool BlockRowFits(int32_t y, int32_t lines, int32_t width) {
    for (int32_t k = 0; k <= lines; ++k) {
        if (SamplePixelIndex(0, y + k) < 0 || SamplePixelIndex(width - 1, y + k) < 0) return false;
    }
    return true;
}

}  // namespace

int32_t InterpolateBlock(int32_t column, int32_t row, int32_t pitch, uint32_t* frame) {
    Block b;
    if (!LoadBlock(column, row, b)) return 0;
    return InterpolateLoadedBlock(b, pitch, frame);
}

void SplitVisibleByHalf(int32_t blockSize, int32_t height) {
    RenderPassState& r = RenderPass;
    r.UpperHalfObjCount = r.LowerHalfObjCount = 0;
    const int32_t count = std::min(Preselect.VisObjCount, MaxObjects);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t o = Preselect.VisObjList[i];
        if (!ValidObject(o)) continue;
        const ScreenSpan& rows = ViewPlane.ObjRowSpan[o];
        if (rows.First <= blockSize + height / 2) r.UpperHalfObjList[r.UpperHalfObjCount++] = o;
        if (rows.Last >= height / 2) r.LowerHalfObjList[r.LowerHalfObjCount++] = o;
    }
}

void SetupColumnChunkTable(int32_t width, int32_t step) {
    RenderPassState& r = RenderPass;
    if (r.ColumnChunkTableWidth == width && r.ColumnChunkTableStep == step) return;
    r.ColumnChunkTableWidth = width;
    r.ColumnChunkTableStep = step;
    // Every pixel column gets the chunk it lies in, so pixels traced inside
    // a block that straddles a chunk border test their own chunk's objects.
    const int32_t chunkWidth = std::max(width >> 4, 1);
    const int32_t columns = std::clamp(width, 0, kMaxScreenWidth);
    for (int32_t d = 0; d < columns; ++d) {
        const int32_t k = std::min(d / chunkWidth, ColumnChunkCount - 1);
        r.ColumnChunkTable[d] = {&r.BlockChunkCount[k], r.BlockChunkList[k]};
    }
}

void SetupMirrorSeenLists() {
    RenderPassState& r = RenderPass;
    const int32_t visible = std::min(Preselect.VisObjCount, MaxObjects);
    const int32_t inRange = std::min(Preselect.RangeObjCount, MaxObjects);
    for (int32_t i = 0; i < visible; ++i) {
        const int32_t m = Preselect.VisObjList[i];
        if (!ValidObject(m) || Scene.ObjTable[m].Reflect == 0) continue;
        int32_t seen = 0, casters = 0;
        for (int32_t j = 0; j < inRange; ++j) {
            const int32_t o = Preselect.RangeObjList[j];
            if (!ValidObject(o)) continue;
            uint8_t& flags = r.MirrPairFlags[m][o];
            if (flags & 2) r.MirrObjShaList[m][casters++] = o;
            if (flags & 1) {
                Preselect.MirrObjList[m][seen++] = o;
                flags = 0;
            }
        }
        Preselect.MirrObjCount[m] = seen;
        r.MirrObjShaCount[m] = casters;
    }
}

void SetupBlockRowLists(int32_t blockSize, int32_t row, int32_t height) {
    RenderPassState& r = RenderPass;
    const bool upper = row < height / 2;
    const int32_t* list = upper ? r.UpperHalfObjList : r.LowerHalfObjList;
    const int32_t count = upper ? r.UpperHalfObjCount : r.LowerHalfObjCount;
    std::fill(r.BlockChunkCount, r.BlockChunkCount + ColumnChunkCount, 0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t o = list[i];
        const ScreenSpan& rows = ViewPlane.ObjRowSpan[o];
        if (rows.First > row + blockSize || rows.Last < row) continue;
        for (uint32_t bits = Preselect.ColumnChunkBits[o] & 0xFFFFu; bits != 0; bits &= bits - 1) {
            const int k = __builtin_ctz(bits);
            r.BlockChunkList[k][r.BlockChunkCount[k]++] = o;
        }
    }
    // Casters that shadowed either grid line of the row in pass 1.
    r.RowRadioCount = 0;
    const uint8_t* marks = Buffers.ShaGridLineTable.get();
    const int32_t bottom = row + blockSize;
    if (!marks || row < 0 || bottom >= Buffers.height) return;
    const uint8_t* top = marks + static_cast<size_t>(row) * kGridLineRowBytes;
    const uint8_t* low = marks + static_cast<size_t>(bottom) * kGridLineRowBytes;
    const int32_t casters = std::min(Preselect.ShaObjCount, MaxObjects);
    for (int32_t i = 0; i < casters; ++i) {
        const int32_t o = Preselect.ShaObjList[i];
        if (ValidObject(o) && (top[o] != 0 || low[o] != 0)) r.RowRadioList[r.RowRadioCount++] = o;
    }
}

void RayRenderPass2(int32_t width, int32_t height, int32_t step, int32_t blockSize, int32_t pitch,
                    uint32_t* frame, float columnUnit) {
    // The fills divide by shifting: grid steps must be powers of two.
    if (!SetGeometry(step, blockSize) || !RenderFitsBuffers(width, height)) return;
    SetupMirrorSeenLists();
    SetupColumnChunkTable(width, step);
    SplitVisibleByHalf(blockSize, height);
    Pass2Frame f{width, height, pitch, frame, columnUnit, 0};
    int32_t lastRow = 0;
    for (int32_t y = 0; y < height - blockSize; y += blockSize) lastRow = y;
    f.lastBottomLine = lastRow + blockSize;
    TakeNodeReach();
    for (int32_t y = 0; y < height - blockSize; y += blockSize) {
        if (!BlockRowFits(y, blockSize, width)) continue;
        SetupBlockRowLists(blockSize, y, height);
        for (int32_t x = 0; x < width - step; x += step) ProcessBlock(f, x, y);
    }
    DropNodeReach();
}
