// Fonts, animations, PCX, VOC, TMF and string tables through our writers
// and the memory manager's loaders, and their damaged forms.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileManager.h"
#include "MemoryManager.h"
#include "PathResolver.h"
#include "PlatformTestSupport.h"

namespace {

using LoaderTest = PlatformTest;

// Builds a picture as the loaders return it: a four-byte header, then width x height pixels with
// no row padding. Tests can therefore compare a loaded picture with one of these blocks in a
// single memcmp.
std::vector<uint8_t> Block(int width, int height, int bytesPerPixel, uint8_t seed) {
    // Widening width first makes the whole product size_t arithmetic. The 4 is the room for the
    // width and height words that the next lines write in place.
    std::vector<uint8_t> block(4 + size_t(width) * height * bytesPerPixel);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = static_cast<int16_t>(width);
    header->height = static_cast<int16_t>(height);
    // Neighbouring bytes share a value in groups of three, which gives the run packings something
    // to pack. With seed 1, bytes 4 and 5 are 8, bytes 6 to 8 are 15, and sums above 255 wrap.
    for (size_t i = 4; i < block.size(); ++i) block[i] = static_cast<uint8_t>(seed + (i / 3) * 7);
    return block;
}

// Values run 0 to 63 and start over, so no entry leaves the six-bit range, and a shifted palette
// fails the comparison.
std::vector<uint8_t> Palette() {
    std::vector<uint8_t> palette(kPaletteSize);
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(i % 64);
    return palette;
}

// Glyphs of 5 x 6 pixels: glyph g has pixel (x, y) set when (x + y + g) % 3 == 0.
std::vector<std::vector<uint8_t>> Glyphs(int count) {
    std::vector<std::vector<uint8_t>> glyphs;
    for (int g = 0; g < count; ++g) {
        auto block = Block(5, 6, 1, 0);
        for (int y = 0; y < 6; ++y) {
            // Replaces the pattern Block left behind with ones and zeros. The 4 skips the header,
            // and y * 5 is the unpadded row stride of the source picture.
            for (int x = 0; x < 5; ++x) block[4 + y * 5 + x] = (x + y + g) % 3 == 0 ? 1 : 0;
        }
        glyphs.push_back(block);
    }
    return glyphs;
}

// Packs glyph pictures into one font block whose first glyph has the character code given in
// first. The caller owns the result and must pass it to MemFree, as TearDown expects a memory
// total of zero.
TffHeader* PackFont(const std::vector<std::vector<uint8_t>>& glyphs, uint16_t first) {
    std::vector<const PictureHeader*> list;
    for (const auto& g : glyphs) list.push_back(reinterpret_cast<const PictureHeader*>(g.data()));
    // No count is passed along, so the null entry is what ends the list.
    list.push_back(nullptr);
    return MemoryManager::PackTffFont(list.data(), first);
}

// Packs 95 glyphs from code 32, writes them, loads them back and compares the two blocks byte for
// byte. The header values are checked first, because the later offsets are computed from them.
TEST_F(LoaderTest, FontsRoundTripThroughTheWriterAndTffAdr) {
    const auto glyphs = Glyphs(95);
    TffHeader* packed = PackFont(glyphs, 32);
    ASSERT_NE(packed, nullptr);
    // The glyphs are 5 pixels wide, but a packed row takes whole bytes, so the width becomes 8.
    // One byte a row and 6 rows make 6 bytes a glyph, 570 in total.
    EXPECT_EQ(packed->width, 8);
    EXPECT_EQ(packed->height, 6);
    EXPECT_EQ(packed->glyphCount, 95);
    // The end code is one past the last glyph: 32 + 95 = 127, while the last glyph itself has code
    // 126.
    EXPECT_EQ(packed->endCode, 127);
    EXPECT_EQ(packed->dataSize, 95u * 6);
    tnfs::MakeFolder("data");
    FileManager::WriteTffFile("data\\chars.tff", packed);
    EXPECT_TRUE(dir_.HostExists("data/chars.tff"));  // written as the caller spelled it

    TffHeader* font = nullptr;
    MemoryManager::tff_adr("data\\chars.tff", &font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(ErrorCode, 0);
    // One comparison covers header and pixels because the glyph data follows the header directly
    // in both blocks.
    EXPECT_EQ(std::memcmp(font, packed, kTffHeaderSize + packed->dataSize), 0);
    // Glyph 'A' row 0: pixels x with (x + 33) % 3 == 0 -> x = 0, 3.
    const uint8_t* glyphA = TffGlyphData(font) + ('A' - font->firstCode) * TffGlyphBytes(*font);
    // The leftmost pixel is the highest bit: x = 0 gives 0x80 and x = 3 gives 0x10, together 0x90.
    // The three padding bits on the right stay clear.
    EXPECT_EQ(glyphA[0], 0x90);
    MemoryManager::MemFree(font);
    MemoryManager::MemFree(packed);

    // The name has no extension here; the type argument leads to chars.tff. The size is that of
    // the loaded block, header included.
    EXPECT_EQ(FileManager::GetLoadSize("data\\chars", kTypeTff), kTffHeaderSize + 95u * 6);
}

TEST_F(LoaderTest, LargeFontDataIsReadWhole) {
    // 8 x 300 glyphs: data size 70,200 bytes, more than 16 bits can say.
    std::vector<std::vector<uint8_t>> glyphs;
    // A glyph row is one byte, so a glyph takes 300 bytes and 234 of them take 70,200. Cut to 16
    // bits that would be 4,664, which the size check and the full comparison would both catch.
    for (int g = 0; g < 234; ++g) glyphs.push_back(Block(8, 300, 1, static_cast<uint8_t>(g)));
    TffHeader* packed = PackFont(glyphs, 1);
    ASSERT_NE(packed, nullptr);
    ASSERT_EQ(packed->dataSize, 70200u);
    FileManager::WriteTffFile("big", packed);
    TffHeader* font = nullptr;
    MemoryManager::tff_adr("big.TFF", &font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(std::memcmp(font, packed, kTffHeaderSize + 70200), 0);
    MemoryManager::MemFree(font);
    MemoryManager::MemFree(packed);
}

// Damages one good font file in several ways and expects a null font and a definite error code for
// each. Nothing is freed in the loop, so the memory total checked in TearDown also shows that a
// failed load keeps no block.
TEST_F(LoaderTest, DamagedFontsFail) {
    const auto glyphs = Glyphs(10);
    TffHeader* packed = PackFont(glyphs, 65);
    FileManager::WriteTffFile("f.tff", packed);
    MemoryManager::MemFree(packed);
    const std::string good = dir_.ReadHostFile("f.tff");
    struct Case {
        const char* what;
        std::string bytes;
        int16_t code;
    };
    // Overwrites bytes in a copy of the good file without changing its length, so the field in
    // question is the sole difference. Values with zero bytes are passed with an explicit length,
    // since a plain literal would end at the first zero.
    auto with = [&](size_t at, std::string value) {
        std::string s = good;
        s.replace(at, value.size(), value);
        return s;
    };
    // Code 9 stands for files that end too early, 15 for fields that contradict the rest. The good
    // font has 10 glyphs from code 65, so its end code is 75; the damaged one says 0x60, which is
    // 96, and 65535 data bytes are claimed where 60 exist.
    const Case cases[] = {
        {"truncated glyphs", good.substr(0, good.size() - 1), 9},
        {"truncated header", good.substr(0, 12), 9},
        {"empty file", "", 9},
        {"lying data size", with(4, std::string("\xFF\xFF\x00\x00", 4)), 15},
        {"huge glyph count", with(8, std::string("\xFF\xFF", 2)), 15},
        {"end code past the glyphs", with(12, std::string("\x60\x00", 2)), 15},
        {"width not a multiple of 8", with(14, std::string("\x05\x00", 2)), 15},
        {"not a font", with(0, "TBF"), 15},
    };
    for (const auto& c : cases) {
        dir_.WriteHostFile("f.tff", c.bytes);
        ErrorCode = 0;
        // Starts from a non-null value, so the check below proves that the loader itself clears
        // the pointer on failure.
        TffHeader* font = reinterpret_cast<TffHeader*>(1);
        MemoryManager::tff_adr("f.tff", &font);
        EXPECT_EQ(font, nullptr) << c.what;
        EXPECT_EQ(ErrorCode, c.code) << c.what;
    }
    // A buffer smaller than the font is refused.
    dir_.WriteHostFile("f.tff", good);
    // Ten glyphs of 6 bytes need 60 bytes before the header is even counted, so 30 cannot hold the
    // font.
    std::vector<uint8_t> small(30);
    ErrorCode = 0;
    FileManager::ReadTffFile("f", small.data(), small.size());
    EXPECT_EQ(ErrorCode, 5);
}

// Input is redirected to the null device, where a read meets end of file at once, so a wait for a
// key cannot hang the test. The redirection lasts for the rest of the process.
TEST_F(LoaderTest, MakeTffFontWritesWithoutATerminal) {
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
    const auto glyphs = Glyphs(3);
    std::vector<const PictureHeader*> list;
    for (const auto& g : glyphs) list.push_back(reinterpret_cast<const PictureHeader*>(g.data()));
    list.push_back(nullptr);
    // The extension given is replaced: made.fnt is asked for and made.TFF is written. Three glyphs
    // of 6 rows add 18 bytes to the header.
    MemoryManager::MakeTffFont("made.fnt", list.data(), 48);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(dir_.ReadHostFile("made.TFF").size(), kTffHeaderSize + 3 * 6);
}

// One combination of writer options. The palette and values flags say whether WriteTaf gets that
// array or a null pointer, and the test derives from them what the loader must return.
struct AnimationCase {
    int16_t packing;
    int16_t bits;
    bool palette;
    bool values;
};

// Takes set-up and clean-up from PlatformTest and adds the parameter, so the body of the test runs
// once per AnimationCase with a fresh folder and manager.
class AnimationTest : public PlatformTest, public ::testing::WithParamInterface<AnimationCase> {};

// Writes four frames once, then reads the same file through the whole-animation loader, the
// single-frame and range readers, the size queries and the sequence loader. Their answers must
// agree with the source frames whatever the packing.
TEST_P(AnimationTest, FramesRoundTrip) {
    const AnimationCase c = GetParam();
    const int depth = c.bits / 8;
    // Sizes differ on purpose: odd widths, a single pixel and a frame of 1,320 pixels. A reader
    // that assumed equal frames or even rows would fail here.
    std::vector<std::vector<uint8_t>> frames = {Block(16, 8, depth, 1), Block(3, 5, depth, 2),
                                                Block(40, 33, depth, 3), Block(1, 1, depth, 4)};
    std::vector<const PictureHeader*> list;
    for (const auto& f : frames) list.push_back(reinterpret_cast<const PictureHeader*>(f.data()));
    list.push_back(nullptr);
    const std::vector<uint32_t> values = {10, 20, 30, 40};
    const auto palette = Palette();
    FileManager::WriteTaf("anim", list.data(), c.palette ? palette.data() : nullptr, c.packing,
                          c.bits, c.values ? values.data() : nullptr);
    ASSERT_EQ(ErrorCode, 0);

    TafAnimation* animation = MemoryManager::taf_adr("anim");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->frameCount, 4);
    EXPECT_EQ(animation->bitsPerPixel, c.bits);
    for (size_t i = 0; i < frames.size(); ++i) {
        // A loaded frame has the same layout as Block, header first, so the picture size is
        // compared together with the pixels.
        EXPECT_EQ(std::memcmp(animation->frames[i], frames[i].data(), frames[i].size()), 0) << i;
    }
    if (c.values) {
        ASSERT_NE(animation->frameValues, nullptr);
        EXPECT_EQ(std::vector<uint32_t>(animation->frameValues, animation->frameValues + 4),
                  values);
    } else {
        EXPECT_EQ(animation->frameValues, nullptr);
    }
    // An 8-bit animation has a palette even when none was written; it is then 768 zero bytes. A
    // 16-bit animation has a null palette. The temporary vector lives until memcmp has returned.
    if (c.bits == 8) {
        ASSERT_NE(animation->palette, nullptr);
        EXPECT_EQ(std::memcmp(animation->palette,
                              c.palette ? palette.data() : std::vector<uint8_t>(768).data(), 768),
                  0);
    } else {
        EXPECT_EQ(animation->palette, nullptr);
    }
    // Frames, values and palette are released by this one call; none of them may be freed
    // separately or used afterwards.
    MemoryManager::MemFree(animation);

    std::vector<uint8_t> frame(frames[2].size());
    // The frame index counts from 0, and the return value is the bit depth, not a byte count. The
    // buffer needs room for the four header bytes as well as the pixels.
    EXPECT_EQ(FileManager::LoadTafFrame("anim", frame.data(), frame.size(), 2), c.bits);
    EXPECT_EQ(frame, frames[2]);
    uint32_t sizes[4];
    FileManager::GetTafFrameSizes("anim", sizes, sizeof sizes);
    // These sizes leave out the picture header: 40 x 33 is 1,320 bytes at 8 bits and 2,640 at 16.
    EXPECT_EQ(sizes[2], 40u * 33 * depth);

    std::vector<uint8_t> a(frames[1].size()), b(frames[2].size());
    PictureHeader* blocks[] = {reinterpret_cast<PictureHeader*>(a.data()),
                               reinterpret_cast<PictureHeader*>(b.data())};
    const size_t capacities[] = {a.size(), b.size()};
    // The range is half open: 1 to 3 loads frames 1 and 2 and returns the count, 2. Each target
    // block has its own capacity, at the same index in the second array.
    EXPECT_EQ(FileManager::LoadTafFrameRange("anim", blocks, capacities, 1, 3), 2);
    EXPECT_EQ(a, frames[1]);
    EXPECT_EQ(b, frames[2]);

    uint8_t header[kTafHeaderSize];
    // The frames hold 128 + 15 + 1,320 + 1 = 1,464 pixels. That gives 2,264 bytes for the 8-bit
    // cases and 2,992 for the 16-bit ones; the packing has no part in the sum because the size is
    // that of unpacked data.
    const uint32_t pixels = 16 * 8 + 3 * 5 + 40 * 33 + 1;
    EXPECT_EQ(FileManager::GetTafSize("anim", header),
              c.bits == 8 ? pixels + 32 + 768 : (pixels + 32) * 2);

    if (c.values) {
        // Asks for sequence 1 with 2 frames a sequence, which starts at frame 1 x 2 = 2. So entry
        // 0 is frames[2], and entry 1 carries the value of frame 3, which is 40.
        TafSequence* sequence = MemoryManager::taf_seq_adr("anim", 1, 2);
        ASSERT_NE(sequence, nullptr);
        EXPECT_EQ(sequence->frameCount, 2);
        EXPECT_EQ(std::memcmp(sequence->frames[0], frames[2].data(), frames[2].size()), 0);
        EXPECT_EQ(sequence->frameValues[1], 40u);
        MemoryManager::MemFree(sequence);
        uint32_t read[4];
        FileManager::ReadTafFrameValues("anim", read, 4);
        EXPECT_EQ(read[3], 40u);
        FileManager::ReadTafRecordTable("anim", read, 4);
        EXPECT_EQ(read[0], kTafHeaderSize + 1);
    } else {
        // Sequences need the tables that are written along with frame values. Without them the
        // call returns null and sets code 15, although the same file loads as a whole animation.
        EXPECT_EQ(MemoryManager::taf_seq_adr("anim", 0, 2), nullptr);
        EXPECT_EQ(ErrorCode, 15);
    }
    ErrorCode = 0;
}

// Makes a readable test name such as ByteRuns8BitPaletteValues. The packing is used as an index,
// so the three packing constants must stay 0, 1 and 2 in this order, and two cases must not yield
// the same name.
std::string AnimationName(const ::testing::TestParamInfo<AnimationCase>& info) {
    static const char* const kPackings[] = {"Raw", "ByteRuns", "WordRuns"};
    const AnimationCase& c = info.param;
    return std::string(kPackings[c.packing]) + (c.bits == 8 ? "8Bit" : "16Bit") +
           (c.palette ? "Palette" : "") + (c.values ? "Values" : "");
}

// A selection, not the full product: each packing occurs, both depths occur, and palette and
// values are tried both present and absent. A palette is passed in an 8-bit case alone.
INSTANTIATE_TEST_SUITE_P(PackingsAndDepths, AnimationTest,
                         ::testing::Values(AnimationCase{kPackRaw, 16, false, true},
                                           AnimationCase{kPackByteRuns, 16, false, false},
                                           AnimationCase{kPackWordRuns, 16, false, true},
                                           AnimationCase{kPackByteRuns, 8, true, true},
                                           AnimationCase{kPackRaw, 8, false, false}),
                         AnimationName);

// Covers both ways of finding frames: through a record table when values are written, and by
// following links from record to record when they are not. Each form gets the damage that applies
// to it.
TEST_F(LoaderTest, DamagedAnimationsFail) {
    std::vector<std::vector<uint8_t>> frames = {Block(8, 8, 2, 1), Block(8, 8, 2, 2)};
    const PictureHeader* list[] = {reinterpret_cast<const PictureHeader*>(frames[0].data()),
                                   reinterpret_cast<const PictureHeader*>(frames[1].data()),
                                   nullptr};
    const uint32_t values[] = {1, 2};
    FileManager::WriteTaf("a.taf", list, nullptr, kPackByteRuns, 16, values);
    const std::string tabled = dir_.ReadHostFile("a.taf");
    // Same name and frames, but no values, so this write replaces the tabled file. The bytes of
    // the first form must be read before this point.
    FileManager::WriteTaf("a.taf", list, nullptr, kPackByteRuns, 16, nullptr);
    const std::string chained = dir_.ReadHostFile("a.taf");
    // Takes the file to damage as an argument, because there are two good files here. The length
    // of the file stays unchanged.
    auto with = [](const std::string& good, size_t at, std::string value) {
        std::string s = good;
        s.replace(at, value.size(), value);
        return s;
    };
    // Positions inside the first record are counted from here. The cases change its width at +2,
    // its link to the next record at +6 and its data position at +10.
    const size_t firstRecord = kTafHeaderSize + 1;
    struct Case {
        const char* what;
        std::string bytes;
        int16_t code;
    };
    // Numbers are little-endian: FF 7F is 32,767 frames, 00 00 01 00 is offset 65,536, and FF FF
    // as a signed width is -1. Code 9 is expected where the header or the last frame is cut off,
    // 15 where a count or offset contradicts the file.
    const Case cases[] = {
        {"huge frame count", with(tabled, 6, std::string("\xFF\x7F", 2)), 15},
        {"first record outside", with(chained, 780, std::string("\x00\x00\x01\x00", 4)), 15},
        {"record inside the header", with(chained, 780, std::string("\x05\x00\x00\x00", 4)), 15},
        {"chain leaves the file",
         with(chained, firstRecord + 6, std::string("\xFF\xFF\x00\x00", 4)), 15},
        {"record table entry outside",
         with(tabled, tabled.size() - 4, std::string("\xFF\xFF\x00\x00", 4)), 15},
        {"three tables", with(tabled, 784, std::string("\x03\x00", 2)), 15},
        {"negative width", with(chained, firstRecord + 2, std::string("\xFF\xFF", 2)), 15},
        {"frame data outside", with(chained, firstRecord + 10, std::string("\xFF\xFF\x00\x00", 4)),
         15},
        {"records past the end", chained.substr(0, 900), 15},
        {"last frame cut short", chained.substr(0, chained.size() - 3), 9},
        {"tables larger than the file", tabled.substr(0, 800), 15},
        {"header only", chained.substr(0, 500), 9},
        {"not an animation", with(chained, 0, "TBF"), 15},
    };
    for (const auto& c : cases) {
        dir_.WriteHostFile("a.taf", c.bytes);
        ErrorCode = 0;
        EXPECT_EQ(MemoryManager::taf_adr("a"), nullptr) << c.what;
        EXPECT_EQ(ErrorCode, c.code) << c.what;
    }
}

// An animated font is a font header followed by a complete animation file. The test joins the two
// by hand and expects the loader to return a font block from which the animation can be reached.
TEST_F(LoaderTest, AnimatedFontsLoadTheirFrames) {
    std::vector<std::vector<uint8_t>> frames = {Block(8, 6, 1, 5), Block(8, 6, 1, 6)};
    const PictureHeader* list[] = {reinterpret_cast<const PictureHeader*>(frames[0].data()),
                                   reinterpret_cast<const PictureHeader*>(frames[1].data()),
                                   nullptr};
    const uint32_t values[] = {7, 8};
    const auto palette = Palette();
    FileManager::WriteTaf("glyphs", list, palette.data(), kPackByteRuns, 8, values);
    // Fields not set below stay zero, the data size among them; the animated flag is what tells
    // the loader that an animation follows instead of glyph bits.
    TffHeader header{};
    // Copies four bytes, so the zero that ends the literal becomes part of the magic.
    std::memcpy(header.magic, "TFF", 4);
    header.glyphCount = 2;
    header.firstCode = 48;
    header.endCode = 50;
    header.width = 8;
    header.height = 6;
    header.animated = 1;
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += dir_.ReadHostFile("glyphs.TAF");
    dir_.WriteHostFile("anim.tff", bytes);

    TffHeader* font = nullptr;
    MemoryManager::tff_adr("anim.tff", &font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->animated, 1);
    const TafAnimation* animation = TffAnimation(font);
    EXPECT_EQ(animation->frameCount, 2);
    EXPECT_EQ(animation->bitsPerPixel, 8);
    EXPECT_EQ(std::memcmp(animation->frames[1], frames[1].data(), frames[1].size()), 0);
    EXPECT_EQ(animation->frameValues[1], 8u);
    EXPECT_EQ(std::memcmp(animation->palette, palette.data(), kPaletteSize), 0);
    // The animation belongs to the font block, so freeing the font ends the life of both.
    MemoryManager::MemFree(font);
}

TEST_F(LoaderTest, PcxRoundTripsWithPalette) {
    auto picture = Block(7, 5, 1, 200);  // odd width: one pad byte a row
    const auto palette = Palette();
    FileManager::WritePcx("pic", reinterpret_cast<const PictureHeader*>(picture.data()),
                          palette.data(), 8);
    PictureHeader* image = nullptr;
    uint8_t* colours = nullptr;
    // The return value is the bit depth. Picture and palette come back as two separate blocks, and
    // the caller frees both.
    EXPECT_EQ(MemoryManager::pcx_adr("pic", &image, &colours), 8);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(image->width, 8);
    EXPECT_EQ(image->height, 5);
    for (int y = 0; y < 5; ++y) {
        // The two sides have different strides: 8 bytes a row in the loaded picture, 7 in the
        // source. Comparing them in one piece would go wrong from the second row on.
        EXPECT_EQ(std::memcmp(PicturePixels8(image) + y * 8, picture.data() + 4 + y * 7, 7), 0)
            << y;
        EXPECT_EQ(PicturePixels8(image)[y * 8 + 7], 0);
    }
    EXPECT_EQ(std::memcmp(colours, palette.data(), kPaletteSize), 0);
    MemoryManager::MemFree(image);
    MemoryManager::MemFree(colours);

    auto rgb = Block(6, 4, 3, 9);
    FileManager::WritePcx("rgb", reinterpret_cast<const PictureHeader*>(rgb.data()), nullptr, 24);
    // Both pointers still hold blocks that were just freed. The loader must overwrite them, so
    // colours has to be null afterwards, as a 24-bit picture has no palette.
    EXPECT_EQ(MemoryManager::pcx_adr("rgb", &image, &colours), 24);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(colours, nullptr);
    // The width of 6 is even, so no pad bytes are added and all 72 pixel bytes can be compared at
    // once.
    EXPECT_EQ(std::memcmp(PicturePixels8(image), rgb.data() + 4, rgb.size() - 4), 0);
    MemoryManager::MemFree(image);

    // Without the palette marker the picture still loads, without a palette.
    std::string bytes = dir_.ReadHostFile("pic.PCX");
    // The palette is the last 768 bytes of the file and its marker is the byte just before, hence
    // 769 from the end.
    bytes[bytes.size() - 769] = 0;
    dir_.WriteHostFile("pic.PCX", bytes);
    EXPECT_EQ(MemoryManager::pcx_adr("pic", &image, &colours), 8);
    EXPECT_NE(image, nullptr);
    EXPECT_EQ(colours, nullptr);
    EXPECT_EQ(ErrorCode, 0);
    MemoryManager::MemFree(image);
    std::vector<uint8_t> buffer(kPaletteSize);
    // A direct request for the palette does fail without the marker, with code 14, while the
    // picture loader above merely returned a null palette.
    FileManager::ReadPalette("pic.pcx", buffer.data(), kTypePcx);
    EXPECT_EQ(ErrorCode, 14);
    ErrorCode = 0;
}

TEST_F(LoaderTest, DamagedPcxFails) {
    auto picture = Block(20, 10, 1, 3);
    FileManager::WritePcx("d", reinterpret_cast<const PictureHeader*>(picture.data()),
                          Palette().data(), 8);
    const std::string good = dir_.ReadHostFile("d.PCX");
    auto with = [&](size_t at, std::string value) {
        std::string s = good;
        s.replace(at, value.size(), value);
        return s;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int16_t code;
    };
    // Two fields are changed for the reversed rows: the last row becomes 0 and the first 5. The
    // header takes 128 bytes, so a cut at 60 falls inside it and a cut at 140 leaves 12 bytes of
    // packed data.
    const Case cases[] = {
        {"version 3", with(1, "\x03"), 13},
        {"short header", good.substr(0, 60), 13},
        {"rows reversed", with(10, std::string("\x00\x00", 2)).replace(6, 2, "\x05\x00", 2), 15},
        {"lines wider than the file", with(66, std::string("\xFF\x7F", 2)), 15},
        {"truncated data", good.substr(0, 140), 9},
    };
    for (const auto& c : cases) {
        dir_.WriteHostFile("d.PCX", c.bytes);
        ErrorCode = 0;
        PictureHeader* image = reinterpret_cast<PictureHeader*>(1);
        // A null third argument is accepted by a caller that doesn't want the palette.
        MemoryManager::pcx_adr("d", &image, nullptr);
        EXPECT_EQ(image, nullptr) << c.what;
        EXPECT_NE(ErrorCode, 0) << c.what;
        // Exactly the header plus 20 x 10 pixels, so the code reported below comes from the damage
        // and not from a short buffer.
        std::vector<uint8_t> block(4 + 200);
        ErrorCode = 0;
        FileManager::LoadPcx("d", block.data(), block.size());
        EXPECT_EQ(ErrorCode, c.code) << c.what;
    }
}

// The file is put together by hand: 19 characters of signature, one end mark and 6 more header
// bytes make 26, which is also the data offset stored in it. The loader returns just what follows
// that offset.
TEST_F(LoaderTest, VocSoundsLoadFromTheirDataOffset) {
    std::string voc = "Creative Voice File";
    voc += '\x1A';
    voc += std::string("\x1A\x00\x0A\x01\x29\x11", 6);  // data offset 26, version, check
    voc += "sound data!";
    dir_.WriteHostFile("beep.voc", voc);
    uint8_t* sound = MemoryManager::voc_adr("beep");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(sound), 11), "sound data!");
    MemoryManager::MemFree(sound);
    uint8_t header[kVocHeaderSize];
    FileManager::ReadVocHeader("beep", header);
    EXPECT_EQ(ErrorCode, 0);

