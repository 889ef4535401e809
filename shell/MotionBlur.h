#pragma once
// The run loop's motion blur: every shown pixel is the average of the last n
// rendered frames, kept in a ring of n past frames and three running channel
// sums (the work buffers). The ring starts black, so the first n - 1 frames
// fade in.

#include <cstdint>

#include "RenderBuffers.h"

// Blurs `rows` rows of `width` pixels at `area` (row step = pitch) with the
// ring of `buffers` (allocated for Config.motionblur frames of at least
// width x rows); `counter` counts the frames blurred. Does nothing without
// ring frames.
void ApplyMotionBlur(uint32_t* area, int32_t pitch, int32_t width, int32_t rows,
                     RenderBuffers& buffers, int32_t& counter);
