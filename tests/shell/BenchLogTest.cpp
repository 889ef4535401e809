/*
 * Checks the benchmark log from its text to the file on disk. FormatBenchmarkLog turns a
 * BenchLogInputs into text, WriteBenchmarkLog puts that text into data\log.llf, and
 * CollectBenchLogInputs fills the inputs from the engine globals. The formatting tests use fixed
 * inputs and touch no globals; the file tests share a fixture that resets the engine state around
 * each test. Failures have to leave what was on disk as it was and to be reported in error.log and
 * in the message box.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BenchLog.h"
#include "EngineGlobals.h"
#include "ErrorHandler.h"
#include "FileSizeLimit.h"
#include "RunProgress.h"
#include "TempFolder.h"

namespace {

BenchLogInputs FixedInputs(const std::vector<uint32_t>& timeline) {
    BenchLogInputs in;
    // The log swaps the last two values of the date: {2003, 6, 21} is written as 2003-21-06.
    in.date = {2003, 6, 21};
    in.width = 640;
    in.height = 360;
    in.shadows = 0;
    in.reflection = 1;
    in.arealightmaxnodes = 2;
    in.radiosity = 0;
    in.alias = 7;
    in.depthoffield = 3;
    in.scenePath = "scn\\demo\\demo.lws";
    // Length of the scene path without its four-character extension, "scn\demo\demo" being 13
    // characters.
    in.sceneNameLength = 13;
    in.minFrameTime = 12;
    in.maxFrameTime = 40;
    in.sumVgaTime = 77;
    // Hundredths of a millisecond per time-table entry.
    in.stageTimes = {0,   1234, 10050, 20099, 450, 567,  60,  800,
                     900, 1000, 99,    100,   250, 4001, 700, 305};
    in.timeline = timeline;
    return in;
}

// Stage times are cut, not rounded, to whole milliseconds: 20099 gives 200 and 567 gives 5.
// AllFrameTime matches the sum of all stage times, 40615 hundredths cut to 406, and not the sum of
// the timeline, which is 6446. FramesRendered is the number of timeline entries.
const char* const kGoldenLog =
    "[Lumacore LogFile]\r\n"
    "Date=2003-21-06\r\n"
    "\r\n"
    "[Settings]\r\n"
    "Screen_X_Size=640\r\n"
    "Screen_Y_Size=360\r\n"
    "Screen_Bitdepth=32\r\n"
    "Shadows=0\r\n"
    "Reflections=1\r\n"
    "VolumeLights=1\r\n"
    "Radiosity=0\r\n"
    "AntiAlias=0\r\n"
    "DepthOfField=3\r\n"
    "ActSceneName=demo\r\n"
    "\r\n"
    "[Results]\r\n"
    "MinFrameTime=12\r\n"
    "MaxFrameTime=40\r\n"
    "AllFrameTime=406\r\n"
    "AllVGATime=77\r\n"
    "FramesRendered=4\r\n"
    "\r\n"
    "[detailed Results]\r\n"
    "ClearBuffer=12\r\n"
    "PreselectObjects=5\r\n"
    "PreselectVisibility=0\r\n"
    "PreselectMirrorObjects=1\r\n"
    "PreselectLights=2\r\n"
    "RenderingPass1=100\r\n"
    "RenderingPass2=200\r\n"
    "AntiAliasing=3\r\n"
    "DepthOfField=40\r\n"
    "ObjectGlow=0\r\n"
    "VolumetricMirror=7\r\n"
    "Volumetric=8\r\n"
    "LightSmoothing=9\r\n"
    "PaintVolumetric=10\r\n"
    "\r\n"
    "[Timeline]\r\n"
    "12.05\r\n"
    "40.00\r\n"
    "12.34\r\n"
    "0.07\r\n"
    "\r\n"
    "[End of LogFile]\r\n";

// Hundredths of a millisecond, printed with two decimals. The 7 needs a padding zero to become
// 0.07, and 4000 must keep its zeros as 40.00.
const std::vector<uint32_t> kTimeline = {1205, 4000, 1234, 7};

size_t CountLines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(BenchLog, FormatMatchesTheGoldenLogByteForByte) {
    EXPECT_EQ(FormatBenchmarkLog(FixedInputs(kTimeline)), kGoldenLog);
}

TEST(BenchLog, SettingLinesDeriveFromTheRunValues) {
    struct Case {
        int32_t arealightmaxnodes;
        int32_t alias;
        const char* volumeLine;
        const char* aliasLine;
    };
    // VolumeLights changes to 1 between one and two nodes, while AntiAlias is 1 for the value 6
    // and 0 for its neighbours 5 and 7.
    const std::vector<Case> cases = {
        {0, 0, "VolumeLights=0\r\n", "AntiAlias=0\r\n"},
        {1, 6, "VolumeLights=0\r\n", "AntiAlias=1\r\n"},
        {2, 7, "VolumeLights=1\r\n", "AntiAlias=0\r\n"},
        {256, 5, "VolumeLights=1\r\n", "AntiAlias=0\r\n"},
    };
    for (const auto& c : cases) {
        BenchLogInputs in = FixedInputs(kTimeline);
        in.arealightmaxnodes = c.arealightmaxnodes;
        in.alias = c.alias;
        std::string log = FormatBenchmarkLog(in);
        // The searched text includes CR LF, so a longer number that merely begins with the
        // expected digit does not match.
        EXPECT_NE(log.find(c.volumeLine), std::string::npos) << c.arealightmaxnodes;
        EXPECT_NE(log.find(c.aliasLine), std::string::npos) << c.alias;
    }
}

TEST(BenchLog, SceneNameIsThePathWithoutFolderAndExtension) {
    struct Case {
        const char* path;
        int32_t length;
        const char* name;
    };
    // The length is applied to the path first and the folder is cut off afterwards. A length of 99
    // is limited to the seven characters of x\y.lws, so the extension stays in the name; a
    // negative length counts as 0 and gives an empty name.
    const std::vector<Case> cases = {
        {"scn\\demo\\demo.lws", 13, "demo"}, {"demo.lws", 4, "demo"},
        {"scn/lab/lab.lws", 11, "lab"},      {"a", 0, ""},
        {"x\\y.lws", 99, "y.lws"},           {"x\\y.lws", -3, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(SceneNameForLog(c.path, c.length), c.name) << c.path;
}

// The folder is a member, so it exists before SetUp runs and is destroyed after TearDown; both
// resets of the global engine state happen while it is there.
class BenchLogFileTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override { ResetEngineState(); }
    TempFolder folder_;
};

TEST_F(BenchLogFileTest, WritesTheLogAndReplacesAnOldOne) {
    folder_.WriteHostFile("data/log.llf", "old log");
    ASSERT_TRUE(WriteBenchmarkLog(FixedInputs(kTimeline)));
    EXPECT_EQ(folder_.ReadHostFile("data/log.llf"), kGoldenLog);
    // One entry in the folder means that no helper file was left beside the log.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.HostPath("data")), {}), 1);
}

// A log linked in from another folder is written where the link points.
TEST_F(BenchLogFileTest, WritesALinkedInLogWhereItLives) {
    folder_.WriteHostFile("kept/log.llf", "old log");
    std::filesystem::create_directories(folder_.HostPath("data"));
    std::filesystem::create_symlink(folder_.HostPath("kept/log.llf"),
                                    folder_.HostPath("data/log.llf"));
    ASSERT_TRUE(WriteBenchmarkLog(FixedInputs(kTimeline)));
    EXPECT_EQ(folder_.ReadHostFile("kept/log.llf"), kGoldenLog);
    // Replacing the log must not put a plain file where the link was.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.HostPath("data/log.llf")));
}

TEST_F(BenchLogFileTest, FailedWriteReportsAndKeepsWhatWasThere) {
    // The writer does not create the data folder: without it the write fails, and the folder is
    // still absent afterwards.
    EXPECT_FALSE(WriteBenchmarkLog(FixedInputs(kTimeline)));
    EXPECT_FALSE(folder_.HostExists("data"));
    EXPECT_NE(folder_.ReadHostFile("error.log").find("data\\log.llf"), std::string::npos);

    std::filesystem::create_directories(folder_.HostPath("data/log.llf"));
    EXPECT_FALSE(WriteBenchmarkLog(FixedInputs(kTimeline)));
    EXPECT_TRUE(std::filesystem::is_directory(folder_.HostPath("data/log.llf")));
}

TEST_F(BenchLogFileTest, InputsComeFromTheRunAndLeaveTheScenePathAlone) {
    Startup.ScreenMode = 2;
    Startup.StartDate = {2024, 12, 3};
    Config.screenhalf = 1;
    Config.scene = "scn\\lab\\lab.lws";
    Config.shadows = 0;
    BenchLogInputs in = CollectBenchLogInputs();
    EXPECT_EQ(in.width, 640);
    EXPECT_EQ(in.height, 360);
    EXPECT_EQ(in.sceneNameLength, 11);
    // Makes the data folder exist, which the write below depends on.
    folder_.WriteHostFile("data/.keep", "");
    ASSERT_TRUE(WriteBenchmarkLog(in));
    std::string log = folder_.ReadHostFile("data/log.llf");
    EXPECT_NE(log.find("Date=2024-03-12\r\n"), std::string::npos);
    EXPECT_NE(log.find("ActSceneName=lab\r\n"), std::string::npos);
    EXPECT_NE(log.find("Shadows=0\r\n"), std::string::npos);
    // The name is cut by length from a copy, so the path the scene is loaded from must still have
    // its folder and extension.
    EXPECT_EQ(Config.scene, "scn\\lab\\lab.lws");
}

// Runs 50 frames past the timeline's capacity and makes them far slower than the rest, so a late
// frame that slipped into any sum or maximum would change the log.
TEST_F(BenchLogFileTest, LongRunResultsDescribeExactlyTheTimelineFrames) {
    std::array<uint64_t, kStageBlockCount + 1> stages{};
    TimerSlot frame;
    TimerSlot present;
    present.ms = 2;
    for (uint32_t i = 0; i < kTimelineCapacity + 50; ++i) {
        bool late = i >= kTimelineCapacity;
        stages[2] = late ? 90'000 : 1'000;  // 900 ms late, 10 ms before
        frame.ms = late ? 900 : 10;
        // The result of CountRenderedFrame goes into CountPresentTime, so both totals leave out
        // the same frames: 10,000 frames of 2 ms give 20000, where all 10,050 would give 20100.
        CountPresentTime(RunVars, present, CountRenderedFrame(RunVars, frame, stages));
    }
    std::string log = FormatBenchmarkLog(CollectBenchLogInputs());
    EXPECT_NE(log.find("MaxFrameTime=10\r\n"), std::string::npos);
    EXPECT_NE(log.find("AllFrameTime=100000\r\n"), std::string::npos);
    EXPECT_NE(log.find("AllVGATime=20000\r\n"), std::string::npos);
    EXPECT_NE(log.find("FramesRendered=10000\r\n"), std::string::npos);
    // The stage sum is 10,000 times 1,000 hundredths, or 100000 ms, the same as AllFrameTime
    // because no other stage has any time.
    EXPECT_NE(log.find("RenderingPass1=100000\r\n"), std::string::npos);
    size_t timelineStart = log.find("[Timeline]\r\n");
    ASSERT_NE(timelineStart, std::string::npos);
    // Header, 10,000 frames, empty line, end line.
    EXPECT_EQ(CountLines(log.substr(timelineStart)), 1u + 10'000u + 2u);
}

struct ShownBox {
    std::string text, caption;
    BoxIcon icon;
};

// The box handler is a plain function and can capture nothing, so the boxes it sees are collected
// in this static list. A test has to clear the list before it counts.
std::vector<ShownBox>& ShownBoxes() {
    static std::vector<ShownBox> boxes;
    return boxes;
}

// Takes the place of the real box and answers OK at once. Null texts are stored as empty strings,
// since a std::string cannot be built from a null pointer.
int RecordShownBox(void*, const char* text, const char* caption, BoxIcon icon) {
    ShownBoxes().push_back({text ? text : "", caption ? caption : "", icon});
    return kBoxOk;
}

// A run whose log cannot be written tells the user which file and why,
// through the error box (and so standard error), not only error.log.
TEST_F(BenchLogFileTest, AFailedWriteIsSaidWithTheFileAndTheReason) {
    const struct {
        const char* what;
        const char* folderToMake;
        rlim_t sizeLimit;  // 0: none
        const char* reason;
        mode_t earlierLogMode = 0;  // an earlier log of this mode, none when 0
        bool pipeForLog = false;
    } cases[] = {
        {"no data folder", nullptr, 0, "No such file or directory"},
        {"a folder in the way", "data/log.llf", 0, "a folder of that name is in the way"},
        {"a file size limit below the log", "data", 100, "File too large"},
        {"a read-only log", "data", 0, "Permission denied", 0444},
        {"a named pipe in place of the log", "data", 0, "not a regular file (a named pipe)", 0,
         true},
    };
    SetMessageBoxHandler(RecordShownBox);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShownBoxes().clear();
        // Each case begins without a data folder, so nothing from the case before, such as a pipe
        // or a folder named log.llf, stands in the way.
        std::filesystem::remove_all(folder_.HostPath("data"));
        if (c.folderToMake) std::filesystem::create_directories(folder_.HostPath(c.folderToMake));
        const std::string log = folder_.HostPath("data/log.llf");
        if (c.earlierLogMode != 0) {
            folder_.WriteHostFile("data/log.llf", "earlier");
            ::chmod(log.c_str(), c.earlierLogMode);
        }
        // A blocking open of a pipe for writing waits for a reader, so a writer that did not check
        // the file type would hang here.
        if (c.pipeForLog) {
            ASSERT_EQ(::mkfifo(log.c_str(), 0644), 0);
        }
        bool written = true;
        {
            // Lives in this inner block, so it is destroyed before the checks below read or change
            // files.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
            written = WriteBenchmarkLog(FixedInputs(kTimeline));
        }
        EXPECT_FALSE(written);
        ASSERT_EQ(ShownBoxes().size(), 1u);
        const ShownBox& box = ShownBoxes()[0];
        EXPECT_NE(box.text.find("The benchmark log data\\log.llf could not be written: "),
                  std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find(c.reason), std::string::npos) << box.text;
        EXPECT_EQ(box.caption, "ERROR");
        EXPECT_EQ(box.icon, BoxIcon::Error);
        struct stat info {};
        // The failed write must leave the earlier log's mode as well as its text. Write permission
        // is given back before the next case.
        if (c.earlierLogMode != 0) {
            ASSERT_EQ(::stat(log.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, c.earlierLogMode);
            ::chmod(log.c_str(), 0644);
            EXPECT_EQ(folder_.ReadHostFile("data/log.llf"), "earlier");
        }
        if (c.pipeForLog) {
            // Uses lstat to look at the entry itself: the pipe must still be there and not have
            // been replaced by a regular file.
            ASSERT_EQ(::lstat(log.c_str(), &info), 0);
            EXPECT_TRUE(S_ISFIFO(info.st_mode));
        }
    }
    // The handler is global and would otherwise stay in force for later tests.
    SetMessageBoxHandler(nullptr);
}

}  // namespace