    struct Case {
        const char* what;
        std::string bytes;
        int16_t code;
    };
    std::string farOffset = voc;
    // Byte 20 is the low byte of the data offset. It becomes 127, but the file is 26 + 11 = 37
    // bytes long.
    farOffset[20] = '\x7F';
    // The false signature also has 19 characters, so the remaining fields keep their places. The
    // last case stops right before the data offset.
    const Case cases[] = {
        {"not a voice file", "Creative Noise File" + voc.substr(19), 16},
        {"data offset past the end", farOffset, 15},
        {"shorter than a header", voc.substr(0, 20), 15},
    };
    for (const auto& c : cases) {
        dir_.WriteHostFile("beep.voc", c.bytes);
        ErrorCode = 0;
        EXPECT_EQ(MemoryManager::voc_adr("beep"), nullptr) << c.what;
        EXPECT_EQ(ErrorCode, c.code) << c.what;
    }
}

// Builds a music file in memory: header, pattern blocks of 1,024 bytes, then the samples one after
// another. Byte b of sample i is i + b, so a wrong link shows up as a wrong value.
std::vector<uint8_t> MusicImage(uint8_t patterns, const std::vector<uint32_t>& sampleLengths) {
    std::vector<uint8_t> image(kTmfHeaderSize + patterns * 1024u);
    std::memcpy(image.data(), "TMF", 3);
    image[439] = patterns;
    for (size_t i = 0; i < sampleLengths.size(); ++i) {
        // The address is taken anew for each sample, because the push_back calls below may move
        // the storage.
        std::memcpy(image.data() + 14 + 14 * i, &sampleLengths[i], 4);
        for (uint32_t b = 0; b < sampleLengths[i]; ++b)
            image.push_back(static_cast<uint8_t>(i + b));
    }
    for (size_t i = kTmfHeaderSize; i < kTmfHeaderSize + patterns * 1024u; ++i) image[i] = 0x77;
    return image;
}

