// What showing one 1024 x 768 frame costs through the SDL backend (SDL's
// dummy video driver) and the headless null backend: the engine reports this
// time as its display time. Text and page clears for scale.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "NullBackend.h"
#include "SdlBackend.h"
#include "normhi.h"

namespace {

// Measures presenting, clearing and text output on a window of fixed size. Display installs a
// backend, opens a window on it and takes both down again, so one benchmark's backend does not
// stay behind for the next. The presenting runs paint one frame first and then show that same
// frame repeatedly, which keeps drawing out of their timing.
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// A window of the engine's size on the given backend, with a frame drawn.
class Display {
  public:
    explicit Display(std::unique_ptr<VideoBackend> backend, bool fullscreen) {
        // The backend goes in first because the window object and the window are created on top of
        // it.
        SetVideoBackend(std::move(backend));
        win_ = std::make_unique<NormalWin>();
        if (fullscreen) {
            window_ = NormalWin::CreateGameWindow(nullptr, 1, "bench", "bench", kWidth, kHeight, 16,
                                                  2, nullptr);
            // The mode is set only on a window that exists. A failed creation leaves the handle
            // null, which Ok() reports.
            if (window_) NormalWin::SetDirectDrawMode(kWidth, kHeight, 32, 0, 2);
        } else {
            WindowRect rect{0, 0, kWidth, kHeight};
            window_ = NormalWin::CreateAppWindow(nullptr, 1, "bench", "bench", "", &rect,
                                                 kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
        }
    }
    ~Display() {
        // The window object must go while its backend is still installed. Left to the member
        // destructors, it would outlive the backend, since those run after this body.
        win_.reset();
        SetVideoBackend(nullptr);
    }
    bool Ok() const { return window_ != nullptr; }

  private:
    std::unique_ptr<NormalWin> win_;
    WindowHandle window_ = nullptr;
};

void Paint(uint32_t colour) {
    svgahi::ClearScreen(colour);
    svgahi::GfxPrintf(4, 4, 0x00FFFFFF, -1, "frame %lu", colour);
}

void BM_PresentWindowedNull(benchmark::State& state) {
    Display display(std::make_unique<NullBackend>(), false);
    uint32_t colour = 0;
    Paint(colour);
    for (auto _ : state) svgahi::PresentWindowed();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresentWindowedNull)->Unit(benchmark::kMicrosecond);

void PresentSdl(benchmark::State& state, bool fullscreen) {
    // The last argument 0 keeps a value already in the environment, so another driver can be
    // chosen from outside. It has to be set before the backend is created.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    Display display(std::make_unique<SdlBackend>(), fullscreen);
    // The error is reported and the function returns before the timed loop; Display still cleans
    // up on the way out.
    if (!display.Ok()) {
        state.SkipWithError(Video().LastError().c_str());
        return;
    }
    Paint(0x00336699);
    for (auto _ : state) {
        if (fullscreen) {
            svgahi::FlipFullscreen();
        } else {
            svgahi::PresentWindowed();
        }
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_PresentWindowedSdlDummy(benchmark::State& state) {
    PresentSdl(state, false);
}
BENCHMARK(BM_PresentWindowedSdlDummy)->Unit(benchmark::kMicrosecond);

void BM_FlipFullscreenSdlDummy(benchmark::State& state) {
    PresentSdl(state, true);
}
BENCHMARK(BM_FlipFullscreenSdlDummy)->Unit(benchmark::kMicrosecond);

void BM_ClearScreen(benchmark::State& state) {
    Display display(std::make_unique<NullBackend>(), false);
    for (auto _ : state) svgahi::ClearScreen(0);
    // Four bytes a pixel: 1024 * 768 * 4 = 3,145,728 bytes for each clear.
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 4);
}
BENCHMARK(BM_ClearScreen)->Unit(benchmark::kMicrosecond);

void BM_GfxPrintfLine(benchmark::State& state) {
    Display display(std::make_unique<NullBackend>(), false);
    for (auto _ : state) {
        svgahi::GfxPrintf(264, 12, -1, -1, "c%2d:%09l", 7, 123456789);
    }
}
BENCHMARK(BM_GfxPrintfLine)->Unit(benchmark::kMicrosecond);

}  // namespace
