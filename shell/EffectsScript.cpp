/*
 * Turns a script of fixed-size records into effect and picture values for single animation frames.
 * ReadEffectsScript fills EffectRecords, BuildEffectTimelines expands them into Timelines, and
 * EffectAt and PictureAt look up one frame. Reading has to come before building, because the build
 * sees only the stored slots. Slots are expanded in rising order, so where two records of a list
 * cover the same frame, the later one overwrites the earlier. Records without a usable number or a
 * free slot, and frames past the end, are skipped and counted for the log.
 */
#include "EffectsScript.h"

#include <algorithm>
#include <cstdio>
#include <span>
#include <string>

#include "ErrorHandler.h"
#include "PathResolver.h"
#include "raymoveprimitive.h"

EffectRecordLists EffectRecords;
EffectTimelines Timelines;

namespace {

constexpr const char* kPictureKeys[kPictureLists] = {"pic1", "pic2"};
constexpr const char* kEffectKeys[kEffectLists] = {"eff1", "eff2", "eff3"};
// A 16.16 ramp from 0 towards 8.0 over the duration.
constexpr int64_t kRampTop = 524'288;

// The numbers of a record, by their columns. The picture's sign (column 11)
// and the effect's step (column 26) are characters of their own, not numbers.
struct NumberField {
    const char* name;
    int column;
    int width;
};
// Columns and widths have to agree with what StorePicture and StoreEffect read: start at column 5
// with width 5 is their Digits(5, 9). The order decides which field is named when several are bad.
constexpr NumberField kPictureFields[] = {
    {"start", 5, 5}, {"picture", 12, 2}, {"type", 15, 2}, {"duration", 18, 3}};
constexpr NumberField kEffectFields[] = {
    {"start", 5, 5}, {"type", 15, 2}, {"duration", 18, 3}, {"parameter", 22, 3}};

// The first number that does not begin with a digit, or null. Read as
// character - '0', it would start, last or look like nothing the script says.
const NumberField* NotANumber(const ConfigRecord& r, std::span<const NumberField> fields) {
    for (const NumberField& field : fields) {
        if (!r.HoldsDigit(field.column)) return &field;
    }
    return nullptr;
}

// Such a record takes no slot, as if it were missing; the first one is kept
// to be said with the count.
void NoteUnusable(const ConfigRecord& r, const char* list, const NumberField& field,
                  EffectRecordLists& lists) {
    // Every unusable record is counted, but only the one that finds the count at 0 is described.
    if (lists.unusableRecords++ > 0) return;
    // A view into the record's own bytes, which the next read overwrites; the line below therefore
    // builds a string of its own.
    const std::string_view written(r.bytes.data() + field.column, static_cast<size_t>(field.width));
    lists.firstUnusable = std::string(list) + " " + field.name + " " + Quoted(written);
}

void StorePicture(const ConfigRecord& r, PictureRecordList& list, int32_t slot) {
    const int32_t number = r.Digits(12, 13);
    list.start[slot] = r.Digits(5, 9);
    // A space in the sign column keeps the number positive, and any other character negates it.
    // BuildPictureList later uses the sign only to pick the direction of the ramp.
    list.picture[slot] = r.At(11) == ' ' ? number : -number;
    list.type[slot] = r.Digits(15, 16);
    list.duration[slot] = r.Digits(18, 20);
}

void StoreEffect(const ConfigRecord& r, EffectRecordList& list, int32_t slot) {
    list.start[slot] = r.Digits(5, 9);
    list.type[slot] = r.Digits(15, 16);
    list.duration[slot] = r.Digits(18, 20);
    list.paramStart[slot] = r.Digits(22, 24);
    // "2" holds the parameter, "3" adds one per frame, "1" takes one away.
    list.step[slot] = r.At(26) - 50;
}

// Takes the next slot of a running record number, or counts the record as
// dropped when the lists are full.
bool NextSlot(int32_t& number, int32_t& slot, EffectRecordLists& lists) {
    // The number stays at the limit once it is reached, so every later record of this numbering is
    // counted as dropped too.
    if (number >= kEffectListSlots) {
        ++lists.droppedRecords;
        return false;
    }
    slot = number++;
    return true;
}

void ReportUnusable(const std::string& name, const EffectRecordLists& lists) {
    if (lists.unusableRecords == 0) return;
    std::string line = "Effects script " + name + ": " + lists.firstUnusable +
                       " is not usable, the record is not used";
    // The total includes the record already named, so it is added only from two on.
    if (lists.unusableRecords > 1) {
        line += "; " + std::to_string(lists.unusableRecords) + " records not used in all";
    }
    SayConfigLine(line);
}

void ReportScript(std::string_view name, const EffectRecordLists& lists) {
    ReportUnusable(std::string(name), lists);
    if (lists.droppedRecords == 0) return;
    // A string_view need not end in a zero byte, which the %s below relies on.
    const std::string text(name);
    ErrorHandler::WriteLog("error.log",
                           "Effects script %s: %d records beyond the %d of a list ignored \n ",
                           text.c_str(), lists.droppedRecords, kEffectListSlots);
}

// Frames s .. s + n - 1 that the timelines hold; the rest is counted as cut.
struct FrameSpan {
    int32_t first = 0;
    int32_t count = 0;
};
FrameSpan Span(int32_t start, int32_t duration, int32_t& cut) {
    const int64_t end = int64_t{start} + duration;  // one past the last frame
    // Negative when the record starts past the last frame, hence the clamps to 0 below. With room
    // for 10,000 frames, start 9,990 and duration 20 keep 10 frames and cut 10; start 12,000 keeps
    // none and cuts all 20.
    const int64_t kept = std::min<int64_t>(end, kMaxFrames) - start;
    if (kept < duration) cut += static_cast<int32_t>(duration - std::max<int64_t>(kept, 0));
    return {start, static_cast<int32_t>(std::max<int64_t>(kept, 0))};
}

// The step per frame is a whole number, so where the fade ends depends on n: 64 frames fall by 4
// each from 255 to 3, 100 frames by 2 each to 57. Above 256 frames the step is 0 and the value
// stays at 255.
int32_t FadeOut(int32_t k, int32_t n) {
    return 255 - k * (256 / n);
}
int32_t FadeIn(int32_t k, int32_t n) {
    // Uses the same whole-number step: 64 frames rise from 0 to 252, and above 256 frames the
    // value stays 0.
    return k * (256 / n);
}
int32_t Ramp(int32_t k, int32_t n) {
    // Multiplies in 64 bits before dividing, which keeps the precision without overflow. Frame 50
    // of 100 gives 262,144, which is 4.0; the last frame stays one step short of the top.
    return static_cast<int32_t>(int64_t{k} * kRampTop / n);
}

// One frame of an effect record: code, intensity (unless the type writes
// none) and parameter.
struct EffectStep {
    int32_t code = 0;
    bool writesIntensity = true;
    int32_t intensity = 0;
    int32_t param = 0;
};

constexpr int32_t kLastEffectType = 19;

// Frame k of n of a record of a known type (1 .. 19) with parameter start p
// and step d.
EffectStep EffectStepFor(int32_t listIndex, int32_t type, int32_t k, int32_t n, int32_t p,
                         int32_t d) {
    const int32_t walked = p + k * d;
    // Types 2 and 3 share code 2, one fading out and the other in, so from type 3 on the code is
    // the type minus 1.
    switch (type) {
        case 1:
            return {1, true, FadeOut(k, n), walked};
        case 2:
            return {2, true, FadeOut(k, n), walked};
        case 3:
            return {2, true, FadeIn(k, n), walked};
        case 4:
            return {3, true, Ramp(k, n), walked};
        case 5:
        case 6:
        case 7:
        case 8:
            return {type - 1, true, FadeOut(k, n), walked};
        case 9:
            // eff1 walks the parameter, eff2 and eff3 multiply it.
            return {8, true, FadeOut(k, n), listIndex == 0 ? walked : (k + 1) * p};
        // These write no intensity, so the frame keeps what an earlier slot left there, or 0. The
        // parameter is held and the step ignored.
        case 12:
        case 13:
            return {type - 1, false, 0, p};
        default:  // 10, 11 and 14 .. 19
            return {type - 1, true, Ramp(k, n), walked};
    }
}

void BuildEffectList(int32_t listIndex, const EffectRecordList& list, EffectTimeline& line,
                     int32_t& cut) {
    for (int32_t slot = 0; slot < kEffectListSlots; ++slot) {
        const int32_t n = list.duration[slot];
        const int32_t type = list.type[slot];
        // Empty slots hold 0 everywhere and drop out through the duration. The same test protects
        // the divisions by n in the fades and ramps. A skipped record adds nothing to the cut
        // count.
        if (list.start[slot] < 0 || n < 1 || type < 1 || type > kLastEffectType) continue;
        const FrameSpan span = Span(list.start[slot], n, cut);
        for (int32_t k = 0; k < span.count; ++k) {
            // Passes the full duration n, not span.count: a record cut at the end of the timeline
            // keeps its curve and merely stops early.
            const EffectStep step =
                EffectStepFor(listIndex, type, k, n, list.paramStart[slot], list.step[slot]);
            const int32_t f = span.first + k;
            line.code[f] = step.code;
            if (step.writesIntensity) line.intensity[f] = step.intensity;
            line.param[f] = step.param;
        }
    }
}

void BuildPictureList(const PictureRecordList& list, PictureTimeline& line, int32_t& cut) {
    for (int32_t slot = 0; slot < kEffectListSlots; ++slot) {
        const int32_t n = list.duration[slot];
        // Unlike in the effect lists, the type is not checked here and goes into the timeline as
        // written.
        if (list.start[slot] < 0 || n < 1) continue;
        const int32_t q = list.picture[slot];
        const FrameSpan span = Span(list.start[slot], n, cut);
        for (int32_t k = 0; k < span.count; ++k) {
            const int32_t f = span.first + k;
            // The division is in floating point, so the ramp covers nearly the whole range for any
            // duration: frame 99 of 100 gives 253. As k stays below n, the result stays within
            // 0..255.
            const auto step = static_cast<int32_t>(256.0 / n * k);
            line.picture[f] = q < 0 ? -q : q;
            line.type[f] = list.type[slot];
            // A positive picture number falls from 255, while a negative one rises from 0.
            line.ramp[f] = q <= 0 ? step : 255 - step;
        }
    }
}

void ReportCut(const EffectTimelines& timelines) {
    if (timelines.cutFrames == 0) return;
    ErrorHandler::WriteLog("error.log", "Effects script: %d frames past frame %d left out \n ",
                           timelines.cutFrames, kLastTimelineFrame);
}

}  // namespace

