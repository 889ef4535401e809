/*
 * Runs SetupViewPyramid with chosen zooms and settings and compares the rows it leaves in the
 * global ViewPyramidTable with points and normals worked out beforehand. Results come back through
 * that table and Motion.CurrentZoom, not a return value, so the fixture resets the shared state
 * around each test to keep one setup from showing up in the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "EngineGlobals.h"
#include "ViewPyramid.h"
#include "raymoveprimitive.h"

namespace {

class ViewPyramidTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override {
        ResetEngineState();
        ResetMotionState();
    }
};

void ExpectRow(int32_t row, float x, float y, float z, const char* what) {
    EXPECT_NEAR(ViewPyramidTable.X[row], x, 1e-4) << what << " row " << row;
    EXPECT_NEAR(ViewPyramidTable.Y[row], y, 1e-4) << what << " row " << row;
    EXPECT_NEAR(ViewPyramidTable.Z[row], z, 1e-4) << what << " row " << row;
}

TEST_F(ViewPyramidTest, CornersAndSideNormalsFollowTheZoom) {
    struct Case {
        float zoom;
        float w, h;                  // screen corner half extents
        float sideX, sideZ;          // normals of the left and right planes
        float verticalY, verticalZ;  // normals of the lower and upper planes
    };
    // The half extents are 1 / zoom and 0.75 / zoom, and a side normal is (1, w) scaled to length
    // one. For zoom 2, w is 0.5 and the length sqrt(1.25) = 1.118, which gives 0.8944 and 0.4472;
    // verticalY and verticalZ follow from h in the same way.
    const Case cases[] = {
        {1.0f, 1.0f, 0.75f, 0.7071f, 0.7071f, 0.8f, 0.6f},
        {2.0f, 0.5f, 0.375f, 0.8944f, 0.4472f, 0.9363f, 0.3511f},
        {0.5f, 2.0f, 1.5f, 0.4472f, 0.8944f, 0.5547f, 0.8321f},
    };
    for (const Case& c : cases) {
        SetupViewPyramid(c.zoom);
        EXPECT_FLOAT_EQ(Motion.CurrentZoom, c.zoom);
        ExpectRow(0, 0, 0, 1, "eye");
        ExpectRow(1, -c.w, c.h, 0, "corner");
        ExpectRow(2, c.w, c.h, 0, "corner");
        ExpectRow(3, -c.w, -c.h, 0, "corner");
        ExpectRow(4, c.w, -c.h, 0, "corner");
        // The side normals point out of the pyramid: each is perpendicular to the edges from the
        // eye to its two corners.
        ExpectRow(6, -c.sideX, 0, c.sideZ, "left");
        ExpectRow(8, c.sideX, 0, c.sideZ, "right");
        ExpectRow(10, 0, -c.verticalY, c.verticalZ, "lower");
        ExpectRow(12, 0, c.verticalY, c.verticalZ, "upper");
        ExpectRow(16, 0, -c.h, 1, "reference");
        ExpectRow(26, 0, c.h, 1, "reference");
        ExpectRow(18, -c.w, 0, 1, "reference");
        ExpectRow(24, c.w, 0, -0.5f, "reference");
        ExpectRow(28, -c.w, 0, -0.75f, "reference");
        ExpectRow(30, -c.w, 0, -0.25f, "reference");
        ExpectRow(32, c.w, 0, -0.25f, "reference");
        ExpectRow(34, c.w, 0, -0.75f, "reference");
        for (int32_t row : {5, 7, 9, 11, 21, 23, 27, 29, 31, 33}) ExpectRow(row, 0, 0, 0, "apex");
        for (int32_t row = ViewPyramidSetRows; row < ViewPyramidRows; ++row) {
            ExpectRow(row, 0, 0, 0, "unused");
        }
    }
}

TEST_F(ViewPyramidTest, LetterboxBandNarrowsTheHeight) {
    // Has to be set before the setup call, which computes the rows. The half height shrinks to
    // 0.75 * 0.75 = 0.5625 while the half width stays 1.
    Config.screenhalf = 1;
    SetupViewPyramid(1.0f);
    ExpectRow(2, 1, 0.5625f, 0, "band corner");
    ExpectRow(16, 0, -0.5625f, 1, "band reference");
}

TEST_F(ViewPyramidTest, ZoomThatIsNotAPositiveNumberCountsAsOne) {
    // NaN compares false with everything, so a plain test for zoom <= 0 would let it through.
    for (float zoom : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                       std::numeric_limits<float>::infinity()}) {
        SetupViewPyramid(zoom);
        EXPECT_EQ(Motion.CurrentZoom, 1.0f) << zoom;
        ExpectRow(4, 1, -0.75f, 0, "fallback");
    }
}

}  // namespace
