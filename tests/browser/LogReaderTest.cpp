// The benchmark log reader, on logs laid out as the engine writes them.

#include <gtest/gtest.h>

#include <filesystem>

#include "BrowserStrings.h"
#include "BrowserTestSupport.h"
#include "TempFolder.h"
#include "YourSystem.h"

namespace browser {
namespace {

using test::LogValues;
using test::RecordingPrompts;
using test::WithFrameTime;
using test::WriteLog;

CYourSystem Parse(const std::string& text) {
    CYourSystem your(nullptr);
    your.ParseLog(text);
    return your;
}

int ParseFailure(const std::string& text) {
    CYourSystem your(nullptr);
    try {
        your.ParseLog(text);
    } catch (const LogFormatError& e) {
        return e.reasonId;
    }
    return 0;
}

TEST(LogReader, EngineLogOf5000FramesGivesTheResultAndTimelineExtremes) {
    LogValues run;
    run.timeline.assign(5000, 4000);
    run.timeline[10] = 1205;  // 12.05 ms
    run.timeline[4000] = 8099;
    run.timeline[4001] = 1205;
    run.allFrameTime = 200000;
    CYourSystem your = Parse(WriteLog(run));
    EXPECT_EQ(your.Date, "2003-21-06");
    EXPECT_EQ(your.Settings.Screen_X_Size, 640);
    EXPECT_EQ(your.Settings.Screen_Bitdepth, 32);
    EXPECT_EQ(your.Settings.Shadows, 1);
    EXPECT_EQ(your.Settings.ActSceneName, "demo");
    EXPECT_EQ(your.FramesRendered, 5000);
    EXPECT_EQ(your.FrameTimes[10], 12.05f);
    EXPECT_EQ(your.MinFrameTime, 12.05f);  // from the timeline, not the [Results] line
    EXPECT_EQ(your.MaxFrameTime, 80.99f);
    EXPECT_EQ(your.MinFrameIndex, 10);
    EXPECT_EQ(your.MaxFrameIndex, 4000);
    EXPECT_EQ(your.AvgFPS, 25.0f);
    EXPECT_EQ(your.Glintpoints, 7680);
    EXPECT_EQ(your.RenderingPass2, 4000.0f);
    EXPECT_EQ(your.PaintVolumetric, 40.0f);
    EXPECT_EQ(your.AllVGATime, 500.0f);
    EXPECT_EQ(your.SubStageTimes[0][0], 0.0f);  // the engine writes no sub-stage lines
}

TEST(LogReader, KeyAndSectionVariants) {
    const std::string head = "[Lumacore LogFile]\r\nDate=2004-01-02\r\n";
    const std::string tail =
        "[Results]\r\nAllFrameTime=100\r\nFramesRendered=1\r\n[Timeline]\r\n10.00\r\n";
    struct Case {
        const char* name;
        std::string body;
        int32_t CBenchSettings::*field;
        int32_t expected;
    };
    const Case cases[] = {
        {"plain", "[Settings]\r\nShadows=1\r\n", &CBenchSettings::Shadows, 1},
        {"indented section", "   [Settings]\r\nShadows=1\r\n", &CBenchSettings::Shadows, 1},
        {"blank after section", "[Settings] \r\nShadows=1\r\n", &CBenchSettings::Shadows, 0},
        {"lower-case section", "[settings]\r\nShadows=1\r\n", &CBenchSettings::Shadows, 0},
        {"indented key", "[Settings]\r\n  Shadows=1\r\n", &CBenchSettings::Shadows, 1},
        {"blank before =", "[Settings]\r\nShadows =1\r\n", &CBenchSettings::Shadows, 0},
        {"tab before key", "[Settings]\r\n\tShadows=1\r\n", &CBenchSettings::Shadows, 0},
        {"LF line ends", "[Settings]\nShadows=1\n", &CBenchSettings::Shadows, 1},
        {"number then letter", "[Settings]\r\nScreen_X_Size=640x\r\n",
         &CBenchSettings::Screen_X_Size, 640},
        {"letters only", "[Settings]\r\nScreen_Bitdepth=abc\r\n", &CBenchSettings::Screen_Bitdepth,
         0},
        {"setting 2 stored as read", "[Settings]\r\nDepthOfField=2\r\n",
         &CBenchSettings::DepthOfField, 2},
        {"setting -1 stored as read", "[Settings]\r\nRadiosity=-1\r\n", &CBenchSettings::Radiosity,
         -1},
        {"width 2 stays", "[Settings]\r\nScreen_Y_Size=2\r\n", &CBenchSettings::Screen_Y_Size, 2},
        {"detailed key in settings", "[detailed Results]\r\nDepthOfField=1\r\n",
         &CBenchSettings::DepthOfField, 0},
        {"key before any section", "Shadows=1\r\n", &CBenchSettings::Shadows, 0},
    };
    for (const Case& c : cases) {
        CYourSystem your = Parse(head + c.body + tail);
        EXPECT_EQ(your.Settings.*c.field, c.expected) << c.name;
    }
}

TEST(LogReader, SectionsDecideWhichFieldAKeySets) {
    const std::string text =
        "[Settings]\r\nDepthOfField=1\r\nActSceneName=  my scene \r\n"
        "[Results]\r\nClearBuffer=77\r\nAllFrameTime=120.5\r\nFramesRendered=3\r\n"
        "[detailed Results]\r\nDepthOfField=33.25\r\nInitVariables=1.5\r\nSetupLineValues=2\r\n"
        "SortShadowsTables=4\r\nBspUpdateLRTopTable=5\r\nMirrorSelectTables=6\r\n"
        "SetupShadowObjObjTable=7\r\nRayRenderPass1=8\r\nRayCalcObjectGlow=9\r\n"
        "VolCalcMirrorLights=10\r\nVolCalcLights=11\r\nUnknownKey=12\r\n"
        "[Timeline]\r\n\r\n10\r\n\r\n20.5\r\n30\r\n\r\n[End of LogFile]\r\n";
    CYourSystem your = Parse(text);
    EXPECT_EQ(your.Settings.DepthOfField, 1);
    EXPECT_EQ(your.DepthOfField, 33.25f);
    EXPECT_EQ(your.Settings.ActSceneName, "  my scene ");
    EXPECT_EQ(your.ClearBuffer, 0.0f);  // a detailed key under [Results] is ignored
    EXPECT_EQ(your.AllFrameTime, 120.5f);
    const struct {
        int row, slot;
        float value;
    } slots[] = {{0, 0, 1.5f}, {0, 1, 2}, {1, 4, 4}, {2, 3, 5},   {3, 5, 6},
                 {4, 5, 7},    {5, 2, 8}, {9, 1, 9}, {10, 4, 10}, {11, 2, 11}};
    for (const auto& s : slots) EXPECT_EQ(your.SubStageTimes[s.row][s.slot], s.value);
    EXPECT_EQ(your.FrameTimes[1], 20.5f);
    EXPECT_EQ(your.MinFrameTime, 10.0f);
    EXPECT_EQ(your.MaxFrameTime, 30.0f);
}

TEST(LogReader, MalformedLogsAreRefusedWithTheirReason) {
    LogValues run;
    run.timeline.assign(3, 2000);
    const std::string good = WriteLog(run);
    auto replace = [&good](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        int reason;
    };
    LogValues big;
    big.timeline.assign(10001, 2000);
    LogValues zero;
    zero.timeline.assign(3, 0);
    const Case cases[] = {
        {"empty value", replace("Shadows=1", "Shadows="), kStrLogEmptyValue},
        {"empty date", replace("Date=2003-21-06", "Date="), kStrLogEmptyValue},
        {"10001 frames", WriteLog(big), kStrLogFrameCountTooHigh},
        {"one line too many", replace("FramesRendered=3", "FramesRendered=2"),
         kStrLogTooManyFrames},
        {"one line too few", replace("FramesRendered=3", "FramesRendered=4"),
         kStrLogFrameCountMismatch},
        {"no timeline", good.substr(0, good.find("[Timeline]")), kStrLogFrameCountMismatch},
        {"timeline before results",
         "[Timeline]\r\n1.00\r\n[Results]\r\nFramesRendered=1\r\nAllFrameTime=5\r\n",
         kStrLogTooManyFrames},
        {"all frames zero", WriteLog(zero), kStrLogNoFrameTimes},
        {"no frames", "[Results]\r\nFramesRendered=0\r\nAllFrameTime=5\r\n", kStrLogNoFrameTimes},
        {"negative frame count", "[Results]\r\nFramesRendered=-5\r\n", kStrLogFrameCountMismatch},
        {"empty file", "", kStrLogNoFrameTimes},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseFailure(c.text), c.reason) << c.name;

    LogValues most;
    most.timeline.assign(10000, 2000);
    most.allFrameTime = 200000;
    EXPECT_EQ(ParseFailure(WriteLog(most)), 0);
}

TEST(LogReader, ReadDataReportsTheFileAndTheReasonAndGoesOn) {
    TempFolder folder;
    RecordingPrompts prompts;
    CYourSystem missing(nullptr);
    EXPECT_FALSE(missing.ReadData());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Couldn't read: " + folder.Path() + "/Data/log.llf !");

    LogValues run;
    run.timeline.assign(3, 2000);
    std::string text = WriteLog(run);
    text.replace(text.find("FramesRendered=3"), 16, "FramesRendered=2");
    folder.WriteHostFile("data/log.llf", text);
    CYourSystem bad(nullptr);
    EXPECT_FALSE(bad.ReadData());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1], "Couldn't read: " + folder.Path() +
                                       "/data/log.llf (more frame times than FramesRendered) !");
    EXPECT_EQ(bad.Settings.Screen_X_Size, 640);  // what was read up to the fault stays

