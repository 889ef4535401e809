/*
 * Supplies the fixtures that let browser tests run without dialogs, real processor queries or
 * stored sample files. Text and byte builders produce input files in memory, SampleEntry fills a
 * record for them, and RecordingPrompts and FakeProbe stand in for the user and the machine. The
 * closing helper joins these: it saves a database, writes a bad log, runs a session and checks
 * what the prompts recorded. The fakes keep their state in public members, so a test sets answers
 * before the session starts and reads the records afterwards.
 */
#pragma once
// Shared pieces of the browser tests: prompts that record and answer, raw
// little-endian byte building, a benchmark log laid out line by line as the
// engine writes it, a writer of every database version, a probe with
// recorded processor answers, and the check that a damaged log is refused
// leaving the database as it was.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchEntry.h"
#include "BrowserErrors.h"
#include "BrowserSession.h"
#include "Database.h"
#include "SystemProbe.h"
#include "TempFolder.h"

namespace browser::test {

// Installs itself as the current prompts for its lifetime and puts the previous ones back at the
// end, so instances must be destroyed in the reverse order of their creation.
class RecordingPrompts : public CBrowserPrompts {
  public:
    RecordingPrompts() { previous_ = SetPrompts(this); }
    ~RecordingPrompts() override { SetPrompts(previous_); }

    void ShowMessage(const std::string& text, PromptIcon icon) override {
        messages.push_back(text);
        icons.push_back(icon);
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return yes;
    }
    std::string AskComment(const std::string& comment, bool newResult) override {
        commentsAsked.push_back(comment);
        newResultFlags.push_back(newResult);
        // Without a scripted answer the proposed comment comes back, as if the user had accepted
        // it unchanged.
        return commentAnswer ? *commentAnswer : comment;
    }
    int32_t AskCpuFrequency(int32_t megahertz) override {
        ++frequencyAsks;
        return frequencyAnswer ? *frequencyAnswer : megahertz;
    }

    std::vector<std::string> messages;
    std::vector<PromptIcon> icons;
    std::vector<std::string> questions;
    std::vector<std::string> commentsAsked;
    std::vector<bool> newResultFlags;
    int frequencyAsks = 0;
    bool yes = true;
    // The answers are borrowed pointers: the test owns the values and keeps them alive while
    // prompts can be asked. Null means that the proposed value is accepted.
    const std::string* commentAnswer = nullptr;
    const int32_t* frequencyAnswer = nullptr;