// True means that the record named a list, not that it was stored: unusable and dropped records
// return true as well. The counters belong to the caller, who has to start them at 0 for each
// file.
bool ApplyEffectsRecord(const ConfigRecord& record, EffectRecordLists& lists,
                        int32_t& pictureNumber, std::array<int32_t, kEffectLists>& effectNumber) {
    if (record.IsComment() || record.IsEnd()) return false;
    int32_t slot = 0;
    for (int32_t l = 0; l < kPictureLists; ++l) {
        if (!record.Matches(kPictureKeys[l])) continue;
        // Checked before a slot is taken, so an unusable record leaves no gap in the numbering.
        if (const NumberField* field = NotANumber(record, kPictureFields)) {
            NoteUnusable(record, kPictureKeys[l], *field, lists);
        } else if (NextSlot(pictureNumber, slot, lists)) {
            StorePicture(record, lists.pic[l], slot);
        }
        return true;
    }
    for (int32_t l = 0; l < kEffectLists; ++l) {
        if (!record.Matches(kEffectKeys[l])) continue;
        if (const NumberField* field = NotANumber(record, kEffectFields)) {
            NoteUnusable(record, kEffectKeys[l], *field, lists);
        } else if (NextSlot(effectNumber[l], slot, lists)) {
            StoreEffect(record, lists.eff[l], slot);
        }
        return true;
    }
    return false;
}

