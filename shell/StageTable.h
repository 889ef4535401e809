#pragma once
// The fifteen timed blocks of a frame, in run order, shared by the frame
// driver (what runs, when, where its time goes) and the benchmark log (which
// blocks it reports under which name). Run order and time-table entries
// differ: AntiAliasing is entry 15, the empty block entry 4.

#include <array>

#include "EngineGlobals.h"

struct FrameContext;

struct StageBlock {
    int order;                       // 1..15, the run order
    const char* logName;             // the log's key; null for the empty block
    int timeEntry;                   // entry of the stage time table
    bool (*gate)();                  // null: always; a closed gate skips the work, not the timing
    void (*prelude)(FrameContext&);  // work done whatever the gate; may be null
    void (*work)(FrameContext&);
};

const std::array<StageBlock, kStageBlockCount>& StageBlocks();
