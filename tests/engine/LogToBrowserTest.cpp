// The engine's benchmark log read back by the result browser's log reader:
// what the engine writes is what the browser takes in, for fixed inputs, for
// a run longer than the timeline, and for a whole headless run.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "BenchLog.h"
#include "EngineStartup.h"
#include "EngineTestSupport.h"
#include "FakeClock.h"
#include "RunProgress.h"
#include "ScreenModes.h"
#include "YourSystem.h"

namespace {

browser::CYourSystem ReadWithBrowser(const std::string& text) {
    browser::CYourSystem your(nullptr);
    your.ParseLog(text);
    return your;
}

// The reason the browser refuses a log with, or nothing when it takes it.
std::string BrowserRefusal(const std::string& text) {
    browser::CYourSystem your(nullptr);
    try {
        your.ParseLog(text);
    } catch (const browser::LogFormatError& e) {
        return e.Reason();
    }
    return "";
}

class LogToBrowser : public enginetest::EngineTest {
  protected:
    std::string WrittenLog() { return folder_.ReadHostFile("data/log.llf"); }
};

TEST_F(LogToBrowser, FixedInputsArriveUnchanged) {
    folder_.WriteHostFile("data/.keep", "");
    BenchLogInputs in;
    in.date = {2004, 11, 3};
    in.width = 800;
    in.height = 448;
    in.shadows = 1;
    in.reflection = 0;
    in.arealightmaxnodes = 16;
    in.radiosity = 1;
    in.alias = 6;
    in.depthoffield = 1;
    in.scenePath = "scn\\temple\\temple.lws";
    in.sceneNameLength = static_cast<int32_t>(in.scenePath.size()) - 4;
    in.minFrameTime = 31;
    in.maxFrameTime = 48;
    in.sumVgaTime = 9;
    // Hundredths of a millisecond per time-table entry; entry 4 is the
    // empty block, which only the total holds.
    in.stageTimes = {0,   100'000, 70'050, 20'099, 4'500, 5'670, 600, 800,
                     900, 1'000,   990,    1'100,  250,   4'001, 700, 305};
    const std::vector<uint32_t> timeline = {3125, 4899, 4000, 3100};
    in.timeline = timeline;
    ASSERT_TRUE(WriteBenchmarkLog(in));

    const browser::CYourSystem your = ReadWithBrowser(WrittenLog());
    EXPECT_EQ(your.Date, "2004-03-11");
    EXPECT_EQ(your.Settings.Screen_X_Size, 800);
    EXPECT_EQ(your.Settings.Screen_Y_Size, 448);
    EXPECT_EQ(your.Settings.Screen_Bitdepth, 32);
    EXPECT_EQ(your.Settings.Shadows, 1);
    EXPECT_EQ(your.Settings.Reflections, 0);
    EXPECT_EQ(your.Settings.VolumeLights, 1);
    EXPECT_EQ(your.Settings.Radiosity, 1);
    EXPECT_EQ(your.Settings.AntiAlias, 1);
    EXPECT_EQ(your.Settings.DepthOfField, 1);
    EXPECT_EQ(your.Settings.ActSceneName, "temple");
    EXPECT_EQ(your.FramesRendered, 4);
    EXPECT_EQ(your.FrameTimes[0], 31.25f);
    EXPECT_EQ(your.FrameTimes[1], 48.99f);
    EXPECT_EQ(your.FrameTimes[3], 31.0f);
    EXPECT_EQ(your.MinFrameTime, 31.0f);
    EXPECT_EQ(your.MaxFrameTime, 48.99f);
    EXPECT_EQ(your.AllVGATime, 9.0f);
    // The 15 entries sum to 210,965 hundredths: 2,109 whole milliseconds.
    EXPECT_EQ(your.AllFrameTime, 2109.0f);
    EXPECT_FLOAT_EQ(your.AvgFPS, 1000.0f / (2109.0f / 4.0f));
    const std::array<std::pair<float, float>, 14> stages = {{
        {your.ClearBuffer, 1000},
        {your.PreselectObjects, 56},
        {your.PreselectVisibility, 9},
        {your.PreselectMirrorObjects, 11},
        {your.PreselectLights, 2},
        {your.RenderingPass1, 700},
        {your.RenderingPass2, 200},
        {your.AntiAliasing, 3},
        {your.DepthOfField, 40},
        {your.ObjectGlow, 6},
        {your.VolumetricMirror, 7},
        {your.Volumetric, 8},
        {your.LightSmoothing, 9},
        {your.PaintVolumetric, 10},
    }};
    for (size_t i = 0; i < stages.size(); ++i) EXPECT_EQ(stages[i].first, stages[i].second) << i;
}

TEST_F(LogToBrowser, ARunLongerThanTheTimelineGivesTheRightAverage) {
    folder_.WriteHostFile("data/.keep", "");
    Startup.ScreenMode = 2;
    Startup.StartDate = {2003, 6, 21};
    TimerSlot frame;
    frame.ms = 25;
    frame.hundredths = 37;
    std::array<uint64_t, kStageBlockCount + 1> stages{};
    stages[2] = 2'000;  // 20 ms of pass 1
    stages[4] = 537;    // and the rest in the empty block
    TimerSlot present;
    present.ms = 2;
    for (int f = 0; f < 12'000; ++f) {
        const bool counted = CountRenderedFrame(RunVars, frame, stages);
        CountPresentTime(RunVars, present, counted);
    }
    ASSERT_TRUE(WriteBenchmarkLog(CollectBenchLogInputs()));

    const browser::CYourSystem your = ReadWithBrowser(WrittenLog());
    EXPECT_EQ(your.FramesRendered, 10'000);
    EXPECT_EQ(your.FrameTimes[9'999], 25.37f);
    EXPECT_EQ(your.AllFrameTime, 253'700.0f);
    EXPECT_EQ(your.AllVGATime, 20'000.0f);
    EXPECT_EQ(your.RenderingPass1, 200'000.0f);
    EXPECT_FLOAT_EQ(your.AvgFPS, 1000.0f / 25.37f);
    EXPECT_EQ(your.Glintpoints, browser::CalcGlintpoints(640, 480, your.AvgFPS));
}

// The reader's bounds hold every log a run can write: each screen mode with
// and without the letterbox band and at each size shift, the longest scene
// name, the shortest frame the timer tells from 0 and stages that took 0.
TEST_F(LogToBrowser, TheWidestValuesARunWritesAreTaken) {
    folder_.WriteHostFile("data/.keep", "");
    Config.scene = std::string(kConfigTextMax - 4, 's') + ".lws";
    TimerSlot frame;
    frame.hundredths = 1;
    std::array<uint64_t, kStageBlockCount + 1> stages{};
    stages[2] = 100;
    for (int f = 0; f < 3; ++f) CountRenderedFrame(RunVars, frame, stages);
    // The writer's line holds 255 characters, its key included.
    const std::string sceneName(255 - std::string("ActSceneName=").size(), 's');
    for (int32_t mode = -1; mode <= 7; ++mode) {
        for (int32_t screenhalf : {0, 1}) {
            for (int32_t sizefactor : {0, 1, 2}) {
                Startup.ScreenMode = mode;
                Config.screenhalf = screenhalf;
                Config.sizefactor = sizefactor;
                const FrameGeometry g = ComputeFrameGeometry(mode, screenhalf, sizefactor);
                ASSERT_TRUE(WriteBenchmarkLog(CollectBenchLogInputs()));
                browser::CYourSystem your(nullptr);
                try {
                    your.ParseLog(WrittenLog());
                } catch (const browser::LogFormatError& e) {
                    ADD_FAILURE() << e.Reason() << " at mode " << mode << ", screenhalf "
                                  << screenhalf << ", sizefactor " << sizefactor;
                    continue;
                }
                EXPECT_EQ(your.Settings.Screen_X_Size, g.modeWidth) << mode;
                EXPECT_EQ(your.Settings.Screen_Y_Size, g.bandHeight) << mode;
                EXPECT_EQ(your.Settings.ActSceneName, sceneName);
                EXPECT_EQ(your.FrameTimes[2], 0.01f);
                EXPECT_EQ(your.ClearBuffer, 0.0f);
            }
        }
    }
}

// The engine's log with a line taken out or a frame time overwritten, as a
// hand edit or a damaged disk leaves it: the browser refuses it by the line,
// the value as written and why, and takes the log as written.
TEST_F(LogToBrowser, ADamagedEngineLogIsRefusedByItsLine) {
    BenchLogInputs in;
    in.date = {2004, 11, 3};
    in.width = 640;
    in.height = 480;
    in.scenePath = "scn\\demo\\demo.lws";
    in.sceneNameLength = static_cast<int32_t>(in.scenePath.size()) - 4;
    in.stageTimes[2] = 150 * 4000;
    const std::vector<uint32_t> timeline(150, 4000);
    in.timeline = timeline;
    const std::string log = FormatBenchmarkLog(in);
    auto without = [&log](const std::string& key) {
        std::string text = log;
        const size_t pos = text.find(key);
        return text.erase(pos, text.find("\r\n", pos) + 2 - pos);
    };
    // Frame n of the timeline is line 39 + n of the file.
    auto lineAt = [&log](int lineNumber) {
        size_t pos = 0;
        for (int i = 1; i < lineNumber; ++i) pos = log.find("\r\n", pos) + 2;
        return pos;
    };
    std::string zeroFrame = log;
    zeroFrame.replace(lineAt(57), 5, "0.00");
    std::string lettersFrame = log;
    lettersFrame.replace(lineAt(57), 5, "40abc");
    auto replaced = [&log](const std::string& from, const std::string& to) {
        std::string text = log;
        return text.replace(text.find(from), from.size(), to);
    };
    const struct {
        std::string text;
        std::string reason;
    } cases[] = {
        {log, ""},
        {without("Screen_X_Size="), "Screen_X_Size is missing"},
        {without("Screen_Y_Size="), "Screen_Y_Size is missing"},
        {zeroFrame, "frame time \"0.00\" in line 57 is not above 0"},
        {lettersFrame, "frame time \"40abc\" in line 57 is not a number"},
        {replaced("Screen_X_Size=640", "Screen_X_Size=1e3"),
         "Screen_X_Size \"1e3\" is not a number"},
        {replaced("AllFrameTime=6000", "AllFrameTime=6000abc"),
         "AllFrameTime \"6000abc\" is not a number"},
        {replaced("AllFrameTime=6000", "AllFrameTime=1"),
         "AllFrameTime \"1\" is far below the 6000.00 ms the timeline's frame times add up to"},
        {log.substr(0, lineAt(40 + 75)),
         "the timeline holds 75 frame times for FramesRendered 150"},
    };
    for (const auto& c : cases) EXPECT_EQ(BrowserRefusal(c.text), c.reason) << c.reason;
    EXPECT_EQ(ReadWithBrowser(log).Glintpoints, 7680);  // 640 × 480 at 25 FPS
}

// A frame time holds the whole frame, AllFrameTime only the frames' timed
// stage blocks: a long run whose frames each spend 0.15 ms outside their
// blocks, one of them held up there for 3 s, writes a total 4,500 ms below
// its timeline's sum, and the browser takes it as written.
TEST_F(LogToBrowser, FramesTimedBeyondTheirStageBlocksAreTaken) {
    folder_.WriteHostFile("data/.keep", "");
    TimerSlot frame;
    frame.ms = 20;
    TimerSlot heldUp;
    heldUp.ms = 3'020;
    std::array<uint64_t, kStageBlockCount + 1> stages{};
    stages[2] = 1'500;  // 19.85 ms in the blocks
    stages[3] = 485;
    for (int f = 0; f < 10'000; ++f) CountRenderedFrame(RunVars, f == 777 ? heldUp : frame, stages);
    ASSERT_TRUE(WriteBenchmarkLog(CollectBenchLogInputs()));

    ASSERT_EQ(BrowserRefusal(WrittenLog()), "");
    const browser::CYourSystem your = ReadWithBrowser(WrittenLog());
    EXPECT_EQ(your.FramesRendered, 10'000);
    EXPECT_EQ(your.AllFrameTime, 198'500.0f);  // the timeline adds up to 203,000 ms
    EXPECT_EQ(your.MaxFrameTime, 3'020.0f);
    EXPECT_FLOAT_EQ(your.AvgFPS, 1000.0f / 19.85f);
}

TEST_F(LogToBrowser, AHeadlessRunsLogIsAcceptedWhole) {
    FakeClock clock;
    clock.SetStepPerRead(2 * kTicksPerMs * 1'000);
    enginetest::WritePool("data/gfx.dat", enginetest::GfxPoolPictures());
    folder_.WriteHostFile("scn/demo/demo.lws", enginetest::OneObjectScene());
    folder_.WriteHostFile("config.cfg",
                          enginetest::ConfigFile({"scrmode=3", "window=1", "framestep=004",
                                                  "lengthframe=00030", "shadows=0"}));
    const EngineExit exit = RunEngine();
    ASSERT_EQ(exit.end, RunEnd::Completed);

    const browser::CYourSystem your = ReadWithBrowser(WrittenLog());
    EXPECT_EQ(your.FramesRendered, 8);
    EXPECT_EQ(your.Settings.Screen_X_Size, 800);
    EXPECT_EQ(your.Settings.Screen_Y_Size, 600);
    EXPECT_EQ(your.Settings.Shadows, 0);
    EXPECT_EQ(your.Settings.ActSceneName, "demo");
    for (int f = 0; f < 8; ++f) EXPECT_EQ(your.FrameTimes[f], 62'000.0f) << f;
    EXPECT_EQ(your.AllFrameTime, 8 * 15 * 2'000.0f);
    EXPECT_GT(your.AvgFPS, 0.0f);
}

}  // namespace
