#pragma once
// Your System: the newest benchmark result, read once at start-up from the
// log "\Data\log.llf" that the engine writes at the end of a complete run,
// together with the analysis of this machine.

#include <string>
#include <string_view>
#include <vector>

#include "BenchEntry.h"

namespace browser {

class CSystemAnalyse;

// A log that does not hold a complete, consistent result; `reasonId` is the
// string that says why, with `args` for its placeholders, and `subject` names
// the line it is said of: its key, or its key or frame time with the value as
// written (empty when the reason stands alone).
struct LogFormatError {
    int reasonId;
    std::string subject = {};
    std::vector<std::string> args = {};

    // "<subject> <reason>", or the reason alone.
    std::string Reason() const;
};

class CYourSystem : public CBenchEntry {
  public:
    // The analysis (not owned) runs at the start of ReadData; null skips it.
    explicit CYourSystem(CSystemAnalyse* analyse);

    // Analyses the machine, then reads the log. True when a complete,
    // consistent result was read; otherwise the condition was reported and
    // the record holds what was read up to it.
    bool ReadData();

    // Reads the text of a log into the record; throws LogFormatError.
    void ParseLog(std::string_view text);
    void ReadSettings(std::string_view line);
    void ReadResults(std::string_view line);
    void ReadDetailedResults(std::string_view line);
    // The text after the first "=" (the whole line without one); an empty
    // value throws LogFormatError.
    static std::string ExtractValueStr(std::string_view line);

    CSystemAnalyse* m_pSystemAnalyse;

  private:
    void ReadTimelineLine(std::string_view line, int32_t lineNumber);
    void CheckRequiredLines() const;
    // Refuses a total far below the frame times it stands for.
    void CheckAllFrameTime() const;

    // Every timeline line is counted, also those beyond FramesRendered, so
    // that a refusal can say how many the timeline holds.
    int32_t m_nTimelineCount = 0;
    // The timeline's frame times as written, added up.
    double m_dTimelineSum = 0.0;
    // A frame time came before FramesRendered was read.
    bool m_bTimelineFirst = false;
    // The lines the score is made of that were read, one bit each.
    uint32_t m_nRequiredRead = 0;
    // AllFrameTime as written, for a reason that names it after the file.
    std::string m_strAllFrameTime;
};

}  // namespace browser