TEST_F(LoaderTest, MusicRoundTripsAndLinksItsSamples) {
    auto image = MusicImage(2, {100, 0, 37});
    dir_.WriteHostFile("tune.tmf", std::string(image.begin(), image.end()));
    TmfMusic* music = MemoryManager::tmf_adr("tune");
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->imageSize, image.size());
    // Samples begin right after the two patterns. The empty one gets a null pointer and takes no
    // space, so the third starts 100 bytes after the first, and its byte 1 is 2 + 1 = 3.
    EXPECT_EQ(music->samples[0], music->image + kTmfHeaderSize + 2048);
    EXPECT_EQ(music->samples[1], nullptr);
    EXPECT_EQ(music->samples[2], music->samples[0] + 100);
    EXPECT_EQ(music->samples[2][1], 3);

    FileManager::WriteTmfFile("copy.x", music);
    // The extension is replaced by TMF, and the file written must equal the source byte for byte;
    // the pointers in the loaded block leave no trace in it.
    EXPECT_EQ(dir_.ReadHostFile("copy.TMF"), std::string(image.begin(), image.end()));
    MemoryManager::MemFree(music);

    // A sample longer than the file holds.
    auto damaged = MusicImage(1, {5000});
    // Ten bytes are missing at the end while the header still claims 5,000 for the sample.
    damaged.resize(damaged.size() - 10);
    dir_.WriteHostFile("tune.tmf", std::string(damaged.begin(), damaged.end()));
    EXPECT_EQ(MemoryManager::tmf_adr("tune"), nullptr);
    EXPECT_EQ(ErrorCode, 15);
    ErrorCode = 0;
    auto patternsOnly = MusicImage(200, {});
    // 200 patterns would need 204,800 bytes, but 10 are left after the header.
    patternsOnly.resize(kTmfHeaderSize + 10);
    dir_.WriteHostFile("tune.tmf", std::string(patternsOnly.begin(), patternsOnly.end()));
    EXPECT_EQ(MemoryManager::tmf_adr("tune"), nullptr);
    EXPECT_EQ(ErrorCode, 15);
    ErrorCode = 0;

    // The same music as a pool entry.
    tnfs::AtomicWriter writer("music.dat");
    // The order matters: header first, then the chunks, then the table that lists them. Commit
    // comes before the file is opened for reading under its own name.
    FileManager::WritePoolHeader(writer.File());
    FileManager::WritePoolChunk(writer.File(), kTypeTmf, image.data(),
                                static_cast<uint32_t>(image.size()));
    FileManager::WritePoolTable(writer.File());
    ASSERT_TRUE(writer.Commit());
    FILE* pool = FileManager::FileOpen("music.dat", "rb");
    FileManager::SeekPoolEntry(pool, 0);
    // The caller supplies the memory here: room for the TmfMusic structure plus the file image.
    // The return value counts the image alone.
    std::vector<uint8_t> block(sizeof(TmfMusic) + image.size());
    EXPECT_EQ(FileManager::ReadPoolTmf(pool, block.data(), block.size()), image.size());
    EXPECT_EQ(reinterpret_cast<TmfMusic*>(block.data())->samples[2][0], 2);
    // The caller opened the pool and must close it, since TearDown expects no open files.
    FileManager::FileClose(pool);
}