  private:
    CBrowserPrompts* previous_ = nullptr;
};

// Little-endian bytes, appended or placed at explicit offsets.
class ByteBuilder {
  public:
    ByteBuilder& I32(int32_t v) {
        // The shift works on the unsigned value, so the byte order does not depend on the host and
        // negative numbers are well defined: -2 becomes FE FF FF FF.
        for (int i = 0; i < 4; ++i)
            bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    ByteBuilder& F32(float f) {
        uint32_t bits;
        // Copying the bits keeps NaN payloads and the sign of zero, which a numeric conversion
        // would lose.
        std::memcpy(&bits, &f, 4);
        return I32(static_cast<int32_t>(bits));
    }
    ByteBuilder& Raw(const std::string& s) {
        bytes += s;
        return *this;
    }
    // The short string form (length below 255).
    ByteBuilder& Str(const std::string& s) {
        // The length has to fit one byte below 255: a text of 300 characters would be announced as
        // 44, and 255 is the mark of the longer forms.
        bytes += static_cast<char>(s.size());
        bytes += s;
        return *this;
    }
    // Overwrites four bytes in place, first filling any gap up to them with zeros, so fields can
    // be placed in any order.
    void PutI32(size_t offset, int32_t v) {
        Grow(offset + 4);
        for (int i = 0; i < 4; ++i)
            bytes[offset + i] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
    }
    void PutF32(size_t offset, float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        PutI32(offset, static_cast<int32_t>(bits));
    }
    void PutRaw(size_t offset, const std::string& s) {
        Grow(offset + s.size());
        // Equal lengths are exchanged, so the bytes behind the placed text do not move.
        bytes.replace(offset, s.size(), s);
    }
    // Only ever lengthens the buffer; a smaller size leaves it as it is.
    void Grow(size_t size) {
        if (bytes.size() < size) bytes.resize(size, '\0');
    }
    std::string bytes;
};

// The values a finished run hands to the log writer.
struct LogValues {
    // The default date is written as "Date=2003-21-06", the day ahead of the month.
    int year = 2003, day = 21, month = 6;
    int width = 640, height = 480;
    int shadows = 1, reflections = 1, volumeLights = 0, radiosity = 0, antiAlias = 0,
        depthOfField = 0;
    std::string scene = "demo";
    uint32_t minFrameTime = 9, maxFrameTime = 20, allFrameTime = 10000, allVgaTime = 500;
    // Per stage, in the log's order.
    std::array<uint32_t, 14> stages{100, 80, 90, 70, 60, 3000, 4000, 0, 0, 30, 100, 200, 50, 40};
    // Frame times as milliseconds × 100 + hundredths.
    std::vector<uint32_t> timeline = std::vector<uint32_t>(250, 4000);
};

inline std::string Line(const std::string& s) {
    return s + "\r\n";
}

// Pads to at least two digits and never cuts: 6 gives "06", 21 stays "21".
inline std::string Pad2(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The log "data\log.llf" as the engine lays it out: CR LF lines, the date in
// year, day, month order, 14 stage lines, then the timeline.
inline std::string WriteLog(const LogValues& s) {
    static const char* kStageNames[14] = {
        "ClearBuffer",     "PreselectObjects", "PreselectVisibility", "PreselectMirrorObjects",
        "PreselectLights", "RenderingPass1",   "RenderingPass2",      "AntiAliasing",
        "DepthOfField",    "ObjectGlow",       "VolumetricMirror",    "Volumetric",
        "LightSmoothing",  "PaintVolumetric"};
    std::string t;
    t += Line("[Lumacore LogFile]");
    std::string year = std::to_string(s.year);
    while (year.size() < 4) year = "0" + year;
    t += Line("Date=" + year + "-" + Pad2(s.day) + "-" + Pad2(s.month));
    t += Line("");
    t += Line("[Settings]");
    t += Line("Screen_X_Size=" + std::to_string(s.width));
    t += Line("Screen_Y_Size=" + std::to_string(s.height));
    t += Line("Screen_Bitdepth=32");
    t += Line("Shadows=" + std::to_string(s.shadows));
    t += Line("Reflections=" + std::to_string(s.reflections));
    t += Line("VolumeLights=" + std::to_string(s.volumeLights));
    t += Line("Radiosity=" + std::to_string(s.radiosity));
    t += Line("AntiAlias=" + std::to_string(s.antiAlias));
    t += Line("DepthOfField=" + std::to_string(s.depthOfField));
    t += Line("ActSceneName=" + s.scene);
    t += Line("");
    t += Line("[Results]");
    t += Line("MinFrameTime=" + std::to_string(s.minFrameTime));
    t += Line("MaxFrameTime=" + std::to_string(s.maxFrameTime));
    t += Line("AllFrameTime=" + std::to_string(s.allFrameTime));
    t += Line("AllVGATime=" + std::to_string(s.allVgaTime));
    // The count is taken from the timeline, so the two agree by construction; a test that needs
    // them to differ edits the finished text with Replaced.
    t += Line("FramesRendered=" + std::to_string(s.timeline.size()));
    t += Line("");
    t += Line("[detailed Results]");
    for (int i = 0; i < 14; ++i)
        t += Line(std::string(kStageNames[i]) + "=" + std::to_string(s.stages[i]));
    t += Line("");
    t += Line("[Timeline]");
    // The hundredths need their leading zero: 4000 becomes "40.00" and 905 becomes "9.05", where
    // an unpadded "9.5" would mean another time.
    for (uint32_t e : s.timeline)
        t += Line(std::to_string(e / 100) + "." + Pad2(static_cast<int>(e % 100)));
    t += Line("");
    t += Line("[End of LogFile]");
    return t;
}

// The text with the first `from` replaced by `to`.
inline std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The text must contain `from`; otherwise find gives npos and replace throws
    // std::out_of_range, so a mistyped pattern cannot pass unnoticed.
    return text.replace(text.find(from), from.size(), to);
}

// The log with its n-th timeline line (counted from 1) replaced by `text`.
inline std::string WithFrameTime(std::string log, int n, const std::string& text) {
    // The 12 is the length of the heading with its CR LF, so the position starts at the first
    // timeline line.
    size_t pos = log.find("[Timeline]\r\n") + 12;
    // Each turn steps over one line end, so n = 3 makes two steps. The line must exist, because a
    // failed find is not caught here.
    for (int i = 1; i < n; ++i) pos = log.find("\r\n", pos) + 2;
    // Only the characters before the CR LF are exchanged, so the replaced line keeps its line end.
    return log.replace(pos, log.find("\r\n", pos) - pos, text);
}

// A database file of any version from V1.03 (3) to V1.15 (15), written from
// the version table field by field; independent of the browser's own writer.
inline std::string VersionText(int version) {
    return "Database-File V1." + Pad2(version);
}

// Newer versions insert fields in the middle of the record, so each version test stands exactly
// where its field lies in the file. Nothing in the bytes marks a field: one written too many or
// too few shifts everything after it.
inline void WriteVersionEntry(ByteBuilder& b, const CBenchEntry& e, int v,
                              const std::string& extraText = "old") {
    // These 21 floats come first in every version and take 84 bytes. Their order is the file's, so
    // it must not be rearranged.
    for (float f :
         {e.AllFrameTime,        e.AllVGATime,      e.AntiAliasing,           e.AvgFPS,
          e.ClearBuffer,         e.DepthOfField,    e.LightSmoothing,         e.MaxFPS,
          e.MaxFrameTime,        e.MinFPS,          e.MinFrameTime,           e.ObjectGlow,
          e.PaintVolumetric,     e.PreselectLights, e.PreselectMirrorObjects, e.PreselectObjects,
          e.PreselectVisibility, e.RenderingPass1,  e.RenderingPass2,         e.Volumetric,
          e.VolumetricMirror}) {
        b.F32(f);
    }
    b.I32(e.FramesRendered).I32(e.Glintpoints);
    if (v >= 12) {
        // The slot is the outer loop, so the 14 rows of slot 0 come first and SubStageTimes[0][1]
        // is the float at position 14. The block adds 280 floats, or 1120 bytes.
        for (int slot = 0; slot < 20; ++slot)
            for (int row = 0; row < 14; ++row) b.F32(e.SubStageTimes[row][slot]);
    }
    const CBenchSettings& s = e.Settings;
    b.I32(s.AntiAlias)
        .I32(s.Screen_Bitdepth)
        .I32(s.DepthOfField)
        .I32(s.Reflections)
        .I32(s.Shadows)
        .I32(s.VolumeLights)
        .I32(s.Screen_X_Size)
        .I32(s.Screen_Y_Size);
    if (v >= 10) b.I32(s.Radiosity).Str(s.ActSceneName);
    const CSystemInfo& si = e.SystemInfo;
    b.I32(si.Has3DNow);
    if (v >= 9) b.I32(si.Has3DNowExt);
    b.I32(si.BrandIndex)
        .I32(si.ClockMHz)
        .I32(si.Family)
        .I32(si.Reserved)
        .I32(si.MaxExtendedLevel)
        .I32(si.MaxStandardLevel);
    if (v >= 14) b.I32(si.HasHyperThreading);
    // One cache takes 12 bytes up to version 6, 16 from version 7 and 20 from version 13.
    for (const CCacheInfo* c : {&si.L1DataCache, &si.L1CodeCache, &si.L2Cache}) {
        b.I32(c->Associativity).I32(c->LineSize).I32(c->Size);
        if (v >= 7) b.I32(c->IsTraceCache);
        if (v >= 13) b.I32(c->AssocCode);
    }
    if (v >= 14) {
        // The third level exists only from version 14 on, when both later cache fields are already
        // part of the format, so it needs no version tests of its own.
        const CCacheInfo& c = si.L3Cache;
        b.I32(c.Associativity).I32(c.LineSize).I32(c.Size).I32(c.IsTraceCache).I32(c.AssocCode);
    }
    b.I32(si.MemoryMB)
        .I32(si.HasMMX)
        .I32(si.HasAmdMmxExt)
        .I32(si.Model)
        .I32(si.OsBuild)
        .I32(si.OsMajor)
        .I32(si.OsMinor)
        .I32(si.HasSSE2);
    if (v >= 15) b.I32(si.HasSSE3);
    b.I32(si.HasSSE).I32(si.Stepping).I32(si.HasTSC).I32(si.CpuType);
    b.Str(si.CpuName).Str(si.OsName).Str(si.Vendor);
    if (v >= 14) {
        for (int32_t d : si.Descriptors) b.I32(d);
    }
    b.Str(e.Comment).Str(e.Date);
    // Versions up to 5 carry one more string, which has no counterpart in CBenchEntry and is
    // therefore a parameter.
    if (v <= 5) b.Str(extraText);
    // FramesRendered decides how many times follow. For a count above kMaxFrames the rest is
    // written as zeros, so the file still holds as many as it announces and the array is not read
    // past its end.
    for (int32_t i = 0; i < e.FramesRendered; ++i) b.F32(i < kMaxFrames ? e.FrameTimes[i] : 0.0f);
}

inline std::string WriteVersionFile(int version, const std::vector<CBenchEntry>& entries) {
    ByteBuilder b;
    // The version text goes through the short string form, followed by the number of entries,
    // before the first entry.
    b.Str(VersionText(version)).I32(static_cast<int32_t>(entries.size()));
    for (const CBenchEntry& e : entries) WriteVersionEntry(b, e, version);
    return b.bytes;
}

// A small, complete result with distinct values everywhere.
inline CBenchEntry SampleEntry(float seed = 1.0f, int frames = 4) {
    CBenchEntry e;
    e.Reset();
    int k = 0;
    // Walks the float members by pointer so that neighbours differ and a swapped pair is noticed:
    // seed 1 gives 10, 11, 12 and so on. The derived ones among them are overwritten below.
    for (auto field : CBenchEntry::kResultFloats) e.*field = seed * 10.0f + static_cast<float>(k++);
    e.FramesRendered = frames;
    // `frames` must not exceed the size of FrameTimes. Seed 1 with four frames gives 11, 12, 13
    // and 14.
    for (int i = 0; i < frames; ++i) e.FrameTimes[i] = seed + 10.0f + static_cast<float>(i);
    e.AllFrameTime = 0;
    for (int i = 0; i < frames; ++i) e.AllFrameTime += e.FrameTimes[i];
    // The rates need the times, the count and their sum, and the score needs AvgFPS, so this order
    // matters. For the defaults the sum is 50 ms, the average 12.5 ms or 80 frames a second, and
    // the score 307200 * 80 / 1000 = 24576.
    e.CalcFrameRates();
    e.Glintpoints = CalcGlintpoints(640, 480, e.AvgFPS);
    // One value next to each side of the table's origin and one in its last cell reveal exchanged
    // rows and slots as well as a table cut short.
    e.SubStageTimes[1][0] = seed + 0.5f;
    e.SubStageTimes[0][1] = seed + 0.25f;
    e.SubStageTimes[13][19] = seed + 0.75f;
    e.Settings = {1, 32, 1, 1, 1, 0, 640, 480, 1, "demo"};
    CSystemInfo& si = e.SystemInfo;
    si.Has3DNow = 1;
    si.Has3DNowExt = 1;
    si.BrandIndex = 3;
    si.ClockMHz = 1794;
    si.Family = 6;
    si.MaxExtendedLevel = 4;
    si.MaxStandardLevel = 2;
    si.HasHyperThreading = 1;
    si.MemoryMB = 512;
    si.HasMMX = 1;
    si.HasAmdMmxExt = 1;
    si.Model = 8;
    si.OsBuild = 2600;
    si.OsMajor = 5;
    si.OsMinor = 1;
    si.HasSSE2 = 1;
    si.HasSSE = 1;
    si.HasSSE3 = 1;
    si.Stepping = 3;
    si.HasTSC = 1;
    si.CpuType = 0;
    si.CpuName = "Test CPU";
    si.OsName = "Test OS";
    si.Vendor = "CentaurHauls";
    si.L1DataCache = {4, 64, 32, 0, 5};
    si.L1CodeCache = {8, 64, 32, 0, 6};
    si.L2Cache = {8, 64, 512, 0, 7};
    si.L3Cache = {16, 64, 4096, 0, 8};
    // Three descriptors are used, 0x2C to 0x2E; the others hold -1, the value Reset gives an
    // unused one.
    for (int i = 0; i < 32; ++i) si.Descriptors[i] = i < 3 ? 0x2C + i : -1;
    e.Comment = "comment";
    e.Date = "2003-21-06";
    return e;
}

// Recorded processor answers and a scripted clock.
class FakeProbe : public CSystemProbe {
  public:
    std::optional<CpuidRegs> Cpuid(uint32_t leaf, uint32_t subleaf) override {
        if (!hasCpuid) return std::nullopt;
        // An exact subleaf wins over the answer for every subleaf. A leaf that was never set reads
        // as zeros, while nullopt is kept for a processor without the instruction.
        auto it = leaves.find({leaf, subleaf});
        if (it == leaves.end()) it = leaves.find({leaf, 0xFFFFFFFFu});
        return it == leaves.end() ? CpuidRegs{} : it->second;
    }
    // Each measurement reads the counter twice; the difference is the next
    // scripted clock × 100,000.
    uint64_t ReadTimeStampCounter() override {
        // Even reads open a measurement and odd reads close it. With a base of 1000 and a clock of
        // 2000 the reads give 1000 and 200001000, a difference of 200,000,000; the extra 12345
        // only separates this measurement from the next. An odd number of reads by the caller
        // would swap the roles.
        if (tscReads++ % 2 == 0) return tscBase;
        // After the last scripted clock that one repeats, and an empty script gives a difference
        // of 0.
        uint64_t mhz = clock.empty() ? 0 : clock[std::min(clockIndex, clock.size() - 1)];
        ++clockIndex;
        tscBase += mhz * 100000 + 12345;
        return tscBase - 12345;
    }
    std::optional<int64_t> PerformanceFrequency() override {
        if (!hasCounter) return std::nullopt;
        return 1000000000;
    }
    // At the frequency of 1,000,000,000 given above, each call moves time on by 50 ms, so waiting
    // on this counter ends after a few calls without real time passing.
    int64_t PerformanceCounter() override { return counter += 50000000; }
    std::optional<uint64_t> PhysicalMemoryBytes() override { return memory; }
    std::optional<OsVersionInfo> OsVersion() override { return os; }

