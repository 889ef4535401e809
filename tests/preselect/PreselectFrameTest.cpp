// Whole frames of the scene test suite's scene (every shape family, five
// lights, a moving camera) loaded by the scene reader and animated: the lists
// of every frame must hold together whatever the geometry.

#include <cmath>
#include <set>

#include "PreselectTestBase.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"

namespace preselectfixture {
namespace {

// Loads a full scene through the scene reader, then for each frame animates it, sets the view and
// runs all preselection stages. The tests read the lists those stages leave in the global
// Preselect state, so each Frame call overwrites the results of the one before. One test checks
// how the lists relate over a camera tour, the other repeats a single frame with switches turned
// off.
class PreselectFrames : public PreselectTest {
  protected:
    void SetUp() override {
        PreselectTest::SetUp();
        folder.WriteHostFile("scn/frames/frames.lws", fixture::EverythingScene());
        folder.WriteHostFile("Objects/tri.txt", fixture::TrianglePolyFile());
        SceneLoadSettings settings;
        settings.ScenePath = "scn\\frames\\frames.lws";
        ASSERT_TRUE(LoadLwsScene(Scene, settings).Opened);
        // Must follow the load: it loops over the object and light counts the reader has just
        // filled in.
        FinishObjects();
        SetupViewPyramid(1.0f);
    }

    // The frame driver's prologue for one frame, then the preselection.
    void Frame(int32_t frame) {
        // Animation runs first because the view below copies its position and angles from
        // Motion.Camera.
        AnimateFrame(frame, 1, 0.0f, static_cast<float>(frame));
        AnimateMeshGroups(static_cast<float>(frame));
        View v = view;
        const CameraState& c = Motion.Camera;
        v.camX = c.CamX, v.camY = c.CamY, v.camZ = c.CamZ;
        v.heading = c.CamAngle0, v.pitch = c.CamAngle1, v.bank = c.CamAngle2;
        v.range = 60;
        SetView(v);
        // SetView has already filled the frustum table from a pyramid of its own, so this call
        // must come after it to put the rows of ViewPyramidTable in place.
        SetFrustum(ViewPyramidTable, v.heading, v.pitch, v.bank);
        FrameVars.FrameTime = static_cast<float>(frame) * 0.01f;
        RunPreselection(frame, v.width, v.height);
    }

    // A set drops order and duplicates, so those must be checked on the raw list. A count of 0
    // gives an empty set.
    static std::set<int32_t> Set(const int32_t* list, int32_t count) {
        return {list, list + count};
    }

    TempFolder folder;
};

// Strictly ascending, so a duplicate fails too; lists of zero or one entry pass.
void ExpectAscending(const int32_t* list, int32_t count, const char* name) {
    for (int32_t i = 1; i < count; ++i) {
        ASSERT_LT(list[i - 1], list[i]) << name << " at " << i;
    }
}

void ExpectSubset(const std::set<int32_t>& part, const std::set<int32_t>& whole, const char* name) {
    for (int32_t o : part) ASSERT_TRUE(whole.count(o)) << name << ": " << o;
}

TEST_F(PreselectFrames, ListsHoldTogetherOverACameraTour) {
    const PreselectState& p = Preselect;
    int32_t framesWithVisible = 0, framesWithLights = 0;
    // Twenty frames, 0 to 285; the closing checks need at least 11 of them to have visible objects
    // and lights.
    for (int32_t frame = 0; frame < 300; frame += 15) {
        SCOPED_TRACE(frame);
        Frame(frame);
        ExpectAscending(p.RangeObjList, p.RangeObjCount, "range");
        ExpectAscending(p.VisObjList, p.VisObjCount, "visible");
        ExpectAscending(p.TopVisObjList, p.TopVisObjCount, "top");
        ExpectAscending(p.FrameLightList, p.FrameLightCount, "lights");
        const std::set<int32_t> range = Set(p.RangeObjList, p.RangeObjCount);
        const std::set<int32_t> visible = Set(p.VisObjList, p.VisObjCount);
        ExpectSubset(visible, range, "visible");
        ExpectSubset(Set(p.TopVisObjList, p.TopVisObjCount), visible, "top");
        ExpectSubset(Set(p.ShaCasterList, p.ShaCasterCount), range, "casters");
        for (int32_t o : visible) {
            const ObjRecord& r = Scene.ObjTable[o];
            ASSERT_NE(r.Kind, KindAnchor);
            ASSERT_EQ(r.UnseenByCamera, 0) << o;
            ASSERT_EQ(ViewPlane.ObjColumnSpanValid[o], 1) << o;
            ASSERT_GE(ViewPlane.ObjColumnSpan[o].First, 0);
            // 640 is the default width of View written out, so another width needs another bound
            // here. Last may equal the width.
            ASSERT_LE(ViewPlane.ObjColumnSpan[o].Last, 640);
            ASSERT_LE(p.ObjLightCount[o], p.FrameLightCount);
            for (int32_t k = 0; k < p.ObjLightCount[o]; ++k) {
                ASSERT_TRUE(Set(p.FrameLightList, p.FrameLightCount).count(p.ObjLightList[o][k]));
            }
            // The mirror pair lists are set up only when MirrorFlag is nonzero, so without it they
            // say nothing about this frame.
            if (r.Reflect != 0 && FrameVars.MirrorFlag != 0) {
                const std::set<int32_t> seen = Set(p.MirrObjList[o], p.MirrObjCount[o]);
                ASSERT_FALSE(seen.count(o)) << "a mirror never shows itself";
            }
        }
        for (int32_t o : range) {
            if (!visible.count(o)) {
                ASSERT_EQ(p.ColumnChunkBits[o], 0u) << o;
            }
            for (float v : Scene.ObjTable[o].NormBox) ASSERT_TRUE(std::isfinite(v)) << o;
        }
        for (int32_t n = 0; n < p.FrameLightCount; ++n) {
            const int32_t light = p.FrameLightList[n];
            ASSERT_GT(Scene.LightTable[light].Range, 10.0f);
            for (int32_t q = 0; q < ShadowQuadrantCount; ++q) {
                ExpectSubset(Set(p.QuadShaList[q][light], p.QuadShaCount[q][light]), range,
                             "quadrant");
            }
        }
        framesWithVisible += p.VisObjCount > 0;
        framesWithLights += p.FrameLightCount > 0;
    }
    // The tour sees the scene: otherwise the checks above prove nothing.
    EXPECT_GT(framesWithVisible, 10);
    EXPECT_GT(framesWithLights, 10);
}

TEST_F(PreselectFrames, SwitchesCutTheirPartOfTheWork) {
    Frame(120);
    const int32_t visible = Preselect.VisObjCount;
    ASSERT_GT(visible, 0);
    Config.checkvisibles = 0;
    Config.reflection = 0;
    Config.shadows = 0;
    // The same frame again, so the switches alone account for a different count.
    Frame(120);
    EXPECT_EQ(FrameVars.MirrorFlag, 0);
    EXPECT_EQ(Preselect.ShaSortCount, 0);
    EXPECT_EQ(Preselect.ShaCasterCount, 0);
    for (int32_t n = 0; n < Preselect.FrameLightCount; ++n) {
        for (int32_t q = 0; q < ShadowQuadrantCount; ++q) {
            EXPECT_EQ(Preselect.QuadShaCount[q][Preselect.FrameLightList[n]], 0);
        }
    }
    // With checkvisibles at 0 the BSP removal is skipped, so the count may grow or stay equal, but
    // not shrink.
    EXPECT_GE(Preselect.VisObjCount, visible) << "no unseen or hidden object was removed";
}

}  // namespace
}  // namespace preselectfixture
