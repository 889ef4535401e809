#include "DisplayCheck.h"

bool IsInvisibleVideoDriver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool NoDisplayReached(const char* current, const char* requested) {
    if (requested && *requested) return false;
    return current && IsInvisibleVideoDriver(current);
}
