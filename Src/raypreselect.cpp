#include "raypreselect.h"

#include <cstring>
#include <type_traits>

#include "checkviewplane.h"

LineTableColumns LineTable;
PreselectState Preselect;

namespace {

// The tables are megabytes: cleared in place, never through a temporary.
template <typename T>
void Clear(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(&value, 0, sizeof value);
}

}  // namespace

void ResetPreselectState() {
    Clear(LineTable);
    Clear(Preselect);
}

void ResetPreselectionState() {
    ResetPreselectState();
    ResetViewPlaneState();
}
