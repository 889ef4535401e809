#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "SceneData.h"
#include "TempFolder.h"

namespace browser {
namespace {

using test::RecordingPrompts;

TEST(SceneData, PartFileRules) {
    CSceneData d;
    std::string text;
    for (int i = 0; i < 17; ++i) {
        text += "[ScenePart]\r\nFirstFrame=" + std::to_string(i * 100) +
                "\r\nLastFrame=" + std::to_string(i * 100 + 99) + "\r\nName=part " +
                std::to_string(i) + "\r\n";
    }
    text += "[ScenePart] \r\nName=ignored\r\n";  // a blank after the bracket starts no part
    text += "[Other]\r\nName=other section\r\n";
    text = "Name=before any section\r\n" + text;
    text.replace(text.find("Name=part 3"), 11, "   Name=part three  ");
    text.replace(text.find("Name=part 4"), 11, "name=part four");
    d.ParseText(text);
    EXPECT_TRUE(d.m_bLoaded);
    EXPECT_EQ(d.m_Name[0], "part 0");
    EXPECT_EQ(d.m_Name[3], "part three  ");
    EXPECT_EQ(d.m_Name[4], "N/A");  // small letters are not the key
    EXPECT_EQ(d.m_Name[15], "part 15");
    EXPECT_EQ(d.m_FirstFrame[15], 1500);
    EXPECT_EQ(d.m_LastFrame[15], 1599);
}

TEST(SceneData, PartStatsAverageEachEntryOverThePart) {
    CSceneData d;
    d.ParseText(
        "[ScenePart]\nFirstFrame=100\nLastFrame=199\nName=Hall\n"
        "[ScenePart]\nFirstFrame=9990\nLastFrame=2147483647\nName=End\n");
    CBenchEntry a, b;
    a.FramesRendered = b.FramesRendered = 10000;
    for (int i = 100; i < 200; ++i) {
        a.FrameTimes[i] = 20.0f;
        b.FrameTimes[i] = 40.0f;
    }
    std::string name;
    float fpsA = -1, fpsB = -1;
    EXPECT_FALSE(d.GetPartStats(99, name, fpsA, fpsB, &a, &b));
    ASSERT_TRUE(d.GetPartStats(100, name, fpsA, fpsB, &a, &b));
    EXPECT_EQ(name, "Hall");
    EXPECT_FLOAT_EQ(fpsA, 50.0f);
    EXPECT_FLOAT_EQ(fpsB, 25.0f);
    // A part reaching past the last frame stops at frame 9,999; no times
    // leave the outputs untouched.
    fpsA = fpsB = -1;
    ASSERT_TRUE(d.GetPartStats(9995, name, fpsA, fpsB, &a, &b));
    EXPECT_EQ(name, "End");
    EXPECT_EQ(fpsA, -1.0f);
}

// The average counts both end frames of the part: one frame of another time
// at either end moves it. The frames just outside the part are slow, so a sum
// that runs past an end shows too. B's run ends on the part's last frame.
TEST(SceneData, PartStatsCountTheFirstAndTheLastFrameOfThePart) {
    CSceneData d;
    d.ParseText("[ScenePart]\nFirstFrame=10\nLastFrame=13\nName=Hall\n");
    const struct {
        const char* what;
        float timesA[4], timesB[4];  // frames 10..13
        float fpsA, fpsB;
    } cases[] = {
        // A: 1000 / ((10 + 10 + 10 + 50) / 4) = 1000 / 20 = 50
        // B: 1000 / ((40 + 40 + 40 + 8) / 4) = 1000 / 32 = 31.25
        {"last frame differs", {10, 10, 10, 50}, {40, 40, 40, 8}, 50.0f, 31.25f},
        // A: 1000 / ((50 + 10 + 10 + 10) / 4) = 1000 / 20 = 50
        // B: 1000 / ((8 + 40 + 40 + 40) / 4) = 1000 / 32 = 31.25
        {"first frame differs", {50, 10, 10, 10}, {8, 40, 40, 40}, 50.0f, 31.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBenchEntry a, b;
        a.FramesRendered = 100;
        b.FramesRendered = 14;
        for (CBenchEntry* e : {&a, &b}) e->FrameTimes[9] = e->FrameTimes[14] = 1000.0f;
        for (int i = 0; i < 4; ++i) {
            a.FrameTimes[10 + i] = c.timesA[i];
            b.FrameTimes[10 + i] = c.timesB[i];
        }
        for (int32_t frame : {10, 13}) {
            std::string name;
            float fpsA = -1, fpsB = -1;
            ASSERT_TRUE(d.GetPartStats(frame, name, fpsA, fpsB, &a, &b)) << frame;
            EXPECT_FLOAT_EQ(fpsA, c.fpsA) << frame;
            EXPECT_FLOAT_EQ(fpsB, c.fpsB) << frame;
        }
    }
}

// A run that ended inside a part: its average covers the frames it rendered,
// not the frames of the part it never reached.
TEST(SceneData, PartStatsAverageOnlyTheRenderedFrames) {
    CSceneData d;
    d.ParseText("[ScenePart]\nFirstFrame=50\nLastFrame=249\nName=Hall\n");
    CBenchEntry shortRun, longRun;
    shortRun.FramesRendered = 100;  // frames 50..99 of the part
    longRun.FramesRendered = 300;
    for (int i = 0; i < 300; ++i) {
        shortRun.FrameTimes[i] = i < 100 ? 250.0f : 0.0f;
        longRun.FrameTimes[i] = 100.0f;
    }
    const struct {
        const char* what;
        int32_t framesRendered;
        float fps;
    } cases[] = {
        {"50 of 200 frames", 100, 4.0f}, {"one frame", 51, 4.0f}, {"none of the part", 50, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shortRun.FramesRendered = c.framesRendered;
        std::string name;
        float fpsA = -1, fpsB = -1;
        ASSERT_TRUE(d.GetPartStats(60, name, fpsA, fpsB, &shortRun, &longRun));
        EXPECT_FLOAT_EQ(fpsA, c.fps);
        EXPECT_FLOAT_EQ(fpsB, 10.0f);
    }
}

TEST(SceneData, ReadsTheBaseScenesFileAndRefusesNamesThatLeaveIt) {
    TempFolder folder;
    RecordingPrompts prompts;
    folder.WriteHostFile("scn/demo/demo.sdf", "[ScenePart]\r\nFirstFrame=1\r\nLastFrame=5\r\n");
    folder.WriteHostFile("scn/x.sdf", "[ScenePart]\r\nFirstFrame=1\r\n");
    CBenchEntry e;
    e.Settings.ActSceneName = "demo";
    CSceneData d;
    EXPECT_TRUE(d.ReadSceneParts(&e));
    EXPECT_EQ(d.m_LastFrame[0], 5);
    for (const char* name : {"..", "", "demo\\..\\..", "a/b", "C:demo"}) {
        e.Settings.ActSceneName = name;
        EXPECT_FALSE(d.ReadSceneParts(&e)) << name;
        EXPECT_FALSE(d.m_bLoaded);
    }
    EXPECT_FALSE(d.ReadSceneParts(nullptr));
    EXPECT_TRUE(prompts.messages.empty());

    folder.WriteHostFile("scn/demo/demo.sdf", "[ScenePart]\r\nName=\r\n");
    e.Settings.ActSceneName = "demo";
    EXPECT_FALSE(d.ReadSceneParts(&e));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("key without a value"), std::string::npos);
}

}  // namespace
}  // namespace browser