    folder.WriteHostFile("data/log.llf", WriteLog(run));
    CYourSystem good(nullptr);
    EXPECT_TRUE(good.ReadData());
    EXPECT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(good.FramesRendered, 3);

    std::filesystem::remove(folder.HostPath("data/log.llf"));
    std::filesystem::create_directories(folder.HostPath("data/log.llf"));
    CYourSystem folderInPlace(nullptr);
    EXPECT_FALSE(folderInPlace.ReadData());
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[2],
              "Couldn't read: " + folder.Path() + "/data/log.llf (Is a directory) !");
}

// A value no run of the engine can write is refused by name, as a damaged
// log; the widest values a run can write still pass.
TEST(LogReader, ImpossibleValuesAreRefusedNamingTheValue) {
    TempFolder folder;
    RecordingPrompts prompts;
    LogValues run;
    run.timeline.assign(20, 2000);
    const std::string good = WriteLog(run);
    auto replace = [&good](const std::string& from, const std::string& to) {
        return test::Replaced(good, from, to);
    };
    struct Case {
        const char* name;
        std::string text;
        std::string reason;  // empty: the log is taken
    };
    const Case cases[] = {
        {"frame time NaN", WithFrameTime(good, 17, "nan"), "frame time 17 is not a number"},
        {"frame time inf", WithFrameTime(good, 1, "inf"), "frame time 1 is out of range"},
        {"frame time beyond a float", WithFrameTime(good, 2, "1e39"),
         "frame time 2 is out of range"},
        {"negative frame time", WithFrameTime(good, 20, "-20.00"), "frame time 20 is out of range"},
        {"frame time too short for a rate", WithFrameTime(good, 3, "1e-45"),
         "frame time 3 is out of range"},
        {"width 1e20", replace("Screen_X_Size=640", "Screen_X_Size=100000000000000000000"),
         "Screen_X_Size is out of range"},
        {"width 0", replace("Screen_X_Size=640", "Screen_X_Size=0"),
         "Screen_X_Size is out of range"},
        {"width 1601", replace("Screen_X_Size=640", "Screen_X_Size=1601"),
         "Screen_X_Size is out of range"},
        {"height 1201", replace("Screen_Y_Size=480", "Screen_Y_Size=1201"),
         "Screen_Y_Size is out of range"},
        {"negative height", replace("Screen_Y_Size=480", "Screen_Y_Size=-480"),
         "Screen_Y_Size is out of range"},
        {"setting beyond 32 bits", replace("Shadows=1", "Shadows=99999999999"),
         "Shadows is out of range"},
        {"setting below 32 bits", replace("Radiosity=0", "Radiosity=-2147483649"),
         "Radiosity is out of range"},
        {"scene name of 256", replace("=demo", "=" + std::string(256, 's')),
         "ActSceneName is too long"},
        {"date of 256", replace("Date=2003-21-06", "Date=" + std::string(256, '1')),
         "Date is too long"},
        {"total NaN", replace("AllFrameTime=10000", "AllFrameTime=nan"),
         "AllFrameTime is not a number"},
        {"total too short for the frames", replace("AllFrameTime=10000", "AllFrameTime=1e-30"),
         "AllFrameTime is out of range"},
        {"negative present time", replace("AllVGATime=500", "AllVGATime=-500"),
         "AllVGATime is out of range"},
        {"shortest frame inf", replace("MinFrameTime=9", "MinFrameTime=inf"),
         "MinFrameTime is out of range"},
        {"negative stage time", replace("ClearBuffer=100", "ClearBuffer=-1"),
         "ClearBuffer is out of range"},
        {"sub-stage time NaN",
         replace("[detailed Results]\r\n", "[detailed Results]\r\nInitVariables=nan\r\n"),
         "InitVariables is not a number"},
        {"largest frame", replace("640\r\nScreen_Y_Size=480", "1600\r\nScreen_Y_Size=1200"), ""},
        {"smallest frame", replace("640\r\nScreen_Y_Size=480", "1\r\nScreen_Y_Size=1"), ""},
        {"scene name of 255", replace("=demo", "=" + std::string(255, 's')), ""},
        {"stage time 0", replace("ClearBuffer=100", "ClearBuffer=0"), ""},
        {"setting at the 32-bit limit", replace("Radiosity=0", "Radiosity=-2147483648"), ""},
    };
    const std::string path = folder.Path() + "/data/log.llf";
    for (const Case& c : cases) {
        prompts.messages.clear();
        folder.WriteHostFile("data/log.llf", c.text);
        CYourSystem your(nullptr);
        const bool read = your.ReadData();
        EXPECT_EQ(read, c.reason.empty()) << c.name;
        const std::string box = prompts.messages.empty() ? "" : prompts.messages[0];
        EXPECT_EQ(box, c.reason.empty() ? "" : "Couldn't read: " + path + " (" + c.reason + ") !")
            << c.name;
    }
}

