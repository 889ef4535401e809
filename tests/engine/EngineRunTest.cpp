// Whole runs of the engine in one process, on the headless display and a fake
// clock that moves one second on every read: start-up, warm-up, frames, the
// log, and the ways a run ends.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "DataPools.h"
#include "EngineStartup.h"
#include "EngineTestSupport.h"
#include "FakeClock.h"
#include "FrameDriver.h"
#include "MemoryManager.h"
#include "VirtualKeys.h"
#include "WarmUp.h"

namespace {

using enginetest::ConfigFile;
using enginetest::DigitPixel;

constexpr int64_t kTicksPerSecond = 1'000'000'000;
// A window shows two black frames when it opens, before the run presents any.
constexpr uint64_t kWindowPresents = 2;

TEST(WarmUp, SpinsWholePassesUntilFiveSecondsHavePassed) {
    const struct {
        int64_t stepMs;
        int64_t passes;
        uint32_t ms;
    } cases[] = {{2'000, 3, 6'000}, {2'500, 2, 5'000}, {5'000, 1, 5'000}, {4'999, 2, 9'998}};
    for (const auto& c : cases) {
        FakeClock clock;
        clock.SetStepPerRead(c.stepMs * kTicksPerMs);
        TimerSlot slot;
        EXPECT_EQ(SpinWarmUp(slot), c.passes) << c.stepMs;
        EXPECT_EQ(slot.ms, c.ms) << c.stepMs;
    }
}

TEST(WarmUp, ThePassIsDefinedEvenWhereTheExponentialOverflows) {
    WarmUpAccumulators first, second;
    WarmUpPass(first);
    WarmUpPass(second);
    EXPECT_EQ(first.a, second.a);
    EXPECT_EQ(first.b, std::numeric_limits<int64_t>::max());
    // a = trunc(a + sqrt(i)) 700 times for each i: 700 x the sum of floor(sqrt(i)).
    EXPECT_EQ(first.a, 8'399'300);
    WarmUpPass(first);
    EXPECT_EQ(first.a, 2 * 8'399'300) << "the accumulators go on across passes";
}

class EngineRun : public enginetest::EngineTest {
  protected:
    EngineRun() {
        clock_.SetStepPerRead(kTicksPerSecond);
        SetDateSource([] { return CalendarDate{2003, 6, 21}; });
        enginetest::WritePool("data/gfx.dat", enginetest::GfxPoolPictures());
        enginetest::WritePool("data/menu.dat", {{enginetest::MakePicture(4, 4, 0x1111)}});
        enginetest::WritePool("data/ray.dat", {{enginetest::MakePicture(8, 8, 0x2222)}});
        folder_.WriteHostFile("shots/.keep", "");
        folder_.WriteHostFile("scn/golden/golden.lws", enginetest::OneObjectScene());
    }

    void Configure(const std::vector<std::string>& lines,
                   const std::string& scene = "scn\\golden\\golden.lws") {
        std::vector<std::string> all = {"scene:" + scene};
        all.insert(all.end(), lines.begin(), lines.end());
        folder_.WriteHostFile("config.cfg", ConfigFile(all));
    }

    EngineExit Run() {
        const EngineExit exit = RunEngine();
        // Everything the run took is given back.
        EXPECT_EQ(exit.memoryTotal, 0u);
        EXPECT_EQ(exit.openFiles, 0);
        return exit;
    }

    std::string Log() const { return folder_.ReadHostFile("data/log.llf"); }
    bool HasLog() const { return folder_.HostExists("data/log.llf"); }

