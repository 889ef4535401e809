// What the shell costs before any stage does work: table set-up per run, the
// frame driver's own overhead per frame (prologue, 30 timestamps, epilogue),
// and the log of a long run.

#include <benchmark/benchmark.h>

#include <vector>

#include "BenchLog.h"
#include "EngineGlobals.h"
#include "FrameDriver.h"
#include "RenderBuffers.h"
#include "RunProgress.h"

namespace {

// Times the parts of the shell separately: allocating the render buffers, filling the math tables,
// driving a frame, reading a timestamp and formatting the log. The benchmarks share the engine's
// global state, so each resets it before it starts. Those that need buffers allocate them before
// the timed loop, and RenderFrame is called only after InitMathTables.
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;

void BM_AllocRenderBuffers(benchmark::State& state) {
    ResetEngineState();
    for (auto _ : state) {
        benchmark::DoNotOptimize(AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight));
        // Freed inside the loop so that each pass allocates afresh; the time therefore covers both
        // halves.
        FreeRenderBuffers();
    }
}
BENCHMARK(BM_AllocRenderBuffers)->Unit(benchmark::kMillisecond);

void BM_InitMathTables(benchmark::State& state) {
    ResetEngineState();
    AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight);
    for (auto _ : state) benchmark::DoNotOptimize(InitMathTables());
    ResetEngineState();
}
BENCHMARK(BM_InitMathTables)->Unit(benchmark::kMillisecond);

void BM_RenderFrameOverhead(benchmark::State& state) {
    ResetEngineState();
    AllocRenderBuffers(kWidth, kHeight, kWidth, kHeight);
    InitMathTables();
    std::vector<uint32_t> frame(static_cast<size_t>(kWidth * kHeight));
    FrameRequest request;
    request.renderWidth = kWidth;
    request.renderHeight = kHeight;
    request.target = {frame.data(), kWidth, kWidth, kHeight};
    for (auto _ : state) {
        benchmark::DoNotOptimize(RenderFrame(request));
        // Moves on to the next frame index, so the driver sees a run of successive frames rather
        // than the same one again.
        ++request.frameIndex;
    }
    ResetEngineState();
}
BENCHMARK(BM_RenderFrameOverhead)->Unit(benchmark::kMicrosecond);

void BM_ReadTimestamp(benchmark::State& state) {
    ResetEngineState();
    for (auto _ : state) benchmark::DoNotOptimize(ReadTimestamp());
}
BENCHMARK(BM_ReadTimestamp);

void BM_FormatLogOfALongRun(benchmark::State& state) {
    ResetEngineState();
    TimerSlot frame;
    frame.ms = 25;
    frame.hundredths = 37;
    std::array<uint64_t, kStageBlockCount + 1> stages{};
    stages[2] = 2000;
    // Records as many identical frames as the timeline's capacity, which gives the log a long run
    // to report.
    for (uint32_t i = 0; i < kTimelineCapacity; ++i) CountRenderedFrame(RunVars, frame, stages);
    // Collected once before the loop, so only the formatting is timed.
    BenchLogInputs inputs = CollectBenchLogInputs();
    for (auto _ : state) benchmark::DoNotOptimize(FormatBenchmarkLog(inputs));
    ResetEngineState();
}
BENCHMARK(BM_FormatLogOfALongRun)->Unit(benchmark::kMicrosecond);

}  // namespace
