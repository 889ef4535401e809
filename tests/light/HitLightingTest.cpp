// Lighting of a hit on a floor (a y plane at light-space y 0 facing up) by
// point lights, against values worked out by hand: the angle term is shading
// curve 6 (1.999 cos²) at the rounded index of the light's angle, the
// highlight term curve 5 (1 on the lit side), the attenuation
// 1 - d² / Range².

#include <cmath>

#include "LightFixture.h"

namespace {

using lightfixture::kHeight;
using lightfixture::kWidth;
using lightfixture::LightTest;
using lightfixture::P3;

// Curve 6 at a signed index, from its definition.
float Curve6(int32_t index) {
    const float x = (static_cast<float>(index) + 0.5f) / 2048.0f;
    return 1.999f * x * x;
}

class HitLightingTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        floor_ = Plane(KindPlaneY, {-50, 50, 0, 0, -50, 50}, {0, 1, 0});
        ObjRecord& o = Scene.ObjTable[floor_];
        o.Pho = 0.5f;
        o.Phm = 5;
        o.Dii = 1.0f;
        o.Dim = 6;
        o.HitX = o.HitY = o.HitZ = 0.0f;
        RayVars.HitObj = floor_;
        // Incoming direction up: the floor's mirror direction is the same.
        SetIncoming({0, 1, 0});
    }

    // The floor's shading vectors as the surface step leaves them.
    static void SetIncoming(P3 d) {
        RayVars.RayDir[0] = d.x, RayVars.RayDir[1] = d.y, RayVars.RayDir[2] = d.z;
        Surface.SurfaceNormal[0] = 0, Surface.SurfaceNormal[1] = 1, Surface.SurfaceNormal[2] = 0;
        Surface.ReflectVector[0] = d.x, Surface.ReflectVector[1] = d.y;
        Surface.ReflectVector[2] = d.z;
    }

    int32_t AddLitLight(P3 pos, float range = 20.0f, P3 colour = {1.0f, 0.5f, 0.25f}) {
        const int32_t l = Light(pos, range, colour);
        int32_t& n = Preselect.ObjLightCount[floor_];
        Preselect.ObjLightList[floor_][n++] = l;
        return l;
    }

    // An occluder on the segment from (0, -8, 6) to the origin: a z plane
    // window at z = 3 whose mask texel there is set, with a colour texel
    // halving every channel (0 = opaque).
    int32_t Window(uint16_t colour) {
        const int32_t w = Plane(KindPlaneZ, {-3, 3, -6, -2, 3, 3}, {0, 0, -1});
        ObjRecord& o = Scene.ObjTable[w];
        o.ShaRayFlag = 1;
        o.TexAddU = -2.0f;
        o.TexAddV = -6.0f;
        o.TexScaleFixedX = o.TexScaleFixedY = 65536.0f;
        o.ShgTex = 100;
        o.MirrTex = 101;
        o.MirrKind = 1;
        o.ReflScale = 1.0f / 256.0f;
        SolidTexture(100, 1);
        SolidTexture(101, colour);
        return w;
    }

    // Pass 1: the caster on the current line's list of light 0.
    void CastOnLine(int32_t caster) {
        RenderPass.LineShaList[0][0][0] = caster;
        RenderPass.LineShaCount[0][0] = 1;
        Preselect.ShadowPairFlags[floor_][caster] = 1;
        Preselect.LightObjLineRange[0][caster] = {0, kWidth, 0, kHeight};
        SetRelTerms(0, {caster});
        RenderPass.ShaLineRow = lineRow_;
    }

    int32_t floor_ = 0;
    uint8_t lineRow_[MaxObjects] = {};
};

TEST_F(HitLightingTest, PointLightWithCurvesAndAttenuation) {
    // Light 10 away: d² = 100, Range² = 400 -> attenuation 0.75. Ly = -8 gives
    // the angle index round(-8 x 2047 / 10) = -1638.
    AddLitLight({0, -8, 6});
    struct Case {
        P3 incoming;
        float highlight;  // D x curve 5 + 1
    } cases[] = {{{0, 1, 0}, 0.5f + 1.0f}, {{0, -1, 0}, 1.0f}};
    for (const Case& c : cases) {
        SetIncoming(c.incoming);
        RayCalcHitLightsPass1(5, 0);
        const float expected = 65536.0f * 0.75f * c.highlight * Curve6(-1638);
        EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
        EXPECT_NEAR(HitLight.LightSum[1], expected * 0.5f, expected * 1e-4f);
        EXPECT_NEAR(HitLight.LightSum[2], expected * 0.25f, expected * 1e-4f);
    }
    EXPECT_EQ(Record()[SampleLitBits], 1);
    EXPECT_EQ(Record()[SampleLightBits], 0);
}