    FakeClock clock_;
};

// One line of the log with CR LF.
std::string L(const std::string& text) {
    return text + "\r\n";
}

// Ten frames of a clock that moves one second per read: every stage block
// spans one read (1,000 ms), RenderFrame 31 reads (its 30 block stamps and its
// own end), PresentFrame one.
std::string GoldenLog() {
    std::string log = L("[Lumacore LogFile]") + L("Date=2003-21-06") + L("") + L("[Settings]") +
                      L("Screen_X_Size=640") + L("Screen_Y_Size=480") + L("Screen_Bitdepth=32") +
                      L("Shadows=1") + L("Reflections=1") + L("VolumeLights=0") + L("Radiosity=0") +
                      L("AntiAlias=0") + L("DepthOfField=0") + L("ActSceneName=golden") + L("") +
                      L("[Results]") + L("MinFrameTime=31000") + L("MaxFrameTime=31000") +
                      L("AllFrameTime=150000") + L("AllVGATime=10000") + L("FramesRendered=10") +
                      L("") + L("[detailed Results]");
    for (const char* stage :
         {"ClearBuffer", "PreselectObjects", "PreselectVisibility", "PreselectMirrorObjects",
          "PreselectLights", "RenderingPass1", "RenderingPass2", "AntiAliasing", "DepthOfField",
          "ObjectGlow", "VolumetricMirror", "Volumetric", "LightSmoothing", "PaintVolumetric"}) {
        log += L(std::string(stage) + "=10000");
    }
    log += L("") + L("[Timeline]");
    for (int frame = 0; frame < 10; ++frame) log += L("31000.00");
    return log + L("") + L("[End of LogFile]");
}

TEST_F(EngineRun, ACompleteRunRendersItsFramesAndWritesTheGoldenLog) {
    Configure({"scrmode=1", "window=1", "framestep=002", "lengthframe=00020"});
    Null().WriteFramesTo("frames");
    const EngineExit exit = Run();
    EXPECT_TRUE(exit.windowOpened);
    EXPECT_EQ(exit.end, RunEnd::Completed);
    EXPECT_EQ(exit.code, 0);
    // Frames 0, 2, ..., 18; loading shows no picture (that comes with every
    // eighth object).
    EXPECT_EQ(RunVars.RenderedFrames, 10);
    EXPECT_EQ(Null().PresentCount(), kWindowPresents + 10);
    EXPECT_EQ(Null().Window().title, kEngineTitle);
    EXPECT_FALSE(Null().Fullscreen());
    EXPECT_EQ(Log(), GoldenLog());

    // The last frame carries the banner and the frame-rate display: average
    // 10 frames in 150 s (0.06), current 31 s (0.03).
    const enginetest::ShownFrame shown = enginetest::LastShownFrame(folder_);
    ASSERT_EQ(shown.width, 640);
    ASSERT_EQ(shown.height, 480);
    EXPECT_EQ(shown.At(0, 0), enginetest::kBannerPixel);
    EXPECT_EQ(shown.At(0, 422), enginetest::kRateBannerPixel);
    EXPECT_EQ(shown.At(145, 428), DigitPixel(6));
    EXPECT_EQ(shown.At(137, 428), DigitPixel(0));
    EXPECT_EQ(shown.At(125, 428), DigitPixel(0));
    EXPECT_EQ(shown.At(64, 428), DigitPixel(3));
    EXPECT_EQ(shown.At(320, 240), 0u) << "the scene's one object is far off and unlit";
}

TEST_F(EngineRun, EscEndsTheRunAfterItsFrameWithoutALog) {
    Configure({"scrmode=1", "window=1", "framestep=001"});
    folder_.WriteHostFile("data/log.llf", "the log of an earlier run");
    // Esc arrives with the input of the fourth frame, which is still shown.
    Null().ScheduleKey(kWindowPresents + 3, kVkEscape);
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Escaped);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(RunVars.RenderedFrames, 4);
    EXPECT_EQ(Null().PresentCount(), kWindowPresents + 4);
    EXPECT_EQ(Log(), "the log of an earlier run");
}

TEST_F(EngineRun, ClosingTheWindowEndsTheRunLikeEsc) {
    Configure({"scrmode=1", "window=1", "framestep=001"});
    Null().ScheduleClose(kWindowPresents + 2);
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Escaped);
    EXPECT_EQ(RunVars.RenderedFrames, 3);
    EXPECT_FALSE(HasLog());
}

TEST_F(EngineRun, BspModeStopsAfterTheWarmUp) {
    Configure({"scrmode=1", "window=1", "bspmode=1", "lengthframe=00005", "framestep=001"});
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::BspMode);
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(Null().PresentCount(), kWindowPresents);
    EXPECT_FALSE(HasLog());
    EXPECT_EQ(RunVars.RenderedFrames, 0);
    EXPECT_EQ(RunVars.FrameTimelineCount, 0u);
    EXPECT_GE(Timing.RunTimerSlots[18].ms, kWarmUpMs);
    EXPECT_EQ(Timing.StageTimeTable[1], 0u);
}

