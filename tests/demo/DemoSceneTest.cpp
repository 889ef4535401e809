// The demo scene loaded by the engine's scene reader: the tables hold what
// the generator predicted, object by object, light by light.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>

#include "AttributeFiles.h"
#include "DemoFiles.h"
#include "DemoScene.h"
#include "DemoTextures.h"
#include "SceneReader.h"
#include "TempFolder.h"

namespace {

using scenegen::EntryType;
using scenegen::Kind;

// Writes the generated scene and attribute files into a temporary folder, loads them once with the
// engine's reader and compares the resulting tables with the generator's own records. The
// generated scene and the loaded state are shared by all tests of the suite, which only read them,
// so the tests can run in any order. Set-up has a fixed order: folder, files, scene, then
// attributes. Object numbers are the link between both sides, because entry i of the generator's
// table describes object i of the engine.
class DemoSceneTest : public ::testing::Test {
  protected:
    // Runs once before the first test, as loading the whole scene for each test would repeat the
    // same work. The attributes are loaded last because they go into object records that the scene
    // reader has to create first. A failed write ends the set-up at once, with the writer's error
    // text in the message.
    static void SetUpTestSuite() {
        scene_ = new scenegen::Scene(scenegen::BuildDemoScene());
        folder_ = new TempFolder;
        std::string error;
        ASSERT_TRUE(scenegen::WriteFiles(scenegen::DemoSceneFiles(*scene_), error)) << error;
        ASSERT_TRUE(scenegen::WriteFiles(scenegen::DemoAttributeFiles(*scene_), error)) << error;
        SceneLoadSettings settings;
        settings.ScenePath = scenegen::kDemoScenePath;
        settings.AreaLightMaxNodes = 9999;  // as the launcher writes it with area lights on
        // make_unique value-initialises the state, and release then hands it to the raw static
        // pointer, so from here on the suite owns it and deletes it in TearDownTestSuite.
        state_ = std::make_unique<SceneState>().release();
        report_ = LoadLwsScene(*state_, settings);
        LoadObjectAttributes(*state_, AttributeFileBase(settings.ScenePath));
    }
    // The reset works on the state's contents and so has to come before the delete.
    static void TearDownTestSuite() {
        ResetSceneState(*state_);
        delete state_;
        delete folder_;
        delete scene_;
    }

    // Takes the engine's object number without a range check. The same number indexes the
    // generator's table, which is what lets the tests compare the two directly.
    static const ObjRecord& Obj(int i) { return state_->ObjTable[i]; }
    // Returns the first light with this name. It throws rather than returning null, so a light
    // renamed in the demo fails its test with the missing name in the message.
    static const scenegen::LightEntry& LightNamed(const std::string& name) {
        for (const auto& l : scene_->lights) {
            if (l.name == name) return l;
        }
        throw std::runtime_error("no light " + name);
    }
    // Goes from the name through the generator's predicted index to the engine's record. Use it
    // only for lights that have a table entry: a volume sphere such as "Wisp" has the light index
    // -1 and is reached through its sphere object instead.
    static const LightRecord& Light(const std::string& name) {
        return state_->LightTable[LightNamed(name).lightIndex];
    }

