#pragma once
// The engine program's start-up: platform objects, configuration, the
// window (full screen or windowed), the scene's overrides, the text font and
// the timer unit; then the run loop, then the objects deleted in reverse.
//
// Exit codes: 0 the run ended as asked (complete with its log, Esc or a
// closed window, bspmode); 1 no window could be opened; 2 the work buffers,
// or any other memory the engine needed, could not be had; 3 the run completed
// but "data\log.llf" could not be written; 4 the display went away during the
// run; 5 the scene could not be opened or gave no object, so no run was made.

#include <cstdint>

#include "RunLoop.h"

constexpr int kExitNoWindow = 1;

// The program's icon: entry 0 of this pool, given to the full-screen window.
constexpr const char* kEngineIconFile = "data\\icon.dat";

// The text of the window title and class.
constexpr const char* kEngineTitle = "Tessarion Engine - real-time ray tracing benchmark";

struct EngineExit {
    int code = 0;
    bool windowOpened = false;
    RunEnd end = RunEnd::Completed;  // when a window was opened, or memory ran out
    // Counted memory and open files left when the platform objects went.
    uint32_t memoryTotal = 0;
    int32_t openFiles = 0;
};

// The whole program (what main runs).
EngineExit RunEngine();
