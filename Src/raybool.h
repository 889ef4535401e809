#pragma once
// Boolean (exclude) objects: objects with a non-zero ExcludeMode combine with
// the other flagged objects of their ExcludeGroup (1 cutter, 2 body,
// 3 intersection member). Once per frame SetupExcludeTable lists each flagged
// object's partners by partner mode; during tracing PointInExcludedObject
// decides whether a hit point on a flagged object is cut away.
//
// Stage defined here (declared in FrameStages.h): SetupExcludeTable.

#include <cstdint>

#include "FrameStages.h"
#include "SceneTables.h"

// Partner modes 1..3 are stored at index mode - 1.
inline constexpr int32_t ExcludeModeCount = 3;
// Partners kept per object and mode.
inline constexpr int32_t ExcludeRowSize = 8;

// Pairs of flagged objects of one group whose x and z extents overlap, as
// positions in the group's list; more than this, and the group is searched
// member by member.
inline constexpr int32_t ExcludePairCapacity = 8192;

struct ExcludePair {
    int32_t first, second;
};

struct ExcludeState {
    int32_t ExcludeList[ExcludeModeCount][MaxObjects][ExcludeRowSize];
    int32_t ExcludeCount[ExcludeModeCount][MaxObjects];
    ExcludePair OverlapPairs[ExcludePairCapacity];
};

extern ExcludeState Exclude;

// Back to the state at program start.
void ResetExcludeState();

// 0 keeps the hit on `object`, non-zero removes it. The hit point is
// (ox - a, b + oy, oz - c).
int32_t PointInExcludedObject(int32_t object, float a, float b, float c, float ox, float oy,
                              float oz);
