// The browser's hot paths at its limits: a database of 999 entries read,
// written, searched for duplicates and listed; a log of 10,000 frames read.

#include <benchmark/benchmark.h>

#include <string>

#include "BrowserErrors.h"
#include "Database.h"
#include "DatabaseListModel.h"
#include "YourSystem.h"

namespace browser {
namespace {

// Times loading, saving, duplicate removal and listing on a full database, and the parsing of a
// long log. Input is built before each timed loop: FullDatabase serializes generated entries to
// bytes, and ReadFile turns such bytes back into a database for the load, save and list runs. The
// prompt object answers in place of a user, so nothing waits for input: questions get no, and a
// comment or frequency comes back unchanged. The load run installs it before its first database
// call.
class SilentPrompts : public CBrowserPrompts {
  public:
    void ShowMessage(const std::string&, PromptIcon) override {}
    bool AskYesNo(const std::string&) override { return false; }
    std::string AskComment(const std::string& c, bool) override { return c; }
    int32_t AskCpuFrequency(int32_t m) override { return m; }
};

// 999 distinct entries of `frames` frame times each, as file bytes.
std::string FullDatabase(int frames) {
    CDatabase db;
    for (int i = 0; i < kMaxDatabaseEntries; ++i) {
        CBenchEntry e;
        e.Reset();
        e.FramesRendered = frames;
        for (int f = 0; f < frames; ++f)
            e.FrameTimes[f] = 20.0f + static_cast<float>((f * 7 + i) % 13);
        // The entry number makes each total different: with 250 frames, entry 0 gets 5000 and
        // entry 3 gets 5003. It is a set value, not the sum of the frame times above.
        e.AllFrameTime = 20.0f * static_cast<float>(frames) + static_cast<float>(i);
        e.CalcFrameRates();
        e.Settings.ActSceneName = "demo";
        e.Comment = "entry " + std::to_string(i);
        db.AddEntry(e);
    }
    return db.Serialize();
}

void BM_LoadDatabase999(benchmark::State& state) {
    SilentPrompts prompts;
    SetPrompts(&prompts);
    const std::string bytes = FullDatabase(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new database for each pass, so a read never adds to the entries of the pass before.
        CDatabase db;
        db.ReadFile(bytes);
        benchmark::DoNotOptimize(db.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
    // The prompt object lives on this function's stack, so its pointer is withdrawn before the
    // function returns.
    SetPrompts(nullptr);
}
BENCHMARK(BM_LoadDatabase999)->Arg(250)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_SaveDatabase999(benchmark::State& state) {
    CDatabase db;
    db.ReadFile(FullDatabase(5000));
    for (auto _ : state) benchmark::DoNotOptimize(db.Serialize().size());
}
BENCHMARK(BM_SaveDatabase999)->Unit(benchmark::kMillisecond);

// Worst case for the duplicate search: entries that differ only in their
// last frame time.
void BM_RemoveDuplicates999(benchmark::State& state) {
    CDatabase full;
    CBenchEntry e;
    e.Reset();
    e.FramesRendered = kMaxFrames;
    for (int f = 0; f < kMaxFrames; ++f) e.FrameTimes[f] = 25.0f;
    for (int i = 0; i < kMaxDatabaseEntries; ++i) {
        // The one record is reused and only its last frame time changes. The values 0 to 998 are
        // exact as floats, so no two entries are equal and a comparison from the front must reach
        // the end.
        e.FrameTimes[kMaxFrames - 1] = static_cast<float>(i);
        full.AddEntry(e);
    }
    for (auto _ : state) {
        // The search works on its own copy, and the clock stands still while that copy is made.
        state.PauseTiming();
        CDatabase db = full;
        state.ResumeTiming();
        benchmark::DoNotOptimize(db.RemoveDuplicates());
    }
}
BENCHMARK(BM_RemoveDuplicates999)->Unit(benchmark::kMillisecond);

void BM_FillList999(benchmark::State& state) {
    CDatabase db;
    db.ReadFile(FullDatabase(250));
    db.m_bFilter = false;
    CDatabaseListModel list(db);
    list.m_nSortCode = 14;  // by average FPS
    for (auto _ : state) benchmark::DoNotOptimize(list.FillList().size());
}
BENCHMARK(BM_FillList999)->Unit(benchmark::kMillisecond);

void BM_ReadLog10000Frames(benchmark::State& state) {
    std::string text =
        "[Lumacore LogFile]\r\nDate=2003-21-06\r\n\r\n[Settings]\r\nScreen_X_Size=640\r\n"
        "Screen_Y_Size=480\r\n\r\n[Results]\r\nAllFrameTime=200000\r\nFramesRendered=10000\r\n"
        "\r\n[Timeline]\r\n";
    // The lines run from 10.25 to 39.25 and then repeat, so frame 30 reads 10.25 again.
    for (int f = 0; f < kMaxFrames; ++f) text += std::to_string(10 + f % 30) + ".25\r\n";
    for (auto _ : state) {
        CYourSystem your(nullptr);
        your.ParseLog(text);
        benchmark::DoNotOptimize(your.Glintpoints);
    }
}
BENCHMARK(BM_ReadLog10000Frames)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace browser
