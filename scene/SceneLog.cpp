#include "SceneLog.h"

#include <cstdarg>
#include <cstdio>

namespace {
// The engine's one thread writes every scene line.
int32_t errorsLogged = 0;
}  // namespace

void LogSceneError(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ErrorHandler::WriteLog("error.log", "Scene: %s \n ", text);
    ++errorsLogged;
}

int32_t SceneErrorsLogged() {
    return errorsLogged;
}
