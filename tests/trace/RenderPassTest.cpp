// The two render passes over small scenes seen through a pinhole of 64 x 48
// pixels with a grid step of 4: what pass 1 records per grid point, how pass
// 2 decides between filling, interpolating and tracing, the pixel rule, and
// the per-line and per-row lists.

#include <algorithm>
#include <cstdint>

#include "Config.h"
#include "TraceFixture.h"
#include "rayshadow_fkt.h"

namespace {

using tracefix::kHeight;
using tracefix::kWidth;
using tracefix::TraceTest;

constexpr uint32_t kGreen = 0x00FC00;  // a full green texel at full light
constexpr uint32_t kRed = 0xF80000;
constexpr int32_t kGridPoints = (kWidth / 4) * (kHeight / 4);

class PassTest : public TraceTest {
  protected:
    void SetUp() override {
        TraceTest::SetUp();
        UseTexture(1, green_);
        UseTexture(2, red_);
        UseTexture(3, blue_);
        UseTexture(4, white_);
        UseTexture(5, clear_);
        PinholeLines();
    }

    // The back wall at z 10 fills the whole view.
    int32_t Wall() {
        const int32_t n =
            AddBoundedPrimitive(Scene, {-50, 50, -50, 50, 10, 10}, 0, {-50, 50, -50, 50, 10, 10},
                                KindPlaneZ, 1, 0, {0, 0, -1}, {0, 0, 1, 1}, 1, false);
        Scene.ObjTable[n].Tex = 1;
        return n;
    }
    // A red ball in the middle of the view, about 22 pixels across.
    int32_t Ball() {
        const int32_t n = AddSphereObject(Scene, {0, 0, 6}, {0, 0, 0}, 2, 0, KindSphere, 2, 0, 1);
        Scene.ObjTable[n].Tex = 2;
        return n;
    }
    // A blue floor at ordinary y 3, seen in rows 34 and below, reflecting
    // half of what it mirrors.
    int32_t MirrorFloor(int32_t mirrorMap = 4) {
        const int32_t n =
            AddBoundedPrimitive(Scene, {-50, 50, 3, 3, 0, 50}, 0, {-50, 50, 3, 3, 0, 50},
                                KindPlaneY, 3, 0, {0, 1, 0}, {0, 0, 1, 1}, 1, false);
        ObjRecord& o = Scene.ObjTable[n];
        o.Tex = 3;
        o.Reflect = 128;
        o.MirrTex = mirrorMap;
        return n;
    }

    void Pass1() { RayRenderPass1(kWidth, kHeight, kHeight, kWidth, kWidth / 2, frame_.data()); }
    void Pass2() {
        FrameVars.Pass2FrameCounter = (FrameVars.Pass2FrameCounter + 1) % 32768;
        RayRenderPass2(kWidth, kHeight, 4, 4, kWidth, frame_.data(), FrameVars.ScreenStepX);
    }
    uint32_t Pixel(int32_t x, int32_t y) const {
        return frame_[static_cast<size_t>(y * kWidth + x)];
    }
    static int32_t Word(int32_t x, int32_t y, int32_t w) { return Sample(x, y).words[w]; }

    // The frame at full resolution: every pixel traced by pass 1 alone.
    std::vector<uint32_t> FullResolution() {
        FrameVars.BlockSizeX = FrameVars.BlockSizeY = 1;
        Config.gridsize = 1;
        Pass1();
        std::vector<uint32_t> full = frame_;
        FrameVars.BlockSizeX = FrameVars.BlockSizeY = 4;
        Config.gridsize = 4;
        return full;
    }