// Every shading curve where it lights the floor: with the light 10 away at
// (0, -8, 6) both the angle and the highlight term read index -1638 of their
// curve. The sums are worked out by hand from the curves' definitions at that
// index, as literal values.
struct LitRow {
    int32_t curve;
    float asAngleTerm;      // 65536 x 0.75 x (0.5 x 1 + 1) x curve
    float asHighlightTerm;  // 65536 x 0.75 x (0.5 x curve + 1) x 1
};

// clang-format off
const LitRow kLit[] = {
        {0, 24618.19f, 57358.06f},
        {1, 112725.1f, 86727.02f},
        {2, 59015.66f, 68823.89f},
        {3, 33539.99f, 60332.0f},
        {4, 9847.902f, 52434.63f},
        {5, 73728.0f, 73728.0f},
        {6, 94221.05f, 80559.02f},
        {7, 60235.24f, 69230.41f},
        {8, 20796.72f, 56084.24f},
        {9, 10518.73f, 52658.24f},
        {10, 93722.74f, 80392.91f},
        {11, 43489.82f, 63648.61f},
        {12, 117767.3f, 88407.77f},
        {13, 70699.89f, 72718.63f},
        {14, 131786.5f, 93080.83f},
        {15, 72691.66f, 73382.55f},
        {16, 95747.66f, 81067.89f},
};
// clang-format on

TEST_F(HitLightingTest, EachCurveLightsTheFloorAsWorkedOut) {
    AddLitLight({0, -8, 6});
    ObjRecord& o = Scene.ObjTable[floor_];
    for (const LitRow& row : kLit) {
        SCOPED_TRACE(row.curve);
        o.Phm = 5, o.Dim = row.curve;
        RayCalcHitLightsPass1(5, 0);
        EXPECT_NEAR(HitLight.LightSum[0], row.asAngleTerm, 2e-4f * row.asAngleTerm) << "angle";
        o.Phm = row.curve, o.Dim = 5;
        RayCalcHitLightsPass1(5, 0);
        EXPECT_NEAR(HitLight.LightSum[0], row.asHighlightTerm, 2e-4f * row.asHighlightTerm)
            << "highlight";
    }
}

TEST_F(HitLightingTest, ReachIsStrict) {
    // d² = 16² + 12² = 400 = Falloff: out of reach, in every operation.
    AddLitLight({0, -16, 12});
    RayCalcHitLightsPass1(5, 0);
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleLitBits], 0);
    RenderPass.LitUnion = 1;
    RenderPass.BlockShadowMask = 0;
    RayCalcHitLights(0);
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    // Just inside: reached (though attenuated to nothing at the range itself).
    Scene.LightTable[0].Falloff = 400.5f;
    RayCalcHitLightsPass1(5, 0);
    EXPECT_EQ(Record()[SampleLitBits], 1);
}

TEST_F(HitLightingTest, NoLightsLeaveTheSumAtZero) {
    HitLight.LightSum[0] = 123.0f;
    RayCalcHitLightsPass1(5, 0);
    RayCalcHitLights(2);
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(HitLight.LightSum[1], 0.0f);
}

TEST_F(HitLightingTest, LightBehindTheSurfaceIsNotLit) {
    AddLitLight({0, 8, 6});  // below the floor: the angle term is 0
    RayCalcHitLightsPass1(5, 0);
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleLitBits], 0);
    EXPECT_EQ(Record()[SampleLightBits], 0);
}

TEST_F(HitLightingTest, PassOneShadowsByFilter) {
    AddLitLight({0, -8, 6});
    RayCalcHitLightsPass1(5, 0);
    const float full = HitLight.LightSum[0];
    struct Case {
        uint16_t colour;
        float factor;
    } cases[] = {{0x8410, 0.5f}, {0, 0.0f}};
    for (const Case& c : cases) {
        Record()[SampleLightBits] = 0;
        CastOnLine(Window(c.colour));
        RayCalcHitLightsPass1(5, 0);
        EXPECT_NEAR(HitLight.LightSum[0], full * c.factor, full * 1e-5f);
        EXPECT_EQ(Record()[SampleLightBits], 1) << "shadowed, also when nothing got through";
        EXPECT_EQ(Record()[SampleLitBits], 1) << "lit before the shadow test";
    }
}

