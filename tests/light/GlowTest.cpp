// Object glow: grid points whose primary (or mirrored) hit glows get the glow
// texture's colour faded by the squared hit distance.

#include <algorithm>

#include "LightFixture.h"
#include "rayglowdepth.h"

namespace {

using lightfixture::kHeight;
using lightfixture::kWidth;
using lightfixture::LightTest;

// Runs the glow step on a small frame of hand-made hit records and reads the resulting colours
// from the volume buffer. SetUp makes a glowing and a plain sphere and fills the buffer with 777,
// so a word that was written can be told from one left alone. Run keeps the required order:
// RayInitObjectGlow decides whether a glowing object can be seen at all, then RayCalcObjectGlow
// adds colour at the grid points. Other tests check the row marks, which lines hold glow, and glow
// seen in mirrors.
constexpr int32_t kStep = 4;
constexpr uint16_t kRed = 0xF800;    // red channel full: 31744 on the glow scale
// In 5-6-5 bits this is red 16, green 32 and blue 16. Green has one bit more, so 16 x 1024 and 32
// x 512 both give 16384.
constexpr uint16_t kMixed = 0x8410;  // half of every channel: 16384, 16384, 16384

class GlowTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        glowing_ = SphereFile({0, 0, 0}, 1);
        Scene.ObjTable[glowing_].Glow = 0.5f;
        Scene.ObjTable[glowing_].GlowTex = 5;
        SolidTexture(5, kRed);
        plain_ = SphereFile({5, 0, 0}, 1);
        Visible({glowing_, plain_});
        // Every record: nothing hit, far away; the glow buffer full of junk.
        for (int32_t p = 0; p < kWidth * kHeight; ++p) {
            Record(p)[SampleObj] = Record(p)[SampleMirrObj] = -2;
            // Two floats belong to each pixel, and the first is the squared hit distance. At the
            // full view range a glow has faded to nothing.
            Buffers.DepthBuffer[2 * p] = FrameVars.ViewRange2;
            std::fill_n(Buffers.VolPixelBuffer[p].words, 4, 777);
        }
    }
    static void Visible(std::initializer_list<int32_t> objects) {
        // Starts the list over, so a test can replace the objects chosen in SetUp.
        Preselect.VisObjCount = 0;
        for (int32_t o : objects) Preselect.VisObjList[Preselect.VisObjCount++] = o;
    }
    static int32_t Pixel(int32_t x, int32_t y) { return y * kWidth + x; }
    // Changes a single record; hits placed earlier in the same test stay.
    static void Hit(int32_t x, int32_t y, int32_t object, float depth2, int32_t mirror = -2) {
        const int32_t p = Pixel(x, y);
        Record(p)[SampleObj] = object;
        Record(p)[SampleMirrObj] = mirror;
        Buffers.DepthBuffer[2 * p] = depth2;
    }
    static const int32_t* Vol(int32_t x, int32_t y) {
        return Buffers.VolPixelBuffer[Pixel(x, y)].words;
    }
    static void Run() {
        RayInitObjectGlow(kWidth, kHeight, kStep, kStep);
        RayCalcObjectGlow(kWidth, kHeight, kStep, kStep);
    }
    int32_t glowing_ = 0, plain_ = 0;
};

TEST_F(GlowTest, GlowFadesWithTheSquaredDistance) {
    struct Case {
        float depthShare;  // d² / ViewRange2
        int32_t red;
    } cases[] = {{0.0f, 15872}, {0.25f, 11904}, {1.0f, 0}};
    for (const Case& c : cases) {
        Hit(8, 4, glowing_, c.depthShare * FrameVars.ViewRange2);
        Run();
        EXPECT_EQ(Vol(8, 4)[0], c.red) << c.depthShare;
        EXPECT_EQ(Vol(8, 4)[1], 0);
        EXPECT_EQ(Vol(8, 4)[2], 0);
        EXPECT_EQ(Vol(8, 4)[3], 777) << "the fourth word is the smoothing's";
        EXPECT_EQ(Vol(9, 4)[0], 0) << "the neighbour record is cleared";
    }
}

TEST_F(GlowTest, LitRowMarksNineRowsAndTheFrame) {
    Hit(8, 12, glowing_, 0.0f);
    Run();
    EXPECT_EQ(FrameVars.VolumetricDrawnFlag, 1);
    EXPECT_EQ(FrameVars.GlowFlags[0], 1);
    for (int32_t y = 0; y < 40; ++y) {
        // Four grid rows to each side of row 12 reach from -4 to 28. Row -4 does not exist, so
        // eight of the nine marks are visible here.
        const bool marked = y % kStep == 0 && y <= 12 + 4 * kStep;
        EXPECT_EQ(Glow.LineVolFlag[y], marked ? 1 : 0) << y;
    }
}