    // Raw pointers, so that creation and release happen in the suite's set-up and tear-down and
    // not at some point during static destruction.
    static scenegen::Scene* scene_;
    static TempFolder* folder_;
    static SceneState* state_;
    static SceneLoadReport report_;
};

scenegen::Scene* DemoSceneTest::scene_ = nullptr;
TempFolder* DemoSceneTest::folder_ = nullptr;
SceneState* DemoSceneTest::state_ = nullptr;
SceneLoadReport DemoSceneTest::report_;

TEST_F(DemoSceneTest, LoadsWholeWithinTheTables) {
    EXPECT_TRUE(report_.Opened);
    EXPECT_FALSE(report_.Truncated);
    EXPECT_EQ(report_.SkippedObjects, 0);
    EXPECT_EQ(report_.SkippedLights, 0);
    EXPECT_EQ(state_->ObjCount, scene_->objectCount);
    EXPECT_LE(state_->ObjCount, MaxObjects);
    EXPECT_GT(state_->ObjCount, 600);  // the table is well used
    // The demo fills the light table exactly. Together with the zero skipped lights above, this
    // shows that the last slot is used and nothing was dropped; one more light in the demo would
    // break the balance.
    EXPECT_EQ(state_->LightCount, MaxLights);
    EXPECT_EQ(state_->MeshGroupCount, static_cast<int32_t>(scene_->meshGroups.size()));
    EXPECT_EQ(state_->QuadCount, scene_->quadCount);
    EXPECT_EQ(state_->LAttrFirstObj, scene_->lightSectionFirst);
    EXPECT_FALSE(folder_->HostExists("error.log")) << folder_->ReadHostFile("error.log");
}

TEST_F(DemoSceneTest, EveryObjectHasThePredictedKind) {
    // An assertion, because the loop runs to the engine's count while indexing the generator's
    // table; with unequal counts it could read past the end.
    ASSERT_EQ(state_->ObjCount, static_cast<int32_t>(scene_->table.size()));
    for (int i = 0; i < state_->ObjCount; ++i) {
        EXPECT_EQ(Obj(i).Kind, static_cast<int32_t>(scene_->table[i].kind)) << "object " << i;
    }
}

// The attribute files as the engine reads them back: every object carries
// the generator's surface.
TEST_F(DemoSceneTest, AttributeFilesLoadIntoEveryObject) {
    EXPECT_EQ(LightSectionFirst(*state_), scene_->lightSectionFirst);
    for (int i = 0; i < state_->ObjCount; ++i) {
        const scenegen::Surface& s = scene_->table[i].surface;
        const ObjRecord& o = Obj(i);
        // Both the base and the current texture must hold the file's number right after loading.
        EXPECT_EQ(o.TexBase, s.tex) << i;
        EXPECT_EQ(o.Tex, s.tex) << i;
        EXPECT_EQ(o.GloBase, s.glo) << i;
        EXPECT_EQ(o.MirBase, s.mir) << i;
        EXPECT_EQ(o.Gen, s.gen) << i;
        EXPECT_EQ(o.Tet, s.tet) << i;
        EXPECT_EQ(o.Bmn, s.bmn) << i;
        EXPECT_EQ(o.Ani, s.ani) << i;
        EXPECT_EQ(o.Rad, s.rad) << i;
        EXPECT_EQ(o.Shg, s.shg) << i;
        EXPECT_EQ(o.Tx2, s.tx2) << i;
        EXPECT_EQ(o.Pho, s.pho) << i;
        EXPECT_EQ(o.Dim, s.dim) << i;
        EXPECT_EQ(o.Add, s.add) << i;
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(o.UvU[k], s.uvU[k]) << i;
            EXPECT_EQ(o.UvV[k], s.uvV[k]) << i;
        }
    }
}

