#pragma once
// Your System: the newest benchmark result, read once at start-up from the
// log "\Data\log.llf" that the engine writes at the end of a complete run,
// together with the analysis of this machine.

#include <string>
#include <string_view>

#include "BenchEntry.h"

namespace browser {

class CSystemAnalyse;

// A log that does not hold a complete, consistent result; `reasonId` is the
// string that says why, `value` names the value it is said of (empty when
// the reason stands alone).
struct LogFormatError {
    int reasonId;
    std::string value = {};

    // "<value> <reason>", or the reason alone.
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
    void ReadTimelineLine(std::string_view line);
    int32_t m_nTimelineCount = 0;
};

}  // namespace browser
