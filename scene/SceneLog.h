#pragma once
// One line in the platform's error log for a problem found in a scene or
// polygon file; loading goes on.

#include "ErrorHandler.h"

void LogSceneError(const char* format, ...) TN_PRINTF(1, 2);
