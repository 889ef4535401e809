#pragma once
// The benchmark log "data\log.llf" written at the end of a complete run: the
// date, the settings, the frame-time results, the summed time of 14 stage
// blocks and the timeline of frame times. Lines end in CR LF.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "EngineGlobals.h"

constexpr const char* kBenchLogFile = "data\\log.llf";

struct BenchLogInputs {
    CalendarDate date;
    int32_t width = 0;   // mode width
    int32_t height = 0;  // band height
    int32_t shadows = 0;
    int32_t reflection = 0;
    int32_t arealightmaxnodes = 0;
    int32_t radiosity = 0;
    int32_t alias = 0;
    int32_t depthoffield = 0;
    std::string scenePath;
    int32_t sceneNameLength = 0;
    uint32_t minFrameTime = 0;
    uint32_t maxFrameTime = 0;
    uint32_t sumVgaTime = 0;
    // Per stage time-table entry (1..15), hundredths of a millisecond, over
    // the frames of the timeline.
    std::array<uint64_t, kStageBlockCount + 1> stageTimes{};
    std::span<const uint32_t> timeline;  // milliseconds * 100 + hundredths
};

// The inputs of the run that just ended, from the engine's globals.
BenchLogInputs CollectBenchLogInputs();

// The scene path cut at the name length, without its folder.
std::string SceneNameForLog(std::string_view scenePath, int32_t nameLength);

// The whole log text.
std::string FormatBenchmarkLog(const BenchLogInputs& inputs);

// Writes the log through a temporary file that replaces "data\log.llf" only
// when complete; on failure the old log stays, one line goes to "error.log",
// a message naming the file and the reason goes to the user and the result
// is false.
bool WriteBenchmarkLog(const BenchLogInputs& inputs);