// The boxes of planes, discs and cylinders and the spheres' centres, with
// their side and corner words, as the generator placed them (file y up).
TEST_F(DemoSceneTest, ShapesSitWhereTheGeneratorPutThem) {
    // Counts the shapes really compared. Kinds without a box or sphere are passed over, so without
    // the minimum at the end the test could pass after checking almost nothing.
    int checked = 0;
    for (int i = 0; i < state_->ObjCount; ++i) {
        const scenegen::Built& b = scene_->table[i];
        if (b.material.lightSphere) continue;
        const scenegen::Shape& s = b.shape;
        const ObjRecord& o = Obj(i);
        // The range tests rely on the three kinds of each shape having consecutive numbers, with
        // the named constants as first and last.
        const bool plane = o.Kind >= KindPlaneY && o.Kind <= KindPlaneZ;
        const bool disc = o.Kind >= KindDiscY && o.Kind <= KindDiscZ;
        const bool cylinder = o.Kind >= KindCylinderZ && o.Kind <= KindCylinderX;
        if (o.Kind == KindSphere || o.Kind == KindEllipsoid) {
            EXPECT_NEAR(o.PosX, s.centre.x, 0.01) << i;
            EXPECT_NEAR(o.PosY, s.centre.y, 0.01) << i;
            EXPECT_NEAR(o.PosZ, s.centre.z, 0.01) << i;
            EXPECT_NEAR(o.BoundRadius, s.radius, 0.01) << i;
            EXPECT_EQ(o.CutDist, s.cutDist) << i;
            ++checked;
            continue;
        }
        if (!plane && !disc && !cylinder) continue;
        double lo[3] = {s.centre.x - s.half.x, s.centre.y - s.half.y, s.centre.z - s.half.z};
        double hi[3] = {s.centre.x + s.half.x, s.centre.y + s.half.y, s.centre.z + s.half.z};
        const double centre[3] = {s.centre.x, s.centre.y, s.centre.z};
        if (s.bound > 0) {
            // A bound of 1 to 6 names the side that is cut back to the centre: two values per
            // axis, the odd one for the low side and the even one for the high side. Bound 4 gives
            // axis 1 and the high side, so a shape with centre y 100 and half height 30 reaches
            // from 70 to 100. Bound 0 leaves the box whole.
            const int axis = (s.bound - 1) / 2;
            ((s.bound - 1) % 2 ? hi : lo)[axis] = centre[axis];
        }
        // The engine keeps these boxes with y negated; cylinders are
        // widened by 0.01 across their axis.
        const double got[3][2] = {{o.MinX, o.MaxX}, {-o.MaxY, -o.MinY}, {o.MinZ, o.MaxZ}};
        const int axis = o.Kind == KindCylinderX ? 0 : o.Kind == KindCylinderY ? 1 : 2;
        for (int a = 0; a < 3; ++a) {
            // The side cut by the bound lies on the centre and is not widened. For bound 3 that is
            // the low side of axis 1, since 2 * 1 + 1 = 3; its high side still gets the 0.01.
            const double widen = cylinder && a != axis && s.bound != 2 * a + 1 ? 0.01 : 0.0;
            const double widenHi = cylinder && a != axis && s.bound != 2 * a + 2 ? 0.01 : 0.0;
            EXPECT_NEAR(got[a][0], lo[a] - widen, 0.02) << "object " << i << " axis " << a;
            EXPECT_NEAR(got[a][1], hi[a] + widenHi, 0.02) << "object " << i << " axis " << a;
        }
        EXPECT_EQ(o.CutDist, s.cutDist) << i;
        ++checked;
    }
    EXPECT_GT(checked, 450);
}

TEST_F(DemoSceneTest, ParentsNameTheirNulls) {
    int carried = 0;
    for (const auto& e : scene_->objects) {
        const int null = e.tags.parentNull;
        // A tag names its parent by position in the list of nulls, while the engine stores an
        // object number, so the index is translated first. Entries without a parent must show -1.
        const int expected = null >= 0 ? scene_->nulls[null].object : -1;
        for (size_t k = 0; k < e.built.size(); ++k) {
            // One entry can build many objects, numbered in a row from firstObject; each of them
            // has to carry the parent, not just the first.
            const int i = e.firstObject + static_cast<int>(k);
            if (e.built[k].kind == Kind::Anchor) continue;
            EXPECT_EQ(Obj(i).Parent, expected) << e.name << " object " << i;
            if (expected > 0) ++carried;
        }
    }
    EXPECT_GT(carried, 384);  // the hologram and the smaller carried pieces
    for (const auto& n : scene_->nulls) {
        EXPECT_EQ(Obj(n.object).Kind, KindAnchor);
        EXPECT_NE(Obj(n.object).PathX, nullptr);
        EXPECT_EQ(Obj(n.object).UnseenByRays, n.unseenByRays ? 1 : 0);
    }
}

TEST_F(DemoSceneTest, NullsCarryEveryMovedKind) {
    // Kinds that follow a parent with the file's y, and kinds that follow it
    // with y negated: each is carried by some null.
    std::set<int32_t> carried;
    for (int i = 0; i < state_->ObjCount; ++i) {
        if (Obj(i).Parent > 0) carried.insert(Obj(i).Kind);
    }
    // One carried object of each kind is enough here; the set does not tell how many there are.
    for (int32_t kind : {1, 5, 7, 10, 16, 2, 3, 4, 6, 12, 13, 14}) {
        EXPECT_TRUE(carried.count(kind)) << "kind " << kind;
    }
}