    std::vector<uint32_t> frame_ = std::vector<uint32_t>(kWidth * kHeight, 0);
    tracefix::TestTexture green_ = Solid(0x07E0), red_ = Solid(0xF800), blue_ = Solid(0x001F),
                          white_ = Solid(0xFFFF), clear_ = Solid(0);
};

// --- Pass 1 -----------------------------------------------------------------

TEST_F(PassTest, GridPointsRecordHitsAndMisses) {
    const int32_t ball = Ball();
    Prepare();
    Pass1();
    EXPECT_EQ(RenderPass.TracedRayCount, kGridPoints);
    // The centre looks straight at the ball, 4 units away.
    EXPECT_EQ(Word(32, 24, SampleObj), ball);
    EXPECT_EQ(Word(32, 24, SampleMirrObj), SampleNone);
    EXPECT_EQ(Word(32, 24, SampleLightR), 65536);
    EXPECT_NEAR(Buffers.DepthBuffer[2 * (24 * kWidth + 32)], 16.0f, 1e-3f);
    // A corner sees nothing: both words stay -2, the depth is the range.
    EXPECT_EQ(Word(0, 0, SampleObj), SampleNone);
    EXPECT_EQ(Word(0, 0, SampleMirrObj), SampleNone);
    EXPECT_EQ(Buffers.DepthBuffer[0], FrameVars.ViewRange2);
    // The three points inside each grid cell wait for pass 2.
    EXPECT_EQ(Word(2, 0, SampleObj), SampleNone);
    EXPECT_EQ(Word(0, 2, SampleObj), SampleNone);
    EXPECT_EQ(Word(34, 26, SampleObj), SampleNone);
    // The direction of each grid point is kept for the volumetric light.
    const RayDirEntry& e = Buffers.RayDirGrid[RayDirGridIndex(32, 24, kWidth)];
    EXPECT_NEAR(e.x, 0.0f, 1e-6f);
    EXPECT_NEAR(e.z, -1.0f, 1e-6f);
    EXPECT_EQ(RayDirGridIndex(32, 24, kWidth), 6u * 16u + 8u);
    // Pass 1 alone draws nothing when pass 2 follows.
    EXPECT_EQ(std::count(frame_.begin(), frame_.end(), 0u), kWidth * kHeight);
}

TEST_F(PassTest, LightCodesFadeWithTheSquaredDistance) {
    Ball();
    Prepare();
    FrameVars.FadeScale = 0.5f;
    FrameVars.FadeFalloff = 0.5f / 100.0f;  // range 10
    FrameVars.LightScale = 0.85f;
    FrameVars.LightAdd = 1000.0f;
    Pass1();
    // No light reaches the ball: (0 * 0.85 + 1000) * (0.5 - 16 * 0.005).
    EXPECT_EQ(Word(32, 24, SampleLightG), 420);
}

TEST_F(PassTest, LightRenderFlagAlternatesFromOne) {
    Prepare();
    std::vector<int> flags;
    for (int i = 0; i < 4; ++i) {
        Pass1();
        flags.push_back(RenderPass.LightRenderFlag);
    }
    EXPECT_EQ(flags, (std::vector<int>{1, 2, 1, 2}));
}

TEST_F(PassTest, EachChunkListServesItsOwnColumns) {
    const int32_t wall = Wall();
    Prepare();
    Preselect.ColumnChunkBits[wall] = 1u << 5;  // columns 20..23 of 64
    Pass1();
    for (int32_t x = 0; x < kWidth; x += 4) {
        EXPECT_EQ(Word(x, 24, SampleObj), x == 20 ? wall : SampleNone) << x;
    }
    // Objects outside the grid line's rows are left out too.
    ViewPlane.ObjRowSpan[wall] = {10, 20};
    Preselect.ColumnChunkBits[wall] = 0xFFFF;
    Pass1();
    EXPECT_EQ(Word(20, 8, SampleObj), SampleNone);
    EXPECT_EQ(Word(20, 12, SampleObj), wall);
    EXPECT_EQ(Word(20, 24, SampleObj), SampleNone);
}

TEST_F(PassTest, TheLastHitMovesToTheFrontOfItsChunk) {
    const int32_t ball = Ball();
    const int32_t wall = Wall();
    Prepare();
    Pass1();
    // The last grid line only meets the wall: it leads every chunk list.
    for (int32_t k = 0; k < ColumnChunkCount; ++k) {
        ASSERT_EQ(RenderPass.ChunkObjCount[k], 2);
        EXPECT_EQ(RenderPass.ChunkObjList[k][0], wall);
        EXPECT_EQ(RenderPass.ChunkObjList[k][1], ball);
    }
}

TEST_F(PassTest, ShadowCandidatesOfALineComeFromTheLightsQuadrants) {
    Wall();
    Prepare();
    const int32_t light = 3;
    PreselectState& p = Preselect;
    p.FrameLightList[0] = light;
    p.FrameLightCount = 1;
    // The last grid line (44) lies in the lower half: quadrants 3 and 4.
    p.QuadShaList[2][light][0] = 7, p.QuadShaList[2][light][1] = 8;
    p.QuadShaCount[2][light] = 2;
    p.QuadShaList[3][light][0] = 9;
    p.QuadShaCount[3][light] = 1;
    p.QuadShaList[0][light][0] = 10;
    p.QuadShaCount[0][light] = 1;
    p.LightObjLineRange[light][7] = {0, 63, 40, 47};
    p.LightObjLineRange[light][8] = {0, 63, 0, 43};
    p.LightObjLineRange[light][9] = {0, 63, 44, 44};
    p.LightObjLineRange[light][10] = {0, 63, 0, 47};
    RenderPass.LineShaCount[0][5] = 99;  // lights not selected hold nothing
    Pass1();
    const RenderPassState& r = RenderPass;
    ASSERT_EQ(r.LineShaCount[0][light], 1);
    EXPECT_EQ(r.LineShaList[0][light][0], 7);
    ASSERT_EQ(r.LineShaCount[1][light], 1);
    EXPECT_EQ(r.LineShaList[1][light][0], 9);
    EXPECT_EQ(r.LineShaCount[0][5], 0);
    EXPECT_EQ(r.ShaListHalf, 1);
    EXPECT_EQ(r.ShaLineRow, Buffers.ShaGridLineTable.get() + 44 * kGridLineRowBytes);
}

TEST_F(PassTest, AMirrorReflectsWhatItsListHolds) {
    const int32_t floor = MirrorFloor();
    const int32_t wall = Wall();
    Prepare();
    EveryObjectInEveryMirror();
    Pass1();
    // Grid point (32, 40) looks down onto the floor 3 / 0.5 = 6 units ahead;
    // its reflection rises to the wall at z 10.
    ASSERT_EQ(Word(32, 40, SampleObj), floor);
    EXPECT_EQ(Word(32, 40, SampleMirrObj), wall);
    EXPECT_EQ(Word(32, 40, SampleMirrLightG), 65536);
    const size_t p = 40 * kWidth + 32;
    EXPECT_NEAR(Buffers.DepthBuffer[2 * p], 36 + 9, 1e-3f);
    EXPECT_NEAR(Buffers.DepthBuffer[2 * p + 1], 16 + 4, 1e-3f);
    EXPECT_EQ(RenderPass.LineMirrorFlag[40], 1);
    EXPECT_EQ(RenderPass.LineMirrorFlag[20], 0);
    EXPECT_EQ(RenderPass.MirrPairFlags[floor][wall] & 1, 1);
    // The wall was seen in the floor from row 36 to the last grid row.
    const MirrSeenRect& box = RenderPass.MirrSeenBox[wall];
    EXPECT_EQ(box.Top, 36 - 4);
    EXPECT_EQ(box.Bottom, 44);
    EXPECT_EQ(box.Left, -4);
    EXPECT_EQ(box.Right, 60);
    // Blue floor at half weight mixed with the green wall at half weight.
    Pass2();
    EXPECT_EQ(Pixel(30, 41), 0x007E7Cu);
    EXPECT_EQ(Pixel(30, 20), kGreen);
}

TEST_F(PassTest, NoReflectionWithoutAMirrorTexelAndDarkWithoutAnything) {
    const int32_t floor = MirrorFloor(5);  // mirror map all 0
    Wall();
    Prepare();
    EveryObjectInEveryMirror();
    Pass1();
    EXPECT_EQ(Word(32, 40, SampleMirrObj), SampleNone);

    Scene.ObjTable[floor].MirrTex = 4;
    Preselect.MirrObjCount[floor] = 0;  // nothing to be seen in it
    const int32_t mirrorWords[] = {SampleMirrU, SampleMirrV, SampleMirrLightR, SampleMirrLightG,
                                   SampleMirrLightB};
    for (int32_t w : mirrorWords) Buffers.SampleBuffer[40 * kWidth + 32].words[w] = 12345;
    Pass1();
    EXPECT_EQ(Word(32, 40, SampleMirrObj), SampleMissed);
    EXPECT_EQ(RenderPass.LineMirrorFlag[40], 0);
    for (int32_t w : mirrorWords) EXPECT_EQ(Word(32, 40, w), 12345);
    // The dark mirror shows its own colour at its weight: blue 31 x 8 / 2.
    Pass2();
    EXPECT_EQ(Pixel(30, 41), 0x00007Cu);
}

TEST_F(PassTest, WithoutPass2TheGridPointsAreTheFrame) {
    Ball();
    Wall();
    Prepare();
    const std::vector<uint32_t> full = FullResolution();
    EXPECT_EQ(full[24 * kWidth + 32], kRed);
    EXPECT_EQ(full[2 * kWidth + 3], kGreen);
    EXPECT_EQ(std::count(full.begin(), full.end(), 0u), 0);
}

// --- Pass 2 -----------------------------------------------------------------

TEST_F(PassTest, AgreeingBlocksAreFilledWithoutTracing) {
    Wall();
    Prepare();
    Pass1();
    Pass2();
    EXPECT_EQ(RenderPass.TracedRayCount, kGridPoints);
    for (int32_t y = 0; y < kHeight - 4; ++y) {
        for (int32_t x = 0; x < kWidth - 4; ++x) ASSERT_EQ(Pixel(x, y), kGreen) << x << ", " << y;
    }
    // The inner points were never needed.
    EXPECT_EQ(Word(2, 2, SampleObj), SampleNone);
}

TEST_F(PassTest, EmptyBlocksAreNotDrawn) {
    Ball();
    Prepare();
    std::fill(frame_.begin(), frame_.end(), 0xABCDEFu);
    Pass1();
    Pass2();
    EXPECT_EQ(Pixel(1, 1), 0xABCDEFu);
    EXPECT_EQ(Pixel(33, 25), kRed);
}

TEST_F(PassTest, EdgesAreTracedAndTheFrameMatchesFullResolution) {
    Ball();
    Wall();
    Prepare();
    const std::vector<uint32_t> full = FullResolution();
    std::fill(frame_.begin(), frame_.end(), 0u);
    Pass1();
    const int32_t grid = RenderPass.TracedRayCount;
    Pass2();
    const int32_t traced = RenderPass.TracedRayCount - grid;
    EXPECT_GT(traced, 50);
    EXPECT_LT(traced, (kWidth - 4) * (kHeight - 4) / 3);
    int32_t differing = 0;
    for (int32_t y = 0; y < kHeight - 4; ++y) {
        for (int32_t x = 0; x < kWidth - 4; ++x) {
            if (Pixel(x, y) != full[static_cast<size_t>(y * kWidth + x)]) ++differing;
        }
    }
    // Only where the ball's rim cuts into a block without reaching a corner.
    EXPECT_LE(differing, 24);
}

TEST_F(PassTest, ACornerDifferingOnlyInItsShadowBitsIsTracedInDetail) {
    Wall();
    Prepare();
    Pass1();
    Buffers.SampleBuffer[16 * kWidth + 16].words[SampleLightBits] = 1;
    Pass2();
    // The four blocks around (16, 16): their inner points and the pixels
    // next to each sub-block corner.
    EXPECT_GT(RenderPass.TracedRayCount, kGridPoints);
    EXPECT_EQ(Word(18, 16, SampleObj), 0);
    EXPECT_EQ(Word(14, 14, SampleObj), 0);
    EXPECT_EQ(Word(18, 8 + 2, SampleObj), SampleNone) << "untouched blocks keep their marks";
    EXPECT_EQ(Pixel(17, 17), kGreen);
}

TEST_F(PassTest, MirrorBlocksAgreeingOnTheirReflectionAreFilled) {
    const int32_t floor = MirrorFloor();
    Wall();
    Prepare();
    EveryObjectInEveryMirror();
    Pass1();
    Pass2();
    // Rows 36..43 show the floor only: no point inside them was traced.
    for (int32_t y = 36; y < 44; y += 4) {
        for (int32_t x = 0; x < kWidth - 4; x += 4) {
            EXPECT_EQ(Word(x + 2, y + 2, SampleObj), SampleNone) << x << ", " << y;
        }
    }
    EXPECT_EQ(Pixel(13, 39), 0x007E7Cu);
    // The lists of the mirror were rebuilt from what pass 1 saw, and the
    // pair flags are clear for the next frame.
    EXPECT_EQ(Preselect.MirrObjCount[floor], 1);
    EXPECT_EQ(RenderPass.MirrPairFlags[floor][1], 0);
}

TEST_F(PassTest, TwoByTwoSubBlocksCompleteFromTheirCorners) {
    Ball();
    Wall();
    Prepare();
    Pass1();
    Pass2();
    // Every pixel of the drawn area holds a record now or was filled.
    for (int32_t y = 0; y < kHeight - 4; ++y) {
        for (int32_t x = 0; x < kWidth - 4; ++x) {
            ASSERT_NE(Pixel(x, y), 0u) << x << ", " << y;
        }
    }
}

TEST_F(PassTest, TracedSubBlocksAreMarkedForTheAntiAliasing) {
    Ball();
    Wall();
    Prepare();
    Config.alias = 6;
    uint32_t* marks = Buffers.EffectFrames[3].get();
    std::fill(marks, marks + kWidth * kHeight, 0u);
    Pass1();
    Pass2();
    const uint32_t counter = static_cast<uint32_t>(FrameVars.Pass2FrameCounter);
    int32_t marked = 0;
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const uint32_t m = marks[y * kWidth + x];
            if ((m & 0x7FFF) == counter) {
                ++marked;
                EXPECT_EQ(marks[y * kWidth + (x & ~15)] >> 15, counter) << x << ", " << y;
            }
        }
    }
    EXPECT_GT(marked, 20);
    EXPECT_EQ(marks[0], 0u) << "the wall's corner was filled, not traced";
}

