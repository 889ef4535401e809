#pragma once
// The frame driver: renders one frame as fifteen timed stage blocks and keeps
// the stage time table. It draws into whatever frame the run loop hands it,
// so it needs no display.

#include <cstdint>

#include "FrameStages.h"

// A 32-bit frame (0x00RRGGBB) with its row pitch in pixels and the screen
// size it shows.
struct FrameTarget {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
};

// What the run loop passes for one frame.
struct FrameRequest {
    int32_t renderWidth = 0;
    int32_t renderHeight = 0;
    int32_t frameIndex = 0;
    float framePosition = 0.0f;
    int32_t keyCode = 0;
    int32_t freeLookFlag = 1;  // 1 = the camera follows its path
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    int32_t pointerButtons = 0;
    int32_t fullFrame = 1;
    FrameTarget target;
};

// The state of the frame being rendered, handed to every block.
struct FrameContext {
    FrameRequest request;
    FrameLinks links;
    // From block PreselectLights on, the top-left corner of the render area
    // (the letterbox band with screenhalf).
    FrameTarget target;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bandTop = 0;
};

// Renders one frame and adds its block times to Timing. Returns false and
// does nothing when the render size is outside 1..1600 x 1..1200 or larger
// than the allocated work buffers.
bool RenderFrame(const FrameRequest& request);

// Test seam: when set, called after every stage block of a frame (its run
// order 1..15), outside the block's timing. The engine never sets it; a test
// uses it to widen or inspect the lists the preselection blocks left.
using FrameBlockHook = void (*)(int32_t blockOrder, FrameContext& ctx);
void SetFrameBlockHook(FrameBlockHook hook);

// Fills the rectangle (inclusive bounds, clamped to the screen) with the
// colour, or with the average of the colour and the old pixel when blending.
void FillScreenRect(const FrameTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    int32_t red, int32_t green, int32_t blue, bool blend);

// The banner picture for a render width: 320 -> 14, 512 -> 15, 640 -> 16,
// 800 -> 17, 1024 -> 18, 1280 -> 19, any other width -> 14.
int32_t BannerPictureFor(int32_t renderWidth);