TEST_F(DemoSceneTest, LightsOfEveryKind) {
    const LightRecord& sun = Light("Sun");
    EXPECT_EQ(sun.ShadowType, 1);
    EXPECT_EQ(sun.AreaNodeLimit, 0);
    EXPECT_LT(sun.PathX[0], sun.PathX[5000]);  // it moves on its own path
    EXPECT_EQ(sun.Parent, -1);

    const LightRecord& lantern = Light("Lantern");
    EXPECT_EQ(lantern.Parent, scene_->nulls[LightNamed("Lantern").parentNull].object);
    EXPECT_EQ(lantern.Flicker, 1);
    EXPECT_EQ(lantern.FlareObj, LightNamed("Lantern").sphereObject);
    EXPECT_EQ(lantern.FadeFlag, 8);
    EXPECT_EQ(lantern.NominalDistance, 1);
    EXPECT_FLOAT_EQ(lantern.RingSize, 2.5f);

    EXPECT_EQ(Light("Neon").FadeFlag, 8);        // LensFlareFade carries over from the lantern
    EXPECT_EQ(Light("Neon").AreaNodeLimit, 10);  // a line
    EXPECT_EQ(Light("Neon").NodeShadeOnce, 1);
    EXPECT_EQ(Light("Skylight").AreaNodeLimit, 16);  // a 4 x 4 grid
    EXPECT_EQ(Light("Holo").AreaNodeLimit, 27);      // a 3 x 3 x 3 cube ...
    EXPECT_EQ(Light("Holo").EdgeSteps, 1);           // ... hollow
    EXPECT_EQ(Light("Holo").SetupByte2, 1);
    EXPECT_EQ(Light("Egg").AreaNodeLimit, 8);

    const LightRecord& fire = Light("Fire");
    EXPECT_EQ(fire.AreaNodeLimit, 125);
    EXPECT_EQ(fire.SetupByte1, 1);  // nodes from a procedural space
    EXPECT_EQ(fire.Flicker, 1);
    EXPECT_EQ(fire.StarFilter, 2);
    EXPECT_EQ(fire.FlareRotation, 11);

    const LightRecord& well = Light("Well");
    EXPECT_EQ(well.ShadowType, 0);
    EXPECT_NE(well.RangeEnvelope[0], well.RangeEnvelope[400]);  // it pulses

    const LightRecord& fill = Light("Fill");
    EXPECT_EQ(fill.ShadowType, 0);
    const int rider = fill.Parent;
    // The parent's number is used as an index next, so the test must stop here if there is none.
    ASSERT_GT(rider, 0);
    EXPECT_EQ(Obj(rider).UnseenByRays, 1);
    for (int f : {0, 1234, 5000}) {  // the rider's path is the camera's
        EXPECT_EQ(Obj(rider).PathX[f], state_->CameraPath.X[f]);
        // Object paths and the camera path have opposite signs in y. The values are compared
        // exactly, as the rider has to stay on the camera without any drift.
        EXPECT_EQ(Obj(rider).PathY[f], -state_->CameraPath.Y[f]);
    }
}

TEST_F(DemoSceneTest, FlareAndVolumeSpheres) {
    // The fire's flare sphere wears the 1024-wide texture, so the colour-ramp
    // set-up gives it space 2 and ramp 11.
    const int fire = LightNamed("Fire").sphereObject;
    EXPECT_EQ(Obj(fire).Kind, KindSphere);
    EXPECT_EQ(Obj(fire).VolSphereFlag, 0);
    EXPECT_EQ(scene_->table[fire].surface.tex, scenegen::kFireStrip);
    EXPECT_EQ(state_->LightTable[LightNamed("Fire").lightIndex].FlareObj, fire);

    const auto& wisp = LightNamed("Wisp");
    EXPECT_TRUE(wisp.volumeSphere);
    // A volume sphere takes no slot in the light table. It exists only as an object, so its
    // settings are checked on the object record.
    EXPECT_EQ(wisp.lightIndex, -1);
    const ObjRecord& sphere = Obj(wisp.sphereObject);
    EXPECT_EQ(sphere.Kind, KindSphere);
    EXPECT_EQ(sphere.VolParam9, -1);
    EXPECT_EQ(sphere.VolDensityMode, 8);
    EXPECT_FLOAT_EQ(sphere.BoundRadius, 150.0f);
    EXPECT_EQ(sphere.Parent, scene_->nulls[wisp.parentNull].object);
}

