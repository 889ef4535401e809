#include "raymappinglight.h"

SurfaceState Surface;

void ResetSurfaceState() {
    Surface = SurfaceState{};
}