TEST_F(EngineRun, LoopingRunsWrapAndNeverWriteALog) {
    Configure({"scrmode=1", "window=1", "loop=1", "framestep=003", "lengthframe=00005"});
    Null().ScheduleKey(kWindowPresents + 11, kVkEscape);
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Escaped);
    EXPECT_EQ(RunVars.RenderedFrames, 12);
    EXPECT_FALSE(HasLog());
    // 0, 3, 1, 4, 2, 0, ...: after 12 frames the number is 36 mod 5.
    EXPECT_EQ(RunVars.FrameNumber, 1);
}

TEST_F(EngineRun, FullScreenLetterboxRunSavesEveryFrame) {
    Configure({"scrmode=0", "window=0", "screenhalf=1", "animationsave=1", "framestep=001",
               "lengthframe=00003"});
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Completed);
    EXPECT_TRUE(Null().Fullscreen());
    EXPECT_EQ(Null().ModeWidth(), 512);
    EXPECT_EQ(Null().ModeHeight(), 384);
    for (const char* shot : {"shots/pic00000.bmp", "shots/pic00001.bmp", "shots/pic00002.bmp"})
        EXPECT_EQ(folder_.ReadHostFile(shot).size(), 54u + 512 * 384 * 3) << shot;
    EXPECT_FALSE(folder_.HostExists("shots/pic00003.bmp"));
    const std::string log = Log();
    EXPECT_NE(log.find("Screen_X_Size=512\r\nScreen_Y_Size=288\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("FramesRendered=3\r\n"), std::string::npos);
}

TEST_F(EngineRun, ShowtimesPrintsTheDebugCountersBesideTheBanner) {
    Configure({"scrmode=1", "window=1", "framestep=001", "lengthframe=00001", "showtimes=1"});
    Null().WriteFramesTo("frames");
    ASSERT_EQ(Run().end, RunEnd::Completed);
    const enginetest::ShownFrame shown = enginetest::LastShownFrame(folder_);
    int lit = 0;
    for (int y = 0; y < 192; ++y)
        for (int x = 264; x < 340; ++x) lit += shown.At(x, y) != 0;
    EXPECT_GT(lit, 32 * 10) << "32 lines of counter text";
    EXPECT_EQ(shown.At(500, 100), 0u);
}

TEST_F(EngineRun, UnknownScreenModeRendersAt320By240) {
    Configure({"scrmode=9", "window=1", "framestep=001", "lengthframe=00002"});
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Completed);
    EXPECT_EQ(Null().Window().width, 320);
    EXPECT_EQ(Null().Window().height, 240);
    EXPECT_NE(Log().find("Screen_X_Size=320\r\nScreen_Y_Size=240\r\n"), std::string::npos);
}

TEST_F(EngineRun, ALogThatCannotBeWrittenEndsWithItsOwnCode) {
    Configure({"scrmode=1", "window=1", "framestep=001", "lengthframe=00002"});
    folder_.WriteHostFile("data/log.llf/blocked", "a folder stands where the log goes");
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::LogNotWritten);
    EXPECT_EQ(exit.code, 3);
    EXPECT_NE(folder_.ReadHostFile("error.log").find("log.llf"), std::string::npos);
}

TEST_F(EngineRun, NoWindowMeansNoRunAndAFailureCode) {
    Configure({"scrmode=1", "window=1"});
    Null().FailNextOpen("no display here");
    const EngineExit exit = Run();
    EXPECT_FALSE(exit.windowOpened);
    EXPECT_EQ(exit.code, kExitNoWindow);
    EXPECT_EQ(Null().PresentCount(), 0u);
    EXPECT_EQ(Null().Boxes().size(), 1u) << "the reason is shown";
}

// Memory that runs out anywhere in the run, here in the middle of its third
// frame, ends the engine in order: said in a box of the display and on
// standard error, no log, exit code 2.
TEST_F(EngineRun, MemoryRunningOutInTheRunIsSaidAndEndsWithTwo) {
    Configure({"scrmode=1", "window=1", "framestep=001", "lengthframe=00010"});
    EXPECT_EXIT(
        {
            SetFrameBlockHook([](int32_t, FrameContext&) {
                if (RunVars.RenderedFrames == 2) throw std::bad_alloc();
            });
            const EngineExit exit = RunEngine();
            const bool said = Null().Boxes().size() == 1 && !HasLog();
            std::_Exit(said ? exit.code : 99);
        },
        ::testing::ExitedWithCode(2),
        "ERROR: There was not enough memory to go on; the engine ended\\.\n");
}

