#pragma once
// The engine's whole run after start-up: set-up of the display, the work
// buffers, the pools and the scene, the warm-up, then frames rendered,
// decorated, timed and presented until the run is complete (the benchmark
// log is written) or the user ends it, and the tear-down.

#include <cstdint>

#include "WindowMessages.h"

// How a run ended.
enum class RunEnd {
    Completed,       // the frame number reached lengthframe; the log was written
    LogNotWritten,   // complete, but "data\log.llf" could not be written
    Escaped,         // Esc, or the window was closed
    BspMode,         // bspmode: warm-up only, no frame
    NoWorkBuffers,   // the work buffers could not be had; nothing was rendered
    OutOfMemory,     // memory ran out elsewhere; the run ended where it stood
    DisplayLost,     // no page to draw into (the display mode failed or went away)
    SceneNotLoaded,  // the scene could not be opened or gave no object; nothing was run
};

constexpr int kExitNoMemory = 2;
constexpr int kExitSceneNotLoaded = 5;

RunEnd RunLoop(WindowHandle window);

// The process exit code of a run: 0 when it ended as the user or the
// settings asked (complete with its log, Esc, closed window, bspmode),
// else the failure's own code (see EngineStartup.h).
int ExitCodeFor(RunEnd end);