TEST_F(HitLightingTest, BitsArePerLight) {
    AddLitLight({0, 8, 6});   // light 0: behind the floor
    AddLitLight({0, -8, 6});  // light 1: lit, shadowed
    AddLitLight({4, -8, 0});  // light 2: lit, clear
    const int32_t caster = SphereFile({0, 4, 3}, 1);
    RenderPass.LineShaList[0][1][0] = caster;
    RenderPass.LineShaCount[0][1] = 1;
    Preselect.ShadowPairFlags[floor_][caster] = 1;
    Preselect.LightObjLineRange[1][caster] = {0, kWidth, 0, kHeight};
    SetRelTerms(1, {caster});
    RenderPass.ShaLineRow = lineRow_;
    RayCalcHitLightsPass1(5, 0);
    EXPECT_EQ(Record()[SampleLitBits], 0b110);
    EXPECT_EQ(Record()[SampleLightBits], 0b010);
    EXPECT_EQ(lineRow_[caster], 1);
}

TEST_F(HitLightingTest, OccluderFoundMovesToTheFrontOfTheLineList) {
    AddLitLight({0, -8, 6});
    const int32_t other = SphereFile({20, 4, 3}, 1);
    const int32_t caster = SphereFile({0, 4, 3}, 1);
    RenderPass.LineShaList[0][0][0] = other;
    RenderPass.LineShaList[0][0][1] = caster;
    RenderPass.LineShaCount[0][0] = 2;
    for (int32_t c : {other, caster}) {
        Preselect.ShadowPairFlags[floor_][c] = 1;
        Preselect.LightObjLineRange[0][c] = {0, kWidth, 0, kHeight};
    }
    SetRelTerms(0, {other, caster});
    RayCalcHitLightsPass1(5, 0);
    EXPECT_EQ(RenderPass.LineShaList[0][0][0], caster);
    EXPECT_EQ(RenderPass.LineShaList[0][0][1], other);
}

