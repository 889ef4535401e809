// Boolean (exclude) objects: which partners each flagged object gets, and
// which hit points they cut away.

#include <limits>
#include <vector>

#include "TraceFixture.h"

namespace {

using tracefix::TraceTest;

// A flagged object of any kind with a box given directly (y as the kind holds it).
int32_t Flagged(int32_t kind, int32_t mode, BoxBounds box, float normalY = 0, int32_t group = 1) {
    // The old count becomes the new object's index, so objects are numbered in the order of the
    // calls. Only the fields set here change; the rest of the record keeps what the table already
    // held.
    const int32_t n = Scene.ObjCount++;
    ObjRecord& o = Scene.ObjTable[n];
    o.Kind = kind;
    o.ExcludeMode = mode;
    o.ExcludeGroup = group;
    o.MinX = box.MinX, o.MaxX = box.MaxX, o.MinY = box.MinY, o.MaxY = box.MaxY;
    o.MinZ = box.MinZ, o.MaxZ = box.MaxZ;
    o.NormalY = normalY;
    return n;
}

// Puts each object in range in index order, so "list order" in these tests means index order. Call
// it after the last object is added and before SetupExcludeTable, which works from this list.
void AllInRange() {
    Preselect.RangeObjCount = Scene.ObjCount;
    for (int32_t i = 0; i < Scene.ObjCount; ++i) Preselect.RangeObjList[i] = i;
}

// Looks one way only: whether b stands in a's list, not the reverse. Modes count from 1 and the
// tables from 0, so mode 1 is read from row set 0.
bool Listed(int32_t a, int32_t b, int32_t mode) {
    const int32_t count = Exclude.ExcludeCount[mode - 1][a];
    // The second bound keeps the search inside the row even if a count were larger than the row.
    for (int32_t i = 0; i < count && i < ExcludeRowSize; ++i) {
        if (Exclude.ExcludeList[mode - 1][a][i] == b) return true;
    }
    return false;
}

// One pair of objects: A is the one whose list is looked at, B the candidate partner. Only B takes
// a y normal, which matters when B is a plane or disc facing along y.
struct PairCase {
    const char* name;
    int32_t kindA;
    BoxBounds boxA;
    int32_t kindB;
    BoxBounds boxB;
    float normalYB;
    bool listed;
};

constexpr BoxBounds kUnit{-1, 1, -1, 1, -1, 1};

// Each row asks whether B enters A's list. For y the kinds decide how boxes compare: a cylinder at
// 0..4 against a sphere holding 1..3 means 0..4 against -3..-1, which are apart; a sphere holding
// -3..-1 becomes 1..3 and overlaps.
TEST_F(TraceTest, PartnersAreListedByKindAndBoxes) {
    const PairCase cases[] = {
        {"y-plane takes any partner", KindPlaneY, kUnit, KindPlaneZ, kUnit, 0, true},
        {"diagonal takes any partner", KindDiagonal, kUnit, KindCylinderY, kUnit, 0, true},
        {"triangles are never partners", KindPlaneY, kUnit, KindTriangle, kUnit, 0, false},
        {"triangles have no lists", KindTriangle, kUnit, KindSphere, kUnit, 0, false},
        {"quads have no lists", KindQuad, kUnit, KindSphere, kUnit, 0, false},
        {"boxes apart in x", KindPlaneY, kUnit, KindSphere, {2, 3, -1, 1, -1, 1}, 0, false},
        {"boxes apart in z", KindPlaneY, kUnit, KindSphere, {-1, 1, -1, 1, 1.5f, 3}, 0, false},
        {"touching boxes overlap", KindPlaneY, kUnit, KindSphere, {1, 3, -1, 1, -1, 1}, 0, true},
        {"cylinders overlapping in y",
         KindCylinderY,
         {-1, 1, 0, 4, -1, 1},
         KindCylinderX,
         {-1, 1, 3, 5, -1, 1},
         0,
         true},
        {"cylinders apart in y",
         KindCylinderY,
         {-1, 1, 0, 4, -1, 1},
         KindCylinderZ,
         {-1, 1, 5, 6, -1, 1},
         0,
         false},
        // A sphere's box holds the file's y; a cylinder's the negated one.
        {"cylinder and sphere, negated y apart",
         KindCylinderY,
         {-1, 1, 0, 4, -1, 1},
         KindSphere,
         {-1, 1, 1, 3, -1, 1},
         0,
         false},
        {"cylinder and sphere, negated y overlapping",
         KindCylinderY,
         {-1, 1, 0, 4, -1, 1},
         KindSphere,
         {-1, 1, -3, -1, -1, 1},
         0,
         true},
        {"sphere and cylinder, negated y overlapping",
         KindEllipsoid,
         {-1, 1, -3, -1, -1, 1},
         KindCylinderY,
         {-1, 1, 0, 4, -1, 1},
         0,
         true},
        {"spheres overlapping in y",
         KindSphere,
         {-1, 1, 0, 2, -1, 1},
         KindEllipsoid,
         {-1, 1, 1, 3, -1, 1},
         0,
         true},
        // A floor at ordinary y 0 facing up: partners must reach below it.
        {"sphere reaching below the floor",
         KindSphere,
         {-1, 1, -1, 1, -1, 1},
         KindPlaneY,
         {-2, 2, 0, 0, -2, 2},
         1,
         true},
        {"sphere above the floor",
         KindSphere,
         {-1, 1, 1, 3, -1, 1},
         KindPlaneY,
         {-2, 2, 0, 0, -2, 2},
         1,
         false},
        {"cylinder side test",
         KindCylinderY,
         {-1, 1, -3, -1, -1, 1},
         KindDiscY,
         {-2, 2, 0, 0, -2, 2},
         1,
         true},
        {"cylinder side test, other side",
         KindCylinderY,
         {-1, 1, 1, 3, -1, 1},
         KindDiscY,
         {-2, 2, 0, 0, -2, 2},
         1,
         false},
        {"wall and ceiling",
         KindPlaneZ,
         {-1, 1, -1, 1, 0, 0},
         KindPlaneY,
         {-2, 2, 2, 2, -2, 2},
         -1,
         false},
        {"wall reaching the ceiling",
         KindPlaneZ,
         {-1, 1, -1, 3, 0, 0},
         KindPlaneY,
         {-2, 2, 2, 2, -2, 2},
         -1,
         true},
        {"plane without a y normal", KindPlaneZ, kUnit, KindPlaneY, kUnit, 0, false},
        {"wall and sphere", KindDiscZ, kUnit, KindSphere, kUnit, 0, true},
        {"wall and triangle", KindPlaneZ, kUnit, KindTriangle, kUnit, 0, false},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the reset the objects of earlier rows would stay in the table and could fill A's
        // list.
        ResetAll();
        // A is a body (mode 2) and B a cutter (mode 1), hence the lookup in A's mode 1 list below.
        const int32_t a = Flagged(c.kindA, 2, c.boxA);
        const int32_t b = Flagged(c.kindB, 1, c.boxB, c.normalYB);
        AllInRange();
        SetupExcludeTable();
        EXPECT_EQ(Listed(a, b, 1), c.listed);
    }
}

// All boxes are equal, so only mode and group can tell the partners apart. The modes 5 and 0 must
// turn up in no list: each of the three counts of `a` stays at 1.
TEST_F(TraceTest, PartnersGoToTheListOfTheirModeWithinTheirGroup) {
    const int32_t a = Flagged(KindPlaneY, 2, kUnit);
    const int32_t cutter = Flagged(KindSphere, 1, kUnit);
    const int32_t body = Flagged(KindSphere, 2, kUnit);
    const int32_t member = Flagged(KindSphere, 3, kUnit);
    const int32_t odd = Flagged(KindSphere, 5, kUnit);
    const int32_t stranger = Flagged(KindSphere, 1, kUnit, 0, 2);
    const int32_t plain = Flagged(KindSphere, 0, kUnit);
    AllInRange();
    SetupExcludeTable();
    EXPECT_TRUE(Listed(a, cutter, 1));
    EXPECT_TRUE(Listed(a, body, 2));
    EXPECT_TRUE(Listed(a, member, 3));
    EXPECT_EQ(Exclude.ExcludeCount[0][a], 1);  // not the other group, not itself
    EXPECT_EQ(Exclude.ExcludeCount[1][a], 1);
    EXPECT_EQ(Exclude.ExcludeCount[2][a], 1);
    // The group rule holds from the other side too: the object of group 2 does not list `a`.
    EXPECT_FALSE(Listed(stranger, a, 2));
    (void)odd;
    (void)plain;
    // Objects out of range keep their lists; those in range are rebuilt.
    Preselect.RangeObjCount = 1;
    // Only object 0, `a`, is in range now. Its lists are rebuilt and find no partner, while `body`
    // keeps the one cutter found in the first run.
    SetupExcludeTable();
    EXPECT_EQ(Exclude.ExcludeCount[0][a], 0);
    EXPECT_EQ(Exclude.ExcludeCount[0][body], 1);
}

// Ten cutters compete for one row. The first eight in list order win, so cutters[7] is the last
// one kept and cutters[8] the first one dropped.
TEST_F(TraceTest, AListHoldsEightPartnersAndDropsTheRest) {
    const int32_t body = Flagged(KindPlaneY, 2, kUnit);
    std::vector<int32_t> cutters;
    for (int i = 0; i < 10; ++i) cutters.push_back(Flagged(KindPlaneX, 1, kUnit));
    AllInRange();
    SetupExcludeTable();
    EXPECT_EQ(Exclude.ExcludeCount[0][body], ExcludeRowSize);
    EXPECT_TRUE(Listed(body, cutters[7], 1));
    EXPECT_FALSE(Listed(body, cutters[8], 1));
    // The body is object 0 and cutters[0] object 1, so their rows are neighbours. A ninth entry
    // written past the body's row would land in this slot, which must hold the first cutter other
    // than cutters[0] itself.
    EXPECT_EQ(Exclude.ExcludeList[0][cutters[0]][0], cutters[1]) << "the next row is untouched";
}

// Y planes take every partner their extents overlap, so the lists are known
// from the extents alone: per mode, the first eight overlapping members of
// the object's group in list order. Groups interleave in the list, boxes are
// scattered and some overlap many others, some are not numbers, and a few
// objects are flagged with a mode no list takes. Piled up, every member of a
// group overlaps every other; or few members take partners at all.
TEST_F(TraceTest, PartnerListsMatchAPlainSearchInListOrder) {
    // `spread` is half the width of the area where box corners fall. `takesPartners` picks the
    // objects flagged with a mode from 1 to 3; the others still get lists of their own but appear
    // in none.
    struct Layout {
        const char* name;
        float spread;
        bool (*takesPartners)(int32_t object);
        int32_t fullLists, listed;  // at least
    };
    // The last layout asks for no full list because none is possible: 18 of the 400 indexes are
    // multiples of 23, and they fall six to each group, short of the eight a row holds.
    const Layout layouts[] = {
        {"scattered", 15, [](int32_t i) { return i % 29 != 0; }, 10, 1000},
        {"piled up", 0.1f, [](int32_t i) { return i % 29 != 0; }, 10, 1000},
        {"few partners", 5, [](int32_t i) { return i % 23 == 0; }, 0, 100},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        ResetAll();
        // A fixed seed, set anew for each layout, gives the same boxes on every run, so a failure
        // can be repeated.
        uint32_t seed = 7;
        const auto uniform = [&seed](float lo, float hi) {
            // The sum must wrap as an unsigned 32-bit number. Its upper 24 bits, divided by 2^24,
            // give a fraction from 0 to just below 1.
            seed = seed * 1664525u + 1013904223u;
            return lo + (hi - lo) * static_cast<float>(seed >> 8) / 16777216.0f;
        };
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (int32_t i = 0; i < 400; ++i) {
            // Each draw is a statement of its own, which fixes the order in which the numbers are
            // used up.
            const float x = uniform(-layout.spread, layout.spread);
            const float z = uniform(-layout.spread, layout.spread);
            const float w = i % 17 == 0 ? uniform(10, 60) : uniform(0.5f, 4);
            const float d = i % 13 == 0 ? uniform(10, 60) : uniform(0.5f, 4);
            BoxBounds box{x, x + w, 0, 0, z, z + d};
            // A comparison with NaN is false, so an object with such a bound overlaps nothing: it
            // has no partners and is nobody's partner.
            if (i % 61 == 5) box.MinX = nan;
            if (i % 67 == 9) box.MaxZ = nan;
            // Integer division makes the modes run unevenly: i = 1, 2, 3, 4 gives 3, 2, 2, 1.
            // Objects left out get 4 or 5.
            const int32_t mode = layout.takesPartners(i) ? 1 + (i * 7 / 3) % 3 : 4 + i % 2;
            // Multiples of 3 form group 1; the others go to group 2 when even and to group 3 when
            // odd.
            Flagged(KindPlaneY, mode, box, 1, i % 3 == 0 ? 1 : 2 + i % 2);
        }
        AllInRange();
        SetupExcludeTable();
        // Touching counts as overlap. Keep both comparisons in this positive form: turned into a
        // negated "apart" test, they would let NaN bounds overlap everything.
        const auto overlap = [](float minA, float maxA, float minB, float maxB) {
            return maxA >= minB && minA <= maxB;
        };
        int32_t full = 0, listed = 0;
        for (int32_t a = 0; a < Scene.ObjCount; ++a) {
            const ObjRecord& oa = Scene.ObjTable[a];
            std::vector<int32_t> expected[ExcludeModeCount];
            for (int32_t b = 0; b < Scene.ObjCount; ++b) {
                const ObjRecord& ob = Scene.ObjTable[b];
                // Only b's mode is checked. An object with mode 4 or 5 is therefore still expected
                // to have partners, though it is never one itself.
                if (b == a || ob.ExcludeGroup != oa.ExcludeGroup || ob.ExcludeMode > 3) continue;
                if (overlap(oa.MinX, oa.MaxX, ob.MinX, ob.MaxX) &&
                    overlap(oa.MinZ, oa.MaxZ, ob.MinZ, ob.MaxZ) &&
                    expected[ob.ExcludeMode - 1].size() < ExcludeRowSize) {
                    expected[ob.ExcludeMode - 1].push_back(b);
                }
            }
            for (int32_t mode = 0; mode < ExcludeModeCount; ++mode) {
                const int32_t* row = Exclude.ExcludeList[mode][a];
                const std::vector<int32_t> lists(row, row + Exclude.ExcludeCount[mode][a]);
                ASSERT_EQ(lists, expected[mode]) << "object " << a << " mode " << mode + 1;
                full += lists.size() == ExcludeRowSize ? 1 : 0;
                listed += static_cast<int32_t>(lists.size());
            }
        }
        // Two empty lists are equal as well, so these minimums prove that the layout really
        // produced full rows and enough partners to compare.
        EXPECT_GE(full, layout.fullLists);
        EXPECT_GT(listed, layout.listed);
    }
}

// Builds real shapes in group 1 and asks about single points. Add the objects and set their modes
// first, then call ListPartners, then At. An answer of 0 means the hit stays, anything else that
// it is removed.
class ExcludeTest : public TraceTest {
  protected:
    // Sphere of radius 1 centred at the ordinary point (x, y, z).
    int32_t Ball(float x, float y, float z, int32_t mode) {
        // The y is negated here so that tests can give all points and centres in ordinary
        // coordinates.
        const int32_t n = AddSphereObject(Scene, {x, -y, z}, {0, 0, 0}, 1, 0, KindSphere, 0, 0, 1);
        Scene.ObjTable[n].ExcludeMode = mode;
        Scene.ObjTable[n].ExcludeGroup = 1;
        return n;
    }
    int32_t Post(int32_t mode) {  // cylinder along y, radius 1, ordinary y -5..5
        const int32_t n = AddTypedPrimitive(Scene, {0, 0, 0}, {0, 0, 0}, 1, 0, KindCylinderY, 0, 0,
                                            {-1, 1, -5, 5, -1, 1}, {0, 0, 1, 1});
        Scene.ObjTable[n].ExcludeMode = mode;
        Scene.ObjTable[n].ExcludeGroup = 1;
        return n;
    }
    int32_t Floor(int32_t mode, float normalY = 1) {
        const int32_t n =
            AddBoundedPrimitive(Scene, {-5, 5, 0, 0, -5, 5}, 0, {-5, 5, 0, 0, -5, 5}, KindPlaneY, 0,
                                0, {0, normalY, 0}, {0, 0, 1, 1}, 1, false);
        Scene.ObjTable[n].ExcludeMode = mode;
        Scene.ObjTable[n].ExcludeGroup = 1;
        return n;
    }
    void ListPartners() {
        AllInRange();
        SetupExcludeTable();
    }
    // With the first three values at zero the point arrives as the plain (x, y, z).
    static int32_t At(int32_t object, float x, float y, float z) {
        return PointInExcludedObject(object, 0, 0, 0, x, y, z);
    }
};

TEST_F(ExcludeTest, ABodyVanishesInsideItsCutterOnly) {
    const int32_t floor = Floor(2);
    Ball(0, -2, 0, 1);  // ordinary y -2: above the floor, does not reach it
    // Centred on the floor at x = 3 with radius 1. The point at z = 0.5 is inside it, the one at z
    // = 1 exactly on its surface. The first ball's centre is 2 away from the origin, so the floor
    // stays there.
    const int32_t sunk = Ball(3, 0, 0, 1);
    ListPartners();
    EXPECT_EQ(At(floor, 3, 0, 0), 1);
    EXPECT_EQ(At(floor, 3, 0, 0.5f), 1);
    EXPECT_EQ(At(floor, 3, 0, 1), 0) << "a point on the cutter's surface is outside";
    EXPECT_EQ(At(floor, 0, 0, 0), 0);
    // The point is handed over as (ox - a, b + oy, oz - c).
    EXPECT_EQ(PointInExcludedObject(floor, -1, 0.5f, 0, 2, -0.5f, 0), 1);
    (void)sunk;
}

// The post has radius 1 around the y axis; the balls, also of radius 1, sit at z = 0 and z = 1.5.
// At z = 0.8 a point is 0.7 from b's centre and 0.8 from a's, so each cutter loses it to the
// other; z = -0.5 is 2 from b's centre and stays.
TEST_F(ExcludeTest, ACutterShowsOnlyInsideABodyAndOutsideOtherCutters) {
    const int32_t post = Post(2);
    const int32_t a = Ball(0, 0, 0, 1);
    const int32_t b = Ball(0, 0, 1.5f, 1);
    ListPartners();
    EXPECT_EQ(At(a, 0, 0, -0.5f), 0) << "inside the body, outside the other cutter";
    EXPECT_EQ(At(a, 0, 0, 0.8f), 1) << "inside the body and the other cutter";
    EXPECT_EQ(At(a, 0, 0, 1.2f), 1) << "outside the body";
    EXPECT_EQ(At(b, 0, 0, 0.8f), 1) << "inside the other cutter";
    // At z = 2.4 the point is outside both the post and ball a, so here the missing body alone
    // removes it.
    EXPECT_EQ(At(b, 0, 0, 2.4f), 1);
    EXPECT_EQ(At(post, 0, 0, 0.5f), 1) << "the body vanishes inside a cutter";
    EXPECT_EQ(At(post, 0, 4, 0), 0);
}

TEST_F(ExcludeTest, ACutterWithoutBodiesIsNeverSeen) {
    const int32_t floor = Floor(2);
    const int32_t lonely = Ball(0, 0, 0, 1);
    ListPartners();
    // The floor is its only body, and planes contain nothing for cutters.
    EXPECT_EQ(At(lonely, 0, 0.5f, 0), 1);
    // Asked on both sides of the floor, so the result does not depend on which way it faces.
    EXPECT_EQ(At(lonely, 0, -0.5f, 0), 1);
    (void)floor;
}

TEST_F(ExcludeTest, IntersectionMembersKeepHitsInsideAllOrAnyPartner) {
    const int32_t top = Floor(3);  // an intersection member: a square top
    // The two lonely balls stand far from the floor and walls and 40 apart from each other in z,
    // so their boxes meet nobody's.
    const int32_t lonelyAll = Ball(20, 0, 20, 3);
    const int32_t lonelyAny = Ball(20, 0, -20, 3);
    Scene.ObjTable[lonelyAny].ExcludeAny = 1;
    // The half-spaces behind a wall at x = 1 facing +x and one at x = -1
    // facing -x: the slab between them.
    const int32_t right = AddBoundedPrimitive(Scene, {1, 1, -5, 5, -5, 5}, 0, {1, 1, -5, 5, -5, 5},
                                              KindPlaneX, 0, 0, {1, 0, 0}, {0, 0, 1, 1}, 1, false);
    const int32_t left =
        AddBoundedPrimitive(Scene, {-1, -1, -5, 5, -5, 5}, 0, {-1, -1, -5, 5, -5, 5}, KindPlaneX, 0,
                            0, {-1, 0, 0}, {0, 0, 1, 1}, 1, false);
    for (int32_t n : {right, left}) {
        Scene.ObjTable[n].ExcludeMode = 3;
        Scene.ObjTable[n].ExcludeGroup = 1;
    }
    ListPartners();
    EXPECT_EQ(At(lonelyAll, 20, 0, 22), 0) << "no partners: every hit stays";
    EXPECT_EQ(At(lonelyAny, 20, 0, -22), 1) << "no partners, any: every hit goes";
    // The top's point must lie behind both walls: between x = -1 and 1.
    EXPECT_EQ(At(top, 0, 0, 0), 0);
    // At x = 2 the point is behind the left wall but in front of the right one; at x = -2 it is
    // the other way round. Needing all partners, the top loses both.
    EXPECT_NE(At(top, 2, 0, 0), 0);
    EXPECT_NE(At(top, -2, 0, 0), 0);
    EXPECT_NE(At(top, 1, 0, 0), 0) << "on the wall is outside its half-space";
    // The flag takes effect without listing the partners again. One partner is now enough, so x =
    // 2 stays because it lies behind the left wall.
    Scene.ObjTable[top].ExcludeAny = 1;
    EXPECT_EQ(At(top, 2, 0, 0), 0);
    EXPECT_EQ(At(top, 0, 0, 0), 0);
}

TEST_F(ExcludeTest, PlanePartnersContainNothingForCuttersAndBodies) {
    const int32_t body = Post(2);
    const int32_t planeCutter = Floor(1);
    ListPartners();
    // Without this check the test would also pass if the floor had never become a partner. It is
    // listed, yet removes nothing on either side, unlike the walls among intersection members.
    ASSERT_TRUE(Listed(body, planeCutter, 1));
    EXPECT_EQ(At(body, 0, 4, 0), 0) << "behind the floor, still kept";
    EXPECT_EQ(At(body, 0, -4, 0), 0);
}

// No partners are listed here, as these modes do not need them: the answer is the mode itself, 7
// or 0. The indexes -1 and MaxObjects get 0, so such a hit stays.
TEST_F(ExcludeTest, OtherModesRemoveEveryHit) {
    const int32_t odd = Ball(0, 0, 0, 7);
    const int32_t none = Ball(5, 0, 0, 0);
    EXPECT_EQ(At(odd, 0, 0, 1), 7);
    EXPECT_EQ(At(none, 5, 0, 1), 0);
    EXPECT_EQ(At(-1, 0, 0, 0), 0);
    EXPECT_EQ(At(MaxObjects, 0, 0, 0), 0);
}

}  // namespace
