// The demo scene's files as the generator writes them: the scene format is
// covered, the attribute files hold one value per object, the texture
// numbers name pictures of the ray pool list, and the run settings stand at
// the columns the engine reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "DemoFiles.h"
#include "DemoScene.h"
#include "DemoTextures.h"
#include "SceneBuilder.h"
#include "SceneFiles.h"

namespace {

using scenegen::Kind;

// Checks the generator's output mostly in memory: one demo scene is built on first use, kept for
// the whole run and only read by the tests. From it the tests derive the scene text and the
// attribute files, then look for names, lines, sizes and single words in them. Two tests build
// tiny scenes of their own to see bad input refused with a SceneError. The pool list and the scene
// in the working folder are read from disk and compared byte for byte with what the generator
// gives now.
const scenegen::Scene& Demo() {
    static const scenegen::Scene scene = scenegen::BuildDemoScene();
    return scene;
}

// Collects the names into a set, so an object name used several times counts once. Matching is
// exact and case-sensitive: "Sphere150" and "sphere100" are separate spellings, and "cylinder y i"
// is not found through "cylinder y".
std::set<std::string> Names() {
    std::set<std::string> names;
    for (const auto& e : Demo().objects) names.insert(e.name);
    return names;
}

// Opens the file in binary so that its line ends reach the comparison unchanged. A file that
// cannot be opened gives an empty string rather than an error, which is why the caller asserts
// that the text is not empty before comparing it.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(TESSARION_SOURCE_DIR) + "/" + relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(DemoFiles, EveryShapeWordSuffixAndCornerWord) {
    const std::set<std::string> names = Names();
    const char* const required[] = {
        // planes, their suffixes and discs
        "unten", "oben", "links", "rechts", "vorne", "hinten", "untenb", "hintenb", "linksb",
        "vorneb", "obenb2", "rechtsb2", "untenc", "obenc", "linksc", "rechtsc", "vornec", "hintenc",
        "untenci", "rechtsci", "vornecih", "untenc2", "obenc2",
        // the 24 corner words, with "i" and "ih" behind some
        "untenc links", "untenc rechts", "untenc vorne", "untenc hinten", "obenc links",
        "obenc rechtsi", "obenc vorne", "obenc hintenih", "linkscunteni", "linkscobeni",
        "linkscvorne", "linkschinten", "rechtscunteni", "rechtscobeni", "rechtscvorne",
        "rechtschinten", "vornecunten", "vornecobenih", "vorneclinks", "vornecrechts",
        "hintencunteni", "hintencobeni", "hintenclinks", "hintencrechts",
        // spheres: inside, size factors, both spellings, cuts
        "sphere", "spherei", "sphere50", "sphere100", "Sphere150", "sphere cut 433", "sphereunten",
        "spherehinteni",
        // cylinders: every recognised name
        "cylinder x", "cylinder y", "cylinder z", "cylinder y i", "cylinder y links",
        "cylinder y rechts", "cylinder y vorne", "cylinder y hinten", "cylinder y links i",
        "cylinder y rechts i", "cylinder y vorne i", "cylinder y hinten i", "cylinder x i",
        "cylinder x unten", "cylinder x oben", "cylinder x vorne", "cylinder x hinten",
        "cylinder x unten i", "cylinder x oben i", "cylinder x vorne i", "cylinder x hinten i",
        "cylinder z i", "cylinder z unten", "cylinder z oben", "cylinder z links",
        "cylinder z rechts", "cylinder z unten i", "cylinder z oben i", "cylinder z vorne i",
        "cylinder z hinten i",
        // the twelve diagonal codes
        "diag_xz-ur", "diag_xz-ul", "diag_xz-or", "diag_xz-ol", "diag_xz-uv", "diag_xz-uh",
        "diag_xz-ov", "diag_xz-oh", "diag_xy-vl", "diag_xy-vr", "diag_xy-hl", "diag_xy-hr",
        // meshes, a polygon file, the volume
        "donut", "octaeder", "prop", "cube", "poly_crystal", "volume64"};
    // Expectations rather than assertions, so one run lists every missing name. Names beyond the
    // required ones are allowed; only the object count has an upper limit.
    for (const char* name : required) EXPECT_TRUE(names.count(name)) << name;
    EXPECT_LE(Demo().objectCount, scenegen::kMaxObjects);
}

