#include "raybool.h"

#include <cstring>
#include <type_traits>

ExcludeState Exclude;

void ResetExcludeState() {
    static_assert(std::is_trivially_copyable_v<ExcludeState>);
    std::memset(&Exclude, 0, sizeof Exclude);
}