TEST_F(DemoSceneTest, BooleanGroups) {
    // Keeps the first object of each name, so later objects with the same name do not replace it.
    // Entries that built nothing are left out, as they have no object to point to. The names
    // looked up below must exist in the demo, because the map would add a null pointer for an
    // unknown one.
    std::map<std::string, const ObjRecord*> first;
    for (const auto& e : scene_->objects) {
        if (!e.built.empty() && !first.count(e.name)) first[e.name] = &Obj(e.firstObject);
    }
    EXPECT_EQ(first["unten"]->ExcludeMode, 2);
    EXPECT_EQ(first["unten"]->ExcludeGroup, 1);
    EXPECT_EQ(first["cylinder y i"]->ExcludeMode, 1);
    EXPECT_EQ(first["cylinder z oben i"]->ExcludeGroup, 1);
    EXPECT_EQ(first["diag_xy-hl"]->ExcludeMode, 2);
    EXPECT_EQ(first["volume64"]->ExcludeMode, 4);
    EXPECT_EQ(first["volume64"]->ExcludeGroup, 7 + 256);
    EXPECT_EQ(first["volume64"]->GroupSize, 64);
    int intersections = 0, anyPartner = 0;
    for (int i = 0; i < state_->ObjCount; ++i) {
        if (Obj(i).ExcludeMode == 3) ++intersections;
        // The second count is a subset of the first: it takes only mode 3 objects that also have
        // ExcludeAny set.
        if (Obj(i).ExcludeMode == 3 && Obj(i).ExcludeAny == 1) ++anyPartner;
    }
    EXPECT_GE(intersections, 6);
    EXPECT_GE(anyPartner, 1);
}

TEST_F(DemoSceneTest, PolygonObjectAndMeshes) {
    for (const auto& e : scene_->objects) {
        if (e.name != "poly_crystal") continue;
        const MeshGroup& g = state_->MeshGroups[e.meshGroup];
        // The difference is one less than the number of objects built, so an entry of 64 objects
        // has to give 63.
        EXPECT_EQ(g.EndObj - g.FirstObj, static_cast<int32_t>(e.built.size()) - 1);
        EXPECT_GT(g.EndObj - g.FirstObj, 60);
        EXPECT_FLOAT_EQ(g.RateP, 0.35f);
        return;
    }
    // Reached only when the loop found no such entry; without it the test would pass with nothing
    // checked.
    FAIL() << "no polygon object";
}

TEST_F(DemoSceneTest, CameraTourAndFog) {
    const auto& keys = scene_->camera;
    ASSERT_GE(keys.size(), 10u);
    for (const auto& k : keys) {
        if (k.frame >= MaxFrames) continue;
        // The frame before the key is read instead, so a last key at 5950 is looked up at index
        // 5949. Frame 0 has no earlier one and is read directly.
        const int f = k.frame == 0 ? 0 : k.frame - 1;  // the last key's frame is not sampled
        // Only the first and last keys are compared by position. The last is recognised by its
        // address, which works because the loop holds references and not copies. The tolerance of
        // 15 leaves room for the frame of travel before the final key.
        if (k.frame == 0 || &k == &keys.back()) {
            EXPECT_NEAR(state_->CameraPath.X[f], k.x, 15.0) << "frame " << k.frame;
            EXPECT_NEAR(state_->CameraPath.Y[f], -k.y, 15.0) << "frame " << k.frame;
        }
    }
    // The camera's angles are turned on loading: a key with heading 30 and pitch 10 must give 210
    // and 170.
    EXPECT_NEAR(state_->CameraPath.Heading[0], keys[0].h + 180, 1e-3);
    EXPECT_NEAR(state_->CameraPath.Pitch[0], 180 - keys[0].p, 1e-3);
    // The tour opens on the whole hall, not on a dark frame, and fades out
    // at its end; the zoom table holds zoom / 10 x 10.
    EXPECT_NEAR(state_->ViewRangeTable[0], 9000, 1);
    EXPECT_NEAR(state_->ViewRangeTable[2000], 9000, 1);
    // Frame 5940 is ten frames before the run length of 5950, late enough for the fade to have
    // pulled the range well below its opening 9000.
    EXPECT_LT(state_->ViewRangeTable[5940], 2000);
    EXPECT_NEAR(state_->ZoomTable[0], 1.1f, 1e-4);
    EXPECT_GT(state_->FocusTable[3000], 0);
}

}  // namespace