// Searches the complete scene text for each tag. The newline in front of each pattern ties it to
// the start of a line, so a tag word inside a name or behind another word does not count. Patterns
// that stop after the tag leave the value open, while "DistanceDissolve 1" also fixes the line
// end.
TEST(DemoFiles, EveryTagOfEveryFamilyAndEveryLightKeyword) {
    const std::string text = scenegen::SceneText(Demo());
    for (const char* line : {"\nParentObject ",
                             "\nMetamorph ",
                             "\nObjDissolve ",
                             "\nDistanceDissolve 1\r\n",
                             "\nMaxDissolveDistance ",
                             "\nPolygonSize ",
                             "\nParticle/LineSize 1",
                             "\nParticle/LineSize 2",
                             "\nParticle/LineSize 3",
                             "\nParticle/LineSize 4",
                             "\nObjPolygonEdges ",
                             "\nObjEdgeColor ",
                             "\nPolygonEdgesZScale 0",
                             "\nPolygonEdgesZScale 1",
                             "\nUnseenByCamera",
                             "\nUnseenByRays",
                             "\nNoDiffuse",
                             "\nNoSpecular",
                             "\nLightRange (envelope)",
                             "\nShadowType 0",
                             "\nShadowType 1",
                             "\nFlareIntensity ",
                             "\nFlareDissolve ",
                             "\nLensFlare 1",
                             "\nLensFlareFade 8",
                             "\nLensFlareFade 24",
                             "\nLensFlareOptions 1",
                             "\nLensFlareOptions 129",
                             "\nFlareRandStreakInt ",
                             "\nFlareRandStreakDens ",
                             "\nFlareRandStreakSharp ",
                             "\nFlareRingSize ",
                             "\nFlareNominalDistance",
                             "\nFlareDistortFactor",
                             "\nFlareStarFilter ",
                             "\nFlareRotationAngle ",
                             "\nConeAngle ",
                             "\nEdgeAngle ",
                             "\nFogMinDist (envelope)",
                             "\nFogMaxDist (envelope)",
                             "\nFogMinAmount (envelope)",
                             "\nShowCamera",
                             "\nShowField"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // Every family takes each of its tags somewhere.
    std::map<scenegen::Family, std::set<std::string>> seen;
    // Gathers, per family, which tags at least one of its objects uses. Parent and edge mode are
    // numbers for which 0 is a real choice and a negative value means unset, hence the comparison
    // with 0; the other tags count when they test true.
    for (const auto& e : Demo().objects) {
        auto& s = seen[e.family];
        const auto& t = e.tags;
        if (t.parentNull >= 0) s.insert("parent");
        if (t.metamorph) s.insert("metamorph");
        if (t.dissolve) s.insert("dissolve");
        if (t.distanceDissolve) s.insert("distance");
        if (t.polygonSize) s.insert("size");
        if (t.particle) s.insert("particle");
        if (t.edgeMode >= 0) s.insert("edges");
        if (t.unseenByCamera) s.insert("unseen");
    }
    const std::set<std::string> all = {"parent", "metamorph", "dissolve", "distance",
                                       "size",   "particle",  "edges",    "unseen"};
    // Gives the full tag set less the named ones. The sets are compared for equality, so the
    // exceptions work both ways: a mesh with polygon edges fails the test just as a mesh family
    // lacking "size" does.
    auto without = [&](std::initializer_list<const char*> missing) {
        std::set<std::string> s = all;
        for (const char* m : missing) s.erase(m);
        return s;
    };
    EXPECT_EQ(seen[scenegen::Family::Diagonal], all);
    EXPECT_EQ(seen[scenegen::Family::Plane], all);
    EXPECT_EQ(seen[scenegen::Family::Mesh], without({"edges"}));
    EXPECT_EQ(seen[scenegen::Family::SphereCylinder], without({"unseen"}));
}

TEST(DemoFiles, LinesThatWouldStartASectionAreRefused) {
    scenegen::SceneBuilder b;
    scenegen::LightEntry light;
    light.name = "abcdeunten";  // "LightName " puts the word at column 15
    light.motion = {scenegen::Key{}};
    b.Light(light);
    // Finish and SceneText both run inside the expectation, so the refusal may come from either
    // step. The name is built for this: "LightName " fills columns 0 to 9, "abcde" columns 10 to
    // 14, and "unten" follows.
    EXPECT_THROW(scenegen::SceneText(b.Finish()), scenegen::SceneError);
}

TEST(DemoFiles, ParentsMustBeNullsBeforeTheTrianglesThatShiftThem) {
    scenegen::SceneBuilder b;
    b.Plane("unten", scenegen::Key{}, {}, {});
    const int null = b.Null({scenegen::Key{}});
    b.BuiltInMesh("octaeder", scenegen::Key{}, {}, {});
    scenegen::Tags carried;
    carried.parentNull = null;  // object 1, but 8 triangles were built since
    b.Sphere("sphere", {scenegen::Key{}}, carried, {});
    // Only Finish is expected to throw. The calls before it stand outside the expectation, so the
    // builder has to accept the late parent at first and find the conflict when the whole scene is
    // known.
    EXPECT_THROW(b.Finish(), scenegen::SceneError);
}

// Reads the 32-bit word at a word index, not a byte offset: index 3 covers bytes 12 to 15. Copying
// avoids an unaligned read from the string's buffer. There is no range check, so the caller keeps
// the index within the file's size.
uint32_t Word(const std::string& bytes, size_t index) {
    uint32_t v;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

TEST(DemoFiles, AttributeFilesHoldEveryObject) {
    const auto& scene = Demo();
    const auto files = scenegen::DemoAttributeFiles(scene);
    ASSERT_EQ(files.size(), 31u);
    const size_t n = scene.table.size();
    // The light section is the tail of the object table, from lightSectionFirst to the end. With
    // 700 objects and a section starting at 680 it would hold 20.
    const size_t lights = n - scene.lightSectionFirst;
    for (const auto& [name, bytes] : files) {
        const std::string ext = name.substr(name.rfind('.'));
        // Words per object: one unless the extension says otherwise. For 100 objects a plain file
        // has 400 bytes, one of the paired files 800 and the .uvt file 3200. The three light files
        // use the same rule but count only the light section.
        size_t per = 1;
        if (ext == ".bup" || ext == ".bxy" || ext == ".pht" || ext == ".dft") per = 2;
        if (ext == ".uvt") per = 8;
        const size_t objects = ext == ".ltex" || ext == ".lglo" || ext == ".lmir" ? lights : n;
        EXPECT_EQ(bytes.size(), 4 * per * objects) << name;
    }
    const std::string& tex = files.at("scn\\demo\\demo.tex");
    const std::string& gen = files.at("scn\\demo\\demo.gen");
    EXPECT_EQ(Word(tex, 0), static_cast<uint32_t>(scenegen::kFloorTiles));
    for (size_t i = 0; i < n; ++i) {
        const auto& s = scene.table[i].surface;
        EXPECT_EQ(Word(tex, i), static_cast<uint32_t>(s.tex)) << i;
        // Only the low byte of gen is expected in this file, so a value of 257 would be stored as
        // 1.
        EXPECT_EQ(Word(gen, i), static_cast<uint32_t>(s.gen & 0xFF)) << i;
        for (int32_t t : {s.tex, s.glo, s.mir, s.bum, s.shg, s.phtBase, s.dftBase}) {
            EXPECT_GE(t, 0);
            // An animated surface uses the pictures after its base as well, so the last one must
            // still be in the list: base 20 with ani 7 reaches picture 27. A negative ani adds
            // nothing.
            EXPECT_LT(t + std::max(s.ani, 0), scenegen::kTextureCount) << "object " << i;
        }
    }
    // The light section repeats the texture numbers of its objects.
    const std::string& ltex = files.at("scn\\demo\\demo.ltex");
    // Entry i of the light file belongs to object lightSectionFirst + i, so the two files are read
    // at different indices for the same object.
    for (size_t i = 0; i < lights; ++i) {
        EXPECT_EQ(Word(ltex, i), Word(tex, scene.lightSectionFirst + i));
    }
}

TEST(DemoFiles, RayPoolListIsTheGeneratorsTextureTable) {
    const std::string list = ReadSource("content/pools/ray.txt");
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list, scenegen::DemoPoolList());
    const auto& pictures = scenegen::DemoPoolPictures();
    ASSERT_EQ(pictures.size(), static_cast<size_t>(scenegen::kTextureCount));
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The width is fixed at 1024 and whatever follows the "x" stays open.
    EXPECT_EQ(pictures[scenegen::kFireStrip].spec.rfind("firestrip:1024x", 0), 0u);
}

TEST(DemoFiles, RunSettingsStandAtTheEnginesColumns) {
    const std::string cfg = scenegen::SceneConfigText(scenegen::DemoRunSettings());
    ASSERT_EQ(cfg.size() % 32, 0u);
    // Looks for the key at the start of each 32-byte record and returns the first match whole. An
    // unknown key gives an empty string, and taking a column from that throws, so a missing
    // setting fails the test instead of passing unnoticed.
    auto record = [&](const std::string& key) {
        for (size_t at = 0; at < cfg.size(); at += 32) {
            if (cfg.compare(at, key.size(), key) == 0) return cfg.substr(at, 32);
        }
        return std::string();
    };
    // Each value starts one column after its key: "framestep" has 9 characters, so its digits
    // begin at column 10, and "distancefalloff" has 15, so they begin at 16. The leading zeros
    // belong to the fixed width.
    EXPECT_EQ(record("framestep").substr(10, 3), "005");
    EXPECT_EQ(record("lengthframe").substr(12, 5), "05950");
    EXPECT_EQ(record("startframe").substr(11, 5), "00000");
    EXPECT_EQ(record("distancefalloff").substr(16, 7), "0009000");
    EXPECT_EQ(record("zoomfaktor").substr(11, 3), "110");
    EXPECT_EQ(cfg.substr(cfg.size() - 32, 3), "end");
    for (size_t at = 0; at < cfg.size(); at += 32) EXPECT_EQ(cfg.substr(at + 29, 3), ";\r\n");
}

// Compares a fresh build with the shared one in the same process, so anything a first build leaves
// behind, or any value that changes from call to call, shows up as a difference.
TEST(DemoFiles, BuildIsRepeatable) {
    const auto a = scenegen::BuildDemoScene();
    EXPECT_EQ(scenegen::SceneText(a), scenegen::SceneText(Demo()));
    EXPECT_EQ(scenegen::AttributeFiles(a), scenegen::AttributeFiles(Demo()));
}

// The working folder, when the build has filled it, holds the generator's
// scene files.
TEST(DemoFiles, WorkingFolderHoldsTheGeneratedScene) {
    // A missing file skips the test, since the folder may not be filled yet. A file that exists
    // must match the current generator exactly, so a folder filled before a generator change fails
    // until it is filled again.
    const std::string path = std::string(TESSARION_RUN_DIR) + "/scn/demo/demo.lws";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "the working folder has no demo scene yet";
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), scenegen::SceneText(Demo()));
}

}  // namespace
