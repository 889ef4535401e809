/*
 * Turns the settings and counters of a finished run into the text of the benchmark log and writes
 * it to disk. CollectBenchLogInputs gathers the globals into one struct, FormatBenchmarkLog builds
 * the text from that struct and the stage table, and WriteBenchmarkLog stores the text and reports
 * a failure. The timeline is only borrowed from RunVars, so the text has to be formatted before
 * those frame times change. Stage times stay in hundredths of a millisecond until they are
 * printed.
 */
#include "BenchLog.h"

#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "ErrorHandler.h"
#include "PathResolver.h"
#include "ScreenModes.h"
#include "StageTable.h"

namespace {

void AppendLine(std::string& out, const char* format, ...) TN_PRINTF(2, 3);

void AppendLine(std::string& out, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // vsnprintf returns the length the full line would have had, so a line over 255 characters is
    // cut there instead of reading past the buffer. A formatting error gives a negative value and
    // leaves just the line end.
    if (n > 0)
        out.append(line, static_cast<size_t>(std::min(n, static_cast<int>(sizeof line) - 1)));
    out += "\r\n";
}

// Rounds down: 1,999 hundredths give 19 ms. The division comes before the narrowing to 32 bits.
uint32_t WholeMs(uint64_t hundredths) {
    return static_cast<uint32_t>(hundredths / 100);
}

}  // namespace

BenchLogInputs CollectBenchLogInputs() {
    BenchLogInputs in;
    in.date = Startup.StartDate;
    FrameGeometry g =
        ComputeFrameGeometry(Startup.ScreenMode, Config.screenhalf, Config.sizefactor);
    in.width = g.modeWidth;
    in.height = g.bandHeight;
    in.shadows = Config.shadows;
    in.reflection = Config.reflection;
    in.arealightmaxnodes = Config.arealightmaxnodes;
    in.radiosity = Config.radiosity;
    in.alias = Config.alias;
    in.depthoffield = Config.depthoffield;
    in.scenePath = Config.scene;
    in.sceneNameLength = SceneNameLength(Config);
    in.minFrameTime = RunVars.MinFrameTime;
    in.maxFrameTime = RunVars.MaxFrameTime;
    in.sumVgaTime = RunVars.SumVgaTime;
    in.stageTimes = RunVars.TimelineStageTimes;
    // A view into the global array, not a copy; the scene path above is copied.
    in.timeline = {RunVars.FrameTimeline.data(), RunVars.FrameTimelineCount};
    return in;
}

std::string SceneNameForLog(std::string_view scenePath, int32_t nameLength) {
    size_t length = nameLength < 0 ? 0 : static_cast<size_t>(nameLength);
    // The cut comes before the search for the folder, so a separator behind the cut has no effect:
    // "scenes\room.scn" with length 11 becomes "scenes\room" and then "room". A length past the
    // end takes the whole path.
    std::string_view name = scenePath.substr(0, std::min(length, scenePath.size()));
    size_t slash = name.find_last_of("\\/");
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    return std::string(name);
}

std::string FormatBenchmarkLog(const BenchLogInputs& in) {
    uint64_t allFrameTime = 0;
    // Entry 0 is no stage and is left out. The hundredths are added before WholeMs divides them,
    // so AllFrameTime can exceed the sum of the rounded stage lines: two stages of 60 print as 0
    // each but add up to 1 ms.
    for (size_t k = 1; k < in.stageTimes.size(); ++k) allFrameTime += in.stageTimes[k];

    std::string out;
    AppendLine(out, "[Lumacore LogFile]");
    AppendLine(out, "Date=%04d-%02d-%02d", in.date.year, in.date.day, in.date.month);
    AppendLine(out, "%s", "");
    AppendLine(out, "[Settings]");
    AppendLine(out, "Screen_X_Size=%d", in.width);
    AppendLine(out, "Screen_Y_Size=%d", in.height);
    AppendLine(out, "Screen_Bitdepth=32");
    AppendLine(out, "Shadows=%d", in.shadows);
    AppendLine(out, "Reflections=%d", in.reflection);
    AppendLine(out, "VolumeLights=%d", in.arealightmaxnodes > 1 ? 1 : 0);
    AppendLine(out, "Radiosity=%d", in.radiosity);
    AppendLine(out, "AntiAlias=%d", in.alias == 6 ? 1 : 0);
    AppendLine(out, "DepthOfField=%d", in.depthoffield);
    AppendLine(out, "ActSceneName=%s", SceneNameForLog(in.scenePath, in.sceneNameLength).c_str());
    AppendLine(out, "%s", "");
    AppendLine(out, "[Results]");
    AppendLine(out, "MinFrameTime=%" PRIu32, in.minFrameTime);
    AppendLine(out, "MaxFrameTime=%" PRIu32, in.maxFrameTime);
    AppendLine(out, "AllFrameTime=%" PRIu32, WholeMs(allFrameTime));
    AppendLine(out, "AllVGATime=%" PRIu32, in.sumVgaTime);
    AppendLine(out, "FramesRendered=%" PRIu32, static_cast<uint32_t>(in.timeline.size()));
    AppendLine(out, "%s", "");
    AppendLine(out, "[detailed Results]");
    for (const StageBlock& block : StageBlocks()) {
        // A block without a log name gets no line, although the sum above runs over the time
        // entries whether they are named or not.
        if (!block.logName) continue;
        AppendLine(out, "%s=%" PRIu32, block.logName,
                   WholeMs(in.stageTimes[static_cast<size_t>(block.timeEntry)]));
    }
    AppendLine(out, "%s", "");
    AppendLine(out, "[Timeline]");
    for (uint32_t entry : in.timeline) {
        // The zero padding matters: 1,607 must read 16.07, not 16.7.
        AppendLine(out, "%" PRIu32 ".%02d", entry / 100, static_cast<int>(entry % 100));
    }
    AppendLine(out, "%s", "");
    AppendLine(out, "[End of LogFile]");
    return out;
}

bool WriteBenchmarkLog(const BenchLogInputs& inputs) {
    std::string reason;
    if (tnfs::WriteWholeFile(kBenchLogFile, FormatBenchmarkLog(inputs), reason)) return true;
    ErrorHandler::WriteLog("error.log", "Benchmark log %s could not be written \n ", kBenchLogFile);
    // The run's only result is lost: the user must hear of it, also when the
    // disk that error.log is on is full.
    const std::string text = std::string("The benchmark log ") + kBenchLogFile +
                             " could not be written: " + reason +
                             ". The results of this run are lost.";
    ErrorHandler::ReportFailure(text.c_str());
    return false;
}
