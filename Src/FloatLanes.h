#pragma once
// Four lanes of floats or of 32-bit integers, for the candidate scans that
// reject four objects at a time. Each lane runs the same operations in the
// same order as the scalar test it stands for, so both decide alike.

#include <cstdint>
#include <cstring>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int32_t __attribute__((vector_size(16)));

inline Float4 Splat(float value) {
    return Float4{value, value, value, value};
}

// Four values from memory that need not be aligned.
template <typename Vector, typename T>
inline Vector Lanes(const T* at) {
    Vector v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Bit k set where lane k of a comparison's mask is true.
inline uint32_t LaneBits(Int4 mask) {
#if defined(__SSE__)
    return static_cast<uint32_t>(_mm_movemask_ps(reinterpret_cast<__m128>(mask)));
#else
    return (mask[0] & 1) | (mask[1] & 2) | (mask[2] & 4) | (mask[3] & 8);
#endif
}
