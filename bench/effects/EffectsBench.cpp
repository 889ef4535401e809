// The shell's post-passes over a 640 x 480 frame (anti-aliasing, depth of
// field, light smoothing and volumetric paint) and the heavier frame effects
// of the effects script.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "AntiAliasing.h"
#include "DepthOfField.h"
#include "EffectsScript.h"
#include "EngineGlobals.h"
#include "FrameEffects.h"
#include "PictureOverlays.h"
#include "RenderBuffers.h"
#include "VolumetricPaint.h"

namespace {

constexpr int32_t kW = 640;
constexpr int32_t kH = 480;
constexpr int32_t kGrid = 4;

// A frame of smooth colours and, in the sample buffer, a scene of discs over
// a background: about one pixel in twenty on an id edge.
struct Scene {
    Scene() : frame(kW * kH), samples(kW * kH) {
        for (int32_t y = 0; y < kH; ++y) {
            for (int32_t x = 0; x < kW; ++x) {
                frame[y * kW + x] = static_cast<uint32_t>((x * 255 / kW) << 16 |
                                                          (y * 255 / kH) << 8 | ((x + y) & 0xFF));
                samples[y * kW + x].words[0] = IdAt(x, y);
            }
        }
    }
    static int32_t IdAt(int32_t x, int32_t y) {
        for (int32_t d = 0; d < 12; ++d) {
            const int32_t cx = 60 + (d % 4) * 160, cy = 70 + (d / 4) * 160;
            const int32_t r = 40 + 5 * d;
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < r * r) return d;
        }
        return -2;
    }
    std::vector<uint32_t> frame;
    std::vector<SampleRecord> samples;
};

void BM_FillGridBlocks(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        FillGridBlocks(s.frame.data(), kW, 0, 0, kW, kH, s.samples.data(), kGrid, kGrid, kW);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FillGridBlocks)->Unit(benchmark::kMicrosecond);

void BM_AntiAliasIdEdges(benchmark::State& state) {
    Scene s;
    for (auto _ : state) {
        AntiAliasIdEdges(s.frame.data(), kW, 0, 0, kW, kH, s.samples.data(), kGrid, kGrid, kW, kH,
                         0x3F2F1F);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AntiAliasIdEdges)->Unit(benchmark::kMicrosecond);

void BM_SmoothMaskedPixels(benchmark::State& state) {
    Scene s;
    std::vector<uint32_t> marks(kW * kH, 0);
    // Pass 2 traced the pixels around the edges: one in twenty.
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            if (x + 1 < kW && Scene::IdAt(x, y) != Scene::IdAt(x + 1, y)) {
                marks[y * kW + x] |= 7;
                marks[y * kW + x - x % kPass2RunLength] |= 7u << kPass2RunShift;
            }
        }
    }
    for (auto _ : state) {
        SmoothMarkedPixels(s.frame.data(), kW, 0, 0, kW, kH, kGrid, kGrid, kW, kH, marks.data(),
                           marks.size(), 7);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SmoothMaskedPixels)->Unit(benchmark::kMicrosecond);

// One expand-and-blur pass; range(0) is the share of blocks out of focus in
// percent.
void BM_DepthOfField(benchmark::State& state) {
    Scene s;
    std::vector<uint32_t> dof(2 * kW * kH);
    std::vector<float> depth(2 * kW * kH);
    std::vector<int32_t> recip(kRecipTableSize);
    for (int32_t i = 0; i < kRecipTableSize; ++i) recip[i] = 268'435'456 / (65'536 + 32 * i);
    const float range2 = 9'000.0f * 9'000.0f;
    const int64_t blurred = state.range(0);
    for (int32_t y = 0; y < kH; ++y) {
        for (int32_t x = 0; x < kW; ++x) {
            const bool far = (x * 100 / kW) < blurred;
            depth[2 * (y * kW + x)] = far ? range2 * 0.5f : 1'000.0f * 1'000.0f;
        }
    }
    const DofBuffers buffers{dof.data(), depth.data(), recip.data(), static_cast<size_t>(kW * kH)};
    for (auto _ : state) {
        ExpandFrameInto(s.frame.data(), kW, kW, kH, 4, 4, buffers);
        BlurByDepth(s.frame.data(), kW, kW, kH, 4, 4, 1'000.0f * 1'000.0f, range2 * 0.001f,
                    range2 * 0.999f, range2, buffers);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DepthOfField)->Arg(0)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

// A light buffer with a lit patch on every grid row, all rows flagged.
struct Light {
    Light() : records(kW * kH), frame(kW * kH, 0x202020) {
        for (int32_t y = 0; y < kH; ++y) lineOffset[y] = y * kW;
        lineVolFlag.fill(1);
        grid = {records.data(), records.size(), lineOffset.data(), lineVolFlag.data()};
        Seed();
    }
    void Seed() {
        for (int32_t y = 0; y < kH; y += kGrid) {
            for (int32_t x = 0; x < kW; x += kGrid) {
                const int32_t v = (x > 200 && x < 440) ? 9'000 + x * 20 : 0;
                records[y * kW + x].words[0] = v;
                records[y * kW + x].words[1] = v / 2;
                records[y * kW + x].words[2] = v / 3;
            }
        }
    }
    std::vector<VolPixel> records;
    std::vector<uint32_t> frame;
    std::array<int32_t, 1'201> lineOffset{};
    std::array<int32_t, 1'280> lineVolFlag{};
    LightGrid grid;
};

void BM_LightSmoothing(benchmark::State& state) {
    Light l;
    for (auto _ : state) {
        SmoothLightGrid(kW, kH, kGrid, kGrid, l.grid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightSmoothing)->Unit(benchmark::kMicrosecond);

// Painting clears the grid, so each pass seeds it again (one write per grid
// point, a small part of the time).
void BM_PaintVolumetric(benchmark::State& state) {
    Light l;
    for (auto _ : state) {
        l.Seed();
        PaintLightGrid(kW, kH, kGrid, kGrid, l.frame.data(), kW, l.grid);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaintVolumetric)->Unit(benchmark::kMicrosecond);

// The effects script's heavier effects on a 640 x 360 band.
void BM_FrameEffect(benchmark::State& state) {
    ResetEngineState();
    AllocRenderBuffers(kW, kH, kW, kH);
    Scene s;
    EffectArea area;
    area.origin = area.target = s.frame.data();
    area.pitch = kW;
    area.modeWidth = kW;
    area.bandHeight = 360;
    area.screenWidth = kW;
    area.screenHeight = kH;
    area.renderWidth = kW;
    area.renderHeight = 360;
    const auto code = static_cast<int32_t>(state.range(0));
    for (auto _ : state) {
        ApplyFrameEffect(area, EffectEntry{code, 128, 40});
        benchmark::ClobberMemory();
    }
    ResetEngineState();
}
// 3 zoom blur, 10 glow, 17 jitter, 18 blur crossfade.
BENCHMARK(BM_FrameEffect)->Arg(3)->Arg(10)->Arg(17)->Arg(18)->Unit(benchmark::kMicrosecond);

void BM_FireOverlay(benchmark::State& state) {
    ResetEngineState();
    AllocRenderBuffers(kW, kH, kW, kH);
    Scene s;
    for (auto _ : state) {
        FireEffect(s.frame.data(), kW, 0, 0, kW, 360, 200, EffectWorkFrame(0), EffectWorkFrame(1));
        benchmark::ClobberMemory();
    }
    ResetEngineState();
}
BENCHMARK(BM_FireOverlay)->Unit(benchmark::kMicrosecond);

}  // namespace
