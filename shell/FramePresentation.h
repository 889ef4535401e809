#pragma once
// Hands the finished 32-bit frame to the display: windowed or full screen,
// packed to three bytes a pixel for 24-bit runs, or with the channels moved
// to the configured order (`bitmode32`) for full-screen runs.

#include <cstdint>

#include "Config.h"

// Presents the draw target as the settings ask; the argument is not used.
// Does nothing when there is no page to show.
void PresentFrame(int32_t unused);

// Packs `rows` rows of `width` pixels (row step = pitch pixels) in place into
// bytes red, green, blue, the rows following each other without the pitch.
void PackFrame24(uint32_t* frame, int32_t pitch, int32_t width, int32_t rows);

// Rewrites every pixel as (green << g) + (red << r) + (blue << b) with the
// shifts of `bitmode32`; the default order leaves the frame as it is.
void RewriteChannels(uint32_t* frame, int32_t pitch, int32_t width, int32_t rows,
                     const ChannelShifts& shifts);