bool ReadEffectsScriptFile(std::string_view name, EffectRecordLists& lists) {
    lists = EffectRecordLists{};
    FILE* file = tnfs::Open(name, "rb");
    if (!file) return false;
    // Records are read by fixed columns, so a mark left at the front would shift every field of
    // the file.
    SkipByteOrderMark(file);
    int32_t pictureNumber = 0;
    std::array<int32_t, kEffectLists> effectNumber{};
    ConfigRecord record;
    while (std::fread(record.bytes.data(), 1, record.bytes.size(), file) == record.bytes.size()) {
        // An "end" record is passed on as well; it changes nothing there, and the loop stops after
        // it.
        ApplyEffectsRecord(record, lists, pictureNumber, effectNumber);
        if (record.IsEnd()) break;
    }
    std::fclose(file);
    ReportScript(name, lists);
    return true;
}

void ClearTimelines(EffectTimelines& timelines) {
    // In place: the timelines are too large for a temporary.
    for (EffectTimeline& line : timelines.eff) {
        line.code.fill(0);
        line.intensity.fill(0);
        line.param.fill(0);
    }
    for (PictureTimeline& line : timelines.pic) {
        line.picture.fill(0);
        line.type.fill(0);
        line.ramp.fill(0);
    }
    timelines.cutFrames = 0;
}

