/*
 * Saves and loads the numbered surface values of scene objects, one binary file per extension
 * beside the scene, and checks the bytes, the resulting records, the error log and the message
 * boxes. The first fixture passes a scene and a base path straight to the save and load calls, on
 * files made in a temporary folder. The two derived fixtures go through the global Scene, where
 * the load must come first: it takes the scene's load report, and its outcome decides which files
 * the later save may replace. Global engine state is reset around each test, because Scene, Config
 * and AttributeFiles are shared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "EngineGlobals.h"
#include "ErrorHandler.h"
#include "ObjectBuilders.h"
#include "SceneFixtures.h"
#include "SceneReader.h"
#include "TempFolder.h"

namespace {

// The same place written twice: kBase in the engine's backslash form, as scenes name it, and
// kHostBase as the path inside the temporary folder, for creating and reading files directly.
constexpr const char* kBase = "scn\\test\\test";
constexpr const char* kHostBase = "scn/test/test";

// Copies the four bytes as they lie in memory; ValueAt reads them back the same way, so both sides
// agree on the order.
std::string Le32(uint32_t v) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &v, 4);
    return bytes;
}
// Builds the contents of a whole attribute file, four bytes a value and no header. Negative
// numbers go in cast to uint32_t, floats as their bit pattern.
std::string Values(std::initializer_list<uint32_t> values) {
    std::string bytes;
    for (uint32_t v : values) bytes += Le32(v);
    return bytes;
}
// The search resumes one character after the last match, so overlapping matches count too. Tests
// use it to prove that a message was logged once, not merely at least once.
int Occurrences(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
// The index counts 32-bit values, not bytes: index 5 reads bytes 20 to 23. There is no end check,
// so the text must hold at least 4 * (index + 1) bytes.
uint32_t ValueAt(const std::string& bytes, size_t index) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + 4 * index, 4);
    return v;
}

// Shared ground for all tests here: a private folder, reset globals, and helpers that build scenes
// and read or write attribute files by extension.
class AttributeFilesTest : public ::testing::Test {
  protected:
    // The folder has to exist before a save, because saving does not create it: the tests with a
    // missing folder expect a count of 0.
    void SetUp() override {
        ResetEngineState();
        AttributeFiles = AttributeFileState{};
        std::filesystem::create_directories(folder.HostPath("scn/test"));
    }
    // Resets again so that a base path or a list of kept files from this test cannot steer a save
    // in the next one.
    void TearDown() override {
        AttributeFiles = AttributeFileState{};
        ResetEngineState();
    }
    // Spheres with the builder's texture 7, boxes of 2 x 4 x 8.
    static std::unique_ptr<SceneState> MakeScene(int32_t objects) {
        auto s = std::make_unique<SceneState>();
        // The scene is new, so the i-th sphere lands at ObjTable[i]. The y and z extents are set
        // by hand to 4 and 8; the x extent stays as the builder made it.
        for (int32_t i = 0; i < objects; ++i) {
            AddSphereObject(*s, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, 7, 0, 0);
            ObjRecord& o = s->ObjTable[i];
            o.MaxY = 2, o.MinY = -2, o.MaxZ = 4, o.MinZ = -4;
        }
        return s;
    }
    void WriteFile(const char* extension, const std::string& bytes) const {
        folder.WriteHostFile(std::string(kHostBase) + extension, bytes);
    }
    std::string ReadFile(const char* extension) const {
        return folder.ReadHostFile(std::string(kHostBase) + extension);
    }
    // Compared with the empty string where a load or save should have had nothing to report.
    std::string ErrorLog() const { return folder.ReadHostFile("error.log"); }
    // GoogleTest makes a new fixture object for each test, so this folder exists before SetUp, is
    // still there in TearDown, and shares no files between tests.
    TempFolder folder;
};

// Every field of object i gets a value of its own, so a mixed-up file shows.
void FillSurfaceFields(ObjRecord& o, int32_t i) {
    // Texture numbers must stay within 0..511 or loading refuses them. The highest base here is
    // MirBase, 350 + i, which reaches 393 for the largest i in use, 43. Fields taken modulo 2 to 5
    // repeat between objects, so neighbouring objects differ but distant ones may not.
    const auto f = static_cast<float>(i);
    o.TexBase = 10 + i, o.Tet = 2 + i, o.Tx1 = 0.5f + f, o.Tx2 = 1.5f + f;
    o.Ty1 = 0.25f + f, o.Ty2 = 2.25f + f, o.Gen = static_cast<uint8_t>(i % 4);
    o.GloBase = 100 + i, o.BumBase = 150 + i, o.Bup2 = -i, o.Bup = 3 * i, o.Bx = i, o.By = -2 * i;
    o.Pho = 0.1f * f, o.Phm = i % 3, o.Dii = 2 + f, o.Dim = 4 + i, o.Shg = 200 + i;
    o.PhtBase = 250 + i, o.Pht = 1, o.DftBase = 300 + i, o.Dft = i % 2, o.Bmn = i % 3;
    o.MirBase = 350 + i, o.Add = -f, o.Ani = i % 5, o.Rad = i % 2, o.Rd1 = 5 + i, o.Rd2 = 6 + i;
    o.Rd3 = 7 + i, o.Rdm = i;
    for (int k = 0; k < 4; ++k) {
        o.UvU[k] = f + 0.125f * static_cast<float>(k);
        o.UvV[k] = -f - static_cast<float>(k);
    }
}

// Floats are compared exactly: the files hold their bit patterns, so a round trip loses nothing.
// The object number is printed on failure to show where a file went out of step.
void ExpectSurfaceFields(const ObjRecord& o, const ObjRecord& e, int32_t i) {
    EXPECT_EQ(o.TexBase, e.TexBase) << i;
    EXPECT_EQ(o.Tet, e.Tet) << i;
    EXPECT_EQ(o.Tx1, e.Tx1) << i;
    EXPECT_EQ(o.Tx2, e.Tx2) << i;
    EXPECT_EQ(o.Ty1, e.Ty1) << i;
    EXPECT_EQ(o.Ty2, e.Ty2) << i;
    EXPECT_EQ(o.Gen, e.Gen) << i;
    EXPECT_EQ(o.GloBase, e.GloBase) << i;
    EXPECT_EQ(o.BumBase, e.BumBase) << i;
    EXPECT_EQ(o.Bup2, e.Bup2) << i;
    EXPECT_EQ(o.Bup, e.Bup) << i;
    EXPECT_EQ(o.Bx, e.Bx) << i;
    EXPECT_EQ(o.By, e.By) << i;
    EXPECT_EQ(o.Pho, e.Pho) << i;
    EXPECT_EQ(o.Phm, e.Phm) << i;
    EXPECT_EQ(o.Dii, e.Dii) << i;
    EXPECT_EQ(o.Dim, e.Dim) << i;
    EXPECT_EQ(o.Shg, e.Shg) << i;
    EXPECT_EQ(o.PhtBase, e.PhtBase) << i;
    EXPECT_EQ(o.Pht, e.Pht) << i;
    EXPECT_EQ(o.DftBase, e.DftBase) << i;
    EXPECT_EQ(o.Dft, e.Dft) << i;
    EXPECT_EQ(o.Bmn, e.Bmn) << i;
    EXPECT_EQ(o.MirBase, e.MirBase) << i;
    EXPECT_EQ(o.Add, e.Add) << i;
    EXPECT_EQ(o.Ani, e.Ani) << i;
    EXPECT_EQ(o.Rad, e.Rad) << i;
    EXPECT_EQ(o.Rd1, e.Rd1) << i;
    EXPECT_EQ(o.Rd2, e.Rd2) << i;
    EXPECT_EQ(o.Rd3, e.Rd3) << i;
    EXPECT_EQ(o.Rdm, e.Rdm) << i;
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(o.UvU[k], e.UvU[k]) << i;
        EXPECT_EQ(o.UvV[k], e.UvV[k]) << i;
    }
}

TEST_F(AttributeFilesTest, EveryFileRoundTripsInObjectOrder) {
    auto written = MakeScene(25);
    // A light section starting at object 20 of 25 leaves five objects for the files whose
    // extension begins with l.
    written->LightCount = 1;
    written->LAttrFirstObj = 20;
    for (int32_t i = 0; i < 25; ++i) FillSurfaceFields(written->ObjTable[i], i);
    // The return value is the number of files written, so this also proves that none failed.
    EXPECT_EQ(SaveObjectAttributes(*written, kBase), AttributeFileCount);

    // Sizes: one value per object, two for the pairs, eight for ".uvt", and
    // the light-section files hold objects 20 to 24 only.
    for (const char* extension : AttributeFileExtensions) {
        const std::string ext = extension;
        size_t values = 25;
        if (ext == ".bup" || ext == ".bxy" || ext == ".pht" || ext == ".dft") values = 50;
        if (ext == ".uvt") values = 200;
        if (ext == ".ltex" || ext == ".lglo" || ext == ".lmir") values = 5;
        EXPECT_EQ(ReadFile(extension).size(), 4 * values) << ext;
    }
    const std::string gen = ReadFile(".gen");
    EXPECT_EQ(ValueAt(gen, 3), 3u);  // the ray flags in the low byte, the rest 0
    // Entry 0 of a light-section file belongs to the section's first object, here object 20, whose
    // TexBase is 10 + 20 = 30.
    EXPECT_EQ(ValueAt(ReadFile(".ltex"), 0), 30u);
    EXPECT_EQ(ValueAt(ReadFile(".bup"), 5), 6u);  // object 2: Bup2 -2, then Bup 6
    // Eight values per object, the four U before the four V: index 12 is object 1's UvV[0], which
    // is -1 - 0 = -1.
    EXPECT_EQ(ValueAt(ReadFile(".uvt"), 8 + 4), std::bit_cast<uint32_t>(-1.0f));
    // One value per object: object 10 has Pho 0.1 x 10 = 1.
    EXPECT_EQ(ValueAt(ReadFile(".pho"), 10), std::bit_cast<uint32_t>(1.0f));

    // The reading scene needs the same light section as the written one, since the expected size
    // of the light-section files and the objects they go to both follow from it.
    auto read = MakeScene(25);
    read->LightCount = 1;
    read->LAttrFirstObj = 20;
    LoadObjectAttributes(*read, kBase);
    for (int32_t i = 0; i < 25; ++i) {
        ExpectSurfaceFields(read->ObjTable[i], written->ObjTable[i], i);
        const ObjRecord& o = read->ObjTable[i];
        // Loading also copies the stored base numbers into the working texture numbers. Both are
        // compared, because a base that arrives without its copy would leave the old texture in
        // use.
        EXPECT_EQ(o.Tex, o.TexBase);
        EXPECT_EQ(o.GlowTex, o.GloBase);
        EXPECT_EQ(o.MirrTex, o.MirBase);
        EXPECT_EQ(o.BumpTex, o.BumBase);
        EXPECT_EQ(o.DiffTex, o.PhtBase);
        EXPECT_EQ(o.SpecTex, o.DftBase);
        EXPECT_EQ(o.ShgTex, o.Shg);
    }
    EXPECT_EQ(ErrorLog(), "");
}

// An attribute file linked into the scene folder is saved where it lives, and
// the link stays.
TEST_F(AttributeFilesTest, ALinkedInFileIsSavedWhereItLives) {
    folder.WriteHostFile("kept/test.glo", Values({1, 2}));
    // A relative link target is resolved from the link's own folder, so two steps up from scn/test
    // lead to the root of the temporary folder.
    std::filesystem::create_symlink("../../kept/test.glo",
                                    folder.HostPath(std::string(kHostBase) + ".glo"));
    auto s = MakeScene(2);
    for (int32_t i = 0; i < 2; ++i) FillSurfaceFields(s->ObjTable[i], i);
    EXPECT_EQ(SaveObjectAttributes(*s, kBase), AttributeFileCount);
    // GloBase is 100 + i, so the new values 100 and 101 must replace 1 and 2 in the link's target.
    // A save that swapped the name itself would leave the target old and turn the link into a
    // plain file, which the next check would catch.
    EXPECT_EQ(folder.ReadHostFile("kept/test.glo"), Values({100, 101}));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.HostPath(std::string(kHostBase) + ".glo")));
    EXPECT_EQ(ErrorLog(), "");
}

TEST_F(AttributeFilesTest, LightSectionFilesOverrideTheirObjects) {
    auto s = MakeScene(25);
    s->LightCount = 2;
    s->LAttrFirstObj = 20;
    // The full file gives all 25 objects texture 1, then the light-section file wins from object
    // 20 on: object 19 keeps 1, object 20 gets 40 and object 24 gets 44.
    WriteFile(".tex",
              Values({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    WriteFile(".ltex", Values({40, 41, 42, 43, 44}));
    // There is no ".glo" here, so this also shows that a light-section file works without its full
    // counterpart: object 22 gets 52, while object 19 outside the section stays at 0.
    WriteFile(".lglo", Values({50, 51, 52, 53, 54}));
    LoadObjectAttributes(*s, kBase);
    EXPECT_EQ(s->ObjTable[19].TexBase, 1);
    EXPECT_EQ(s->ObjTable[20].TexBase, 40);
    EXPECT_EQ(s->ObjTable[24].Tex, 44);
    EXPECT_EQ(s->ObjTable[22].GloBase, 52);
    EXPECT_EQ(s->ObjTable[19].GloBase, 0);
}

TEST_F(AttributeFilesTest, SceneWithoutLightsHasNoLightSection) {
    auto s = MakeScene(4);  // LAttrFirstObj stays 0: no light section was read
    // An empty section starts at the object count. Taking the 0 in LAttrFirstObj literally would
    // make all four objects light objects and let the 99s below overwrite their textures.
    EXPECT_EQ(LightSectionFirst(*s), 4);
    WriteFile(".ltex", Values({99, 99, 99, 99}));
    LoadObjectAttributes(*s, kBase);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(s->ObjTable[i].TexBase, 7) << i;
    // The light-section file is still written for an empty section, with no bytes in it, so the 16
    // bytes placed above disappear.
    SaveObjectAttributes(*s, kBase);
    EXPECT_EQ(ReadFile(".ltex").size(), 0u);
    EXPECT_EQ(ReadFile(".tex").size(), 16u);

    // A light section of flare spheres only still counts, even at object 0.
    s->ObjTable[0].VolParam9 = -1;
    // LAttrFirstObj is 0 both without a section and with one that starts at object 0; the -1 in
    // VolParam9 is what tells the two apart here.
    EXPECT_EQ(LightSectionFirst(*s), 0);
    s->LightCount = 1;
    s->LAttrFirstObj = 99;  // never past the objects
    EXPECT_EQ(LightSectionFirst(*s), 4);
}

// A missing file is normal, as for a new scene, and is not logged. Fields with a default get it;
// texture numbers have none, so the builder's 7 survives and is still copied to Tex.
TEST_F(AttributeFilesTest, MissingFilesGiveTheDefaultsAndKeepTheBuildersTextures) {
    auto s = MakeScene(3);
    s->ObjTable[1].Rd1 = 9;  // stale values from before are replaced by defaults
    s->ObjTable[1].Pho = 0;
    LoadObjectAttributes(*s, kBase);
    for (int32_t i = 0; i < 3; ++i) {
        const ObjRecord& o = s->ObjTable[i];
        EXPECT_EQ(o.Rd1, 2);
        EXPECT_EQ(o.Rd2, 2);
        EXPECT_EQ(o.Rd3, 2);
        EXPECT_EQ(o.Pho, 1.0f);
        EXPECT_EQ(o.Dii, 1.0f);
        EXPECT_EQ(o.Dim, 3);
        EXPECT_EQ(o.Ani, 0);
        EXPECT_EQ(o.Tex, 7);
        EXPECT_EQ(o.Bx, 0);
    }
    // The table past the objects carries the defaults as well.
    EXPECT_EQ(s->ObjTable[MaxObjects - 1].Rd1, 2);
    EXPECT_EQ(ErrorLog(), "");
}

// Covers files shorter and longer than the object count. Values that are present count one by one,
// values beyond the last object are ignored, and each size that does not match is logged.
TEST_F(AttributeFilesTest, ShortFilesLeaveTheRestAtTheirDefaultsOrUnchanged) {
    auto s = MakeScene(5);
    WriteFile(".rd1", Values({8, 9}));                     // has a default
    WriteFile(".tex", Values({1, 2, 3}));                  // no default: the rest keep 7
    WriteFile(".bxy", Values({4, 5, 6}));                  // a pair cut in half
    WriteFile(".gen", Values({3, 0x1FE, 0, 1, 2, 3, 3}));  // longer than needed
    LoadObjectAttributes(*s, kBase);
    const int32_t rd1[] = {8, 9, 2, 2, 2};
    const int32_t tex[] = {1, 2, 3, 7, 7};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(s->ObjTable[i].Rd1, rd1[i]) << i;
        EXPECT_EQ(s->ObjTable[i].TexBase, tex[i]) << i;
    }
    // The third value, index 2, is the first half of object 1's pair, so Bx becomes 6. Its partner
    // is missing and By keeps the default 0.
    EXPECT_EQ(s->ObjTable[1].Bx, 6);
    EXPECT_EQ(s->ObjTable[1].By, 0);
    EXPECT_EQ(s->ObjTable[0].Gen, 3);  // both ray flags
    // Gen is one byte wide, so 0x1FE is cut to its low byte 0xFE.
    EXPECT_EQ(s->ObjTable[1].Gen, 0xFE);
    const std::string log = ErrorLog();
    // Two values make 8 bytes where five objects need 20. The pair file below needs 5 x 2 x 4 = 40
    // and holds 12.
    EXPECT_NE(log.find("test.rd1 holds 8 bytes, 20 expected for 5 objects"), std::string::npos);
    EXPECT_NE(log.find("test.gen holds 28 bytes"), std::string::npos);
    EXPECT_NE(log.find("test.bxy holds 12 bytes, 40 expected"), std::string::npos);
}

// Tries both edges of the valid range 0..511: -1 and 512 are refused, 511 is accepted. A refused
// number leaves the field as it was, and the log gives one count per file.
TEST_F(AttributeFilesTest, TextureNumbersOutsideTheTableAreRefused) {
    auto s = MakeScene(4);
    // Out of range itself, but ".tex" has a usable 12 for this object. The scene at the end has no
    // such file, so there the bad number becomes 0.
    s->ObjTable[3].TexBase = 900;  // straight from the scene
    WriteFile(".tex", Values({600, static_cast<uint32_t>(-1), 511, 12}));
    WriteFile(".glo", Values({5, 512, 5, 5}));
    // The animation is judged together with the texture number: 511 + 1 leaves the table, while
    // object 1 still has texture 7 and may go 3 further.
    WriteFile(".ani", Values({0, 3, 1, 2}));
    LoadObjectAttributes(*s, kBase);
    EXPECT_EQ(s->ObjTable[0].TexBase, 7);  // refused: the scene's number stays
    EXPECT_EQ(s->ObjTable[1].TexBase, 7);
    EXPECT_EQ(s->ObjTable[2].TexBase, 511);
    EXPECT_EQ(s->ObjTable[1].GloBase, 0);
    // Texture 511 cannot animate one frame further: the animation is refused.
    EXPECT_EQ(s->ObjTable[2].Ani, 0);
    EXPECT_EQ(s->ObjTable[1].Ani, 3);
    EXPECT_EQ(s->ObjTable[3].TexBase, 12);
    const std::string log = ErrorLog();
    EXPECT_NE(log.find("test.tex: 2 texture numbers outside 0..511 refused"), std::string::npos);
    EXPECT_NE(log.find("test.glo: 1 texture numbers"), std::string::npos);

    // A scene number the files do not replace is set to 0.
    auto t = MakeScene(1);
    t->ObjTable[0].TexBase = -4;
    LoadObjectAttributes(*t, "scn\\test\\other");
    EXPECT_EQ(t->ObjTable[0].Tex, 0);
}

TEST_F(AttributeFilesTest, TextureScalesFollowTheKind) {
    struct Case {
        int32_t kind;
        float x, y, z;  // expected scales for a 10 x 4 x 5 box, extents 2 and 3
    };
    // On the axes a kind spans, the scale is the texture extent divided by the box extent; on the
    // remaining axis it is 1 divided by the box extent. KindPlaneY gives 2 / 10 = 0.2, 1 / 4 =
    // 0.25 and 3 / 5 = 0.6. Spheres and triangles use 1 / extent on all three axes: 0.1, 0.25 and
    // 0.2.
    const Case cases[] = {
        {KindPlaneY, 0.2f, 0.25f, 0.6f},    {KindDiscY, 0.2f, 0.25f, 0.6f},
        {KindPlaneX, 0.1f, 0.5f, 0.6f},     {KindDiscX, 0.1f, 0.5f, 0.6f},
        {KindPlaneZ, 0.2f, 0.75f, 0.2f},    {KindDiscZ, 0.2f, 0.75f, 0.2f},
        {KindCylinderZ, 0.2f, 0.25f, 0.6f}, {KindCylinderY, 0.2f, 0.75f, 0.2f},
        {KindCylinderX, 0.2f, 0.25f, 0.6f}, {KindDiagonal, 0.2f, 0.25f, 0.6f},
        {KindSphere, 0.1f, 0.25f, 0.2f},    {KindTriangle, 0.1f, 0.25f, 0.2f},
    };
    for (const Case& c : cases) {
        ObjRecord o{};
        o.Kind = c.kind;
        o.MinX = -5, o.MaxX = 5, o.MinY = 1, o.MaxY = 5, o.MinZ = 0, o.MaxZ = 5;
        o.Tx1 = 1, o.Tx2 = 3, o.Ty1 = -1, o.Ty2 = 2;
        UpdateObjectDerived(o);
        EXPECT_FLOAT_EQ(o.TexScaleX, c.x) << c.kind;
        EXPECT_FLOAT_EQ(o.TexScaleY, c.y) << c.kind;
        EXPECT_FLOAT_EQ(o.TexScaleZ, c.z) << c.kind;
        // The fixed variants are the same numbers times 65536 but stay floats, so fractions such
        // as 0.2 x 65536 = 13107.2 are not cut off.
        EXPECT_FLOAT_EQ(o.TexScaleFixedX, c.x * 65536.0f) << c.kind;
        EXPECT_FLOAT_EQ(o.Tx1Fixed, 65536.0f);
        EXPECT_FLOAT_EQ(o.Ty1Fixed, -65536.0f);
    }
    // Dividing by an extent of 0 would give infinity and spoil later texture arithmetic; the scale
    // is 0 instead.
    ObjRecord flat{};
    flat.MinY = flat.MaxY = 3;  // no extent: no infinity either
    UpdateObjectDerived(flat);
    EXPECT_EQ(flat.TexScaleY, 0.0f);
}

// The engine's road: the files next to `scene:`, written back only when the
// scene loaded.
class EngineAttributeFilesTest : public AttributeFilesTest {
  protected:
    // The base class resets the globals first, and only then are Config and Scene filled; TearDown
    // goes the other way round. The ".tex" file matches the three spheres, because a file of
    // another size would not be written back.
    void SetUp() override {
        AttributeFilesTest::SetUp();
        Config.scene = "scn\\test\\test.lws";
        ResetSceneState(::Scene);
        for (int32_t i = 0; i < 3; ++i) {
            AddSphereObject(::Scene, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, 4, 0, 0);
        }
        WriteFile(".tex", Values({1, 2, 3}));
    }
    void TearDown() override {
        ResetSceneState(::Scene);
        AttributeFilesTest::TearDown();
    }
};

TEST_F(EngineAttributeFilesTest, LoadedSceneWritesItsFilesBackWhereTheyCameFrom) {
    SceneLoadReport report;
    // Opened alone, with no truncation and no errors, stands for a clean load, which permits the
    // save below.
    report.Opened = true;
    LoadObjectAttributes(report);
    EXPECT_EQ(AttributeFiles.Base, "scn\\test\\test");
    EXPECT_EQ(::Scene.ObjTable[2].Tex, 3);
    ::Scene.ObjTable[2].TexBase = 30;  // as the editor would
    // The save takes TexBase, not the working number Tex, which is still 3 at this point.
    SaveObjectAttributes();
    EXPECT_EQ(ReadFile(".tex"), Values({1, 2, 30}));
    // This file did not exist before; it is created with the defaults the load put into the
    // records.
    EXPECT_EQ(ReadFile(".rd2"), Values({2, 2, 2}));
    // Nothing of the temporary files stays behind.
    int files = 0;
    // The scene file itself was not created in this test, so the folder should hold exactly one
    // entry per extension.
    for (const auto& entry : std::filesystem::directory_iterator(folder.HostPath("scn/test"))) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, AttributeFileCount);
}

// Three loads that must block writing: not opened, cut short, and opened but without objects. In
// the last case a save would shrink the user's files to nothing, so the scene is emptied to match
// its report.
TEST_F(EngineAttributeFilesTest, SceneThatDidNotLoadLeavesTheFilesAlone) {
    SceneLoadReport missing;  // the scene file did not open
    SceneLoadReport truncated;
    truncated.Opened = truncated.Truncated = true;
    SceneLoadReport empty;
    empty.Opened = true;
    for (const SceneLoadReport* report : {&missing, &truncated, &empty}) {
        if (report == &empty) ResetSceneState(::Scene);
        LoadObjectAttributes(*report);
        SaveObjectAttributes();
        EXPECT_EQ(ReadFile(".tex"), Values({1, 2, 3}));
        EXPECT_FALSE(folder.HostExists(std::string(kHostBase) + ".rd1"));
    }
    EXPECT_NE(ErrorLog().find("will not be written back"), std::string::npos);
}

// The save goes on without throwing, returns 0 files written and names the path in the log.
TEST_F(AttributeFilesTest, UnwritableFolderIsSkippedAndReported) {
    auto s = MakeScene(2);
    EXPECT_EQ(SaveObjectAttributes(*s, "scn\\missing\\test"), 0);
    EXPECT_NE(ErrorLog().find("missing\\test.tex cannot be written"), std::string::npos);
}

// The message box handler is a plain function and cannot reach the fixture, so the texts are
// collected in this static list. It outlives a test, hence the clear() before each use.
std::vector<std::string>& AttributeBoxes() {
    static std::vector<std::string> texts;
    return texts;
}

// Keeps error boxes and ignores other icons. It answers OK at once, so no test waits for a user,
// and a null text is stored as an empty string.
int RecordAttributeBox(void*, const char* text, const char*, BoxIcon icon) {
    if (icon == BoxIcon::Error) AttributeBoxes().push_back(text ? text : "");
    return kBoxOk;
}

// Editor changes that cannot be saved are said once, with the first file and
// the reason, where the user sees it; a file without write permission is left
// as it is.
TEST_F(AttributeFilesTest, UnsavedAttributeFilesAreSaidOnce) {
    // Both the number of failures and the first failing file belong to the expected text. Without
    // the folder all 31 files fail, starting with ".tex"; with one read-only file the other 30 are
    // still written.
    const struct {
        const char* what;
        const char* base;
        const char* readOnly;  // extension of a file made read-only first, or null
        const char* said;
    } cases[] = {
        {"no folder", "scn\\missing\\test", nullptr,
         "The attribute files of scn\\missing\\test could not be saved (31 of 31 failed, first "
         "scn\\missing\\test.tex: No such file or directory). The old files stay."},
        {"a read-only file", kBase, ".glo",
         "The attribute files of scn\\test\\test could not be saved (1 of 31 failed, first "
         "scn\\test\\test.glo: Permission denied). The old files stay."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = MakeScene(2);
        const std::string earlier = Values({5, 6});
        if (c.readOnly) {
            WriteFile(c.readOnly, earlier);
            ::chmod(folder.HostPath(std::string(kHostBase) + c.readOnly).c_str(), 0444);
        }
        AttributeBoxes().clear();
        SetMessageBoxHandler(RecordAttributeBox);
        EXPECT_EQ(SaveObjectAttributes(*s, c.base), c.readOnly ? AttributeFileCount - 1 : 0);
        SetMessageBoxHandler(nullptr);
        // One box for the whole save, even when 31 files failed.
        EXPECT_EQ(AttributeBoxes(), std::vector<std::string>{c.said});
        if (c.readOnly) {
            const std::string host = folder.HostPath(std::string(kHostBase) + c.readOnly);
            struct stat info {};
            ASSERT_EQ(::stat(host.c_str(), &info), 0);
            // Replacing a file by renaming needs write permission on the folder, not on the file,
            // so a read-only file could still be swapped. Checking mode and contents together
            // shows that it was left alone.
            EXPECT_EQ(info.st_mode & 0777, 0444u);
            EXPECT_EQ(ReadFile(c.readOnly), earlier);
            ::chmod(host.c_str(), 0644);
        }
    }
}

// A run over a scene file, as the engine makes it: the files an earlier run
// wrote, every value changed during the run (as the editor would), and what
// the end of the run leaves on disk. Two spheres and a lens-flare light, whose
// sphere is object 2 and the light section.
class SceneWriteBackTest : public AttributeFilesTest {
  protected:
    // The handler goes in before any load or save, so all boxes of a run are recorded; TearDown
    // removes it before the shared state is reset.
    void SetUp() override {
        AttributeFilesTest::SetUp();
        Config.scene = "scn\\test\\test.lws";
        ResetSceneState(::Scene);
        AttributeBoxes().clear();
        SetMessageBoxHandler(RecordAttributeBox);
    }
    void TearDown() override {
        SetMessageBoxHandler(nullptr);
        ResetSceneState(::Scene);
        AttributeFilesTest::TearDown();
    }
    static std::string SceneText(bool strayParent) {
        fixture::Light light;
        light.flareLines = {"LensFlare 1", "FlareIntensity 0.1"};
        // Object 1 is a sphere, no null: the reader reports the parent.
        const std::vector<std::string> tags =
            strayParent ? std::vector<std::string>{"ParentObject 1"} : std::vector<std::string>{};
        return fixture::Header() + fixture::Object("sphere.lwo", fixture::At(0, 0, 0), tags) +
               fixture::Object("sphere.lwo", fixture::At(4, 0, 0)) + fixture::LightBlock(light) +
               fixture::Footer();
    }
    // Writes the scene file anew each time, since the tests delete its folder between cases, and
    // loads it into the global Scene. The returned report is what LoadObjectAttributes uses to
    // decide whether files may be written back.
    SceneLoadReport LoadScene(bool strayParent) {
        folder.WriteHostFile("scn/test/test.lws", SceneText(strayParent));
        return LoadLwsScene(::Scene, SceneSettingsFromConfig(Config));
    }
};

// Each case plays two runs: the first leaves a full set of files, the second loads them, changes
// the records and saves. The files on disk must then equal either the state before the second run
// or a reference copy written elsewhere. The summary counts 30 files, not 31, because ".rd1" is
// deleted in between.
TEST_F(SceneWriteBackTest, OnlyFilesThatFitACleanSceneAreWrittenBack) {
    struct Case {
        const char* what;
        bool strayParent;
        std::vector<std::pair<const char*, int>> resized;  // values added (or cut) by hand
        bool editor;
        std::vector<std::string> kept;  // {"*"}: every file
        const char* logLine;            // the one line that says what was kept, or ""
        const char* box;                // or ""
    };
    const Case cases[] = {
        {"clean scene, files that fit", false, {}, true, {}, "", ""},
        {"problems while loading, editor off",
         true,
         {},
         false,
         {"*"},
         "scn\\test\\test.lws: 30 attribute files kept unchanged, none written (scene loaded with "
         "errors)",
         ""},
        {"problems while loading, editor on",
         true,
         {},
         true,
         {"*"},
         "30 attribute files kept unchanged, none written",
         "Editor changes to the attribute files of scn\\test\\test are not saved: the scene loaded "
         "with errors (see error.log). The old files stay."},
        {"clean scene, one file of objects that did not load",
         false,
         {{".tex", 1}},
         true,
         {".tex"},
         "scn\\test\\test.lws: 1 attribute files kept unchanged (they do not fit the 3 objects "
         "loaded: .tex)",
         "Editor changes to 1 of the attribute files of scn\\test\\test are not saved: they do not "
         "fit the objects loaded (see error.log). The old files stay."},
        {"clean scene, two files of other sizes",
         false,
         {{".uvt", -1}, {".ltex", 2}},
         false,
         {".ltex", ".uvt"},
         "2 attribute files kept unchanged (they do not fit the 3 objects loaded: .ltex .uvt)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each case from nothing. The error log goes too, because it keeps growing and the
        // check for exactly one summary line would count earlier cases.
        std::filesystem::remove_all(folder.HostPath("scn"));
        std::filesystem::create_directories(folder.HostPath("scn/test"));
        std::filesystem::create_directories(folder.HostPath("scn/ref"));
        std::filesystem::remove(folder.HostPath("error.log"));
        AttributeBoxes().clear();
        // The editor setting changes what the user is told, not what happens to the files: both
        // cases with load errors keep them all, but the box appears only with the editor on.
        Config.editor = c.editor ? 1 : 0;

        // The earlier run's files; ".rd1" is missing, as for a new scene.
        ASSERT_EQ(LoadScene(c.strayParent).Errors > 0, c.strayParent);
        ASSERT_EQ(::Scene.ObjCount, 3);
        // The flare sphere, object 2, is the whole light section, so a fitting ".ltex" holds a
        // single value.
        ASSERT_EQ(LightSectionFirst(::Scene), 2);
        for (int32_t i = 0; i < 3; ++i) FillSurfaceFields(::Scene.ObjTable[i], i);
        // This overload writes whatever the load report said, which is how even the scene with
        // errors gets its first set of files.
        ASSERT_EQ(SaveObjectAttributes(::Scene, kBase), AttributeFileCount);
        std::filesystem::remove(folder.HostPath(std::string(kHostBase) + ".rd1"));
        for (const auto& [extension, values] : c.resized) {
            std::string bytes = ReadFile(extension);
            // Added values belong to no object: ".tex" grows from 3 to 4 values. A negative count
            // cuts from the end instead, taking ".uvt" from 24 values to 23.
            if (values > 0) bytes += std::string(4 * size_t(values), '\x7F');
            if (values < 0) bytes.resize(bytes.size() - 4 * size_t(-values));
            WriteFile(extension, bytes);
        }
        // Taken after the resizing and in the order of AttributeFileExtensions, so that index f
        // below means the same file in both lists.
        std::vector<std::string> before;
        for (const char* extension : AttributeFileExtensions) before.push_back(ReadFile(extension));

        LoadObjectAttributes(LoadScene(c.strayParent));
        // 41 leaves a remainder when divided by 2, 3, 4 and 5, so the fields taken modulo those
        // numbers change as well. Starting at 40 would give Gen 0, 1, 2 again, and its file would
        // look the same written or kept.
        for (int32_t i = 0; i < 3; ++i) FillSurfaceFields(::Scene.ObjTable[i], 41 + i);
        // The engine's own save, which follows what the load decided, unlike the calls with an
        // explicit base around it.
        SaveObjectAttributes();

        // What writing the run's objects gives, for comparison.
        ASSERT_EQ(SaveObjectAttributes(::Scene, "scn\\ref\\ref"), AttributeFileCount);
        for (size_t f = 0; f < AttributeFileExtensions.size(); ++f) {
            const std::string extension = AttributeFileExtensions[f];
            const bool kept = std::ranges::any_of(
                c.kept, [&](const std::string& k) { return k == "*" || k == extension; });
            const std::string written = folder.ReadHostFile("scn/ref/ref" + extension);
            ASSERT_NE(written, before[f]) << extension;  // else the check below shows nothing
            EXPECT_EQ(ReadFile(extension.c_str()), kept ? before[f] : written) << extension;
        }
        const std::string log = ErrorLog();
        const bool said = c.logLine[0] != '\0';
        // All kept files share one summary line, and a run that kept none does not log it.
        EXPECT_EQ(Occurrences(log, "kept unchanged"), said ? 1 : 0) << log;
        if (said) {
            EXPECT_NE(log.find(c.logLine), std::string::npos) << log;
        }
        const std::vector<std::string> boxes =
            c.box[0] == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.box};
        EXPECT_EQ(AttributeBoxes(), boxes);
    }
}

// A file that is there but cannot be read is no missing file: it is kept as it
// is, said with the system's reason, and the summary tells it apart from a
// file of another size.
TEST_F(SceneWriteBackTest, FilesThatCannotBeReadAreKeptAndSaidWithTheReason) {
    // 1 MiB plus 4 bytes: still a whole number of values, so it is refused for its size and not
    // for a cut-off value.
    const std::string tooLarge((1 << 20) + 4, '\x01');  // above what the reader takes
    const struct {
        const char* what;
        bool folderForRad;
        bool longerTex;
        std::vector<const char*> kept;
        std::vector<const char*> logLines;
        const char* box;
    } cases[] = {
        {"one file too large to read",
         false,
         false,
         {".glo"},
         {"attribute file scn\\test\\test.glo cannot be read (File too large)",
          "scn\\test\\test.lws: 1 attribute files kept unchanged (they cannot be read: .glo)"},
         "Editor changes to 1 of the attribute files of scn\\test\\test are not saved: they "
         "cannot be read (see error.log). The old files stay."},
        {"files that cannot be read beside one of another size",
         true,
         true,
         {".glo", ".rad", ".tex"},
         {"attribute file scn\\test\\test.glo cannot be read (File too large)",
          "attribute file scn\\test\\test.rad cannot be read (Is a directory)",
          "scn\\test\\test.lws: 3 attribute files kept unchanged (they cannot be read: .glo "
          ".rad; they do not fit the 3 objects loaded: .tex)"},
         "Editor changes to 3 of the attribute files of scn\\test\\test are not saved: they "
         "cannot be read or do not fit the objects loaded (see error.log). The old files stay."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.HostPath("scn"));
        std::filesystem::create_directories(folder.HostPath("scn/test"));
        std::filesystem::remove(folder.HostPath("error.log"));
        AttributeBoxes().clear();
        Config.editor = 1;

        ASSERT_EQ(LoadScene(false).Errors, 0);
        for (int32_t i = 0; i < 3; ++i) FillSurfaceFields(::Scene.ObjTable[i], i);
        ASSERT_EQ(SaveObjectAttributes(::Scene, kBase), AttributeFileCount);
        WriteFile(".glo", tooLarge);
        // A folder under the file's name makes reading fail for any user, whereas removed
        // permissions would not stop a superuser.
        if (c.folderForRad) {
            std::filesystem::remove(folder.HostPath(std::string(kHostBase) + ".rad"));
            std::filesystem::create_directories(folder.HostPath(std::string(kHostBase) + ".rad"));
        }
        // One value too many for three objects, 16 bytes where 12 are expected: readable, but of
        // the wrong size, so it falls under the second reason in the summary.
        if (c.longerTex) WriteFile(".tex", ReadFile(".tex") + Le32(1));
        // Read after the extra value was added, so the later comparison is with the file as the
        // second run found it.
        const std::string tex = ReadFile(".tex");
        const std::string tet = ReadFile(".tet");

        LoadObjectAttributes(LoadScene(false));
        for (int32_t i = 0; i < 3; ++i) FillSurfaceFields(::Scene.ObjTable[i], 41 + i);
        SaveObjectAttributes();

        EXPECT_EQ(ReadFile(".glo"), tooLarge);
        // The folder must survive the save: neither removed nor replaced by a file.
        EXPECT_EQ(std::filesystem::is_directory(folder.HostPath(std::string(kHostBase) + ".rad")),
                  c.folderForRad);
        // Kept if and only if it was lengthened; in the first case it fits and must have changed.
        EXPECT_EQ(ReadFile(".tex") == tex, c.longerTex);
        EXPECT_NE(ReadFile(".tet"), tet);  // the files that were read are written back
        const std::string log = ErrorLog();
        for (const char* line : c.logLines) EXPECT_NE(log.find(line), std::string::npos) << log;
        // Two different reasons still give one summary line, and the box adds them up: two
        // unreadable files and one of the wrong size make 3.
        EXPECT_EQ(Occurrences(log, "kept unchanged"), 1) << log;
        EXPECT_EQ(AttributeBoxes(), std::vector<std::string>{c.box});
    }
}

}  // namespace
