#pragma once
// The demo effects script: per animation frame range, three lists of 2D frame
// effects (eff1 to eff3) and two lists of picture overlays (pic1, pic2) that
// the run loop lays over the rendered frame while `demoeffects` is on. The
// script is read once per run into fixed record lists, which are expanded into
// one timeline entry per animation frame.
//
// The script is a file of 32-byte configuration records: ";" starts a
// comment, "end" ends it, records starting with "pic1", "pic2", "eff1",
// "eff2" or "eff3" (any letter case) are list entries, anything else is
// ignored. Numbers follow the configuration reader's rule (later columns only
// count when they hold digits); a record with a number whose first column
// holds no digit is not used, and said.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "EngineGlobals.h"
#include "RunStages.h"

constexpr const char* kEffectsScriptFile = "effects.cfg";
constexpr const char* kEffectsScriptFallbackFile = "scn\\demo\\demo.tbx";

constexpr int32_t kEffectListSlots = 240;
constexpr int32_t kEffectLists = 3;
constexpr int32_t kPictureLists = 2;
// The highest frame a timeline holds.
constexpr int32_t kLastTimelineFrame = kMaxFrames - 1;

struct PictureRecordList {
    std::array<int32_t, kEffectListSlots> start{};
    std::array<int32_t, kEffectListSlots> picture{};  // negative: the ramp rises
    std::array<int32_t, kEffectListSlots> type{};
    std::array<int32_t, kEffectListSlots> duration{};
};

struct EffectRecordList {
    std::array<int32_t, kEffectListSlots> start{};
    std::array<int32_t, kEffectListSlots> type{};
    std::array<int32_t, kEffectListSlots> duration{};
    std::array<int32_t, kEffectListSlots> paramStart{};
    std::array<int32_t, kEffectListSlots> step{};
};

// The records of a script as read; empty slots are all 0. pic1 and pic2
// share one running record number, so a slot used by one picture list stays
// empty in the other.
struct EffectRecordLists {
    std::array<EffectRecordList, kEffectLists> eff{};
    std::array<PictureRecordList, kPictureLists> pic{};
    // Records the lists had no room for (more than 240 in one numbering).
    int32_t droppedRecords = 0;
    // Records not used because a number in them does not begin with a digit,
    // and the first of them as its line names it ("eff1 start \"x0100\"").
    int32_t unusableRecords = 0;
    std::string firstUnusable;
};

struct EffectTimeline {
    std::array<int32_t, kMaxFrames> code{};
    std::array<int32_t, kMaxFrames> intensity{};  // 0..255, or 16.16 for the ramps
    std::array<int32_t, kMaxFrames> param{};
};

struct PictureTimeline {
    std::array<int32_t, kMaxFrames> picture{};  // 0 = no overlay
    std::array<int32_t, kMaxFrames> type{};
    std::array<int32_t, kMaxFrames> ramp{};
};

struct EffectTimelines {
    std::array<EffectTimeline, kEffectLists> eff{};
    std::array<PictureTimeline, kPictureLists> pic{};
    // Timeline entries that fell past frame 9,999 and were left out.
    int32_t cutFrames = 0;
};

// The run's script and timelines (about 0.6 MB; never copied).
extern EffectRecordLists EffectRecords;
extern EffectTimelines Timelines;

// Reads a script file into `lists` (emptied first). False when the file does
// not open; the lists are then empty. Reading stops at an "end" record or at
// the end of the file; a trailing piece shorter than a record is ignored.
// Records not used are said once for the file, in error.log and on standard
// error.
bool ReadEffectsScriptFile(std::string_view name, EffectRecordLists& lists);
// Applies one record to the lists; false for a comment, an "end" record or a
// record that names no list.
bool ApplyEffectsRecord(const ConfigRecord& record, EffectRecordLists& lists,
                        int32_t& pictureNumber, std::array<int32_t, kEffectLists>& effectNumber);

// Empties the timelines.
void ClearTimelines(EffectTimelines& timelines);
// Expands the records into the timelines (emptied first). Entries past
// frame 9,999 are left out and counted.
void BuildTimelines(const EffectRecordLists& lists, EffectTimelines& timelines);

// The timelines of one list at a table entry (any frame number; it is taken
// modulo 10,000).
struct EffectEntry {
    int32_t code = 0;
    int32_t intensity = 0;
    int32_t param = 0;
};
struct PictureEntry {
    int32_t picture = 0;
    int32_t type = 0;
    int32_t ramp = 0;
};
EffectEntry EffectAt(const EffectTimelines& timelines, EffectList list, int64_t entry);
PictureEntry PictureAt(const EffectTimelines& timelines, PictureList list, int64_t entry);