TEST_F(LoaderTest, WholeFilesAndStringTables) {
    dir_.WriteHostFile("three.bin", "abc");
    uint8_t* block = MemoryManager::void_adr("three.bin");
    ASSERT_NE(block, nullptr);
    uint32_t length;
    // The block starts with the file length as a four-byte number and the contents follow at
    // offset 4. It is copied out with memcpy because the block is a plain byte pointer.
    std::memcpy(&length, block, 4);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block) + 4, 3), "abc");
    MemoryManager::MemFree(block);
    EXPECT_EQ(MemoryManager::void_adr("none.bin"), nullptr);
    EXPECT_EQ(ErrorCode, 8);
    ErrorCode = 0;

    char buffer[8];
    EXPECT_EQ(FileManager::ReadWholeFile("three.bin", buffer, sizeof buffer), 3u);
    // A buffer that is too small gives 0 and code 5, not a part of the file.
    EXPECT_EQ(FileManager::ReadWholeFile("three.bin", buffer, 2), 0u);
    EXPECT_EQ(ErrorCode, 5);
    ErrorCode = 0;
    // Asking for more than the file holds behaves differently: the 3 bytes present are counted in
    // the result, and code 9 reports the shortfall. A caller must look at both.
    EXPECT_EQ(FileManager::ReadRawFile("three.bin", buffer, 5), 3u);
    EXPECT_EQ(ErrorCode, 9);
    ErrorCode = 0;

    tnfs::AtomicWriter writer("texts.ste");
    FileManager::WritePoolHeader(writer.File());
    // A chunk of another type comes first, so the string loaders have to search by type and can't
    // just take entry 0.
    FileManager::WritePoolChunk(writer.File(), kTypeVoc, "x", 1);
    FileManager::WritePoolStrings(writer.File(), {"alpha", "beta", "gamma"});
    FileManager::WritePoolTable(writer.File());
    ASSERT_TRUE(writer.Commit());
    StringTable* table = MemoryManager::SteIndexedADr("texts.ste");
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 3u);
    EXPECT_STREQ(table->strings[0], "alpha");
    EXPECT_STREQ(table->strings[2], "gamma");
    // The strings are released together with the table, so pointers taken from it end here.
    MemoryManager::MemFree(table);
    uint8_t* raw = MemoryManager::SteAdr("texts.ste");
    ASSERT_NE(raw, nullptr);
    // The raw form is the stored chunk: a four-byte count, then zero-terminated strings. This
    // looks at the low byte of the count.
    EXPECT_EQ(raw[0], 3);
    EXPECT_STREQ(reinterpret_cast<char*>(raw) + 4, "alpha");
    MemoryManager::MemFree(raw);

    // A string count larger than the text is refused before allocating.
    std::string bytes = dir_.ReadHostFile("texts.ste");
    // The count sits in the four bytes before the first string. Setting its highest byte turns 3
    // into 0x7F000003, over two thousand million strings.
    const size_t countAt = bytes.find("alpha") - 4;
    bytes[countAt + 3] = '\x7F';
    dir_.WriteHostFile("texts.ste", bytes);
    EXPECT_EQ(MemoryManager::SteIndexedADr("texts.ste"), nullptr);
    EXPECT_EQ(ErrorCode, 15);
    ErrorCode = 0;
}

