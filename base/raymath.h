#pragma once
// Small shared routines of the renderer: angle and cosine lookups through the
// precomputed tables, float-to-integer rounding and the rounding mode of a
// frame, and block operations on 32-bit words.

#include <array>
#include <cmath>
#include <cstdint>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

struct Vec3f {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// (a . b) / sqrt(|b|^2 |a|^2); 0 when either vector has no length.
float VectorCosAngle(const Vec3f& a, const Vec3f& b);
// table[nearest(cos(a, b) * 8192)] around the given centre, the index held
// within the table (-8192..8191); a zero-length vector reads the centre.
float CosTableLookup(const Vec3f& a, const Vec3f& b, const float* tableCentre);

// Angle of the point (x = b, y = a) in 0..2 pi, through the atan table
// (slope limited to -150..150).
float AngleTableLookup(float a, float b);
// The same angle as a code, 128 codes per turn.
int32_t AngleCodeLookup(float a, float b);

// Nearest integer, ties to even (the rounding of every "rounded" conversion).
// A value outside the int32 range or NaN gives an unspecified int32, never a trap.
// Inline because the hot loops of both render passes round several times per
// pixel. On x86-64 the C library's lrint is this very conversion (in the
// current rounding mode, 64-bit result), so the low 32 bits agree with it for
// every input; elsewhere lrint itself is called.
inline int32_t RoundToInt(float value) {
#if defined(__x86_64__)
    return static_cast<int32_t>(_mm_cvtss_si64(_mm_set_ss(value)));
#else
    return static_cast<int32_t>(std::lrint(value));
#endif
}
inline int32_t RoundToInt(double value) {
#if defined(__x86_64__)
    return static_cast<int32_t>(_mm_cvtsd_si64(_mm_set_sd(value)));
#else
    return static_cast<int32_t>(std::lrint(value));
#endif
}

// Saves the floating-point rounding mode and switches to round to nearest for
// a frame; RestoreFpuControl brings the saved mode back.
void SetFpuRounding();
void RestoreFpuControl();

// Clears the first `length` bytes (rounded up to whole 32-bit words) of each
// of `rows` rows, `pitch` bytes apart.
void ClearRect(int32_t rows, int32_t length, int32_t pitch, void* base);
// Clears words 0-2 and 4-6 at base + offset + k * stride for k = 0..n.
void ClearBlockEntries(int32_t n, int32_t offset, void* base, int32_t stride);
// Moves entry n to position 0, shifting entries 0..n-1 up by one.
void MoveToFront(int32_t n, int32_t* list);

// A bilinear colour gradient over a block: per channel (R, G, B) the left and
// right values in 8.8 fixed point and their steps per row. The routine
// advances left and right by their row steps, as callers continue from them.
struct GradientSpan {
    std::array<int32_t, 3> left{};
    std::array<int32_t, 3> right{};
    std::array<int32_t, 3> leftStep{};
    std::array<int32_t, 3> rightStep{};
};
// Adds the gradient to `rows` rows of `width` pixels from column x of the
// 0x00RRGGBB frame, starting at pixel offset rowOffset (pitch in pixels);
// each channel saturates at 255 (and at 0).
void AddGradientSpan(uint32_t* frame, int32_t pitch, int32_t rowOffset, int32_t shift,
                     int32_t width, int32_t rows, int32_t x, GradientSpan& gradient);

// Converts width x rows contiguous RGB565 pixels to RGB555 in place.
void Rgb565To555(uint16_t* pixels, int32_t width, int32_t rows, int32_t pitch);
