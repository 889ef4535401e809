#include "RayVolumCalc.h"

VolumetricState Volumetric;

void ResetVolumetricState() {
    Volumetric = VolumetricState{};
}
