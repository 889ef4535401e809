#include "rayglowdepth.h"

GlowState Glow;

void ResetGlowState() {
    Glow = GlowState{};
}
