// The attribute files as a user's scene carries them, made by hand: three
// objects, one value of its own in every field of every object, the light
// section starting at object 2. Reading them must put each value in its own
// field; writing the objects back must give the same files (".gen" keeps only
// its low byte).

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "EngineGlobals.h"
#include "ObjectBuilders.h"
#include "TempFolder.h"

namespace {

// The loader and saver get the backslash form, while the test folder is addressed with forward
// slashes. Both must name the same place, since each extension is simply appended: ".tex" gives
// scn/hand/hand.tex.
constexpr const char* kBase = "scn\\hand\\hand";
constexpr const char* kHostBase = "scn/hand/hand";

// Keeps the bit pattern instead of converting the number, so a float can sit in the same word list
// as the integers: F(0.5f) is 0x3F000000, not 0.
uint32_t F(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Copies the words in the machine's own byte order, four bytes each, so three words make a 12-byte
// string. The length is set up front because most words contain zero bytes, which must not end the
// text.
std::string Words(const std::vector<uint32_t>& words) {
    std::string bytes(4 * words.size(), '\0');
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

struct HandFile {
    const char* extension;
    // Files with several values per object keep them side by side: in ".bup", 51 and 52 belong to
    // object 0, 53 and 54 to object 1.
    std::vector<uint32_t> words;  // as the file holds them, objects in order
};

// clang-format off
const std::vector<HandFile>& HandFiles() {
    // One shared list drives the writing in SetUp, the expected file count and the final
    // comparison, so a new extension is added here once; its field still needs a line in the first
    // test. A ".uvt" record is eight words, four U and then four V, so object 1 starts at F(1.5f).
    // The light files hold one word because only object 2 of the three lies in the light section.
    static const std::vector<HandFile> files = {
        {".tex", {11, 12, 13}},
        {".tet", {21, 22, 23}},
        {".tx1", {F(0.5f), F(1.5f), F(2.5f)}},
        {".tx2", {F(3.25f), F(4.25f), F(5.25f)}},
        {".ty1", {F(6.125f), F(7.125f), F(8.125f)}},
        {".ty2", {F(9.75f), F(10.75f), F(11.75f)}},
        {".gen", {0xA5A5A501, 0x00000002, 0x00000003}},  // the low byte counts
        {".glo", {31, 32, 33}},
        {".bum", {41, 42, 43}},
        {".bup", {51, 52, 53, 54, 55, 56}},          // Bup2, Bup per object
        {".bxy", {61, 62, 63, 64, 65, 66}},          // Bx, By
        {".pho", {F(0.0625f), F(0.1875f), F(0.3125f)}},
        {".phm", {7, 8, 9}},
        {".dii", {F(12.5f), F(13.5f), F(14.5f)}},
        {".dim", {14, 15, 16}},
        {".shg", {71, 72, 73}},
        {".pht", {81, 101, 82, 102, 83, 103}},       // PhtBase, Pht
        {".dft", {111, 121, 112, 122, 113, 123}},    // DftBase, Dft
        {".bmn", {131, 132, 133}},
        {".mir", {141, 142, 143}},
        {".add", {F(-1.5f), F(-2.5f), F(-3.5f)}},
        {".ani", {24, 25, 26}},
        {".rad", {161, 162, 163}},
        {".rd1", {171, 172, 173}},
        {".rd2", {181, 182, 183}},
        {".rd3", {191, 192, 193}},
        {".rdm", {201, 202, 203}},
        {".ltex", {211}},                             // object 2 only
        {".lglo", {221}},
        {".lmir", {231}},
        {".uvt", {F(0.5f), F(0.625f), F(0.75f), F(0.875f), F(-0.5f), F(-0.625f), F(-0.75f), F(-0.875f),
                  F(1.5f), F(1.625f), F(1.75f), F(1.875f), F(-1.5f), F(-1.625f), F(-1.75f), F(-1.875f),
                  F(2.5f), F(2.625f), F(2.75f), F(2.875f), F(-2.5f), F(-2.625f), F(-2.75f), F(-2.875f)}},
    };
    return files;
}
// clang-format on

class AttributeFixtureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        // This state is global like the engine's, so both are reset before and after each test;
        // otherwise what one test loaded could show up in the next.
        AttributeFiles = AttributeFileState{};
        for (const HandFile& f : HandFiles()) {
            folder_.WriteHostFile(std::string(kHostBase) + f.extension, Words(f.words));
        }
    }
    void TearDown() override {
        AttributeFiles = AttributeFileState{};
        ResetEngineState();
    }
    // All three spheres are built alike, so differences between them after loading come from the
    // files. Their texture number 7 appears in neither ".tex" nor ".ltex", which makes a skipped
    // load visible.
    static std::unique_ptr<SceneState> ThreeObjects() {
        auto s = std::make_unique<SceneState>();
        for (int i = 0; i < 3; ++i) {
            AddSphereObject(*s, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, 7, 0, 0);
        }
        s->LightCount = 1;
        // With one light and the section starting at 2, the single word of ".ltex", ".lglo" and
        // ".lmir" belongs to object 2 + 0.
        s->LAttrFirstObj = 2;
        return s;
    }
    TempFolder folder_;
};

TEST_F(AttributeFixtureTest, EveryValueLandsInItsOwnField) {
    auto s = ThreeObjects();
    LoadObjectAttributes(*s, kBase);
    struct Expected {
        int32_t texBase, tet;
        float tx1, tx2, ty1, ty2;
        int32_t gen, gloBase, bumBase, bup2, bup, bx, by;
        float pho;
        int32_t phm;
        float dii;
        int32_t dim, shg, phtBase, pht, dftBase, dft, bmn, mirBase;
        float add;
        int32_t ani, rad, rd1, rd2, rd3, rdm;
    };
    // clang-format off
    const Expected want[3] = {
        {11, 21, 0.5f, 3.25f, 6.125f, 9.75f, 1, 31, 41, 51, 52, 61, 62, 0.0625f, 7, 12.5f,
         14, 71, 81, 101, 111, 121, 131, 141, -1.5f, 24, 161, 171, 181, 191, 201},
        {12, 22, 1.5f, 4.25f, 7.125f, 10.75f, 2, 32, 42, 53, 54, 63, 64, 0.1875f, 8, 13.5f,
         15, 72, 82, 102, 112, 122, 132, 142, -2.5f, 25, 162, 172, 182, 192, 202},
        // The light section replaces the texture, glow and mirror numbers.
        {211, 23, 2.5f, 5.25f, 8.125f, 11.75f, 3, 221, 43, 55, 56, 65, 66, 0.3125f, 9, 14.5f,
         16, 73, 83, 103, 113, 123, 133, 231, -3.5f, 26, 163, 173, 183, 193, 203},
    };
    // clang-format on
    for (int i = 0; i < 3; ++i) {
        // Adds the object index to the message of any failing check below, as the checks
        // themselves name just the field.
        SCOPED_TRACE(i);
        const ObjRecord& o = s->ObjTable[i];
        const Expected& e = want[i];
        EXPECT_EQ(o.TexBase, e.texBase);
        EXPECT_EQ(o.Tet, e.tet);
        // Exact comparison is right for the floats, because their bits are stored and read back
        // without arithmetic.
        EXPECT_EQ(o.Tx1, e.tx1);
        EXPECT_EQ(o.Tx2, e.tx2);
        EXPECT_EQ(o.Ty1, e.ty1);
        EXPECT_EQ(o.Ty2, e.ty2);
        // For object 0 the file word is 0xA5A5A501, and its low byte gives 1.
        EXPECT_EQ(o.Gen, e.gen);
        EXPECT_EQ(o.GloBase, e.gloBase);
        EXPECT_EQ(o.BumBase, e.bumBase);
        EXPECT_EQ(o.Bup2, e.bup2);
        EXPECT_EQ(o.Bup, e.bup);
        EXPECT_EQ(o.Bx, e.bx);
        EXPECT_EQ(o.By, e.by);
        EXPECT_EQ(o.Pho, e.pho);
        EXPECT_EQ(o.Phm, e.phm);
        EXPECT_EQ(o.Dii, e.dii);
        EXPECT_EQ(o.Dim, e.dim);
        EXPECT_EQ(o.Shg, e.shg);
        EXPECT_EQ(o.PhtBase, e.phtBase);
        EXPECT_EQ(o.Pht, e.pht);
        EXPECT_EQ(o.DftBase, e.dftBase);
        EXPECT_EQ(o.Dft, e.dft);
        EXPECT_EQ(o.Bmn, e.bmn);
        EXPECT_EQ(o.MirBase, e.mirBase);
        EXPECT_EQ(o.Add, e.add);
        EXPECT_EQ(o.Ani, e.ani);
        EXPECT_EQ(o.Rad, e.rad);
        EXPECT_EQ(o.Rd1, e.rd1);
        EXPECT_EQ(o.Rd2, e.rd2);
        EXPECT_EQ(o.Rd3, e.rd3);
        EXPECT_EQ(o.Rdm, e.rdm);
        const float base = static_cast<float>(i);
        for (int k = 0; k < 4; ++k) {
            // Repeats the ".uvt" pattern by formula: object 2 with k = 3 gives 2 + 0.5 + 0.375 =
            // 2.875 for U and -2.875 for V. These sums are exact in binary, so no tolerance is
            // needed.
            EXPECT_EQ(o.UvU[k], base + 0.5f + 0.125f * static_cast<float>(k)) << k;
            EXPECT_EQ(o.UvV[k], -(base + 0.5f + 0.125f * static_cast<float>(k))) << k;
        }
        // The working numbers follow the stored ones.
        EXPECT_EQ(o.Tex, e.texBase);
        EXPECT_EQ(o.GlowTex, e.gloBase);
        EXPECT_EQ(o.MirrTex, e.mirBase);
        EXPECT_EQ(o.BumpTex, e.bumBase);
        // The names cross here: the diffuse number comes from the ".pht" base and the specular
        // number from the ".dft" base.
        EXPECT_EQ(o.DiffTex, e.phtBase);
        EXPECT_EQ(o.SpecTex, e.dftBase);
        EXPECT_EQ(o.ShgTex, e.shg);
    }
    // Loading a complete set of files must not log anything.
    EXPECT_EQ(folder_.ReadHostFile("error.log"), "");
}

TEST_F(AttributeFixtureTest, WritingTheObjectsBackGivesTheHandMadeFiles) {
    auto s = ThreeObjects();
    LoadObjectAttributes(*s, kBase);
    // The hand-made files have to go first, or a file that the save left out would still be found
    // and match. The empty directory is made again so the save has a place to write.
    std::filesystem::remove_all(folder_.HostPath("scn/hand"));
    std::filesystem::create_directories(folder_.HostPath("scn/hand"));
    // The return value counts the files written, the three light files included.
    EXPECT_EQ(SaveObjectAttributes(*s, kBase), static_cast<int32_t>(HandFiles().size()));
    for (const HandFile& f : HandFiles()) {
        // A copy, because the list is shared and const while some expected words differ after a
        // load.
        std::vector<uint32_t> words = f.words;
        // Objects 0 and 1 keep the ".tex", ".glo" and ".mir" values; object 2
        // now holds its light-section numbers there.
        const std::string ext = f.extension;
        // Word 2 was 13 in the hand-made file. The light files need no such change, as 211, 221
        // and 231 are what they held from the start.
        if (ext == ".tex") words[2] = 211;
        if (ext == ".glo") words[2] = 221;
        if (ext == ".mir") words[2] = 231;
        // The upper bytes are lost on loading, so 0xA5A5A501 comes back as 1; the words 2 and 3
        // already fit in a byte.
        if (ext == ".gen") words[0] = 1;
        EXPECT_EQ(folder_.ReadHostFile(std::string(kHostBase) + f.extension), Words(words))
            << f.extension;
    }
}

}  // namespace
