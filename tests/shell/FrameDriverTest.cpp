/*
 * Runs the frame driver against recorded stage stubs and a hand-driven clock, then compares the
 * stage calls, derived frame values, block times and frame pixels with exact expectations. A
 * typical test changes Config, the recorder or the request, calls Render, and reads back what the
 * recorder, FrameVars, Timing or frame_ then hold. Those first four are global, so the fixture
 * resets them around each test, and tests that try several settings call SetUp again between
 * renders. The last tests check the fill, banner and stage table helpers without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EngineGlobals.h"
#include "FakeClock.h"
#include "FrameDriver.h"
#include "RecordingStages.h"
#include "StageTable.h"

namespace {

// With the default grid of 4, a 64 by 48 frame has its last grid column at x = 60 and its last
// grid row at y = 44, the lines the masking tests look for.
constexpr int32_t kW = 64;
constexpr int32_t kH = 48;

// Call texts are compared as whole strings, so this must print a pointer exactly as the recorder
// does.
std::string Ptr(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// TearDown runs before the members are destroyed, so the recorder is reset while the clock it
// points to still exists.
class FrameDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        ResetRecorder();
        Recorder().clock = &clock_;
        // The prologue takes the inverse of the squared view range, so every entry needs a nonzero
        // value; 100 is what tests see unless they set their own.
        Recorder().viewRange.fill(100.0f);
        Recorder().frameLightCount = 2;
        ASSERT_TRUE(AllocRenderBuffers(kW, kH, kW, kH));
        // White everywhere, so a pixel that reads 0 after a render was masked by the driver; the
        // recorded stages paint nothing.
        frame_.assign(static_cast<size_t>(kW * kH), 0xFFFFFFu);
        request_.renderWidth = kW;
        request_.renderHeight = kH;
        request_.frameIndex = 7;
        request_.framePosition = 3.25f;
        request_.target = {frame_.data(), kW, kW, kH};
    }
    void TearDown() override {
        ResetEngineState();
        ResetRecorder();
    }

    // Clearing the list first makes counts and lookups cover one frame, while ticks, hooks and
    // results set on the recorder stay in force for the next render.
    bool Render() {
        Recorder().calls.clear();
        return RenderFrame(request_);
    }
    uint32_t Pixel(int x, int y) const { return frame_[static_cast<size_t>(y * kW + x)]; }

    // SetUp only stores a pointer to this clock. Its time and step per read survive a second SetUp
    // within a test and start at 0 in each new fixture.
    FakeClock clock_;
    std::vector<uint32_t> frame_;
    FrameRequest request_;
};

TEST_F(FrameDriverTest, DefaultSettingsRunTheStagesInBlockOrder) {
    ASSERT_TRUE(Render());
    // The whole list is compared, so an extra, missing or swapped call fails. Stages that need a
    // mirror, hidden planes or a drawn volume are absent because the recorder reports none by
    // default.
    const std::vector<std::string> expected = {
        "AnimateFrame", "AnimateMeshGroups",
        // ClearBuffer
        "ResetFrameCounters", "SetupLineValues", "SetupRayBox", "ProceduralSpacesCalc",
        "SetupGlobalObjTables", "CalcTextureAdd", "SetupLightSampleBoxes",
        // PreselectObjects
        "SetupNormBoxes", "SetupBspViewPyramidPositions", "GenActTexture", "GenxyzDummy",
        "SortShadowsTables", "GenObjectVisibility",
        // PreselectVisibility
        "BspSetupTable", "BspRemoveUnseen",
        // PreselectMirrorObjects
        "PreselectMirrorInitTables", "CheckCalcMirr",
        // PreselectLights
        "LightSelectInit", "LightSelectShadows", "InitObjOkTable", "LightShadowInitTables",
        "SetupShadowAllTable", "SetupShadowObjObjTable",
        // RenderingPass1, RenderingPass2
        "SetupExcludeTable", "RaySetupxyzNull", "RayRenderPass1", "RayRenderPass2",
        // ObjectGlow, VolumetricMirror, Volumetric
        "RayInitObjectGlow", "RayCalcObjectGlow", "VolSetupLightParams", "VolSetupObjParams",
        "VolSetupObjParams2", "VolSetupVerticalInit", "VolCalcLights",
        // Epilogue
        "DrawBanner"};
    EXPECT_EQ(CallNames(), expected);

    // Some arguments are derived: 0.07 is frame index 7 divided by 100, and 0.015625 is 1/64, one
    // column of the render width.
    const std::string frame = Ptr(frame_.data());
    EXPECT_EQ(FindCall("AnimateFrame"), "AnimateFrame(7,1,0,3.25)");
    EXPECT_EQ(FindCall("AnimateMeshGroups"), "AnimateMeshGroups(7.25)");
    EXPECT_EQ(FindCall("SetupRayBox"), "SetupRayBox(48,16)");
    EXPECT_EQ(FindCall("ProceduralSpacesCalc"), "ProceduralSpacesCalc(0,0.07)");
    EXPECT_EQ(FindCall("GenActTexture"), "GenActTexture(7)");
    EXPECT_EQ(FindCall("GenxyzDummy"), "GenxyzDummy(7,0,0,0)");
    EXPECT_EQ(FindCall("CheckCalcMirr"), "CheckCalcMirr(4)");
    EXPECT_EQ(FindCall("SetupShadowAllTable"), "SetupShadowAllTable(2,64,48)");
    EXPECT_EQ(FindCall("SetupShadowObjObjTable"), "SetupShadowObjObjTable(0)");
    EXPECT_EQ(FindCall("RayRenderPass1"), "RayRenderPass1(64,48,48,64,32," + frame + ")");
    EXPECT_EQ(FindCall("RayRenderPass2"), "RayRenderPass2(64,48,4,4,64," + frame + ",0.015625)");
    EXPECT_EQ(FindCall("RayInitObjectGlow"), "RayInitObjectGlow(64,48,4,4)");
    EXPECT_EQ(FindCall("VolSetupLightParams"), "VolSetupLightParams(0.005)");
    EXPECT_EQ(FindCall("DrawBanner"), "DrawBanner(" + frame + ",64,14)");
}

// Stages in present must run at least once and those in absent not at all; a stage in neither list
// is left unchecked.
struct GateCase {
    const char* name;
    std::function<void()> setup;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST_F(FrameDriverTest, SettingsOpenAndCloseTheGates) {
    const std::vector<GateCase> cases = {
        {"gridsize 1", [] { Config.gridsize = 1; }, {"RayRenderPass1"}, {"RayRenderPass2"}},
        {"gridonly", [] { Config.gridonly = 1; }, {"RayRenderPass1"}, {"RayRenderPass2"}},
        {"reflection off",
         [] {
             // The recorder still reports a mirror, so the absent mirror stages prove that the
             // setting closes the gate and not the lack of a mirror.
             Config.reflection = 0;
             Recorder().mirrorResult = 1;
         },
         {"PreselectMirrorInitTables", "SetupShadowAllTable"},
         {"CheckCalcMirr", "SetupPlaneCutBoxes", "SetupShadowAllTableMirr", "VolCalcMirrorLights"}},
        {"mirror in view",
         [] { Recorder().mirrorResult = 1; },
         {"SetupPlaneCutBoxes", "FlushMirrBspTable", "SetupNearMirrTable", "SetupMirrObjPairTable",
          "SetupShadowAllTableMirr", "VolSetupObjDist", "VolCalcMirrorLights"},
         {"SetupShadowAllTable"}},
        {"mirror without volumirror",
         [] {
             Recorder().mirrorResult = 1;
             Config.volumirror = 0;
         },
         {"SetupShadowAllTableMirr", "VolSetupLightParams"},
         {"VolSetupObjDist", "VolCalcMirrorLights"}},
        {"volumetric off",
         [] {
             // As with reflection, the recorder claims a drawn volume, so smoothing and painting
             // can only be missing because of the setting.
             Config.volumetric = 0;
             Recorder().volumetricDrawn = true;
         },
         {"RayRenderPass2"},
         {"RayInitObjectGlow", "RayCalcObjectGlow", "VolSetupLightParams", "VolSetupObjParams",
          "VolSetupObjParams2", "VolCalcLights", "LightSmoothing", "PaintVolumetric"}},
        {"volumetric drawn",
         [] { Recorder().volumetricDrawn = true; },
         {"LightSmoothing", "PaintVolumetric"},
         {}},
        {"checkvisibles off",
         [] {
             // Two planes are reported, which would run the search and update stages if the check
             // were on.
             Config.checkvisibles = 0;
             Recorder().bspPlaneCount = 2;
         },
         {"GenObjectVisibility"},
         {"BspSetupTable", "BspRemoveUnseen", "BspSearchHidden", "BspUpdateLRTopTable"}},
        {"bsp planes in view",
         [] { Recorder().bspPlaneCount = 2; },
         {"BspSetupTable", "BspRemoveUnseen", "BspSearchHidden", "BspUpdateLRTopTable"},
         {}},
        {"alias 7",
         [] { Config.alias = 7; },
         {"FillGridBlocks", "AntiAliasIdEdges"},
         {"SmoothMaskedPixels"}},
        {"alias 6",
         [] { Config.alias = 6; },
         {"SmoothMaskedPixels"},
         {"FillGridBlocks", "AntiAliasIdEdges"}},
        {"alias 5",
         [] { Config.alias = 5; },
         {},
         {"FillGridBlocks", "AntiAliasIdEdges", "SmoothMaskedPixels"}},
        {"area lights and radiosity",
         [] {
             Config.arealightmaxnodes = 1;
             Config.radiosity = 1;
         },
         {"SetAreaLightData", "SetAreaRadioLightData"},
         {}},
        {"showtimes", [] { Config.showtimes = 1; }, {"DrawOverlayText"}, {"ShowObjectInfo"}},
        {"editor",
         [] {
             // Both switches are on to show that the editor display takes precedence over the time
             // overlay.
             Config.editor = 1;
             Config.showtimes = 1;
         },
         {"ShowObjectInfo"},
         {"DrawOverlayText"}},
    };
    for (const auto& c : cases) {
        // Without a fresh SetUp, the settings of earlier cases would leak into this one.
        SetUp();
        c.setup();
        ASSERT_TRUE(Render()) << c.name;
        for (const auto& stage : c.present)
            EXPECT_GT(CountCalls(stage), 0) << c.name << ": " << stage;
        for (const auto& stage : c.absent)
            EXPECT_EQ(CountCalls(stage), 0) << c.name << ": " << stage;
    }
}

TEST_F(FrameDriverTest, GateArgumentsFollowTheSettings) {
    Config.gridsize = 1;
    ASSERT_TRUE(Render());
    // Without a grid the third argument is 47, against 48 in the default run.
    EXPECT_EQ(FindCall("RayRenderPass1"),
              "RayRenderPass1(64,48,47,64,32," + Ptr(frame_.data()) + ")");

    SetUp();
    // The setting is the number of passes, hence three calls of each stage. Frame 7 picks focus[7]
    // = 10, and the last argument, 9990, equals 100 * 100 - 10.
    Config.depthoffield = 3;
    Recorder().focus[7] = 10.0f;
    ASSERT_TRUE(Render());
    EXPECT_EQ(CountCalls("DofExpandFrame"), 3);
    EXPECT_EQ(CountCalls("DepthOfField"), 3);
    EXPECT_EQ(FindCall("DepthOfField"),
              "DepthOfField(64,48,4,4," + Ptr(frame_.data()) + ",64,100,10,9990)");

    SetUp();
    Config.gridsize = 16;
    Recorder().volumetricDrawn = true;
    ASSERT_TRUE(Render());
    // From the depth-of-field block on the grid is 4 whatever gridsize is.
    EXPECT_EQ(FindCall("RayRenderPass2").substr(0, 27), "RayRenderPass2(64,48,16,16,");
    EXPECT_EQ(FindCall("RayInitObjectGlow"), "RayInitObjectGlow(64,48,4,4)");
    EXPECT_EQ(FindCall("PaintVolumetric").substr(0, 30), "PaintVolumetric(64,48,4,4,2,1,");

    SetUp();
    Config.alias = 7;
    ASSERT_TRUE(Render());
    EXPECT_EQ(FindCall("AntiAliasIdEdges"), "AntiAliasIdEdges(" + Ptr(frame_.data()) +
                                                ",64,0,0,64,48," + Ptr(Buffers.SampleBuffer.get()) +
                                                ",4,4,64,48,4140831)");
}

TEST_F(FrameDriverTest, BlockTimesGoToTheirTableEntriesExactly) {
    // These three settings open the optional blocks, so that each stage listed below is called and
    // adds its ticks.
    Config.alias = 7;
    Config.depthoffield = 2;
    Recorder().volumetricDrawn = true;
    // Stage -> (ticks of one call, time-table entry).
    const std::map<std::string, std::pair<int64_t, int>> work = {
        {"SetupLineValues", {110'000, 1}},      {"GenObjectVisibility", {1'230'000, 5}},
        {"BspSetupTable", {210'000, 10}},       {"CheckCalcMirr", {310'000, 11}},
        {"LightSelectInit", {410'000, 12}},     {"RayRenderPass1", {2'510'000, 2}},
        {"RayRenderPass2", {3'610'000, 3}},     {"FillGridBlocks", {710'000, 15}},
        {"DofExpandFrame", {810'000, 13}},      {"RayInitObjectGlow", {910'000, 6}},
        {"VolSetupLightParams", {170'000, 14}}, {"VolCalcLights", {270'000, 7}},
        {"LightSmoothing", {370'000, 8}},       {"PaintVolumetric", {470'000, 9}},
    };
    std::array<uint64_t, 16> expected{};
    for (const auto& [stage, timing] : work) {
        Recorder().ticks[stage] = timing.first;
        // DofExpandFrame runs once per depth-of-field pass, here twice, so its entry gets 2 * 81 =
        // 162 hundredths before the clock step is added.
        int calls = stage == "DofExpandFrame" ? 2 : 1;
        // At 1 GHz, 10,000 ticks are 10 us, a hundredth of a millisecond: 1,230,000 ticks give
        // 123.
        expected[timing.second] += static_cast<uint64_t>(timing.first * calls / 10'000);
    }
    // Every timestamp read moves the clock by 10 us: one hundredth per block,
    // also for the empty block (entry 4).
    clock_.SetStepPerRead(10'000);
    uint64_t total = 0;
    for (int k = 1; k <= 15; ++k) {
        // Entry 5 thus becomes 123 + 1 = 124, and entry 4, which has no work, becomes 1.
        expected[k] += 1;
        total += expected[k];
    }

    ASSERT_TRUE(Render());
    for (int k = 1; k <= 15; ++k) {
        EXPECT_EQ(Timing.FrameStageTimes[k], expected[k]) << k;
        EXPECT_EQ(Timing.StageTimeTable[k], expected[k]) << k;
    }
    EXPECT_EQ(Timing.FrameTotal, total);
    EXPECT_EQ(Timing.GrandTotal, total);

    // A second identical frame separates the running sums, which double, from the frame total,
    // which starts over.
    ASSERT_TRUE(Render());
    EXPECT_EQ(Timing.StageTimeTable[5], 2 * expected[5]);
    EXPECT_EQ(Timing.FrameTotal, total);
    EXPECT_EQ(Timing.GrandTotal, 2 * total);
}

TEST_F(FrameDriverTest, ClosedGateIsStillTimedAndTenthsDeriveFromHundredths) {
    Config.gridonly = 1;
    Recorder().ticks["GenObjectVisibility"] = 1'230'000;
    ASSERT_TRUE(Render());
    // The clock stands still between reads here, so entry 5 holds exactly 123 hundredths, or 12.3
    // tenths.
    EXPECT_DOUBLE_EQ(StageTimeTenths(Timing, 5), 12.3);
    EXPECT_EQ(Timing.StageTimeTable[4], 0u);

    SetUp();
    Config.gridonly = 1;
    clock_.SetStepPerRead(20'000);
    ASSERT_TRUE(Render());
    EXPECT_EQ(CountCalls("RayRenderPass2"), 0);
    // The skipped pass still has its two timestamps, 20,000 ticks apart, which makes 2 hundredths.
    EXPECT_EQ(Timing.FrameStageTimes[3], 2u);
    EXPECT_EQ(Timing.FrameStageTimes[4], 2u);
}

TEST_F(FrameDriverTest, PrologueSetsTheFrameValues) {
    StageRecorder& r = Recorder();
    // The index is larger than the per-frame tables' used range and wraps: frame 12,345 reads
    // entry 2,345, while the frame time still uses the full index, 123.45.
    request_.frameIndex = 12'345;
    r.viewRange[2'345] = 200.0f;
    r.focus[2'345] = 3.0f;
    r.camera[0] = 10.0f;
    r.camera[1] = 20.0f;
    r.camera[2] = 30.0f;
    r.pyramid[0][0] = 0.0f, r.pyramid[1][0] = 0.0f, r.pyramid[2][0] = 1.0f;
    // Points 5 and 6 differ by (3, 4, 0), so the edge stored at index 6 has a squared length of 9
    // + 16 = 25.
    r.pyramid[0][5] = 1.0f, r.pyramid[1][5] = 2.0f, r.pyramid[2][5] = 3.0f;
    r.pyramid[0][6] = 4.0f, r.pyramid[1][6] = 6.0f, r.pyramid[2][6] = 3.0f;
    ASSERT_TRUE(Render());

    // A reference, so the checks after the second render read the new values.
    const FrameValues& v = FrameVars;
    EXPECT_FLOAT_EQ(v.ViewRange2, 40'000.0f);
    EXPECT_FLOAT_EQ(v.ViewRange, 200.0f);
    EXPECT_FLOAT_EQ(v.InvViewRange2, 1.0f / 40'000.0f);
    EXPECT_FLOAT_EQ(v.ViewRange2Scale, 65536.0f / 40'000.0f);
    EXPECT_FLOAT_EQ(v.FrameTime, 123.45f);
    EXPECT_FLOAT_EQ(v.ScreenStepX, 1.0f / 64);
    EXPECT_FLOAT_EQ(v.ScreenStepY, 1.0f / 48);
    EXPECT_FLOAT_EQ(v.ColumnRamp[4], 4.0f / 64);
    EXPECT_FLOAT_EQ(v.ColumnRamp[64], 1.0f);
    EXPECT_FLOAT_EQ(v.LightScale, 0.85f);
    EXPECT_FLOAT_EQ(v.LightAdd, 15.0f * 2.0f * 655.3344140625f);
    EXPECT_FLOAT_EQ(v.FadeScale, 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(v.FadeFalloff, 1.0f / 3.0f / 40'000.0f);
    EXPECT_FLOAT_EQ(v.InvVolNodes, 0.005f);
    EXPECT_FLOAT_EQ(v.HalfPi, 1.5707963f);
    EXPECT_EQ(v.BlockSizeX, 4);
    EXPECT_EQ(v.GridLevel, 2);
    // With all angles 0 the frustum is the pyramid itself.
    EXPECT_FLOAT_EQ(v.FrustumPointTable.z[0], 1.0f);
    EXPECT_FLOAT_EQ(v.FrustumPointTable.x[6], 4.0f);
    EXPECT_FLOAT_EQ(v.FrustumPointTable.dx[6], 3.0f);
    EXPECT_FLOAT_EQ(v.FrustumPointTable.dy[6], 4.0f);
    EXPECT_FLOAT_EQ(v.FrustumPointTable.dz[6], 0.0f);
    EXPECT_FLOAT_EQ(v.FrustumPointTable.len2[6], 25.0f);
    // This equals the camera position (10, 20, 30) plus frustum point 0, which is (0, 0, 1).
    EXPECT_EQ(v.RayOrigin, (std::array<float, 3>{10.0f, 20.0f, 31.0f}));
    EXPECT_EQ(FindCall("RaySetupxyzNull"), "RaySetupxyzNull(10,20,30)");

    // A heading of 90 degrees turns the view direction onto the y axis.
    r.camera[3] = 90.0f;
    ASSERT_TRUE(Render());
    // The sine and cosine of 90 degrees are not exact in floating point, so a tolerance replaces
    // the equality used above.
    EXPECT_NEAR(v.FrustumPointTable.x[0], 0.0f, 1e-6);
    EXPECT_NEAR(v.FrustumPointTable.y[0], 1.0f, 1e-6);
    EXPECT_NEAR(v.FrustumPointTable.z[0], 0.0f, 1e-6);
}

TEST_F(FrameDriverTest, LetterboxMovesTheTargetToTheBand) {
    Config.screenhalf = 1;
    Config.alias = 7;
    request_.renderHeight = 36;
    ASSERT_TRUE(Render());
    // The 36 rows are centred in 48, leaving (48 - 36) / 2 = 6 rows above the band. The passes
    // draw from there, but the banner still gets the start of the frame.
    const std::string band = Ptr(frame_.data() + 6 * kW);
    EXPECT_EQ(FindCall("RayRenderPass1"), "RayRenderPass1(64,36,36,64,32," + band + ")");
    EXPECT_EQ(FindCall("FillGridBlocks").substr(0, 16 + band.size()),
              "FillGridBlocks(" + band + ",");
    EXPECT_EQ(FindCall("DrawBanner"), "DrawBanner(" + Ptr(frame_.data()) + ",64,14)");
    // The incomplete grid row and column are masked relative to the band.
    for (int x = 0; x < kW; ++x) EXPECT_EQ(Pixel(x, 38), 0u) << x;
    for (int y = 0; y < kH; ++y) EXPECT_EQ(Pixel(60, y), (y >= 2 && y <= 38) ? 0u : 0xFFFFFFu) << y;
}

TEST_F(FrameDriverTest, IncompleteGridLinesAreMaskedOnlyWithAGrid) {
    ASSERT_TRUE(Render());
    // Row 44 and column 60 have no further grid line after them to complete their cells. The
    // column is masked down to row 44 and left white below it.
    for (int x = 0; x < kW; ++x) EXPECT_EQ(Pixel(x, 44), 0u) << x;
    for (int y = 0; y < kH; ++y) EXPECT_EQ(Pixel(60, y), y <= 44 ? 0u : 0xFFFFFFu) << y;
    EXPECT_EQ(Pixel(59, 10), 0xFFFFFFu);
    EXPECT_EQ(Pixel(10, 43), 0xFFFFFFu);

    SetUp();
    Config.gridsize = 1;
    ASSERT_TRUE(Render());
    EXPECT_TRUE(
        std::all_of(frame_.begin(), frame_.end(), [](uint32_t p) { return p == 0xFFFFFFu; }));
}

TEST_F(FrameDriverTest, GridLineObjectRowsAreClearedPerGridLine) {
    // The 0xAA pattern shows which bytes the driver writes.
    std::fill_n(Buffers.ShaGridLineTable.get(), kH * kGridLineRowBytes, uint8_t{0xAA});
    Recorder().objCount = 3;
    ASSERT_TRUE(Render());
    const uint8_t* t = Buffers.ShaGridLineTable.get();
    for (int line = 0; line < kH; ++line) {
        const uint8_t* row = t + line * kGridLineRowBytes;
        // With three objects, bytes 0 to 3 of every fourth row are cleared; byte 4 and the rows
        // between keep the pattern.
        bool gridLine = line % 4 == 0;
        EXPECT_EQ(row[0], gridLine ? 0 : 0xAA) << line;
        EXPECT_EQ(row[3], gridLine ? 0 : 0xAA) << line;
        EXPECT_EQ(row[4], 0xAA) << line;
    }
}

TEST_F(FrameDriverTest, DiagnosticsOverlayPrintsTheCounters) {
    Config.showtimes = 1;
    Config.flushperframe = 0;
    FrameVars.DebugCounters[0] = 12;
    FrameVars.DebugCounters[9] = 123'456'789;
    ASSERT_TRUE(Render());
    // One line per counter, 6 pixels apart: counter 10 is at 9 * 6 = 54 and counter 32 at 31 * 6 =
    // 186.
    EXPECT_EQ(CountCalls("DrawOverlayText"), 32);
    EXPECT_EQ(FindCall("DrawOverlayText"), "DrawOverlayText(264,0,c 1:000000012)");
    const auto& calls = Recorder().calls;
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawOverlayText(264,54,c10:123456789)"),
              calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "DrawOverlayText(264,186,c32:000000000)"),
              calls.end());

    // With flushing off the values survived the first render; now they must be zero after the
    // frame.
    Config.flushperframe = 1;
    FrameVars.Pass2FrameCounter = 32'767;
    ASSERT_TRUE(Render());
    EXPECT_EQ(FrameVars.DebugCounters[0], 0);
    EXPECT_EQ(FrameVars.Pass2FrameCounter, 0);
}

TEST_F(FrameDriverTest, RoundingIsNearestInsideTheFrameOnly) {
    std::fesetround(FE_UPWARD);
    // No rounding mode is negative, so the check also fails if the hook never runs.
    int seen = -1;
    Recorder().onCall = [&seen](const std::string& name) {
        if (name == "RayRenderPass1") seen = std::fegetround();
    };
    ASSERT_TRUE(Render());
    EXPECT_EQ(seen, FE_TONEAREST);
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    // The mode belongs to the thread, so it is put back for the tests that follow.
    std::fesetround(FE_TONEAREST);
}

TEST_F(FrameDriverTest, RefusesSizesOutsideItsBuffers) {
    // Three refusals: wider than the allocated buffers, zero width, and a valid size with the
    // buffers freed.
    request_.renderWidth = kW + 4;
    EXPECT_FALSE(Render());
    request_.renderWidth = 0;
    EXPECT_FALSE(Render());
    request_.renderWidth = kW;
    FreeRenderBuffers();
    EXPECT_FALSE(Render());
    EXPECT_TRUE(Recorder().calls.empty());
    EXPECT_EQ(Timing.GrandTotal, 0u);
}

TEST(FrameDriver, FillScreenRectClampsAndBlends) {
    std::vector<uint32_t> pixels(12, 0x808080u);
    FrameTarget target{pixels.data(), 4, 4, 3};
    // The four numbers are inclusive corners, so x from -5 to 10 is cut to 0 to 3 and only row 1
    // is filled.
    FillScreenRect(target, -5, 1, 10, 1, 255, 0, 0, false);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(pixels[i], (i / 4 == 1) ? 0xFF0000u : 0x808080u) << i;
    FillScreenRect(target, 0, 0, 0, 0, 255, 255, 255, true);
    // Blending averages each channel and drops the fraction: (128 + 255) / 2 gives 191, or 0xBF.
    EXPECT_EQ(pixels[0], 0xBFBFBFu);
    // Here the left corner lies beyond the right one, and in the next call the top lies below the
    // bottom; neither may draw.
    FillScreenRect(target, 3, 0, 2, 2, 0, 0, 0, false);
    FillScreenRect(target, 0, 2, 3, 1, 0, 0, 0, false);
    EXPECT_EQ(pixels[3], 0x808080u);
    EXPECT_EQ(pixels[11], 0x808080u);
    // A target without pixels must be ignored, not written to.
    FillScreenRect(FrameTarget{}, 0, 0, 3, 3, 0, 0, 0, false);
}

TEST(FrameDriver, BannerFollowsTheRenderWidth) {
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {320, 14}, {512, 15}, {640, 16}, {800, 17}, {1024, 18}, {1280, 19}, {1600, 14}, {64, 14}};
    // Widths 1600 and 64 get the same picture as 320, number 14.
    for (auto [width, picture] : cases) EXPECT_EQ(BannerPictureFor(width), picture) << width;
}

TEST(StageTable, RunOrderEntriesAndLogNames) {
    const auto& blocks = StageBlocks();
    std::vector<int> entries;
    std::vector<std::string> names;
    for (size_t i = 0; i < blocks.size(); ++i) {
        // Order is one-based and must match the position in the table, whereas time entries follow
        // their own numbering.
        EXPECT_EQ(blocks[i].order, static_cast<int>(i) + 1);
        entries.push_back(blocks[i].timeEntry);
        if (blocks[i].logName) names.emplace_back(blocks[i].logName);
    }
    EXPECT_EQ(entries, (std::vector<int>{1, 5, 10, 11, 12, 2, 3, 15, 13, 6, 14, 7, 8, 9, 4}));
    EXPECT_EQ(names.size(), 14u);
    // The last block, time entry 4, is the empty one and the only one without a log name.
    EXPECT_EQ(blocks.back().logName, nullptr);
}

}  // namespace