// A light that projects its flare texture is shadowed like any other light.
TEST_F(HitLightingTest, ProjectingLightIsFilteredToo) {
    const int32_t light = AddLitLight({0, -8, 6});
    const int32_t flare = SphereFile({0, 8, -6}, 1);
    Scene.ObjTable[flare].GlowTex = 7;
    SolidTexture(7, 0x8410);
    Scene.LightTable[light].FlareObj = flare;
    Scene.LightTable[light].Active = 1;
    RayCalcHitLightsPass1(5, 0);
    const float full[3] = {HitLight.LightSum[0], HitLight.LightSum[1], HitLight.LightSum[2]};
    ASSERT_GT(full[0], 0.0f);
    CastOnLine(Window(0x8410));
    RayCalcHitLightsPass1(5, 0);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(HitLight.LightSum[k], full[k] * 0.5f, full[k] * 1e-5f);
    CastOnLine(Window(0));
    RayCalcHitLightsPass1(5, 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(HitLight.LightSum[k], 0.0f);
}

// --- Pass 2: shadows reused from the block corners --------------------------

class Pass2ReuseTest : public HitLightingTest {
  protected:
    void SetUp() override {
        HitLightingTest::SetUp();
        AddLitLight({0, -8, 6});
        RayCalcHitLightsPass1(5, 0);
        full_ = HitLight.LightSum[0];
        // A traced shadow ray finds the half-transmitting window.
        const int32_t w = Window(0x8410);
        window_ = w;
        RenderPass.RowRadioList[0] = w;
        RenderPass.RowRadioCount = 1;
        Preselect.ShadowPairFlags[floor_][w] = 1 | 2;
        Preselect.LightObjShaFlags[0][w] = 31;
        SetRelTerms(0, {w});
        RenderPass.LitUnion = 1;
    }
    // Corner masks top-left, top-right, bottom-right, bottom-left; the
    // corners set in `elsewhere` (bits in the same order) hit another object.
    static void Corners(int32_t block, uint32_t tl, uint32_t tr, uint32_t br, uint32_t bl,
                        uint32_t elsewhere = 0) {
        RenderPass.BlockShadowMask = block;
        const uint32_t m[4] = {tl, tr, br, bl};
        std::copy(m, m + 4, RenderPass.CornerShadowMask);
        for (int32_t i = 0; i < 4; ++i) {
            RenderPass.CornerObj[i] =
                (elsewhere >> i & 1) != 0 ? RayVars.HitObj + 1 : RayVars.HitObj;
        }
    }
    enum Outcome { Lit, Shadowed, Traced };
    Outcome Result() const {
        const float s = HitLight.LightSum[0];
        if (std::fabs(s - full_) < full_ * 1e-5f) return Lit;
        if (s == 0.0f) return Shadowed;
        EXPECT_NEAR(s, full_ * 0.5f, full_ * 1e-5f);
        return Traced;
    }
    float full_ = 0.0f;
    int32_t window_ = 0;
};

TEST_F(Pass2ReuseTest, InnerPointsCompareTheirCornerPair) {
    struct Case {
        int32_t block;
        uint32_t tl, tr, br, bl;
        int32_t point;
        Outcome outcome;
        uint32_t elsewhere = 0;
    } cases[] = {
        {5, 1, 0, 0, 0, 3, Shadowed},  // corners agree: the top-left decides
        {5, 0, 1, 1, 1, 3, Lit},
        {-1, 1, 1, 0, 0, 0, Shadowed},  // top-left and top-right
        {-1, 0, 0, 1, 1, 0, Lit},
        {-1, 1, 0, 0, 0, 0, Traced},
        {-1, 1, 0, 0, 1, 1, Shadowed},  // top-left and bottom-left
        {-1, 1, 0, 1, 0, 2, Shadowed},  // top-left and bottom-right
        {-1, 0, 1, 0, 0, 3, Traced},    // top-right and bottom-right
        {-1, 0, 0, 1, 1, 4, Shadowed},  // bottom-left and bottom-right
        {-1, 0, 0, 1, 0, 4, Traced},
        // A corner on another object tells nothing of this one's shadow: the
        // lit wall beside a shadowed floor must not light the floor.
        {-1, 0, 0, 1, 1, 0, Traced, 0b0010},
        {-1, 1, 0, 0, 1, 1, Traced, 0b1000},
        {5, 0, 0, 0, 0, 3, Traced, 0b1111},  // the four agree, on another object
    };
    for (const Case& c : cases) {
        Corners(c.block, c.tl, c.tr, c.br, c.bl, c.elsewhere);
        Record()[SampleLightBits] = 0;
        RayCalcHitLights(c.point);
        EXPECT_EQ(Result(), c.outcome) << c.block << " " << c.point;
        EXPECT_EQ(Record()[SampleLightBits], c.outcome == Lit ? 0 : 1);
    }
}

TEST_F(Pass2ReuseTest, SubBlockPixelsCompareTheirOwnPairs) {
    struct Case {
        uint32_t tl, tr, br, bl;
        int32_t point;
        Outcome outcome;
        uint32_t elsewhere = 0;
    } cases[] = {
        {1, 1, 1, 1, 0, Traced},  // the sub-block's own corner is always traced
        {1, 1, 0, 0, 1, Shadowed},
        {1, 0, 0, 1, 2, Shadowed},
        {0, 1, 0, 1, 3, Shadowed},  // top-right and bottom-left
        {0, 1, 0, 0, 3, Traced},
        {1, 1, 1, 1, 4, Lit},  // other pixels stay lit without a test
        {1, 1, 1, 1, -1, Lit},
        {0, 0, 0, 0, 1, Traced, 0b0001},  // lit corners, but one on another object
        {0, 0, 0, 0, 3, Traced, 0b1000},
    };
    for (const Case& c : cases) {
        Corners(-1, c.tl, c.tr, c.br, c.bl, c.elsewhere);
        Record()[SampleLightBits] = 0;
        RayCalcHitLights2(c.point);
        EXPECT_EQ(Result(), c.outcome) << c.point;
        EXPECT_EQ(Record()[SampleLightBits], 0) << "single pixels write no bits";
    }
}

// No grid point of the row saw the window's shadow, but a corner hit the
// window: across that edge it is tested as a caster.
TEST_F(Pass2ReuseTest, ObjectsAtTheCornersAreTestedAsCasters) {
    RenderPass.RowRadioCount = 0;
    Corners(-1, 0, 0, 0, 0, 0b0001);
    RenderPass.CornerObj[0] = window_ + 1;  // an object that casts no shadow here
    RayCalcHitLights(0);
    EXPECT_EQ(Result(), Lit);
    RenderPass.CornerObj[0] = window_;
    RayCalcHitLights(0);
    EXPECT_EQ(Result(), Traced);
    RayCalcHitLights2(1);
    EXPECT_EQ(Result(), Traced);
}

TEST_F(Pass2ReuseTest, LightsOutsideTheCornersUnionAndUnshadowedLightsSkipTheTest) {
    Corners(-1, 1, 0, 0, 0);
    RenderPass.LitUnion = 0;
    RayCalcHitLights(0);
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    RenderPass.LitUnion = 1;
    Scene.LightTable[0].ShadowType = 0;
    RayCalcHitLights(0);
    EXPECT_EQ(Result(), Lit);
}

// --- Reflected hits ------------------------------------------------------------

class ReflectedHitTest : public HitLightingTest {
  protected:
    void SetUp() override {
        HitLightingTest::SetUp();
        mirror_ = Plane(KindPlaneX, {20, 20, -10, 10, -10, 10}, {-1, 0, 0});
        RayVars.HitObj = mirror_;
        RayVars.MirrHitObj = floor_;
        RayVars.PrimaryHitDist = 100.0f;
        Intersect.NearestDist2 = 50.0f;
    }
    int32_t AddMirrorLight(P3 pos) {
        const int32_t l = Light(pos, 20.0f, {1.0f, 0.5f, 0.25f});
        int32_t& n = Preselect.MirrObjLightCount[floor_];
        Preselect.MirrObjLightList[floor_][n++] = l;
        return l;
    }
    int32_t mirror_ = 0;
};

TEST_F(ReflectedHitTest, LitLikeADirectHit) {
    AddMirrorLight({0, -8, 6});
    RayCalcMirrorHitLightsPass1();
    const float expected = 65536.0f * 0.75f * 1.5f * Curve6(-1638);
    EXPECT_NEAR(HitLight.LightSum[0], expected, expected * 1e-4f);
    EXPECT_EQ(Record()[SampleMirrLightBits], 0);
}

TEST_F(ReflectedHitTest, BeyondTheViewRangeGetsNoLight) {
    AddMirrorLight({0, -8, 6});
    FrameVars.ViewRange2 = 150.0f;  // = NearestDist2 + PrimaryHitDist
    RayCalcMirrorHitLightsPass1();
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    RayCalcMirrorHitLights();
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    FrameVars.ViewRange2 = 150.5f;
    RayCalcMirrorHitLightsPass1();
    EXPECT_GT(HitLight.LightSum[0], 0.0f);
}

TEST_F(ReflectedHitTest, UnreachedLightsMarkWordThree) {
    AddMirrorLight({0, -8, 6});   // lit
    AddMirrorLight({0, -30, 0});  // out of reach
    AddMirrorLight({0, 8, 6});    // behind the floor
    RayCalcMirrorHitLightsPass1();
    EXPECT_EQ(Record()[SampleMirrLightBits], 0b110);
}

TEST_F(ReflectedHitTest, OccluderMarksTheMirrorPair) {
    AddMirrorLight({0, -8, 6});
    const int32_t caster = SphereFile({0, 4, 3}, 1);
    Preselect.MirrShaList[0][0] = caster;
    Preselect.MirrShaCount[0] = 1;
    Preselect.ShadowPairFlags[floor_][caster] = 1;
    Preselect.LightObjMirrShaFlags[0][caster] = 31;
    SetRelTerms(0, {caster});
    RayCalcMirrorHitLightsPass1();
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleMirrLightBits], 1);
    EXPECT_EQ(RenderPass.MirrPairFlags[mirror_][caster], 2);
    EXPECT_EQ(Preselect.ShadowPairFlags[floor_][caster], 1 | 4);
}

