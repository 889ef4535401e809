#include "SceneLog.h"

#include <cstdarg>
#include <cstdio>

void LogSceneError(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ErrorHandler::WriteLog("error.log", "Scene: %s \n ", text);
}
