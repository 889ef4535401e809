/*
 * Fetches the draw target, converts its pixels in place where the run needs it, names the
 * resulting layout to svgahi and then triggers the present. PresentFrame chooses between the
 * windowed route, full screen at display format 555 and the other full-screen modes. Conversion
 * has to come before the present call, and after packing for 24-bit runs the buffer no longer
 * holds 32-bit pixels, so nothing may read it as such.
 */
#include "FramePresentation.h"

#include <algorithm>

#include "EngineGlobals.h"
#include "raymath.h"
#include "svgahi.h"

namespace {

constexpr int32_t kDisplayFormat555 = 15;

struct FrameArea {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;  // in pixels
    int32_t width = 0;
    int32_t height = 0;
};

// The draw target, cut to the screen of the run.
FrameArea CurrentFrame() {
    DrawTargetRecord target;
    svgahi::GetDrawTarget(&target);
    FrameArea area;
    // The null pixels left in the area tell PresentFrame that there is no page to show.
    if (!target.address) return area;
    area.pixels = reinterpret_cast<uint32_t*>(target.address);
    // The target's pitch is in bytes, at four bytes a pixel: 2560 becomes 640.
    area.pitch = target.pitch / 4;
    // The smaller size wins, so the conversion loops stay inside both the target and the screen.
    area.width = std::min(Startup.ScreenWidth, target.width);
    area.height = std::min(Startup.ScreenHeight, target.height);
    return area;
}

// Packed for 24-bit runs; the display learns the layout either way.
void PrepareFormat(const FrameArea& frame, bool allowChannelOrder) {
    if (Config.bitdepth == 24) {
        PackFrame24(frame.pixels, frame.pitch, frame.width, frame.height);
        svgahi::SetPresentFormat(FrameFormat::Rgb24);
        return;
    }
    // The windowed route passes false and so keeps its channel order whatever bitmode32 says.
    if (allowChannelOrder) {
        RewriteChannels(frame.pixels, frame.pitch, frame.width, frame.height, Config.bitmode32);
    }
    svgahi::SetPresentFormat(FrameFormat::Xrgb8888);
}

}  // namespace

void PackFrame24(uint32_t* frame, int32_t pitch, int32_t width, int32_t rows) {
    if (!frame || width <= 0) return;
    // Each output byte lies at or before the input pixel it comes from, so
    // packing in place never overwrites a pixel that is still to be read.
    auto* out = reinterpret_cast<uint8_t*>(frame);
    // With width and pitch 640, row 1 is written from byte 1920 but read from byte 2560.
    for (int32_t y = 0; y < rows; ++y) {
        const uint32_t* row = frame + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            *out++ = static_cast<uint8_t>(p >> 16);
            *out++ = static_cast<uint8_t>(p >> 8);
            *out++ = static_cast<uint8_t>(p);
        }
    }
}

void RewriteChannels(uint32_t* frame, int32_t pitch, int32_t width, int32_t rows,
                     const ChannelShifts& shifts) {
    if (!frame || shifts == ChannelShifts{}) return;
    for (int32_t y = 0; y < rows; ++y) {
        uint32_t* row = frame + static_cast<ptrdiff_t>(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t red = (p >> 16) & 0xFF;
            const uint32_t green = (p >> 8) & 0xFF;
            const uint32_t blue = p & 0xFF;
            // The masks keep each shift count below 32, beyond which the shift is undefined.
            // Shifts of red 0, green 8 and blue 16 turn 0x112233 into 0x332211.
            row[x] = (green << (shifts.green & 31)) + (red << (shifts.red & 31)) +
                     (blue << (shifts.blue & 31));
        }
    }
}

void PresentFrame(int32_t) {
    const FrameArea frame = CurrentFrame();
    if (!frame.pixels) return;
    if (Config.window != 0) {
        if (Startup.DisplayPixelFormat == kDisplayFormat555) {
            Rgb565To555(reinterpret_cast<uint16_t*>(frame.pixels), frame.width, frame.height,
                        frame.pitch);
        }
        PrepareFormat(frame, false);
        svgahi::PresentWindowed();
    } else if (Startup.DisplayPixelFormat == kDisplayFormat555) {
        svgahi::SetPresentFormat(FrameFormat::Xrgb8888);
        svgahi::FlipFullscreen555();
    } else {
        PrepareFormat(frame, true);
        svgahi::FlipFullscreen();
    }
    // These waits follow whichever route was taken, so the present has already been issued.
    if (Config.waitforblitend != 0) {
        svgahi::BlitSyncPixels();
        svgahi::WaitBltDone(svgahi::GetBackPageIndex());
        svgahi::WaitFlipDone();
    }
}