TEST_F(ReflectedHitTest, PassTwoReusesAgreeingCorners) {
    AddMirrorLight({0, -8, 6});
    RenderPass.BlockMirrShadowMask = -1;
    const uint32_t allSet[4] = {1, 1, 1, 1};
    std::copy(allSet, allSet + 4, RenderPass.CornerMirrShadowMask);
    std::fill_n(RenderPass.CornerObj, 4, mirror_);
    std::fill_n(RenderPass.CornerMirrObj, 4, floor_);
    RayCalcMirrorHitLights();
    EXPECT_EQ(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleMirrLightBits], 1);
    RenderPass.CornerMirrShadowMask[2] = 0;  // corners differ, no casters: lit
    Record()[SampleMirrLightBits] = 0;
    RayCalcMirrorHitLights();
    EXPECT_GT(HitLight.LightSum[0], 0.0f);
    EXPECT_EQ(Record()[SampleMirrLightBits], 0);
    // Shadowed corners that saw another object in the mirror: traced, and
    // nothing casts a shadow here.
    RenderPass.CornerMirrShadowMask[2] = 1;
    RenderPass.CornerMirrObj[1] = mirror_;
    RayCalcMirrorHitLights();
    EXPECT_GT(HitLight.LightSum[0], 0.0f);
}

}  // namespace
