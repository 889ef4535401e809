#pragma once
// Shadow rays: does an object of a candidate list lie on the segment between
// a light (an area-light node, a radiosity sample) and the lit point, and how
// much light gets through. One test per pass, hit kind and light kind, plus
// one for radiosity samples; all read the light vector of the hit lighting
// (HitLight.LightVecX/Y/Z, LightDist2, LightInvDist) and share the per-kind
// occlusion geometry.
//
// The callers move the occluder found to the front of their list
// (MoveToFront), so the tests only read it. Every test walks its list in order. An opaque occluder
// sets the code to its list position and the filter to (0, 0, 0); a transparent one (mask texel)
// multiplies the filter by its colour. The walk stops once all three filter
// channels are 0.

#include <cstdint>

#include "SceneState.h"
#include "SceneTables.h"
#include "raypreselect.h"

// Result codes of a light at a hit: no occluder, the light does not reach the
// point; 0 or more is the list position of the last occluder found.
inline constexpr int32_t ShadowCodeClear = -2;
inline constexpr int32_t ShadowCodeUnreached = -1;

// Light let through, per channel; the caller starts it at (1, 1, 1).
struct ShadowFilter {
    float R = 1.0f;
    float G = 1.0f;
    float B = 1.0f;
};

// Point light, direct hit, pass 1. Candidates: ShadowPairFlags(HitObj, c)
// non-zero and `column` within c's LightObjLineRange columns. Marks: value 2
// in ShadowPairFlags(HitObj, occluder) and the occluder's byte in lineRow.
void RayShadowTestPass1(int32_t count, int32_t light, int32_t& code, const int32_t* list,
                        uint8_t* lineRow, int32_t column, ShadowFilter& filter);
// MoveToFront on a list of RayShadowTestPass1 or RayMirrShadowTestPass1 and
// on its copy, which then stays current.
void MoveCasterToFront(int32_t position, int32_t light, int32_t* list);
// Point light, direct hit, pass 2. Candidates: bit value 2 of
// ShadowPairFlags(receiver, c) and a non-zero entry of c in shaFlagsRow.
void RayShadowTest(int32_t count, int32_t light, int32_t& code, int32_t receiver,
                   const int32_t* shaFlagsRow, const int32_t* list, ShadowFilter& filter);
// Point light, reflected hit, pass 1 (marks value 4) and pass 2 (bit value 4).
void RayMirrShadowTestPass1(int32_t count, int32_t light, int32_t& code, int32_t receiver,
                            const int32_t* mirrShaFlagsRow, const int32_t* list,
                            ShadowFilter& filter);
void RayMirrShadowTest(int32_t count, int32_t light, int32_t& code, int32_t receiver,
                       const int32_t* mirrShaFlagsRow, const int32_t* list, ShadowFilter& filter);
// Area-light node, direct hit, pass 1: the caller filtered the list. Marks
// value 2 in the receiver's ShadowPairFlags row and the occluder's byte in
// lineRow.
void RayAreaShadowTestPass1(int32_t count, int32_t light, int32_t node, int32_t& code,
                            int32_t receiver, const int32_t* list, uint8_t* lineRow,
                            ShadowFilter& filter);
// Area-light node, direct hit, pass 2; reflected hit, pass 1 (marks value 4)
// and pass 2.
void RayAreaShadowTest(int32_t count, int32_t light, int32_t node, int32_t& code, int32_t receiver,
                       const int32_t* list, ShadowFilter& filter);
void RayMirrAreaShadowTestPass1(int32_t count, int32_t light, int32_t node, int32_t& code,
                                int32_t receiver, const int32_t* list, ShadowFilter& filter);
void RayMirrAreaShadowTest(int32_t count, int32_t light, int32_t node, int32_t& code,
                           int32_t receiver, const int32_t* list, ShadowFilter& filter);
// Where the node tests can find each object occluding, for
// SelectNodeCandidates: taken once while no object moves (for the length of a
// render pass), so that the selection reads a small table instead of the
// object records. Valid 0: the selection reads the records themselves.
struct NodeReachEntry {
    float Lo[3], Hi[3];  // x, y, z in the rays' coordinates
    int32_t Reach;       // NodeReachNever, NodeReachBounded or NodeReachAnywhere
};
inline constexpr int32_t NodeReachNever = 0;
inline constexpr int32_t NodeReachBounded = 1;
inline constexpr int32_t NodeReachAnywhere = 2;

