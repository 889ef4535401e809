#pragma once
// The draw target with its pitch in 32-bit pixels, as the loading-progress
// picture addresses the frame. Header-only: only callers that draw link the
// display library.

#include "svgahi.h"

inline void GetFramePitch(DrawTargetRecord& target) {
    svgahi::GetDrawTarget(&target);
    target.pitch /= 4;
}
