#include "rayrender.h"

#include <cstring>
#include <type_traits>

#include "Procedural.h"
#include "RayCalclight.h"
#include "RayIntersect.h"
#include "RayVolumCalc.h"
#include "raybool.h"
#include "rayglowdepth.h"
#include "raymappinglight.h"

RayState RayVars;
RenderPassState RenderPass;

namespace {

// The tables are megabytes: cleared in place, never through a temporary.
template <typename T>
void Clear(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(&value, 0, sizeof value);
}

}  // namespace

void ResetRenderPassState() {
    Clear(RayVars);
    Clear(RenderPass);
}

void ResetRayTracingState() {
    ResetRenderPassState();
    ResetIntersectState();
    ResetExcludeState();
    ResetSurfaceState();
    ResetCalcLightState();
    ResetGlowState();
    ResetVolumetricState();
    ResetProceduralRunState();
}
