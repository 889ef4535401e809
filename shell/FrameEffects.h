#pragma once
// The 2D frame effects that the demo effects script lays over the rendered
// area: fades, zoom blurs, a grey mosaic, object outlines from the sample
// buffer, a glow, colour masks, motion blend, jitter and a blur crossfade.
// RunFrameEffect (RunStages.h) reads one effect list's timelines at a frame
// and applies the effect named there.
//
// All of them work on 32-bit frames (0x00RRGGBB, row step = pitch in pixels)
// and never write outside the area they are given. The effects that read
// their neighbours work from a copy in a work frame (one of the
// EffectFrames); one that does not fit its work frame does nothing.

#include <cstddef>
#include <cstdint>

#include "EffectsScript.h"
#include "RenderBuffers.h"
#include "RunStages.h"

// A rectangle of a frame: its top-left pixel, the frame's row pitch and the
// rectangle's size.
struct PixelArea {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool Empty() const { return !pixels || width < 1 || height < 1 || pitch < width; }
    uint32_t* Row(int32_t y) const { return pixels + static_cast<ptrdiff_t>(y) * pitch; }
};

// A work buffer of `capacity` pixels; area copies are packed (row step =
// the area's width).
struct WorkFrame {
    uint32_t* pixels = nullptr;
    size_t capacity = 0;
    bool Holds(int32_t width, int32_t height) const {
        return pixels && width > 0 && height > 0 &&
               static_cast<size_t>(width) * static_cast<size_t>(height) <= capacity;
    }
};

// The work frames of the effects: 0 copies for the effects that read
// neighbours, 1 the fire colour and the glow mask of a picture, 2 the
// motion blend's previous result (kept from frame to frame), 3 the marks of
// render pass 2. Empty while the work buffers are not allocated.
WorkFrame EffectWorkFrame(int index);

// Outline colour of a parameter p: per channel 31p / 256, 47p / 256 and
// 63p / 256 (each at most 255; a negative p counts as 0).
uint32_t OutlineColour(int32_t p);

// For each pixel of (x0, y0) .. (x1 - 1, y1 - 1) whose object id differs
// from n > 0 of its four neighbours, add (subtract) n x colour per channel,
// saturating. The last block row and column and a margin of 2 pixels stay
// untouched. The sample records are `width` per row, `height` rows.
void AddEdgeOutline(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t width, int32_t height, uint32_t colour);
void SubEdgeOutline(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    const SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t width, int32_t height, uint32_t colour);

// Each pixel whose object id is >= 0 becomes grey number (id AND 7) of
// 0x2F2F2F, 0x4F4F4F, ... 0xFFFFFF.
void ShowSampleIds(const PixelArea& area, const SampleRecord* samples);

// A rectangle of the area in 16.16 pixel units.
struct SourceRect {
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
// The source rectangle of a zoom pass that insets the area by z / 16 pixels
// across and 9z / 256 down, z held where the rectangle keeps a pixel.
SourceRect ZoomSource(int32_t width, int32_t height, int32_t z);
// Each pixel becomes the average of itself and the copy of the area sampled
// over `source`, stretched to the area.
void ZoomBlurAverage(const PixelArea& area, const SourceRect& source, const WorkFrame& work);
// As above, but adds 3/16 of each non-zero sample, saturating.
void ZoomBlurAdd(const PixelArea& area, const SourceRect& source, const WorkFrame& work);

// Per whole 4 x 4 block of (x0, y0) .. (x1 - 1, y1 - 1) a grey level (the
// block's sum of red + 2 green + blue, / 64); the inner 2 x 2 pixels get half
// of it, the outer ring a quarter.
void GreyMosaic(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Each channel becomes the sum of t over its 3 x 3 neighbourhood >> 3 (255
// from 2,048 on), t[i] = trunc((x + p (e^(x^2) - 1) / 64) x 255.99), x = i / 256.
void GlowFrame(const PixelArea& area, int32_t p, const WorkFrame& work);
// Per channel (f x previous + (256 - f) x current) >> 8, written to the frame
// and kept in `history` as the next frame's previous.
void MotionBlend(const PixelArea& area, int32_t f, const WorkFrame& history);
// Each pixel takes the copy's pixel displaced by two offsets in -d .. d - 1
// from a table of 393 random offsets, walked in steps of +13 and -59; a
// displacement out of the area gives black. d < 1 does nothing.
void JitterFrame(const PixelArea& area, int32_t d, const WorkFrame& work);
// Per channel ((255 - a) x centre + (a + 1) x (sum of the 8 neighbours >> 3)) >> 8.
void BlurCrossfade(const PixelArea& area, int32_t a, const WorkFrame& work);

// Applies one timeline entry of an effect list to the frame.
void ApplyFrameEffect(const EffectArea& area, const EffectEntry& effect);