// The node walks read the objects' reach from a table the passes take at
// their start; a call after the pass, when objects may have moved, must
// read the objects again.
TEST_F(PassTest, PassesLeaveNoReachTableBehind) {
    Pass1();
    EXPECT_EQ(NodeReach.Valid, 0);
    Pass2();
    EXPECT_EQ(NodeReach.Valid, 0);
}

TEST_F(PassTest, PassesRefuseSizesTheBuffersDoNotHold) {
    Wall();
    Prepare();
    RayRenderPass1(kWidth * 2, kHeight, kHeight, kWidth * 2, kWidth, frame_.data());
    EXPECT_EQ(RenderPass.TracedRayCount, 0);
    Pass1();
    RayRenderPass2(kWidth, kHeight, 3, 3, kWidth, frame_.data(), FrameVars.ScreenStepX);
    RayRenderPass2(kWidth, kHeight * 2, 4, 4, kWidth, frame_.data(), FrameVars.ScreenStepX);
    EXPECT_EQ(std::count(frame_.begin(), frame_.end(), 0u), kWidth * kHeight);
    ResetFrameCounters();
    EXPECT_EQ(RenderPass.TracedRayCount, 0);
    EXPECT_EQ(RenderPass.TracedRayTotal, kGridPoints);
}

// --- Pixel rule and fills -----------------------------------------------------

