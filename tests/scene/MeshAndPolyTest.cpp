/*
 * Pins down what the mesh builders leave in the scene tables and what the polygon text reader
 * accepts. A built mesh is one anchor object followed by a run of face objects, with matching runs
 * in the face and vertex tables; a group record marks where they start and end, and the tests
 * reach them through it. Polygon text passes through a line reader into face and vertex lists,
 * which BuildPolyObject turns into the same kind of group.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "MeshBuilders.h"
#include "PolyObjectFile.h"
#include "SceneFixtures.h"

namespace {

// Googletest constructs a new fixture per test, so the counters start afresh; a test that needs a
// second scene assigns s again, which invalidates references into the old one.
class MeshTest : public ::testing::Test {
  protected:
    std::unique_ptr<SceneState> s = fixture::FreshScene();
};

TEST_F(MeshTest, BuiltInMeshesHaveTheirFacesVerticesAndKinds) {
    struct Case {
        const char* name;
        // faces is also the expected QuadCount, triangles included. meshIds is the expected
        // MeshVertexCount: 1 for a single body, 8 for the donut, whose 64 quads share one id per
        // ring of 8.
        int32_t faces, vertices, faceKind, meshIds;
    };
    const Case cases[] = {
        {"octaeder", 8, 10, KindTriangle, 1},
        {"cube", 6, 10, KindQuad, 1},
        {"prop", 8, 32, KindQuad, 1},
        {"donut", 64, 64, KindQuad, 8},
    };
    for (const Case& c : cases) {
        s = fixture::FreshScene();
        s->ObjCount = 3;  // the group starts wherever the table stands
        const Point3 pos{1, 2, 3};
        const MeshRates rates{10, 20, 30};
        int32_t g = -1;
        const std::string name = c.name;
        if (name == "octaeder") g = BuildOctaeder(*s, pos, rates, 1, 2, 3);
        if (name == "cube") g = BuildCube(*s, pos, rates, 1, 2, 3);
        if (name == "prop") g = BuildProp(*s, pos, rates, 1, 2, 3);
        if (name == "donut") g = BuildDonut(*s, pos, rates, 2, 0.5f, 8, 8);
        ASSERT_EQ(g, 0) << c.name;
        const MeshGroup& group = s->MeshGroups[g];
        EXPECT_EQ(s->MeshGroupCount, 1);
        EXPECT_EQ(group.AnchorObj, 3) << c.name;
        EXPECT_EQ(s->ObjTable[3].Kind, KindAnchor);
        EXPECT_EQ(s->ObjTable[3].PosY, 2.0f);
        EXPECT_EQ(group.FirstObj, 4);
        EXPECT_EQ(group.EndObj - group.FirstObj, c.faces) << c.name;
        EXPECT_EQ(group.EndVertex - group.FirstVertex, c.vertices) << c.name;
        EXPECT_EQ(group.RateP, 20.0f);
        EXPECT_EQ(group.BasePosZ, 3.0f);
        EXPECT_EQ(s->QuadCount, c.faces);
        EXPECT_EQ(s->MeshVertexCount, c.meshIds) << c.name;
        for (int32_t o = group.FirstObj; o < group.EndObj; ++o) {
            EXPECT_EQ(s->ObjTable[o].Kind, c.faceKind) << c.name;
            EXPECT_EQ(s->ObjTable[o].RadioSource, 1);
            // Objects and faces run in parallel: object FirstObj + k owns face FirstFace + k. Its
            // corner indices must fall inside the group's own vertex run.
            const MeshFace& f = s->MeshFaceTable[group.FirstFace + o - group.FirstObj];
            for (uint16_t v : f.V) {
                EXPECT_GE(v, group.FirstVertex);
                EXPECT_LT(v, group.EndVertex);
            }
        }
    }
}

TEST_F(MeshTest, FaceIndicesAreAbsoluteAcrossGroups) {
    BuildCube(*s, {0, 0, 0}, {0, 0, 0}, 1, 1, 1);
    BuildOctaeder(*s, {0, 0, 0}, {0, 0, 0}, 1, 1, 1);
    const MeshGroup& oct = s->MeshGroups[1];
    EXPECT_EQ(oct.FirstVertex, 10);
    const MeshFace& first = s->MeshFaceTable[oct.FirstFace];
    EXPECT_EQ(first.V[0], 18);  // (8, 0, 3) + 10
    EXPECT_EQ(first.V[1], 10);
    EXPECT_EQ(first.V[2], 13);
    // A triangle fills the fourth corner by repeating its third, here 13.
    EXPECT_EQ(first.V[3], 13);
    EXPECT_EQ(s->ObjTable[oct.FirstObj].MeshId, 1);
    EXPECT_EQ(s->ObjTable[s->MeshGroups[0].FirstObj].MeshId, 0);
}

TEST_F(MeshTest, DonutVerticesAndRingIdentities) {
    BuildDonut(*s, {0, 0, 0}, {0, 0, 0}, 4, 1, 8, 8);
    const MeshGroup& g = s->MeshGroups[0];
    const MeshVertex& v0 = s->MeshVertexTable[g.FirstVertex];
    EXPECT_FLOAT_EQ(v0.X, 5.0f);  // rho = R + r at ring 0, step 0
    EXPECT_FLOAT_EQ(v0.Y, 0.0f);
    const MeshVertex& v2 = s->MeshVertexTable[g.FirstVertex + 2];  // quarter turn of the tube
    // Step 2 of 8 is 90 degrees: x = 4 + 1 * cos 90 = 4 and y = 1 * sin 90 = 1. The tolerance
    // absorbs the rounding of the cosine.
    EXPECT_NEAR(v2.X, 4.0f, 1e-6);
    EXPECT_NEAR(v2.Y, 1.0f, 1e-6);
    EXPECT_EQ(s->ObjTable[g.FirstObj + 7].MeshId, 0);
    EXPECT_EQ(s->ObjTable[g.FirstObj + 8].MeshId, 1);
    // The last quad of a ring closes on the ring's first vertex and the next ring.
    const MeshFace& f = s->MeshFaceTable[g.FirstFace + 7];
    // Quad 7 joins step 7 to step 0 instead of running on to 8; the same two steps in ring 1 are 8
    // + 0 and 8 + 7.
    EXPECT_EQ(f.V[0], 7);
    EXPECT_EQ(f.V[1], 0);
    EXPECT_EQ(f.V[2], 8);
    EXPECT_EQ(f.V[3], 15);
}

TEST_F(MeshTest, GroupsAreBuiltWholeOrNotAtAll) {
    s->ObjCount = MaxObjects - 64;  // one short of the donut's anchor and 64 quads
    EXPECT_EQ(BuildDonut(*s, {0, 0, 0}, {0, 0, 0}, 1, 1, 8, 8), -1);
    EXPECT_EQ(s->ObjCount, MaxObjects - 64);
    EXPECT_EQ(s->MeshGroupCount, 0);
    EXPECT_EQ(s->VertexCounter, 0);
    EXPECT_EQ(BuildCube(*s, {0, 0, 0}, {0, 0, 0}, 1, 1, 1), 0);

    s = fixture::FreshScene();
    // Leaves 31 vertices for a prop that needs 32. ObjCount must stay 0, so not even the anchor
    // may be left behind.
    s->VertexCounter = MaxMeshVertices - 31;
    EXPECT_EQ(BuildProp(*s, {0, 0, 0}, {0, 0, 0}, 1, 1, 1), -1);
    EXPECT_EQ(s->ObjCount, 0);
}

// ---- Polygon object files.

const char* const kPolyFile =
    "Faces\r\n"
    "3\r\n"
    "0 1 2 2\r\n"
    "  0 1 2 3\r\n"
    "0 1 7 3\r\n"
    "end of faces\r\n"
    "Vertices\r\n"
    "4\r\n"
    "0.5 0 -1 10 20\r\n"
    "1 0 -1\r\n"
    "  -0.25 1.5 0.5 4\r\n"
    "0 0 0 1 2\r\n";

PolyObjectData Read(const std::string& text) {
    std::istringstream in(text);
    LineReader reader(&in);
    return ReadPolyObject(reader);
}

TEST(PolyObjectFile, FacesAndVerticesAsReadWithOptionalMapping) {
    const PolyObjectData d = Read(kPolyFile);
    ASSERT_EQ(d.Faces.size(), 2u);  // the face naming vertex 7 is dropped
    EXPECT_EQ(d.DroppedFaces, 1);
    ASSERT_EQ(d.Vertices.size(), 4u);
    EXPECT_EQ(d.Vertices[0][3], 10.0f);
    EXPECT_EQ(d.Vertices[0][4], 20.0f);
    EXPECT_EQ(d.Vertices[1][3], 0.0f);  // three values: u = v = 0
    EXPECT_EQ(d.Vertices[1][4], 0.0f);
    EXPECT_EQ(d.Vertices[2][3], 4.0f);  // u without v
    EXPECT_EQ(d.Vertices[2][4], 0.0f);
    EXPECT_EQ(d.Vertices[2][0], -0.25f);
}

TEST(PolyObjectFile, BuildsTrianglesAndQuadsScaledByTheHalfSizes) {
    auto s = fixture::FreshScene();
    const PolyObjectData d = Read(kPolyFile);
    const int32_t g = BuildPolyObject(*s, {1, 2, 3}, {0, 5, 0}, {2, 1, 1}, d);
    ASSERT_EQ(g, 0);
    const MeshGroup& group = s->MeshGroups[g];
    EXPECT_EQ(s->ObjTable[group.AnchorObj].Kind, KindAnchor);
    // Two objects for the two faces kept. A face whose last two indices agree (0 1 2 2) becomes a
    // triangle, four different ones a quad.
    ASSERT_EQ(group.EndObj - group.FirstObj, 2);
    const ObjRecord& tri = s->ObjTable[group.FirstObj];
    const ObjRecord& quad = s->ObjTable[group.FirstObj + 1];
    EXPECT_EQ(tri.Kind, KindTriangle);
    EXPECT_EQ(quad.Kind, KindQuad);
    EXPECT_EQ(tri.MeshId, -1);
    // With sx = 4 (half size 2) a vertex x of 0.5 lies at 1.0 from the centre.
    EXPECT_EQ(s->MeshVertexTable[group.FirstVertex].X, 1.0f);
    // Vertices are stored relative to the centre: z is -1 * 1, without the position's 3.
    EXPECT_EQ(s->MeshVertexTable[group.FirstVertex].Z, -1.0f);
    // Each face corner carries its vertex's mapping.
    EXPECT_EQ(tri.UvU[0], 10.0f);
    EXPECT_EQ(tri.UvV[0], 20.0f);
    EXPECT_EQ(quad.UvU[3], 1.0f);
    EXPECT_EQ(quad.UvV[3], 2.0f);
    EXPECT_EQ(group.RateP, 5.0f);
}

TEST(PolyObjectFile, TruncatedAndOversizedFiles) {
    // The file ends inside the vertex list: the faces naming missing vertices go.
    const PolyObjectData cut = Read("x\r\n2\r\n0 1 2 2\r\n0 0 0 0\r\nx\r\nx\r\n3\r\n1 1 1\r\n");
    // Three vertices are announced and one follows, so face 0 1 2 2 goes while 0 0 0 0 stays.
    // Indices are therefore checked against the vertices read, not the announced count.
    EXPECT_EQ(cut.Vertices.size(), 1u);
    EXPECT_EQ(cut.Faces.size(), 1u);
    EXPECT_EQ(cut.DroppedFaces, 1);

    const PolyObjectData empty = Read("");
    EXPECT_TRUE(empty.Faces.empty());
    EXPECT_TRUE(empty.Vertices.empty());

    EXPECT_TRUE(Read("x\n99999999\n").Refused);
    // Zero faces is acceptable and lets the reader get as far as the vertex count, which is what
    // is refused here.
    EXPECT_TRUE(Read("x\n0\nx\nx\n2000000\n").Refused);
    // A count must stand at column 0.
    EXPECT_TRUE(Read("x\n 3\n0 1 2 2\n").Faces.empty());
}

// The prefix poly_ is removed, an extension is cut if present, and the rest is placed as
// Objects\name.txt. An empty rest, a slash, backslash or colon in it, or a missing prefix gives no
// path.
TEST(PolyObjectFile, NamesStayInsideTheObjectsFolder) {
    struct Case {
        const char* name;
        const char* path;  // null: refused
    };
    const Case cases[] = {
        {"poly_wing.lwo", "Objects\\wing.txt"},
        {"poly_wing", "Objects\\wing.txt"},
        {"poly_big wing.lwo", "Objects\\big wing.txt"},
        {"poly_.lwo", nullptr},
        {"poly_", nullptr},
        {"poly_../../etc/passwd", nullptr},
        {"poly_a/b.lwo", nullptr},
        {"poly_a\\b.lwo", nullptr},
        {"poly_c:x.lwo", nullptr},
        {"sphere", nullptr},
    };
    for (const Case& c : cases) {
        const auto path = PolyObjectPath(c.name);
        if (c.path) {
            ASSERT_TRUE(path.has_value()) << c.name;
            EXPECT_EQ(*path, c.path);
        } else {
            EXPECT_FALSE(path.has_value()) << c.name;
        }
    }
}

}  // namespace