TEST_F(LoaderTest, PicturesThroughImageAdr) {
    auto picture = Block(9, 4, 1, 77);
    const auto palette = Palette();
    FileManager::WriteTbf("eight", reinterpret_cast<const PictureHeader*>(picture.data()),
                          palette.data(), kPackWordRuns, 8);
    PictureHeader* image = nullptr;
    uint8_t* colours = nullptr;
    // The return value is the bit depth, and 0 means failure, as the missing file below shows.
    EXPECT_EQ(MemoryManager::image_adr("eight", &image, &colours), 8);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(std::memcmp(image, picture.data(), picture.size()), 0);
    EXPECT_EQ(std::memcmp(colours, palette.data(), kPaletteSize), 0);
    MemoryManager::MemFree(image);
    MemoryManager::MemFree(colours);

    auto sixteen = Block(5, 5, 2, 1);
    FileManager::WriteTbf("sixteen", reinterpret_cast<const PictureHeader*>(sixteen.data()),
                          nullptr, kPackByteRuns, 16);
    EXPECT_EQ(MemoryManager::image_adr("sixteen", &image, &colours), 16);
    // The pointer held the freed palette of the first picture, so null here shows that the loader
    // resets it for 16-bit pictures.
    EXPECT_EQ(colours, nullptr);
    MemoryManager::MemFree(image);

    EXPECT_EQ(MemoryManager::image_adr("missing", &image, &colours), 0);
    EXPECT_EQ(image, nullptr);
    EXPECT_EQ(ErrorCode, 8);
    ErrorCode = 0;
    // Tracing is on for a single failing call. The same failure just before ran without it, so the
    // log must hold exactly one entry. The flag is set back before the file is read, so later
    // calls add nothing.
    MemoryManager::SetMemTraceFlag(1);
    MemoryManager::image_adr("missing", &image, &colours);
    MemoryManager::SetMemTraceFlag(0);
    EXPECT_EQ(dir_.ReadHostFile("memory.log"),
              "============================= \n  image_adr: missing ..... \n  ERROR \n "
              "============================= \n ");
    ErrorCode = 0;
}

}  // namespace