class PixelRuleTest : public PassTest {
  protected:
    SampleRecord Record(int32_t object, int32_t mirror, int32_t u, int32_t v, int32_t light,
                        int32_t mirrLight = 65536) {
        SampleRecord r{};
        int32_t* w = r.words;
        w[SampleObj] = object, w[SampleMirrObj] = mirror;
        w[SampleU] = u, w[SampleV] = v;
        w[SampleLightR] = w[SampleLightG] = w[SampleLightB] = light;
        w[SampleMirrLightR] = w[SampleMirrLightG] = w[SampleMirrLightB] = mirrLight;
        return r;
    }
    // Texture 6: column x holds a grey of blue x * 4, green x * 8, red x * 4.
    void GreyRamp() {
        ramp_.side = 8;
        ramp_.texels.resize(64);
        for (int32_t i = 0; i < 64; ++i) {
            const uint16_t g = static_cast<uint16_t>(i % 8);
            ramp_.texels[static_cast<size_t>(i)] =
                static_cast<uint16_t>((g * 4) << 11 | (g * 8) << 5 | g * 4);
        }
        UseTexture(6, ramp_);
    }
    tracefix::TestTexture ramp_;
};

TEST_F(PixelRuleTest, TexelsBlendAndScaleByTheirLightCodes) {
    GreyRamp();
    const int32_t obj = Ball();
    Scene.ObjTable[obj].Tex = 6;
    // Column 1 at full light: 4 x 8, 8 x 4, 4 x 8.
    EXPECT_EQ(ShadeSampleRecord(Record(obj, SampleNone, 1 << 16, 0, 65536)), 0x202020u);
    // Half way between columns 1 and 2, at half light.
    EXPECT_EQ(ShadeSampleRecord(Record(obj, SampleNone, (1 << 16) + 0x8000, 0, 32768)), 0x181818u);
    // Beyond full light the channels stop at 248 and 252; below zero at 0.
    Scene.ObjTable[obj].Tex = 4;
    EXPECT_EQ(ShadeSampleRecord(Record(obj, SampleNone, 0, 0, 3 * 65536)), 0xF8FCF8u);
    EXPECT_EQ(ShadeSampleRecord(Record(obj, SampleNone, 0, 0, -5000)), 0u);
    EXPECT_EQ(ShadeSampleRecord(Record(SampleNone, SampleNone, 0, 0, 65536)), 0u);
    // Texture numbers outside the table read black.
    Scene.ObjTable[obj].Tex = 9999;
    EXPECT_EQ(ShadeSampleRecord(Record(obj, SampleNone, 0, 0, 65536)), 0u);
}

