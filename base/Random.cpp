#include "Random.h"

namespace {

uint32_t g_state = 1;

}  // namespace

void SeedRand15(uint32_t seed) {
    g_state = seed;
}

int32_t Rand15() {
    // Linear congruential step on 32 bits (unsigned, so the wrap is defined).
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int32_t>((g_state >> 16) & 0x7FFFu);
}
