#pragma once
// One line in the platform's error log for a problem found in a scene or
// polygon file; loading goes on.

#include <cstdint>

#include "ErrorHandler.h"

void LogSceneError(const char* format, ...) TN_PRINTF(1, 2);

// Lines LogSceneError has written since the program started; a load compares
// the count before and after to learn whether it met problems.
int32_t SceneErrorsLogged();
