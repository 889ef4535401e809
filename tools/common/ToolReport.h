#pragma once
// Message boxes and failures of the platform layer as the content tools
// report them: on stderr, never into a log file beside the content.

#include <cstdio>
#include <string>

#include "ErrorHandler.h"

namespace tooling {

inline int PrintBox(void*, const char* text, const char* caption, BoxIcon) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    return kBoxOk;
}

inline void UseConsoleBoxes() {
    SetMessageBoxHandler(PrintBox);
    ErrorHandler::SetLanguage(1);
}

// Prints the current platform failure with what was being done; true when
// there was one.
inline bool ReportFailure(const char* tool, const std::string& doing) {
    if (ErrorCode == 0) return false;
    ErrorHandler::SetLanguage(1);
    std::fprintf(stderr, "%s: %s: %s (code %d)\n", tool, doing.c_str(), ErrorHandler::ErrorText(),
                 ErrorCode);
    return true;
}

}  // namespace tooling