    // Sets a leaf answer; subleaf 0xFFFFFFFF answers every subleaf.
    void Set(uint32_t leaf, CpuidRegs regs, uint32_t subleaf = 0xFFFFFFFFu) {
        leaves[{leaf, subleaf}] = regs;
    }
    // The brand string leaves from a text.
    void SetBrand(const std::string& text) {
        std::string padded = text;
        // Pads a short text with NULs and cuts a longer one, because the three leaves from
        // 0x80000002 carry exactly 3 * 16 bytes.
        padded.resize(48, '\0');
        for (uint32_t i = 0; i < 3; ++i) {
            uint32_t r[4];
            std::memcpy(r, padded.data() + 16 * i, 16);
            Set(0x80000002 + i, {r[0], r[1], r[2], r[3]});
        }
    }

    std::map<std::pair<uint32_t, uint32_t>, CpuidRegs> leaves;
    bool hasCpuid = true;
    bool hasCounter = true;
    std::vector<uint64_t> clock{2000, 2000, 2000};
    size_t clockIndex = 0;
    uint64_t tscReads = 0;
    uint64_t tscBase = 1000;
    int64_t counter = 0;
    // This is 528 KB less than 512 MB, so the value is not a whole number of megabytes and any
    // rounding shows.
    std::optional<uint64_t> memory = uint64_t{536330240};
    std::optional<OsVersionInfo> os =
        OsVersionInfo{OsVersionInfo::Platform::Linux, 6, 1, 0, "Debian GNU/Linux 12 (bookworm)"};
};

// A damaged log and the reason the browser must give for refusing it.
struct RefusedLog {
    // The name only labels failure messages; the reason must match the text inside the message's
    // brackets exactly.
    std::string name;
    std::string text;
    std::string reason;
};

// Starts the browser on each log in turn, in `folder`, beside a database of
// one entry: the log is refused in one box that names the file and the
// reason, no comment is asked, and the database file comes out byte for byte
// as it went in.
inline void ExpectRefusedLeavingTheDatabase(const TempFolder& folder, CSystemProbe& probe,
                                            const std::vector<RefusedLog>& logs) {
    // Installed before any session exists, so every message of the run is caught here and no
    // dialog opens.
    RecordingPrompts prompts;
    CDatabase db;
    db.AddEntry(SampleEntry(1));
    // A failed ASSERT leaves only this helper; the calling test goes on after it.
    ASSERT_TRUE(db.Save());
    // The bytes are taken after the save and serve as the reference for every log in turn.
    const std::string stored = folder.ReadHostFile("Data/Database.tdb");
    for (const RefusedLog& log : logs) {
        // The prompts outlive the loop, so the records of the previous log have to go before the
        // counts below mean anything.
        prompts.messages.clear();
        prompts.commentsAsked.clear();
        folder.WriteHostFile("Data/log.llf", log.text);
        CBrowserSession session(&probe);
        session.Start();
        EXPECT_FALSE(session.m_bYourData) << log.name;
        EXPECT_EQ(prompts.messages.size(), 1u) << log.name;
        // EXPECT does not stop the run, so an empty list has to be handled before its first
        // element is read.
        const std::string box = prompts.messages.empty() ? "" : prompts.messages[0];
        EXPECT_EQ(box, "Couldn't read: " + folder.Path() + "/Data/log.llf (" + log.reason + ") !")
            << log.name;
        EXPECT_TRUE(prompts.commentsAsked.empty()) << log.name;
        EXPECT_EQ(session.Database().Count(), 1) << log.name;
        // The exit comes before the file is compared, so that anything written while closing is
        // covered too.
        EXPECT_TRUE(session.OnExit()) << log.name;
        EXPECT_TRUE(folder.ReadHostFile("Data/Database.tdb") == stored) << log.name;
    }
}

}  // namespace browser::test
