#include "RayCalclight.h"

#include <cstring>
#include <type_traits>

HitLightState HitLight;
AreaLightState AreaLight;

void ResetCalcLightState() {
    static_assert(std::is_trivially_copyable_v<HitLightState>);
    std::memset(&HitLight, 0, sizeof HitLight);
    AreaLight = AreaLightState{};
}
