// What the run loop itself costs per frame at 640 x 480, apart from the
// stages: clearing the page, the frame-rate display, the present conversions
// (24-bit packing, channel order), the motion blur at its default (off) and
// at 8 frames, brightness and pixel doubling, and one whole frame of that
// work with the headless display's present.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Config.h"
#include "DataPools.h"
#include "EngineGlobals.h"
#include "FramePresentation.h"
#include "FrameRateDisplay.h"
#include "MotionBlur.h"
#include "NullBackend.h"
#include "PixelPasses.h"
#include "RenderBuffers.h"
#include "ResourceFormats.h"
#include "normhi.h"

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

// A frame with some content, so no pass takes a shortcut on zeros.
std::vector<uint32_t> TestFrame() {
    std::vector<uint32_t> frame(static_cast<size_t>(kWidth) * kHeight);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint32_t>(i * 2654435761u) & 0xFFFFFF;
    return frame;
}

FrameTarget TargetOf(std::vector<uint32_t>& frame) {
    return {frame.data(), kWidth, kWidth, kHeight};
}

// Solid pictures in the frame-rate slots of the gfx table.
struct RatePictures {
    RatePictures() {
        for (int slot = kDigitPicture0; slot < kDigitPicture0 + 10; ++slot) Make(slot, 8, 12);
        Make(22, 160, 16);
    }
    ~RatePictures() {
        for (auto& p : Pools.PictureTable) p = nullptr;
    }
    void Make(int slot, int w, int h) {
        auto& block = blocks.emplace_back(4 + static_cast<size_t>(w) * h * 2, uint8_t{0x5A});
        auto* picture = reinterpret_cast<PictureHeader*>(block.data());
        picture->width = static_cast<int16_t>(w);
        picture->height = static_cast<int16_t>(h);
        Pools.PictureTable[static_cast<size_t>(slot)] = picture;
    }
    std::vector<std::vector<uint8_t>> blocks;
};

// The headless display with a 640 x 480 window, as the run loop has it.
struct HeadlessWindow {
    HeadlessWindow() {
        SetVideoBackend(std::make_unique<NullBackend>());
        window = std::make_unique<NormalWin>();
        const WindowRect rect{0, 0, kWidth, kHeight};
        NormalWin::CreateAppWindow(nullptr, 1, "bench", "bench", "", &rect, kWsPopup, 0, nullptr,
                                   nullptr);
        Startup.ScreenWidth = kWidth;
        Startup.ScreenHeight = kHeight;
        Config.window = 1;
    }
    ~HeadlessWindow() {
        window.reset();
        SetVideoBackend(nullptr);
        ResetEngineState();
    }
    std::unique_ptr<NormalWin> window;
};

void BM_ClearPage(benchmark::State& state) {
    HeadlessWindow display;
    for (auto _ : state) svgahi::ClearScreen(0);
}
BENCHMARK(BM_ClearPage)->Unit(benchmark::kMicrosecond);

void BM_DrawFrameRate(benchmark::State& state) {
    RatePictures pictures;
    std::vector<uint32_t> frame = TestFrame();
    for (auto _ : state) DrawFrameRate(TargetOf(frame), kWidth, 1234, 5'678'901, 24, 37);
    benchmark::DoNotOptimize(frame.data());
}
BENCHMARK(BM_DrawFrameRate)->Unit(benchmark::kMicrosecond);

void BM_PackFrame24(benchmark::State& state) {
    const std::vector<uint32_t> source = TestFrame();
    std::vector<uint32_t> frame = source;
    for (auto _ : state) {
        state.PauseTiming();
        frame = source;
        state.ResumeTiming();
        PackFrame24(frame.data(), kWidth, kWidth, kHeight);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_PackFrame24)->Unit(benchmark::kMicrosecond);

void BM_RewriteChannels(benchmark::State& state) {
    std::vector<uint32_t> frame = TestFrame();
    const ChannelShifts bgra{0, 8, 16, 24};
    for (auto _ : state) {
        RewriteChannels(frame.data(), kWidth, kWidth, kHeight, bgra);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_RewriteChannels)->Unit(benchmark::kMicrosecond);

void BM_MotionBlur(benchmark::State& state) {
    ResetEngineState();
    Config.motionblur = static_cast<int32_t>(state.range(0));
    AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight);
    std::vector<uint32_t> frame = TestFrame();
    int32_t counter = 0;
    for (auto _ : state) {
        ApplyMotionBlur(frame.data(), kWidth, kWidth, kHeight, Buffers, counter);
        benchmark::DoNotOptimize(frame.data());
    }
    ResetEngineState();
}
BENCHMARK(BM_MotionBlur)->Arg(0)->Arg(8)->ArgName("motionblur")->Unit(benchmark::kMicrosecond);

void BM_AddBrightness(benchmark::State& state) {
    std::vector<uint32_t> frame = TestFrame();
    for (auto _ : state) {
        FadeBrighten(TargetOf(frame), 0, 0, kWidth - 1, kHeight - 1, 1);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_AddBrightness)->Unit(benchmark::kMicrosecond);

void BM_DoubleHalfFrame(benchmark::State& state) {
    std::vector<uint32_t> frame = TestFrame();
    std::vector<uint32_t> half(static_cast<size_t>(kWidth / 2) * (kHeight / 2));
    for (auto _ : state) {
        CopyFrameArea(frame.data(), kWidth, kWidth / 2, kHeight / 2, half.data());
        DoublePixels(frame.data(), kWidth, half.data(), kWidth / 2, kHeight / 2);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_DoubleHalfFrame)->Unit(benchmark::kMicrosecond);

// One frame of the shell's own work as the run loop does it: clear, the
// motion blur, the frame-rate display and the windowed present (the headless
// display only checksums what it is given).
void BM_ShellFrame(benchmark::State& state) {
    HeadlessWindow display;
    RatePictures pictures;
    Config.motionblur = static_cast<int32_t>(state.range(0));
    AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight);
    int32_t counter = 0;
    for (auto _ : state) {
        svgahi::ClearScreen(0x102030);
        DrawTargetRecord t;
        svgahi::GetDrawTarget(&t);
        auto* pixels = reinterpret_cast<uint32_t*>(t.address);
        ApplyMotionBlur(pixels, t.pitch / 4, kWidth, kHeight, Buffers, counter);
        DrawFrameRate({pixels, t.pitch / 4, kWidth, kHeight}, kWidth, 100, 250'000, 24, 37);
        PresentFrame(1);
    }
}
BENCHMARK(BM_ShellFrame)->Arg(0)->Arg(8)->ArgName("motionblur")->Unit(benchmark::kMicrosecond);

}  // namespace
