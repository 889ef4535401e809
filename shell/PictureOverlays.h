#pragma once
// The picture overlays of the demo effects script: gfx-pool pictures added,
// blended or glowing in the middle of the screen, and a fire over the render
// band. RunPictureOverlay (RunStages.h) reads one picture list's timelines at
// a frame and draws the overlay named there.
//
// Pictures are RGB565 with texel 0 transparent; "centred" places a picture
// at ((screen width - width) / 2, (screen height - height) / 2), and a
// picture larger than the screen is not drawn.

#include <cstdint>

#include "EffectsScript.h"
#include "FrameDriver.h"
#include "FrameEffects.h"
#include "ResourceFormats.h"

// Centred; each non-zero texel adds (i x red5) >> 5, (i x green6) >> 6 and
// (i x blue5) >> 5 to the pixel, saturating.
void AddPicture(const FrameTarget& screen, const PictureHeader* picture, int32_t intensity);
// Centred; alpha = i x (4 red5 + green6 + 2 blue5) >> 8, and each channel
// becomes (old x (255 - alpha) + texel colour x alpha) >> 8.
void BlendPicture(const FrameTarget& screen, const PictureHeader* picture, int32_t intensity);
// Centred glow of the picture's shape: an 8-bit mask (texel >> 3) AND 0xFC
// spread to the right, down and up, with a random decay whose reach grows
// with the intensity, then laid over the frame as grey g with alpha
// (i x g) >> 8. `mask` holds the mask (picture height x (width + 64)).
void GlowPicture(const FrameTarget& screen, const PictureHeader* picture, int32_t intensity,
                 const WorkFrame& mask);
// A fire rising from the bottom row of (x0, y0) .. (x1 - 1, y1 - 1): its heat
// in `heat`, its colour in `colour`, blended into the frame with alpha
// (i x heat) >> 8.
void FireEffect(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                int32_t intensity, const WorkFrame& heat, const WorkFrame& colour);
// The fire's colour of a heat value 0..255: dark below about 80, through red
// and orange to white at 255.
uint32_t FireColour(int32_t heat);

// Draws one timeline entry of a picture list (picture 0 draws nothing).
void ApplyPictureOverlay(const EffectArea& area, const PictureEntry& overlay);
