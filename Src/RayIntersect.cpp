#include "RayIntersect.h"

#include <cstring>
#include <type_traits>

IntersectState Intersect;

void ResetIntersectState() {
    static_assert(std::is_trivially_copyable_v<IntersectState>);
    std::memset(&Intersect, 0, sizeof Intersect);
}