TEST(LogReader, ScoreFollowsTheFrameRate) {
    struct Case {
        int width, height;
        uint32_t allFrameTime;
        size_t frames;
        int32_t score;
    };
    const Case cases[] = {
        {640, 480, 10000, 250, 7680},       // 25 FPS
        {1600, 1200, 100000, 1000, 19200},  // 10 FPS
        {512, 384, 3000, 100, 6554},        // 33.33 FPS: 6553.6 rounds up
        {800, 600, 7, 10, 685714},          // 1428.57 FPS
    };
    for (const Case& c : cases) {
        LogValues run;
        run.width = c.width;
        run.height = c.height;
        run.allFrameTime = c.allFrameTime;
        run.timeline.assign(c.frames, 1000);
        CYourSystem your = Parse(WriteLog(run));
        EXPECT_EQ(your.Glintpoints, c.score) << c.width;
    }
}

TEST(LogReader, MutatedLogsAreReadSafely) {
    LogValues run;
    run.timeline.assign(20, 1234);
    const std::string base = WriteLog(run);
    uint32_t seed = 99;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 500; ++round) {
        std::string text = base;
        for (int k = 0; k < 3; ++k) text[next() % text.size()] = static_cast<char>(next());
        CYourSystem your(nullptr);
        bool read = true;
        try {
            your.ParseLog(text);
        } catch (const LogFormatError&) {
            read = false;
        }
        if (read) {
            EXPECT_LE(your.FramesRendered, 10000);
        }
    }
}

}  // namespace
}  // namespace browser