TEST_F(EngineRun, TimeBasedFrameNumbersAlsoEndTheRun) {
    // 40 frames a second: each rendered frame advances the number by the
    // time it took (tens of seconds on this clock), so the run of 18,700
    // frames, longer than the 10,000 of a table, still ends with a log.
    Configure({"scrmode=1", "window=1"});
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Completed);
    EXPECT_GE(RunVars.FrameNumber, 18'700);
    EXPECT_GT(RunVars.FrameTimelineCount, 1u);
    EXPECT_LT(RunVars.FrameTimelineCount, 30u);
    EXPECT_TRUE(HasLog());
}

// A scene that gave nothing to render is not run: no warm-up, no frame, no
// log and no attribute file written back; the user is told which scene and
// why, also in the demo loop and in bspmode. A scene that loaded with
// problems but has objects runs and logs as ever.
struct SceneCase {
    const char* name;
    std::string scene;                // `scene:`
    std::optional<std::string> text;  // of `file`
    std::vector<std::string> config;
    std::string why;  // "" = the run is made
    std::string file = "scn/golden/golden.lws";
};

void PrintTo(const SceneCase& c, std::ostream* out) {
    *out << c.name;
}

class SceneLoad : public EngineRun, public ::testing::WithParamInterface<SceneCase> {};

constexpr const char* kGolden = "scn\\golden\\golden.lws";
const std::string kHeaderOnly = "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLastFrame 300\r\nShowField 1\r\n";

std::string WithStrayParent(std::string scene) {
    const std::string tags = "EndBehavior 1\r\n";
    return scene.insert(scene.find(tags) + tags.size(), "ParentObject 7\r\n");
}

TEST_P(SceneLoad, RunsOnlyASceneWithObjects) {
    const SceneCase& c = GetParam();
    std::filesystem::remove(folder_.HostPath("scn/golden/golden.lws"));
    if (c.text) folder_.WriteHostFile(c.file, *c.text);
    const std::string texture("\x05\0\0\0", 4);
    folder_.WriteHostFile("scn/golden/golden.tex", texture);
    std::vector<std::string> config = {"scrmode=1", "window=1", "framestep=001",
                                       "lengthframe=00002"};
    config.insert(config.end(), c.config.begin(), c.config.end());
    Configure(config, c.scene);
    // Should the demo loop run, Esc ends it.
    Null().ScheduleKey(kWindowPresents + 5, kVkEscape);
    const EngineExit exit = Run();

    EXPECT_EQ(folder_.ReadHostFile("scn/golden/golden.tex"), texture);
    EXPECT_FALSE(folder_.HostExists("scn/golden/golden.gen")) << "no attribute file written back";
    const std::string errorLog = folder_.ReadHostFile("error.log");
    if (c.why.empty()) {
        EXPECT_EQ(exit.code, 0) << errorLog;
        EXPECT_TRUE(HasLog());
        EXPECT_TRUE(Null().Boxes().empty());
        EXPECT_NE(errorLog.find("loaded with errors"), std::string::npos) << errorLog;
        return;
    }
    EXPECT_EQ(exit.code, 5);
    EXPECT_FALSE(HasLog());
    EXPECT_EQ(Timing.RunTimerSlots[kSlotRenderFrame].ms, 0u) << "no warm-up";
    EXPECT_EQ(RunVars.RenderedFrames, 0);
    EXPECT_EQ(Null().PresentCount(), kWindowPresents);
    ASSERT_EQ(Null().Boxes().size(), 1u);
    EXPECT_EQ(Null().Boxes()[0].text, "The scene " + c.scene + " did not load: " + c.why +
                                          ". The run was not started and no benchmark log "
                                          "was written.");
    EXPECT_NE(errorLog.find("Scene: " + c.scene + " did not load: " + c.why), std::string::npos)
        << errorLog;
}