void BuildTimelines(const EffectRecordLists& lists, EffectTimelines& timelines) {
    ClearTimelines(timelines);
    for (int32_t l = 0; l < kEffectLists; ++l) {
        BuildEffectList(l, lists.eff[l], timelines.eff[l], timelines.cutFrames);
    }
    for (int32_t l = 0; l < kPictureLists; ++l) {
        BuildPictureList(lists.pic[l], timelines.pic[l], timelines.cutFrames);
    }
}

EffectEntry EffectAt(const EffectTimelines& timelines, EffectList list, int64_t entry) {
    // The enumeration counts the lists from 1, the arrays from 0. A value that names no list gives
    // an entry of zeros.
    const auto l = static_cast<int32_t>(list) - 1;
    if (l < 0 || l >= kEffectLists) return {};
    const EffectTimeline& line = timelines.eff[l];
    const int32_t f = FrameSlot(entry);
    return {line.code[f], line.intensity[f], line.param[f]};
}

PictureEntry PictureAt(const EffectTimelines& timelines, PictureList list, int64_t entry) {
    const auto l = static_cast<int32_t>(list) - 1;
    if (l < 0 || l >= kPictureLists) return {};
    const PictureTimeline& line = timelines.pic[l];
    const int32_t f = FrameSlot(entry);
    return {line.picture[f], line.type[f], line.ramp[f]};
}

// --- the run loop's hooks ---------------------------------------------------

void ReadEffectsScript() {
    // The fallback is tried only when the first file does not open. One that opens but holds no
    // usable records still counts as the script.
    if (!ReadEffectsScriptFile(kEffectsScriptFile, EffectRecords)) {
        ReadEffectsScriptFile(kEffectsScriptFallbackFile, EffectRecords);
    }
}

void BuildEffectTimelines() {
    BuildTimelines(EffectRecords, Timelines);
    ReportCut(Timelines);
    // The camera shake of code 15 is applied by the scene motion.
    for (int32_t l = 0; l < kEffectLists; ++l) {
        // The motion code gets pointers into the global Timelines, not copies. They stay valid
        // because the arrays are part of that object, and a later rebuild shows through them.
        Motion.EffectCode[l] = Timelines.eff[l].code.data();
        Motion.EffectParam[l] = Timelines.eff[l].param.data();
    }
}