TEST_F(GlowTest, MarksStayInsideTheLineTable) {
    Glow.LineVolFlag[LineVolFlagCount - 1] = 0;
    // The rows after this one would lie past the end of the table and have to be skipped, while
    // the four before it are marked as usual.
    MarkVolumeLines(LineVolFlagCount - 4, kStep, 4);
    EXPECT_EQ(Glow.LineVolFlag[LineVolFlagCount - 4], 1);
    EXPECT_EQ(Glow.LineVolFlag[LineVolFlagCount - 4 - 16], 1);
    EXPECT_EQ(Glow.LineVolFlag[LineVolFlagCount - 1], 0);
    MarkVolumeLines(4, kStep, 4);  // rows -12 .. -4 do not exist
    EXPECT_EQ(Glow.LineVolFlag[0], 1);
}

TEST_F(GlowTest, NothingGlowingLeavesTheBuffersAlone) {
    // The sphere is still visible and hit, but with no strength it does not count as glowing.
    Scene.ObjTable[glowing_].Glow = 0.0f;
    std::fill_n(Glow.LineVolFlag, LineVolFlagCount, 1);
    Hit(8, 4, glowing_, 0.0f);
    Run();
    EXPECT_EQ(FrameVars.GlowFlags[0], 0);
    EXPECT_EQ(FrameVars.VolumetricDrawnFlag, 0);
    // Without any glow in view the buffer is not even cleared, so the old 777 remains, on the grid
    // and beside it.
    EXPECT_EQ(Vol(8, 4)[0], 777);
    EXPECT_EQ(Vol(9, 4)[0], 777);
    EXPECT_EQ(Glow.LineVolFlag[0], 0) << "grid rows are cleared";
    EXPECT_EQ(Glow.LineVolFlag[44], 0);
    EXPECT_EQ(Glow.LineVolFlag[45], 1) << "between grid rows";
    EXPECT_EQ(Glow.LineVolFlag[48], 1) << "below the frame";
}

TEST_F(GlowTest, BlackTexelAddsNothing) {
    SolidTexture(5, 0);
    Hit(8, 4, glowing_, 0.0f);
    Run();
    // Zero rather than 777: a glowing object is in view, so the buffer was cleared. The frame is
    // still not flagged as drawn, because no colour was added.
    EXPECT_EQ(Vol(8, 4)[0], 0);
    EXPECT_EQ(FrameVars.VolumetricDrawnFlag, 0);
}

TEST_F(GlowTest, GlowSeenInAMirrorAddsWithTheMirrorsWeight) {
    // The glowing sphere is taken off the visible list, so it can be found just through the
    // mirror's list.
    Visible({plain_});
    Scene.ObjTable[plain_].Reflect = 128;
    Scene.ObjTable[plain_].SurfParam0 = 0.5f;
    Scene.ObjTable[plain_].Glow = 0.25f;
    Scene.ObjTable[plain_].GlowTex = 6;
    SolidTexture(6, kMixed);
    Preselect.MirrObjList[plain_][0] = glowing_;
    Preselect.MirrObjCount[plain_] = 1;
    // Distance 0 rules out any fading, so the expected sums depend on the strengths and the
    // mirror's weight of 0.5 alone.
    Hit(8, 4, plain_, 0.0f, glowing_);
    Run();
    // Own glow 0.25 x 16384 = 4096 per channel; mirrored 0.5 x 0.5 x 31744 red.
    EXPECT_EQ(Vol(8, 4)[0], 4096 + 7936);
    EXPECT_EQ(Vol(8, 4)[1], 4096);
    EXPECT_EQ(Vol(8, 4)[2], 4096);
}

TEST_F(GlowTest, GlowFlagFromObjectsSeenInVisibleMirrors) {
    Visible({plain_});
    Scene.ObjTable[plain_].Reflect = 128;
    Preselect.MirrObjCount[plain_] = 1;
    struct Case {
        int32_t seen;
        int32_t reflect;
        int32_t flag;
    } cases[] = {{plain_, 128, 0}, {glowing_, 128, 1}, {glowing_, 0, 0}};
    for (const Case& c : cases) {
        // Reset by hand, so the flag shows what this one call decided.
        FrameVars.GlowFlags[0] = 0;
        Preselect.MirrObjList[plain_][0] = c.seen;
        Scene.ObjTable[plain_].Reflect = c.reflect;
        RayInitObjectGlow(kWidth, kHeight, kStep, kStep);
        EXPECT_EQ(FrameVars.GlowFlags[0], c.flag) << c.seen << " " << c.reflect;
    }
}

TEST_F(GlowTest, PixelByPixelGridStaysInsideTheBuffer) {
    // The very last pixel: with a step of 1 there is no neighbour record after it that could be
    // cleared or written.
    Hit(kWidth - 1, kHeight - 1, glowing_, 0.0f);
    RayInitObjectGlow(kWidth, kHeight, 1, 1);
    RayCalcObjectGlow(kWidth, kHeight, 1, 1);
    EXPECT_EQ(Vol(kWidth - 1, kHeight - 1)[0], 15872);
}

}  // namespace