INSTANTIATE_TEST_SUITE_P(
    EngineRun, SceneLoad,
    ::testing::Values(
        SceneCase{"ZeroBytes", kGolden, "", {}, "the file is empty"},
        SceneCase{"Missing",
                  "scn\\none\\none.lws",
                  std::nullopt,
                  {},
                  "it cannot be opened (No such file or directory)"},
        SceneCase{"UnderAFile",
                  "scn\\golden.lws\\x.lws",
                  kHeaderOnly,
                  {},
                  "it cannot be opened (Not a directory)",
                  "scn/golden.lws"},
        SceneCase{"HeaderOnly", kGolden, kHeaderOnly, {}, "it holds no object"},
        SceneCase{
            "HeaderOnlyInTheDemoLoop", kGolden, kHeaderOnly, {"loop=1"}, "it holds no object"},
        SceneCase{"HeaderOnlyInBspMode", kGolden, kHeaderOnly, {"bspmode=1"}, "it holds no object"},
        SceneCase{
            "LoadedWithProblems", kGolden, WithStrayParent(enginetest::OneObjectScene()), {}, ""}),
    [](const ::testing::TestParamInfo<SceneCase>& info) { return std::string(info.param.name); });

// The full-screen window carries the icon of "data\\icon.dat"; a window keeps
// the platform's. An icon file that cannot be used costs only the icon: the
// run goes on, and error.log says why when there was a file.
struct IconCase {
    const char* name;
    std::string window;                // the `window` setting
    void (*write)(const TempFolder&);  // the icon file; null: none
    std::vector<uint32_t> icon;        // the window's icon, 0xAARRGGBB
    std::string why;                   // in error.log; "" = nothing said
};

void PrintTo(const IconCase& c, std::ostream* out) {
    *out << c.name;
}

class IconFile : public EngineRun, public ::testing::WithParamInterface<IconCase> {};

constexpr const char* kIconFile = "data/icon.dat";

// One 2 x 2 picture: three green texels and a transparent one.
void WriteIconPool(const TempFolder&) {
    std::vector<uint8_t> picture = enginetest::MakePicture(2, 2, 0x07E0);
    PicturePixels16(reinterpret_cast<PictureHeader*>(picture.data()))[3] = 0;
    enginetest::WritePool(kIconFile, {{picture}});
}

void WriteIconPoolWithPictureWidthZero(const TempFolder& folder) {
    WriteIconPool(folder);
    std::string pool = folder.ReadHostFile(kIconFile);
    const size_t width = kPoolHeaderSize + kPoolPrefixSize + 12;
    pool[width] = pool[width + 1] = 0;
    folder.WriteHostFile(kIconFile, pool);
}

void WriteEmptyPool(const TempFolder&) {
    enginetest::WritePool(kIconFile, {});
}

void WriteNoPool(const TempFolder& folder) {
    folder.WriteHostFile(kIconFile, std::string("KWX\x01\x15\x00\x01\x00", 8));
}

void WriteFolder(const TempFolder& folder) {
    folder.WriteHostFile(std::string(kIconFile) + "/inside", "a folder where the icon goes");
}

TEST_P(IconFile, IsShownByTheFullScreenWindowOnly) {
    const IconCase& c = GetParam();
    if (c.write) c.write(folder_);
    Configure({"scrmode=1", "window=" + c.window, "framestep=001", "lengthframe=00001"});
    const EngineExit exit = Run();
    EXPECT_EQ(exit.end, RunEnd::Completed);
    EXPECT_EQ(Null().Fullscreen(), c.window == "0");
    EXPECT_EQ(Null().Window().icon.pixels, c.icon);
    EXPECT_TRUE(Null().Boxes().empty());
    const std::string errorLog = folder_.ReadHostFile("error.log");
    if (c.why.empty()) {
        EXPECT_EQ(errorLog.find("icon.dat"), std::string::npos) << errorLog;
    } else {
        EXPECT_NE(errorLog.find("Icon data\\icon.dat not used: " + c.why + " \n "),
                  std::string::npos)
            << errorLog;
    }
}

const std::vector<uint32_t> kGreenIcon = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0};

INSTANTIATE_TEST_SUITE_P(
    EngineRun, IconFile,
    ::testing::Values(
        IconCase{"FullScreen", "0", WriteIconPool, kGreenIcon, ""},
        IconCase{"Windowed", "1", WriteIconPool, {}, ""}, IconCase{"Missing", "0", nullptr, {}, ""},
        IconCase{"NotAPool", "0", WriteNoPool, {}, kPoolNotAPool},
        IconCase{"EmptyPool", "0", WriteEmptyPool, {}, kPoolEntryMissing},
        IconCase{"PictureWidthZero", "0", WriteIconPoolWithPictureWidthZero, {}, kPoolImageHeader},
        IconCase{"AFolder", "0", WriteFolder, {}, kPoolUnreadable}),
    [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.name); });

}  // namespace
