#include "checkviewplane.h"

#include <cstring>
#include <type_traits>

ViewPlaneState ViewPlane;

void ResetViewPlaneState() {
    static_assert(std::is_trivially_copyable_v<ViewPlaneState>);
    std::memset(&ViewPlane, 0, sizeof ViewPlane);
}