// A list of the pass-1 point-light walks copied in list order with what
// their scans read, four candidates at a time. A line list (LineShaList of a
// screen half and light) with the columns and, for spheres, the terms of
// their first test step (the light-relative Rx, Ry and Radius2; other kinds
// hold a NaN radius). A light's list of the reflected hits (MirrShaList)
// with the light flags (a clear flag drops the candidate) and where each
// candidate can occlude (its NodeReachEntry; kinds without a test nowhere),
// so that its scan drops the candidates far from the segment. A copy serves
// while the list holds the same objects and the passes have not taken their
// tables again; the objects must not change meanwhile.
inline constexpr int32_t CasterCopyLength = MaxObjects + 4;  // whole blocks of four
struct CasterCopy {
    alignas(16) int32_t Objects[CasterCopyLength];
    alignas(16) int32_t FirstColumn[CasterCopyLength];
    alignas(16) int32_t LastColumn[CasterCopyLength];
    alignas(16) float ReachLo[3][CasterCopyLength];
    alignas(16) float ReachHi[3][CasterCopyLength];
    alignas(16) float Rx[CasterCopyLength];
    alignas(16) float Ry[CasterCopyLength];
    alignas(16) float Radius2[CasterCopyLength];
    int32_t Spheres;
    int32_t Count;
    uint32_t Generation;
};
// Per screen half and light the line lists, then per light the lists of the
// reflected hits.
inline constexpr int32_t LineCopySlots = 2 * MaxLights;
inline constexpr int32_t CasterCopySlots = LineCopySlots + MaxLights;

struct NodeReachState {
    NodeReachEntry Entries[MaxObjects];
    CasterCopy Copies[CasterCopySlots];
    uint32_t Generation;    // counts the takes: which copies are current
    int32_t SphereCasters;  // 1: spheres are half the casters or more, line lists take copies
    int32_t Valid;
};

extern NodeReachState NodeReach;

// Fills NodeReach from the object table, marks it valid and lets the line
// copies be made anew; the render passes call it at their start and
// DropNodeReach at their end.
void TakeNodeReach();
void DropNodeReach();
void ResetNodeReachState();

// Where node tests can find object `o` occluding (the entry TakeNodeReach
// stores for it).
NodeReachEntry NodeReachOf(const ObjRecord& o);

// The test of SelectNodeCandidates one candidate at a time, for a caller that
// builds its candidate list in the same loop.
class NodeCandidateFilter {
  public:
    explicit NodeCandidateFilter(const float reach[6]);
    // c must be an object number (0 <= c < MaxObjects).
    bool Keeps(int32_t c) const {
        return Keeps(NodeReach.Valid != 0 ? NodeReach.Entries[c] : NodeReachOf(Scene.ObjTable[c]));
    }
    bool Keeps(const NodeReachEntry& e) const {
        if (e.Reach != NodeReachBounded) return e.Reach == NodeReachAnywhere;
        if (!bounded_) return true;
        for (int32_t axis = 0; axis < 3; ++axis) {
            if (e.Lo[axis] > hi_[axis] || e.Hi[axis] < lo_[axis]) return false;
        }
        return true;
    }

  private:
    float lo_[3], hi_[3];  // the reach grown by the rounding margin
    bool bounded_;         // false: the reach has a NaN or infinite end
};

// The candidates of `list` that a node test can find occluding on a segment
// whose ends both lie in `reach` (min x, max x, min y, max y, min z, max z in
// the rays' coordinates), copied to `out` in list order; returns their
// number. A candidate left out misses every such test, so a node walk over
// `out` finds the same occluders in the same order as one over `list`.
int32_t SelectNodeCandidates(const int32_t* list, int32_t count, const float reach[6],
                             int32_t* out);

// Radiosity sample, from the light position; no marks.
void RayRadioShadowTest(int32_t count, int32_t light, int32_t& code, const int32_t* list,
                        ShadowFilter& filter);

// The mask-texel step of a transparent occluder (kinds 3, 4, 15 and 17 with
// ShaRayFlag) at the occluder point (qx, qy, qz), with the triangle
// coordinates (bu, bv) for kinds 15 and 17: along corners 1 and 2, or along
// 2 and 3 when `corner` is 2 (a quad's second triangle). Returns 1 when the
// candidate occludes:
// then code = position and the filter is multiplied by its colour or zeroed;
// the caller makes the pass-1 marks. Returns 0 when the mask lets the light
// through.
int32_t RayShadowTexelTest(int32_t candidate, int32_t position, float qx, float qy, float qz,
                           float bu, float bv, int32_t corner, int32_t& code, ShadowFilter& filter);

// Light-relative terms of object `o` seen from the point (ox, oy, oz) (a light
// or an area-light node, in the lights' y orientation), by the object's light
// kind group: R = point - (PosX, -PosY, PosZ) and its squares; cylinders hold
// Radius2 - square, ellipsoids the axis-weighted terms, polygons N.R in Rx.
// Light selection and the radiosity set-up store them in LightObjRel; the
// area-node tests compute them per node.
LightObjRelTerms CalcLightObjRel(const ObjRecord& o, float ox, float oy, float oz);
