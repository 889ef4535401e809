// Every shading curve where it lights a surface: a floor at the origin lit by
// a point light 10 away at (0, -8, 6) (attenuation 1 - 100 / 400 = 0.75), so
// both the angle and the highlight term read index round(-8 x 2047 / 10) =
// -1638 of their curve. The expected sums are worked out by hand from the
// curves' definitions at that index, as literal values.

#include "LightFixture.h"

namespace {

using lightfixture::LightTest;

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

class ShadeCurvesLightTest : public LightTest {
  protected:
    void SetUp() override {
        LightTest::SetUp();
        floor_ = Plane(KindPlaneY, {-50, 50, 0, 0, -50, 50}, {0, 1, 0});
        ObjRecord& o = Scene.ObjTable[floor_];
        o.Pho = 0.5f;
        o.Dii = 1.0f;
        o.HitX = o.HitY = o.HitZ = 0.0f;
        RayVars.HitObj = floor_;
        RayVars.RayDir[0] = 0, RayVars.RayDir[1] = 1, RayVars.RayDir[2] = 0;
        Surface.SurfaceNormal[0] = 0, Surface.SurfaceNormal[1] = 1, Surface.SurfaceNormal[2] = 0;
        Surface.ReflectVector[0] = 0, Surface.ReflectVector[1] = 1, Surface.ReflectVector[2] = 0;
        const int32_t l = Light({0, -8, 6}, 20.0f);
        Preselect.ObjLightList[floor_][Preselect.ObjLightCount[floor_]++] = l;
    }
    float Lit(int32_t highlightCurve, int32_t angleCurve) {
        ObjRecord& o = Scene.ObjTable[floor_];
        o.Phm = highlightCurve;
        o.Dim = angleCurve;
        RayCalcHitLightsPass1(5, 0);
        return HitLight.LightSum[0];
    }
    int32_t floor_ = 0;
};

TEST_F(ShadeCurvesLightTest, EachCurveLightsTheFloorAsWorkedOut) {
    for (const LitRow& row : kLit) {
        SCOPED_TRACE(row.curve);
        EXPECT_NEAR(Lit(5, row.curve), row.asAngleTerm, 2e-4f * row.asAngleTerm) << "angle";
        EXPECT_NEAR(Lit(row.curve, 5), row.asHighlightTerm, 2e-4f * row.asHighlightTerm)
            << "highlight";
    }
}

}  // namespace
