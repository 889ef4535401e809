#pragma once
// The engine's own random sequence in place of the C library's rand(): the
// same 15-bit range, the same numbers on every machine, and a seed that a
// test (or a new run) can set.

#include <cstdint>

constexpr int32_t kRand15Max = 32767;

// Starts the sequence again from a seed; a fresh engine uses seed 1.
void SeedRand15(uint32_t seed);
// The next number, 0 .. 32,767.
int32_t Rand15();
