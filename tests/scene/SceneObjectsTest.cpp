/*
 * Checks the parsers that turn an object's tag lines, and a key line of nine numbers, into plain
 * structs. The tag tests put text in a string stream and move a LineReader onto its first line,
 * because ReadTagBlock starts from the line the reader already holds. It then takes tags in the
 * order set by the family and ends with the shadow-options line. ReadTags and ExpectAllTags depend
 * on the same sample texts, so a changed sample needs its expected number changed too.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "SceneFixtures.h"
#include "SceneObjects.h"

namespace {

// Each tag as the scene files write it (metamorph takes two more lines).
const std::map<std::string, std::string> kTagText = {
    {"parent", "ParentObject 3"},
    {"metamorph", "Metamorph 0.5\nMetamorphEnvelope\nx"},
    {"dissolve", "ObjDissolve 0.25"},
    {"distance", "DistanceDissolve 1\nMaxDissolveDistance 12"},
    {"polygonsize", "PolygonSize 3.5"},
    {"particle", "Particle/LineSize 3"},
    {"edges", "ObjPolygonEdges 2\nObjEdgeColor 5 1\nPolygonEdgesZScale 1.0"},
    {"unseen", "UnseenByCamera"},
};

// Joins the samples in the given order, closes them with a shadow-options line and parses the
// result. The check on the reader's line shows that the block went through to that line: a tag the
// family does not accept at its place would end it early. An unknown tag name throws from at().
ObjectTags ReadTags(const std::vector<std::string>& order, TagFamily family) {
    std::string text;
    for (const std::string& tag : order) text += kTagText.at(tag) + "\n";
    text += "ShadowOptions 6\n";
    std::istringstream in(text);
    LineReader reader(&in);
    reader.ReadLine();
    ObjectTags tags = ReadTagBlock(reader, family);
    EXPECT_EQ(reader.Line().Text(), "ShadowOptions 6");
    return tags;
}

// The samples come back converted: a dissolve of 0.25 becomes 0.25 x 256 = 64, particle code 3 a
// size of 0.25, and the edge colour pair 5 1 the group 5 + 1 x 256 = 261. The two flags tell which
// optional tags the family was given; without them the fields must be 0.
void ExpectAllTags(const ObjectTags& t, bool edges, bool unseen, const char* what) {
    EXPECT_EQ(t.Parent, 3) << what;
    EXPECT_EQ(t.Metamorph, 0.5f) << what;
    EXPECT_EQ(t.Dissolve, 0.25f) << what;
    EXPECT_EQ(t.Reflectivity, 64) << what;
    EXPECT_EQ(t.DistanceDissolve, 12) << what;
    EXPECT_EQ(t.PolygonSize, 3.5f) << what;
    EXPECT_EQ(t.ParticleSize, 0.25f) << what;
    EXPECT_EQ(t.ExcludeMode, edges ? 3 : 0) << what;
    EXPECT_EQ(t.ExcludeGroup, edges ? 5 + 256 : 0) << what;
    EXPECT_EQ(t.ExcludeAny, edges ? 1 : 0) << what;
    EXPECT_EQ(t.Unseen, unseen ? 1 : 0) << what;
    EXPECT_EQ(t.ShadowOptions, 6) << what;
}

TEST(TagBlock, EachFamilyReadsItsTagsInItsOrder) {
    struct Case {
        const char* name;
        TagFamily family;
        std::vector<std::string> order;
        bool edges, unseen;
    };
    const Case cases[] = {
        {"diagonal",
         TagFamily::Diagonal,
         {"parent", "metamorph", "dissolve", "distance", "polygonsize", "particle", "edges",
          "unseen"},
         true,
         true},
        {"mesh",
         TagFamily::Mesh,
         {"parent", "metamorph", "dissolve", "distance", "particle", "polygonsize", "unseen"},
         false,
         true},
        {"plane",
         TagFamily::Plane,
         {"parent", "metamorph", "dissolve", "distance", "edges", "particle", "polygonsize",
          "unseen"},
         true,
         true},
        {"sphere",
         TagFamily::SphereCylinder,
         {"parent", "metamorph", "dissolve", "distance", "edges", "particle", "polygonsize"},
         true,
         false},
    };
    for (const Case& c : cases)
        ExpectAllTags(ReadTags(c.order, c.family), c.edges, c.unseen, c.name);
}

TEST(TagBlock, TagsOutOfOrderEndTheBlock) {
    // In the mesh order the particle size comes before PolygonSize: written the
    // other way round, the particle line is taken for the shadow-options line.
    std::istringstream in("PolygonSize 2\nParticle/LineSize 4\n");
    LineReader reader(&in);
    reader.ReadLine();
    const ObjectTags t = ReadTagBlock(reader, TagFamily::Mesh);
    EXPECT_EQ(t.PolygonSize, 2.0f);
    EXPECT_EQ(t.ParticleSize, 0.0f);
    EXPECT_EQ(t.ShadowOptions, 4);
}

TEST(TagBlock, DefaultsAndTheEdgeGroupsFixedLength) {
    // With no tags the shadow-options line comes first, so the other fields keep their defaults.
    const ObjectTags none = ReadTags({}, TagFamily::Plane);
    EXPECT_EQ(none.Parent, -1);
    EXPECT_EQ(none.Metamorph, 1.0f);
    EXPECT_EQ(none.ExcludeMode, 0);

    // "objpolygonedges" takes three lines even when the next two match nothing.
    std::istringstream in(
        "ObjPolygonEdges 1\nSomething\nElse\nParticle/LineSize 1\nShadowOptions 3\n");
    LineReader reader(&in);
    reader.ReadLine();
    const ObjectTags t = ReadTagBlock(reader, TagFamily::Plane);
    EXPECT_EQ(t.ExcludeMode, 1);
    EXPECT_EQ(t.ExcludeGroup, 0);
    EXPECT_EQ(t.ParticleSize, 0.01f);
    EXPECT_EQ(t.ShadowOptions, 3);

    // A zscale of 0 makes an intersection without "exclude any".
    std::istringstream zero(
        "ObjPolygonEdges 2\nObjEdgeColor 1.6 2.4\nPolygonEdgesZScale 0.00005\nx 0\n");
    LineReader r2(&zero);
    r2.ReadLine();
    // The colours round to whole numbers, 1.6 and 2.4 both to 2, which gives 2 + 256 x 2 = 514. A
    // scale of 0.00005 already counts as 0.
    const ObjectTags z = ReadTagBlock(r2, TagFamily::Plane);
    EXPECT_EQ(z.ExcludeMode, 3);
    EXPECT_EQ(z.ExcludeAny, 0);
    EXPECT_EQ(z.ExcludeGroup, 2 + 256 * 2);

    // One-digit dissolve distance and particle codes outside 1-4.
    std::istringstream one("DistanceDissolve 1\nMaxDissolveDistance 7\nParticle/LineSize 9\nv 1\n");
    LineReader r3(&one);
    r3.ReadLine();
    const ObjectTags d = ReadTagBlock(r3, TagFamily::Mesh);
    EXPECT_EQ(d.DistanceDissolve, 7);
    EXPECT_EQ(d.ParticleSize, 0.0f);
}

TEST(KeyLine, NineBlankSeparatedValues) {
    const KeyValues k = ParseKeyLine(SceneLine("  1.5 -2 3 10 20 30 4 5 6"));
    EXPECT_EQ(k.X, 1.5f);
    EXPECT_EQ(k.Y, -2.0f);
    EXPECT_EQ(k.B, 30.0f);
    EXPECT_EQ(k.SZ, 6.0f);
    // Values that the line does not reach stay 0.
    const KeyValues partial = ParseKeyLine(SceneLine("7"));
    EXPECT_EQ(partial.X, 7.0f);
    EXPECT_EQ(partial.SX, 0.0f);
}

}  // namespace
