// Pools and TBF/TPF pictures: round trips through our writers in every
// packing, and damaged files.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FileManager.h"
#include "MemoryManager.h"
#include "PathResolver.h"
#include "PlatformTestSupport.h"

namespace {

// Byte patterns that stress the packers differently: Noise has few repeats, Flat is one long run,
// Stripes changes value every 700 bytes, Ramp never repeats a byte next to itself, and Mixed
// alternates noisy rows with flat ones.
enum class Content { Noise, Flat, Stripes, Ramp, Mixed };

// A picture block (width, height, pixels) filled with a content pattern.
std::vector<uint8_t> MakePicture(int width, int height, int bits, Content content,
                                 uint32_t seed = 1) {
    // Widened to size_t before multiplying, so large sides don't overflow int. A 257 x 181 picture
    // of 16 bits takes 93034 bytes.
    const size_t bytes = size_t(width) * height * (bits / 8);
    // Four bytes in front of the pixels hold width and height, 16 bits each.
    std::vector<uint8_t> block(4 + bytes);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = static_cast<int16_t>(width);
    header->height = static_cast<int16_t>(height);
    uint32_t state = seed;
    for (size_t i = 0; i < bytes; ++i) {
        // A linear congruential generator with wrapping 32-bit arithmetic, so the same seed gives
        // the same picture on every run. Noise is taken from the top eight bits because the low
        // bits of such a generator repeat after short periods.
        state = state * 1664525u + 1013904223u;
        // Row of the current byte. A picture with zero width has no bytes, so the loop body and
        // this division are never reached for it.
        const size_t row = i / (size_t(width) * (bits / 8));
        uint8_t v = 0;
        switch (content) {
            case Content::Noise:
                v = static_cast<uint8_t>(state >> 24);
                break;
            case Content::Flat:
                v = 0x5A;
                break;
            case Content::Stripes:
                // Counts bytes, not rows: 0 to 699 are 0xEE, 700 to 1399 are 0x11. In a 514-byte
                // row the edges therefore fall at shifting columns.
                v = static_cast<uint8_t>((i / 700) % 2 ? 0x11 : 0xEE);
                break;
            case Content::Ramp:
                v = static_cast<uint8_t>(i);
                break;
            case Content::Mixed:
                // Rows 0, 3, 6 and so on are noisy and the two after each are flat, so a packer
                // has to switch between literals and repeats.
                v = row % 3 == 0 ? static_cast<uint8_t>(state >> 24) : 0x33;
                break;
        }
        block[4 + i] = v;
    }
    return block;
}

// A view into the vector, not a copy: it is valid only while the vector lives and isn't resized.
const PictureHeader* Picture(const std::vector<uint8_t>& block) {
    return reinterpret_cast<const PictureHeader*>(block.data());
}

std::vector<uint8_t> Palette() {
    std::vector<uint8_t> palette(kPaletteSize);
    // Keeps the values within 0 to 63: index 9 gives 63, index 10 gives 70 % 64 = 6.
    for (size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>((i * 7) % 64);
    return palette;
}

// One pool entry to write, with the block kept so that the loaded picture can be compared with it.
struct PoolPicture {
    std::vector<uint8_t> block;
    int16_t packing;
    int16_t bits;
    bool withPalette;
};

// Writes header, pictures and table in that order, and commits only if no error was recorded. A
// failed ASSERT leaves just this helper; the calling test runs on.
void WritePool(const std::string& name, const std::vector<PoolPicture>& pictures) {
    tnfs::AtomicWriter writer(name);
    ASSERT_NE(writer.File(), nullptr);
    FileManager::WritePoolHeader(writer.File());
    const std::vector<uint8_t> palette = Palette();
    for (const auto& p : pictures) {
        FileManager::WritePoolTbf(writer.File(), Picture(p.block),
                                  p.withPalette ? palette.data() : nullptr, p.packing, p.bits);
    }
    FileManager::WritePoolTable(writer.File());
    ASSERT_EQ(ErrorCode, 0);
    ASSERT_TRUE(writer.Commit());
}

// What the engine's pool loader does: seek, read the header, allocate from
// it, seek again and read the picture.
PictureHeader* LoadPoolImage(FILE* pool, int32_t n) {
    ErrorCode = 0;
    // The seek returns the entry it really used. Asking for 7 in a pool of five gives 4, which
    // differs from the request, so the loader reports no picture instead of the wrong one.
    if (static_cast<int16_t>(FileManager::SeekPoolEntry(pool, n)) != n) return nullptr;
    uint8_t header[kTbfHeaderSize];
    if (FileManager::FileRead(header, 1, sizeof header, pool) != sizeof header) return nullptr;
    uint32_t size;
    // The pixel size sits at byte 8 of the header, in front of width and height at 12 and 14.
    std::memcpy(&size, header + 8, 4);
    // Four more bytes for width and height. An empty picture thus still asks for 4 bytes, where a
    // request for 0 would be refused.
    auto* block = static_cast<PictureHeader*>(MemoryManager::MemAlloc(size + 4));
    if (ErrorCode != 0) return block;
    // Reading the header moved the file position, and ReadTbfFile starts at the header again.
    FileManager::SeekPoolEntry(pool, n);
    FileManager::ReadTbfFile(pool, block, size + 4);
    return block;
}

// Compares sides and pixels together. The loaded block must be at least as long as the expected
// one; a null block counts as different.
bool SamePicture(const PictureHeader* loaded, const std::vector<uint8_t>& expected) {
    return loaded && std::memcmp(loaded, expected.data(), expected.size()) == 0;
}

using PoolTest = PlatformTest;

TEST_F(PoolTest, PicturesRoundTripInEveryPacking) {
    // Large noisy pictures make byte runs and word-run literals cross the
    // unpacker's read blocks; long flat rows make repeats cross them.
    std::vector<PoolPicture> pictures;
    const Content contents[] = {Content::Noise, Content::Flat, Content::Stripes, Content::Ramp,
                                Content::Mixed};
    // A new seed per picture makes the noisy ones differ from each other, so loading a wrong noisy
    // entry is noticed.
    uint32_t seed = 1;
    // Five contents and three small pictures in three packings make 24 entries.
    for (int16_t packing : {kPackRaw, kPackByteRuns, kPackWordRuns}) {
        for (Content content : contents) {
            pictures.push_back({MakePicture(257, 181, 16, content, seed++), packing, 16, false});
        }
        // Three bytes of pixels, an odd count that doesn't divide into whole 16-bit words.
        pictures.push_back({MakePicture(3, 1, 8, Content::Noise, seed++), packing, 8, false});
        // The loader passes no palette buffer, so the stored palette has to be skipped before the
        // pixels are read.
        pictures.push_back({MakePicture(33, 7, 8, Content::Ramp, seed++), packing, 8, true});
        // Without pixels the block is just its two zero sides, and packing and unpacking must cope
        // with no data.
        pictures.push_back({MakePicture(0, 0, 16, Content::Flat), packing, 16, false});
    }
    tnfs::MakeFolder("data");
    WritePool("data\\pool.dat", pictures);

    FILE* pool = FileManager::FileOpen("data\\pool.dat", "rb");
    ASSERT_NE(pool, nullptr);
    for (size_t n = 0; n < pictures.size(); ++n) {
        PictureHeader* loaded = LoadPoolImage(pool, static_cast<int32_t>(n));
        EXPECT_EQ(ErrorCode, 0) << "entry " << n;
        EXPECT_TRUE(SamePicture(loaded, pictures[n].block)) << "entry " << n;
        MemoryManager::MemFree(loaded);
    }
    FileManager::FileClose(pool);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PoolTest, PaletteIsReadOrSkippedButNeverTakenForPixels) {
    const auto picture = MakePicture(20, 10, 8, Content::Ramp);
    const auto palette = Palette();
    FileManager::WriteTbf("pal", Picture(picture), palette.data(), kPackByteRuns, 8);
    std::vector<uint8_t> block(picture.size());
    std::vector<uint8_t> read(kPaletteSize);
    // LoadTbf returns the depth in bits, here 8, and fills the separate palette buffer.
    EXPECT_EQ(FileManager::LoadTbf("PAL.TBF", block.data(), block.size(), read.data()), 8);
    EXPECT_EQ(block, picture);
    EXPECT_EQ(read, palette);
    // Cleared first, otherwise the pixels of the previous load could satisfy the next comparison.
    std::fill(block.begin(), block.end(), 0);
    EXPECT_EQ(FileManager::LoadTbf("pal", block.data(), block.size(), nullptr), 8);
    EXPECT_EQ(block, picture);

    std::vector<uint8_t> viaReader(kPaletteSize);
    FileManager::ReadPalette("pal", viaReader.data(), kTypeTbf);
    EXPECT_EQ(viaReader, palette);
    FILE* file = FileManager::FileOpen("pal.tbf", "rb");
    FileManager::ReadPaletteFromFile(file, viaReader.data());
    // ReadPaletteFromFile must leave the position at the start, so the same handle can still be
    // read from its header.
    EXPECT_EQ(FileManager::FileTell(file), 0);
    FileManager::FileClose(file);
    EXPECT_EQ(ErrorCode, 0);
}

TEST_F(PoolTest, TpfPlanesRoundTrip) {
    for (int16_t packing : {kPackRaw, kPackByteRuns}) {
        // 64 x 50 pixels of 16 bits are 6400 bytes, which divides evenly into groups of four. The
        // load size below is 6404, with the sides included.
        const auto picture = MakePicture(64, 50, 16, Content::Mixed, packing + 7);
        FileManager::WriteTpf("planes", Picture(picture), nullptr, packing, 16);
        std::vector<uint8_t> block(picture.size());
        EXPECT_EQ(FileManager::LoadTbf("planes", block.data(), block.size(), nullptr), 16);
        EXPECT_EQ(block, picture) << packing;
        EXPECT_EQ(FileManager::GetLoadSize("planes", kTypeTpf), picture.size());
    }
    EXPECT_EQ(ErrorCode, 0);
    // Planes need whole 4-byte groups.
    const auto odd = MakePicture(3, 1, 8, Content::Ramp);
    // A 3 x 1 picture of 8 bits has three bytes, not a whole group, and is refused with 15.
    FileManager::WriteTpf("odd", Picture(odd), nullptr, kPackRaw, 8);
    EXPECT_EQ(ErrorCode, 15);
}

TEST_F(PoolTest, SeekPoolEntryFindsEntriesAndRefusesDamagedTables) {
    std::vector<PoolPicture> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({MakePicture(2, 2, 16, Content::Noise, i + 1), 0, 16, false});
    WritePool("five.dat", five);
    FILE* pool = FileManager::FileOpen("five.dat", "rb");
    struct Case {
        int32_t asked;
        int32_t used;
        int16_t code;
    };
    // Too high a number falls back to the last entry without an error, 7 becoming 4, while a
    // negative one is refused with 15.
    const Case cases[] = {{0, 0, 0}, {4, 4, 0}, {7, 4, 0}, {-1, -1, 15}};
    for (const auto& c : cases) {
        ErrorCode = 0;
        EXPECT_EQ(FileManager::SeekPoolEntry(pool, c.asked), c.used) << c.asked;
        EXPECT_EQ(ErrorCode, c.code) << c.asked;
    }
    PictureHeader* missing = LoadPoolImage(pool, 7);
    EXPECT_EQ(missing, nullptr);
    FileManager::FileClose(pool);
    // Without a file the number comes back unchanged.
    EXPECT_EQ(FileManager::SeekPoolEntry(nullptr, 3), 3);

    const std::string good = dir_.ReadHostFile("five.dat");
    struct Damage {
        const char* what;
        std::string bytes;
        int32_t used;
        int16_t code;
        long position;  // -1: not checked
    };
    // Just the 8-byte pool header, whose last two bytes are the entry count.
    std::string zero = good.substr(0, 8);
    zero[6] = zero[7] = 0;
    std::string huge = good;
    // The count becomes 65535, a table far longer than this small file.
    huge[6] = huge[7] = '\xFF';
    std::string outside = good;
    // The last four bytes of the pool are the table's offset for entry 4, low byte first. Setting
    // the lower two gives 0xFFF0 = 65520, well behind the end of the file.
    outside[outside.size() - 4] = '\xF0';
    outside[outside.size() - 3] = '\xFF';
    std::string intoHeader = good;
    // Offset 2 points into the 8-byte header, where no entry can start.
    intoHeader[intoHeader.size() - 4] = 2;
    intoHeader[intoHeader.size() - 3] = 0;
    std::string notPool = good;
    notPool[0] = 'X';
    // Damaged tables give -1 and code 15. A file with another magic isn't an error: the number
    // comes back and the position stays behind the 8 bytes read. A file too short for the header
    // sets 9 and is left at its start.
    const Damage damages[] = {
        {"zero entries", zero, -1, 15, -1},
        {"count larger than the file", huge, -1, 15, -1},
        {"offset past the table", outside, -1, 15, -1},
        {"offset into the header", intoHeader, -1, 15, -1},
        {"not a pool", notPool, 4, 0, 8},
        {"shorter than a header", "KWS", 4, 9, 0},
    };
    for (const auto& d : damages) {
        dir_.WriteHostFile("damaged.dat", d.bytes);
        FILE* f = FileManager::FileOpen("damaged.dat", "rb");
        ErrorCode = 0;
        // Entry 4 is asked for each time because the two damaged offsets belong to it.
        EXPECT_EQ(FileManager::SeekPoolEntry(f, 4), d.used) << d.what;
        EXPECT_EQ(ErrorCode, d.code) << d.what;
        if (d.position >= 0) {
            EXPECT_EQ(FileManager::FileTell(f), d.position) << d.what;
        }
        FileManager::FileClose(f);
    }
}

TEST_F(PoolTest, DamagedPicturesFailWithoutWritingOutsideTheBlock) {
    const auto picture = MakePicture(40, 30, 16, Content::Mixed);
    struct Case {
        const char* what;
        int16_t packing;
        void (*damage)(std::string& file);
        size_t capacity;  // 0: exactly the picture
        int16_t code;
    };
    auto setU32 = [](std::string& f, size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    (void)setU32;
    // The intact file is a 16-byte header and 40 x 30 x 2 = 2400 bytes of pixels before packing.
    // Code 9 stands for data that ends early or an unknown magic, 15 for a header that contradicts
    // itself or isn't supported, 5 for a block that can't hold the picture.
    const Case cases[] = {
        {"truncated raw data", kPackRaw, [](std::string& f) { f.resize(f.size() - 100); }, 0, 9},
        {"truncated byte runs", kPackByteRuns, [](std::string& f) { f.resize(f.size() / 2); }, 0,
         9},
        {"truncated word runs", kPackWordRuns, [](std::string& f) { f.resize(f.size() - 3); }, 0,
         9},
        {"size larger than the sides", kPackRaw,
         [](std::string& f) {
             // Byte 8 holds the pixel size; 999999 doesn't agree with the 2400 bytes that the
             // sides call for.
             uint32_t v = 999999;
             std::memcpy(&f[8], &v, 4);
         },
         0, 15},
        {"size smaller than the sides", kPackByteRuns,
         [](std::string& f) {
             uint32_t v = 16;
             std::memcpy(&f[8], &v, 4);
         },
         0, 15},
        {"huge sides", kPackRaw, [](std::string& f) { f[12] = f[13] = f[14] = f[15] = '\xFF'; }, 0,
         15},
        {"unknown depth", kPackRaw, [](std::string& f) { f[4] = 24; }, 0, 15},
        {"animation header", kPackRaw, [](std::string& f) { f[1] = 'A'; }, 0, 15},
        {"unknown magic", kPackRaw, [](std::string& f) { f[0] = 'X'; }, 0, 9},
        {"block too small", kPackRaw, [](std::string&) {}, 100, 5},
        {"header only", kPackRaw, [](std::string& f) { f.resize(10); }, 0, 9},
    };
    for (const auto& c : cases) {
        // Written afresh for each case, so that damage from one doesn't carry over to the next.
        FileManager::WriteTbf("pic", Picture(picture), nullptr, c.packing, 16);
        std::string bytes = dir_.ReadHostFile("pic.TBF");
        c.damage(bytes);
        dir_.WriteHostFile("pic.TBF", bytes);
        const size_t capacity = c.capacity ? c.capacity : picture.size();
        // Guard bytes behind the block catch any write past it.
        std::vector<uint8_t> block(capacity + 64, 0xCD);
        ErrorCode = 0;
        // 0 is the failure result; a successful load returns the depth.
        EXPECT_EQ(FileManager::LoadTbf("pic", block.data(), capacity, nullptr), 0) << c.what;
        EXPECT_EQ(ErrorCode, c.code) << c.what;
        for (size_t i = capacity; i < block.size(); ++i) {
            ASSERT_EQ(block[i], 0xCD) << c.what << ": wrote past the block";
        }
    }
}

TEST_F(PoolTest, RunsThatOverrunTheDestinationAreCut) {
    // A 16-byte picture whose byte runs ask for 300 bytes and whose word
    // runs ask for 64 words.
    struct Case {
        int16_t packing;
        std::string data;
    };
    // The first data are 255 times 0x07 and 45 times 0x09, 300 bytes in all. The second repeats
    // 0x1234 for 0x0040 = 64 words. The third repeats it twice, then 0xFFF6 = -10 announces ten
    // literal words: 4 + 20 = 24 bytes for a picture of 16, so the cut falls inside the literals.
    const Case cases[] = {
        {kPackByteRuns, std::string("\xFF\x07\x2D\x09", 4)},
        {kPackWordRuns, std::string("\x40\x00\x34\x12", 4)},
        {kPackWordRuns, std::string("\x02\x00\x34\x12\xF6\xFF", 6) + std::string(20, '\x01')},
    };
    for (const auto& c : cases) {
        // Built by hand because the writers wouldn't produce such runs. The explicit length keeps
        // the zero bytes, which would otherwise end the string; 0x10 is the depth of 16.
        std::string file = std::string("TBF\0\x10\x00", 6);
        file += static_cast<char>(c.packing);
        file += '\0';
        file += std::string("\x10\x00\x00\x00\x04\x00\x02\x00", 8);  // 16 bytes, 4 x 2
        file += c.data;
        dir_.WriteHostFile("over.tbf", file);
        // 4 bytes of sides and 16 of pixels, followed by 64 guard bytes.
        std::vector<uint8_t> block(20 + 64, 0xCD);
        Boxes().clear();
        ErrorCode = 0;
        // A run that is cut still counts as loaded: the depth is returned and ErrorCode stays 0.
        // Only the two boxes tell of it.
        EXPECT_EQ(FileManager::LoadTbf("over", block.data(), 20, nullptr), 16);
        EXPECT_EQ(ErrorCode, 0);
        for (size_t i = 20; i < block.size(); ++i)
            ASSERT_EQ(block[i], 0xCD) << "wrote past the block";
        ASSERT_EQ(Boxes().size(), 2u);
        EXPECT_EQ(Boxes()[0].text, "read_tbf_image: Heap corrupted! ");
        // Finding the text at position 0 is a prefix test; the rest of the message isn't pinned
        // down.
        EXPECT_EQ(Boxes()[1].text.rfind("pos = ", 0), 0u);
    }
    // With the flag off the same load stays silent. The file on disk is still the one from the
    // last case.
    MemoryManager::SetMemLogFlag(0);
    Boxes().clear();
    std::vector<uint8_t> block(20);
    FileManager::LoadTbf("over", block.data(), block.size(), nullptr);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(PoolTest, Convert565To555) {
    struct Case {
        uint16_t in;
        uint16_t out;
    };
    // Red and green move down one bit and blue stays: 0xF800 becomes 0x7C00. The lowest green bit
    // has no place in five bits of green; alone, as 0x0020, it comes out as 0x0001.
    const Case cases[] = {
        {0xFFFF, 0x7FFF}, {0x0020, 0x0001}, {0, 0}, {0xF800, 0x7C00}, {0x001F, 0x001F}};
    for (const auto& c : cases) {
        uint16_t pixel = c.in;
        // The length is in bytes, so 2 means one pixel.
        FileManager::Convert565To555(&pixel, 2);
        EXPECT_EQ(pixel, c.out) << std::hex << c.in;
    }
    // Loading converts 16-bit pictures while the flag is set.
    auto picture = MakePicture(2, 1, 16, Content::Flat);
    uint16_t pixels[2] = {0xFFFF, 0x0020};
    std::memcpy(picture.data() + 4, pixels, 4);
    FileManager::WriteTbf("conv", Picture(picture), nullptr, kPackWordRuns, 16);
    FileManager::SetConvert555Flag(1);
    std::vector<uint8_t> block(picture.size());
    FileManager::LoadTbf("conv", block.data(), block.size(), nullptr);
    // Switched off before the checks, since the flag is shared and would change later loads of
    // 16-bit pictures.
    FileManager::SetConvert555Flag(0);
    std::memcpy(pixels, block.data() + 4, 4);
    EXPECT_EQ(pixels[0], 0x7FFF);
    EXPECT_EQ(pixels[1], 0x0001);
}

TEST_F(PoolTest, HeaderKinds) {
    struct Case {
        const char* header;
        int16_t kind;
    };
    // The case of the letters doesn't matter. A pool's KWS magic is no picture or font kind, and
    // two letters are too few.
    const Case cases[] = {{"TBF", 1}, {"tpf", 5}, {"Taf", 2}, {"TFF", 3}, {"KWS", -1}, {"TB", -1}};
    for (const auto& c : cases) EXPECT_EQ(FileManager::GetHeaderKind(c.header), c.kind) << c.header;
    EXPECT_EQ(FileManager::GetHeaderKind(nullptr), -1);
}

TEST_F(PoolTest, LoadSizesByType) {
    dir_.WriteHostFile("data/big.bin", std::string(200, 'b'));
    const auto picture = MakePicture(10, 5, 16, Content::Ramp);
    FileManager::WriteTbf("data\\pic", Picture(picture), nullptr, kPackByteRuns, 16);
    // The size word is 0x40 = 64; with the 20-byte font header that makes 84, exactly the length
    // of the file.
    dir_.WriteHostFile("data/chars.TFF",
                       std::string("TFF\0\x40\x00\x00\x00", 8) + std::string(76, '\0'));
    dir_.WriteHostFile("data/snd.voc", std::string(100, 'v'));
    dir_.WriteHostFile("data/any.bin", std::string(33, 'b'));
    std::string mod(1200, 'm');
    // The tag at 1080 to 1083 selects the longer module header, which ends at 1084.
    std::memcpy(&mod[1080], "M.K.", 4);
    dir_.WriteHostFile("data/song.mod", mod);
    dir_.WriteHostFile("data/plain.mod", std::string(1200, 'm'));
    struct Case {
        const char* name;
        int16_t type;
        uint32_t size;
        int16_t code;
    };
    // The picture needs 10 x 5 x 2 + 4 = 104 bytes, and the sound file loses its 26-byte header.
    // The tagged module gives 688 and the untagged one 1168. For an unlisted type such as 42 the
    // file length is taken. The last row is too short for a 128-byte PCX header and gets 9, while
    // big.bin is long enough but has the wrong content and gets 15.
    const Case cases[] = {
        {"data\\pic", kTypeTbf, 104, 0},
        {"data\\chars", kTypeTff, 84, 0},
        {"data\\snd", kTypeVoc, 74, 0},
        {"data\\any.bin", kTypeTaf, 33, 0},
        {"data\\any.bin", 42, 33, 0},
        {"data\\song", kTypeMod, 1200 - 1084 + 572, 0},
        {"data\\plain", kTypeMod, 1200 - 604 + 572, 0},
        {"data\\missing", kTypeTbf, 0, 8},
        {"data\\any.bin", kTypeTbf, 0, 15},
        {"data\\big.bin", kTypePcx, 0, 15},
        {"data\\chars.TFF", kTypePcx, 0, 9},
    };
    for (const auto& c : cases) {
        ErrorCode = 0;
        EXPECT_EQ(FileManager::GetLoadSize(c.name, c.type), c.size) << c.name << " " << c.type;
        EXPECT_EQ(ErrorCode, c.code) << c.name << " " << c.type;
    }
}

TEST_F(PoolTest, ExtensionsAreForcedOnTheLastComponentOnly) {
    const auto picture = MakePicture(2, 2, 16, Content::Ramp);
    // The dot in the folder name is the trap: cutting the whole path at a dot would write
    // data.TBF.
    tnfs::MakeFolder("data.v2");
    struct Case {
        const char* name;
        const char* written;
    };
    // Within the last component the name is cut at its first dot, so two.dots.x becomes two.TBF.
    // An extension that already matches in any case is left as spelled.
    const Case cases[] = {
        {"plain", "plain.TBF"},
        {"two.dots.x", "two.TBF"},
        {"data.v2\\inner", "data.v2/inner.TBF"},
        {"data.v2\\kept.tbf", "data.v2/kept.tbf"},  // the caller's spelling stays
        {"Shout.TbF", "Shout.TbF"},
    };
    for (const auto& c : cases) {
        ErrorCode = 0;
        FileManager::WriteTbf(c.name, Picture(picture), nullptr, kPackRaw, 16);
        EXPECT_EQ(ErrorCode, 0) << c.name;
        EXPECT_TRUE(dir_.HostExists(c.written)) << c.name;
        std::vector<uint8_t> block(picture.size());
        // Loading by the caller's name must apply the same rule and find the file just written.
        EXPECT_EQ(FileManager::LoadTbf(c.name, block.data(), block.size(), nullptr), 16) << c.name;
    }
    EXPECT_FALSE(dir_.HostExists("data.TBF"));
}

TEST_F(PoolTest, RawEntriesAndPoolSizes) {
    tnfs::AtomicWriter writer("mixed.dat");
    FILE* pool = writer.File();
    FileManager::WritePoolHeader(pool);
    const std::string a = "sound bytes";
    const std::string b(5000, 'z');
    FileManager::WritePoolChunk(pool, kTypeVoc, a.data(), static_cast<uint32_t>(a.size()));
    FileManager::WritePoolChunk(pool, kTypeTmf, b.data(), static_cast<uint32_t>(b.size()));
    FileManager::WritePoolTable(pool);
    // A second table would hide the first.
    FileManager::WritePoolTable(pool);
    // The second table is refused with 15, and the commit below still delivers the pool with its
    // first one.
    EXPECT_EQ(ErrorCode, 15);
    ErrorCode = 0;
    ASSERT_TRUE(writer.Commit());

    // The range 0 to 10 reaches past the two entries and is cut to them. With 1 as the second
    // number only entry 0 is looked at, giving 11.
    EXPECT_EQ(FileManager::GetPoolMaxEntrySize("mixed.dat", 0, 10), 5000u);
    EXPECT_EQ(FileManager::GetPoolMaxEntrySize("mixed.dat", 0, 1), a.size());
    FILE* f = FileManager::FileOpen("mixed.dat", "rb");
    uint8_t* chunk = MemoryManager::chunk_adr(f, 0);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(chunk), a.size()), a);
    // The chunk is a counted block, so its size word adds four to the entry's length.
    EXPECT_EQ(MemoryManager::MemBlockSize(chunk), a.size() + 4);
    MemoryManager::MemFree(chunk);

    char buffer[32];
    FileManager::SeekPoolEntry(f, 0);
    EXPECT_EQ(FileManager::ReadPoolVoc(f, buffer, sizeof buffer), a.size());
    FileManager::SeekPoolEntry(f, 1);
    // Entry 1 was stored with another type, so reading it as a sound is refused with 16 before its
    // size matters.
    EXPECT_EQ(FileManager::ReadPoolVoc(f, buffer, sizeof buffer), 0u);
    EXPECT_EQ(ErrorCode, 16);
    ErrorCode = 0;
    // Positions the file anew, since the refused read may have moved it.
    FileManager::SeekPoolEntry(f, 1);
    // This reader accepts the type, but 5000 bytes don't fit into 32, so nothing is delivered and
    // the code is 5.
    EXPECT_EQ(FileManager::ReadPoolChunk(f, buffer, sizeof buffer), 0u);
    EXPECT_EQ(ErrorCode, 5);
    FileManager::FileClose(f);
}

}  // namespace