// The blend weighs the four texels around (u, v) with (256 - fx or fx) x
// (256 - fy or fy); full channels at every fraction must not spill into their
// neighbours.
TEST_F(PixelRuleTest, BlendOfFullChannelsMatchesTheFourWeights) {
    const int32_t obj = Ball();
    Scene.ObjTable[obj].Tex = 6;
    const uint16_t kQuads[][4] = {{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
                                  {0xF800, 0x07E0, 0x001F, 0xFFFF},
                                  {0x07E0, 0xFFFF, 0x0000, 0xF81F},
                                  {0x0000, 0xFFFF, 0xFFFF, 0x0000}};
    const int32_t kFractions[] = {0, 1, 127, 128, 255};
    for (const auto& q : kQuads) {
        // Texels (0, 0), (1, 0), (0, 1), (1, 1) of a 2 x 2 texture.
        tracefix::TestTexture tex{{q[0], q[1], q[2], q[3]}, 2};
        UseTexture(6, tex);
        for (int32_t fx : kFractions) {
            for (int32_t fy : kFractions) {
                const int32_t w[4] = {(256 - fx) * (256 - fy), fx * (256 - fy), (256 - fx) * fy,
                                      fx * fy};
                int32_t sum[3] = {};
                for (int k = 0; k < 4; ++k) {
                    sum[0] += w[k] * (q[k] >> 11);
                    sum[1] += w[k] * ((q[k] >> 5) & 0x3F);
                    sum[2] += w[k] * (q[k] & 0x1F);
                }
                const uint32_t expected = static_cast<uint32_t>(sum[0] >> 13) << 16 |
                                          static_cast<uint32_t>(sum[1] >> 14) << 8 |
                                          static_cast<uint32_t>(sum[2] >> 13);
                EXPECT_EQ(ShadeSampleRecord(Record(obj, SampleNone, fx << 8, fy << 8, 65536)),
                          expected)
                    << std::hex << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << std::dec
                    << " fx " << fx << " fy " << fy;
            }
        }
    }
}

TEST_F(PixelRuleTest, MirrorsMixTheirOwnAndTheMirroredColour) {
    const int32_t mirror = Ball();
    const int32_t seen = Wall();
    ObjRecord& m = Scene.ObjTable[mirror];
    m.Tex = 4, m.Reflect = 192, m.ReflInv = 64;
    // Dark: white at a quarter.
    EXPECT_EQ(ShadeSampleRecord(Record(mirror, SampleMissed, 0, 0, 65536)), 0x3E3F3Eu);
    // Mirror: a quarter of white, three quarters of the green wall at half
    // light: green 63 x 4 / 4 + 63 x 4 / 2 x 3 / 4 = 157.
    EXPECT_EQ(ShadeSampleRecord(Record(mirror, seen, 0, 0, 65536, 32768)), 0x3E9D3Eu);
}

TEST_F(PixelRuleTest, FillsStepAcrossAndDownTheBlock) {
    GreyRamp();
    const int32_t obj = Ball();
    Scene.ObjTable[obj].Tex = 6;
    PinholeLines();
    RenderPass.BlockStep = RenderPass.BlockLines = 4;
    RenderPass.StepShift = RenderPass.LineShift = 2;
    SampleRecord* s = Buffers.SampleBuffer.get();
    // u runs 0 .. 4 texels across, light full at the top and half at the bottom.
    s[0] = Record(obj, SampleNone, 0, 0, 65536);
    s[4] = Record(obj, SampleNone, 4 << 16, 0, 65536);
    s[4 * kWidth] = Record(obj, SampleNone, 0, 0, 32768);
    s[4 * kWidth + 4] = Record(obj, SampleNone, 4 << 16, 0, 32768);
    TexBlockFill(0, 0, kWidth, frame_.data());
    for (int32_t x = 0; x < 4; ++x) {
        const uint32_t top = (x * 4 * 8) & 0xFF;
        EXPECT_EQ(Pixel(x, 0), top << 16 | top << 8 | top) << x;
    }
    // Line 2: three quarters of the light.
    EXPECT_EQ(Pixel(2, 2), 0x303030u);
    EXPECT_EQ(Pixel(4, 0), 0u) << "the next block is not touched";
}

// A fill steps its words down the block's edges and across each line, then
// shades each pixel; however many pixels it shades at once, every pixel must
// be what the pixel rule makes of the record holding its stepped words. The
// corner values reach the ends of the word range (negative and over-full
// codes, coordinates that wrap), mirror weights outside 0..256, and the
// block shapes of every grid size.
TEST_F(PixelRuleTest, FilledPixelsMatchTheRuleOfTheirSteppedWords) {
    tracefix::TestTexture scattered;
    scattered.side = 8;
    uint32_t seed = 2024;
    for (int32_t i = 0; i < 64; ++i) {
        seed = seed * 1103515245u + 12345u;
        scattered.texels.push_back(static_cast<uint16_t>(seed >> 12));
    }
    scattered.texels[0] = 0xFFFF, scattered.texels[1] = 0, scattered.texels[9] = 0xF81F;
    UseTexture(6, scattered);
    const int32_t obj = Ball(), seen = Wall();
    Scene.ObjTable[obj].Tex = 6;
    Scene.ObjTable[seen].Tex = 6;

    constexpr int32_t kMax = INT32_MAX, kMin = INT32_MIN;
    // Corner values in the order top-left, top-right, bottom-left, bottom-right.
    const int32_t kCoordinates[][4] = {
        {0, 4 << 16, 0, 4 << 16},
        {(5 << 16) + 0x80, (1 << 16) + 0xFF, 0x3FFFF, (7 << 16) + 0x1234},
        {kMax, kMin, -1, 0x12345678}};
    const int32_t kCodes[][4] = {{65536, 65536, 32768, 32768},
                                 {0, 574126, 2748, 100000},
                                 {(1 << 24) - 1, (1 << 24) - 9, (1 << 24) - 20, 3},
                                 {1 << 24, 0, 5, (1 << 24) + 7},
                                 {(1 << 26) - 1, 1 << 25, (1 << 26) - 1, (1 << 26) - 1},
                                 {kMax, kMin, -5000, 70000},
                                 {-1, -1, -1, -1}};
    const int32_t kMirrors[] = {SampleNone, SampleMissed, seen};
    const int32_t kWeights[][2] = {{192, 64}, {256, 0}, {0, 256}, {300, -44}, {-10, 266}};
    struct Shape {
        int32_t cols, lines;
    };
    const Shape kShapes[] = {{4, 4}, {2, 2}, {8, 8}, {16, 16}, {8, 4},
                             {2, 4}, {4, 2}, {2, 1}, {1, 1}};
    constexpr int32_t kColumn = 8, kRow = 8;

    auto step = [](int32_t from, int32_t to, int32_t shift) {
        return static_cast<uint32_t>((int64_t{to} - from) >> shift);
    };
    auto shiftOf = [](int32_t size) {
        int32_t shift = 0;
        while ((1 << shift) < size) ++shift;
        return shift;
    };
    for (const Shape& shape : kShapes) {
        RenderPassState& r = RenderPass;
        r.BlockStep = shape.cols, r.BlockLines = shape.lines;
        r.StepShift = shiftOf(shape.cols), r.LineShift = shiftOf(shape.lines);
        for (const auto& uv : kCoordinates) {
            for (const auto& codes : kCodes) {
                for (int32_t mirror : kMirrors) {
                    for (const auto& weights : kWeights) {
                        Scene.ObjTable[obj].Reflect = weights[0];
                        Scene.ObjTable[obj].ReflInv = weights[1];
                        SampleRecord corner[4];
                        for (int k = 0; k < 4; ++k) {
                            // Each word gets its own mix of the corner values.
                            corner[k] = Record(obj, mirror, uv[k], uv[3 - k], codes[k]);
                            int32_t* w = corner[k].words;
                            w[SampleLightG] = codes[(k + 1) % 4];
                            w[SampleLightB] = codes[(k + 2) % 4];
                            w[SampleMirrU] = uv[(k + 1) % 4], w[SampleMirrV] = uv[(k + 2) % 4];
                            w[SampleMirrLightR] = codes[3 - k];
                            w[SampleMirrLightG] = codes[(k + 3) % 4];
                            w[SampleMirrLightB] = codes[k] / 2;
                        }
                        std::fill(frame_.begin(), frame_.end(), 0xDEADBEEFu);
                        const SampleRecord* const corners[4] = {&corner[0], &corner[1], &corner[2],
                                                                &corner[3]};
                        TexBlockFillCorners(corners, kColumn, kRow, kWidth, frame_.data(), false);
                        for (int32_t line = 0; line <= shape.lines; ++line) {
                            for (int32_t col = 0; col <= shape.cols; ++col) {
                                const uint32_t got = Pixel(kColumn + col, kRow + line);
                                if (line == shape.lines || col == shape.cols) {
                                    ASSERT_EQ(got, 0xDEADBEEFu) << "outside the block";
                                    continue;
                                }
                                SampleRecord expected = corner[0];
                                for (int w = SampleU; w <= SampleMirrLightB; ++w) {
                                    const int32_t* c[4] = {corner[0].words, corner[1].words,
                                                           corner[2].words, corner[3].words};
                                    uint32_t left = static_cast<uint32_t>(c[0][w]);
                                    uint32_t right = static_cast<uint32_t>(c[1][w]);
                                    for (int32_t j = 0; j < line; ++j) {
                                        left += step(c[0][w], c[2][w], r.LineShift);
                                        right += step(c[1][w], c[3][w], r.LineShift);
                                    }
                                    const uint32_t across =
                                        step(static_cast<int32_t>(left),
                                             static_cast<int32_t>(right), r.StepShift);
                                    expected.words[w] = static_cast<int32_t>(
                                        left + static_cast<uint32_t>(col) * across);
                                }
                                ASSERT_EQ(got, ShadeSampleRecord(expected))
                                    << "block " << shape.cols << " x " << shape.lines << " pixel "
                                    << col << ", " << line << " mirror " << mirror << " weights "
                                    << weights[0] << "/" << weights[1] << " codes " << codes[0]
                                    << " u " << uv[0];
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST_F(PixelRuleTest, InterpolationAveragesTwoRecords) {
    const int32_t obj = Ball();
    Scene.ObjTable[obj].ReflInv = 256;
    SampleRecord a = Record(obj, 5, 2 << 16, 4 << 16, 65536, 1000);
    SampleRecord b = Record(obj, 5, 4 << 16, 8 << 16, 32768, 3000);
    SampleRecord t{};
    InterpolateTexel(obj, 5, 3, 7, 10, frame_.data(), &t, &a, &b);
    EXPECT_EQ(t.words[SampleObj], obj);
    EXPECT_EQ(t.words[SampleMirrObj], 5);
    EXPECT_EQ(t.words[SampleLightBits], 3);
    EXPECT_EQ(t.words[SampleMirrLightBits], 7);
    EXPECT_EQ(t.words[SampleU], 3 << 16);
    EXPECT_EQ(t.words[SampleV], 6 << 16);
    EXPECT_EQ(t.words[SampleLightG], 49152);
    EXPECT_EQ(t.words[SampleMirrLightG], 2000);
    EXPECT_NE(frame_[10], 0u);
    SampleRecord m{};
    InterpolateMirrorTexel(SampleMissed, 1, &m, &a, &b);
    EXPECT_EQ(m.words[SampleMirrObj], SampleMissed);
    EXPECT_EQ(m.words[SampleMirrLightG], 0) << "no mirror object: no mirror words";
    InterpolateMirrorTexel(5, 1, &m, &a, &b);
    EXPECT_EQ(m.words[SampleMirrLightG], 2000);
    EXPECT_EQ(m.words[SampleU], 0);
}

// Each interpolated word is the floor of the mean of its two records, also
// where the sum leaves 32 bits; words the interpolation does not take (the
// mirror's without a mirror object, the masks' bits past word 13) keep their
// values.
TEST_F(PixelRuleTest, InterpolatedWordsAreTheFloorOfTheirMeans) {
    const int32_t obj = Ball();
    const int32_t kPairs[][2] = {{INT32_MAX, INT32_MAX},
                                 {INT32_MIN, INT32_MIN},
                                 {INT32_MAX, INT32_MIN},
                                 {-1, 0},
                                 {-3, 0},
                                 {3, 4},
                                 {-7, -8},
                                 {INT32_MIN, -1}};
    constexpr int32_t kKept = 0x5A5A5A5A;
    for (int32_t mirror : {SampleNone, SampleMissed, 5}) {
        for (size_t p = 0; p < std::size(kPairs); ++p) {
            SampleRecord a{}, b{}, t{};
            for (int w = 0; w < 16; ++w) {
                // Each word its own pair.
                const auto& pair = kPairs[(p + static_cast<size_t>(w)) % std::size(kPairs)];
                a.words[w] = pair[0], b.words[w] = pair[1], t.words[w] = kKept;
            }
            InterpolateTexel(obj, mirror, 1, 2, 0, nullptr, &t, &a, &b);
            for (int w = SampleU; w < 16; ++w) {
                const bool direct =
                    w == SampleU || w == SampleV || (w >= SampleLightR && w <= SampleLightB);
                const bool mirrored = w == SampleMirrU || w == SampleMirrV ||
                                      (w >= SampleMirrLightR && w <= SampleMirrLightB);
                const int64_t sum = int64_t{a.words[w]} + b.words[w];
                const int32_t mean = static_cast<int32_t>(sum >= 0 ? sum / 2 : (sum - 1) / 2);
                const int32_t expected = direct || (mirrored && mirror >= 0) ? mean : kKept;
                EXPECT_EQ(t.words[w], expected) << "word " << w << " mirror " << mirror;
            }
        }
    }
}

// --- Row set-up ---------------------------------------------------------------

TEST_F(PassTest, ColumnsGetTheChunkTheyLieIn) {
    SetupColumnChunkTable(640, 4);
    const RenderPassState& r = RenderPass;
    EXPECT_EQ(r.ColumnChunkTable[0].List, r.BlockChunkList[0]);
    EXPECT_EQ(r.ColumnChunkTable[39].List, r.BlockChunkList[0]);
    EXPECT_EQ(r.ColumnChunkTable[40].List, r.BlockChunkList[1]);
    EXPECT_EQ(r.ColumnChunkTable[639].Count, &r.BlockChunkCount[15]);
    // Widths that are not a multiple of 16 keep their last columns in chunk 15.
    SetupColumnChunkTable(650, 4);
    EXPECT_EQ(r.ColumnChunkTable[649].List, r.BlockChunkList[15]);
    EXPECT_EQ(r.ColumnChunkTable[400].List, r.BlockChunkList[400 / 40]);
}

TEST_F(PassTest, VisibleObjectsSplitIntoScreenHalvesAndBlockRows) {
    for (int i = 0; i < 3; ++i) Ball();
    Prepare();
    ViewPlane.ObjRowSpan[0] = {0, 10};   // upper half only
    ViewPlane.ObjRowSpan[1] = {20, 30};  // both (first line <= 4 + 24)
    ViewPlane.ObjRowSpan[2] = {29, 47};  // lower half only
    Preselect.ColumnChunkBits[0] = 1u << 3;
    Preselect.ColumnChunkBits[1] = 1u << 3 | 1u << 4;
    Preselect.ColumnChunkBits[2] = 1u << 4;
    SplitVisibleByHalf(4, kHeight);
    const RenderPassState& r = RenderPass;
    EXPECT_EQ(std::vector<int32_t>(r.UpperHalfObjList, r.UpperHalfObjList + r.UpperHalfObjCount),
              (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(std::vector<int32_t>(r.LowerHalfObjList, r.LowerHalfObjList + r.LowerHalfObjCount),
              (std::vector<int32_t>{1, 2}));
    SetupBlockRowLists(4, 8, kHeight);  // rows 8..12 of the upper half
    EXPECT_EQ(r.BlockChunkCount[3], 1);
    EXPECT_EQ(r.BlockChunkList[3][0], 0);
    EXPECT_EQ(r.BlockChunkCount[4], 0);
    SetupBlockRowLists(4, 28, kHeight);  // rows 28..32 of the lower half
    EXPECT_EQ(r.BlockChunkCount[3], 1);
    EXPECT_EQ(r.BlockChunkList[3][0], 1);
    EXPECT_EQ(r.BlockChunkCount[4], 2);
}

TEST_F(PassTest, RowRadioListHoldsTheCastersMarkedOnEitherLine) {
    PreselectState& p = Preselect;
    p.ShaObjList[0] = 3, p.ShaObjList[1] = 5, p.ShaObjList[2] = 7;
    p.ShaObjCount = 3;
    uint8_t* marks = Buffers.ShaGridLineTable.get();
    marks[8 * kGridLineRowBytes + 7] = 1;
    marks[12 * kGridLineRowBytes + 3] = 1;
    marks[16 * kGridLineRowBytes + 5] = 1;
    SetupBlockRowLists(4, 8, kHeight);
    const RenderPassState& r = RenderPass;
    EXPECT_EQ(std::vector<int32_t>(r.RowRadioList, r.RowRadioList + r.RowRadioCount),
              (std::vector<int32_t>{3, 7}));
}

TEST_F(PassTest, MirrorListsAreRebuiltFromWhatPass1Saw) {
    for (int i = 0; i < 4; ++i) Ball();
    Prepare();
    Scene.ObjTable[0].Reflect = 100;
    RenderPass.MirrPairFlags[0][1] = 1;
    RenderPass.MirrPairFlags[0][2] = 2;
    RenderPass.MirrPairFlags[0][3] = 3;
    SetupMirrorSeenLists();
    const RenderPassState& r = RenderPass;
    EXPECT_EQ(std::vector<int32_t>(Preselect.MirrObjList[0],
                                   Preselect.MirrObjList[0] + Preselect.MirrObjCount[0]),
              (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(std::vector<int32_t>(r.MirrObjShaList[0], r.MirrObjShaList[0] + r.MirrObjShaCount[0]),
              (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(r.MirrPairFlags[0][1], 0);
    EXPECT_EQ(r.MirrPairFlags[0][2], 2);
    EXPECT_EQ(r.MirrPairFlags[0][3], 0);
}

}  // namespace
