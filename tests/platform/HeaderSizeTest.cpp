// Sizes that a header announces are held against the length of its file
// before any memory is asked for: a few damaged bytes never ask for GiBs.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FileManager.h"
#include "MemoryManager.h"
#include "PlatformTestSupport.h"

namespace {

using HeaderSizeTest = PlatformTest;

void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}

// A plain font of `glyphs` glyphs 8 pixels wide and `height` high, from code
// 0, with `bitmapBytes` bytes of bitmaps behind the header.
std::string Font(uint16_t glyphs, uint16_t height, size_t bitmapBytes) {
    std::string f("TFF\0", 4);
    Put32(f, uint32_t{glyphs} * height);
    for (uint16_t v : {glyphs, uint16_t{0}, glyphs, uint16_t{8}, height, uint16_t{0}}) Put16(f, v);
    return f + std::string(bitmapBytes, '\x55');
}

std::string Picture(int16_t packing, uint16_t width, uint16_t height, size_t payload) {
    std::string p("TBF\0", 4);
    Put16(p, 16);
    Put16(p, static_cast<uint16_t>(packing));
    Put32(p, uint32_t{width} * height * 2);
    Put16(p, width);
    Put16(p, height);
    return p + std::string(payload, '\x01');
}

}  // namespace

TEST_F(HeaderSizeTest, AnnouncedSizesMustFitTheFile) {
    const struct {
        const char* what;
        const char* name;
        int16_t type;
        std::string bytes;
        uint32_t size;  // 0: refused, the file ends before its data
    } cases[] = {
        {"font as made", "f.tff", kTypeTff, Font(2, 8, 16), 36},
        {"36-byte font claiming 4 GiB", "f.tff", kTypeTff, Font(0xFFFF, 0xFFFF, 16), 0},
        {"font one byte short", "f.tff", kTypeTff, Font(2, 8, 15), 0},
        {"raw picture as made", "p.tbf", kTypeTbf, Picture(0, 2, 2, 8), 12},
        {"raw picture claiming more", "p.tbf", kTypeTbf, Picture(0, 100, 100, 8), 0},
        {"byte runs that can fill it", "p.tbf", kTypeTbf, Picture(1, 8, 8, 2), 132},
        {"byte runs far too few", "p.tbf", kTypeTbf, Picture(1, 4000, 4000, 20), 0},
        {"word runs far too few", "p.tbf", kTypeTbf, Picture(2, 4000, 4000, 20), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir_.WriteHostFile(c.name, c.bytes);
        ErrorCode = 0;
        EXPECT_EQ(FileManager::GetLoadSize(c.name, c.type), c.size);
        EXPECT_EQ(ErrorCode, c.size == 0 ? 9 : 0);
    }
}

TEST_F(HeaderSizeTest, TheFontLoaderRefusesAShortFontWithoutAllocating) {
    dir_.WriteHostFile("data/chars.tff", Font(0xFFFF, 0xFFFF, 16));
    TffHeader* font = nullptr;
    ErrorCode = 0;
    MemoryManager::tff_adr("data\\chars.tff", &font);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(ErrorCode, 9);
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
}

// An animation frame whose record claims a picture far larger than the data
// behind it is refused before the animation's memory is asked for.
TEST_F(HeaderSizeTest, AnimationFramesMustFitTheFile) {
    std::vector<uint8_t> frame(4 + 4 * 4 * 2, 0x21);
    auto* header = reinterpret_cast<PictureHeader*>(frame.data());
    header->width = 4;
    header->height = 4;
    const PictureHeader* list[] = {header, nullptr};
    FileManager::WriteTaf("a.taf", list, nullptr, 0, 16, nullptr);
    const std::string good = dir_.ReadHostFile("a.taf");
    ASSERT_GT(good.size(), 800u);
    const size_t record = static_cast<uint8_t>(good[780]) | static_cast<uint8_t>(good[781]) << 8;
    const struct {
        const char* what;
        uint16_t side;
        bool refused;
    } cases[] = {{"as written", 4, false}, {"32767 x 32767", 32767, true}, {"5 x 5", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = good;
        for (size_t at : {record + 2, record + 4}) {
            bytes[at] = static_cast<char>(c.side & 0xFF);
            bytes[at + 1] = static_cast<char>(c.side >> 8);
        }
        dir_.WriteHostFile("a.taf", bytes);
        ErrorCode = 0;
        const uint32_t size = FileManager::GetTafRecordSize("a.taf");
        EXPECT_EQ(size == 0, c.refused);
        EXPECT_EQ(ErrorCode, c.refused ? 15 : 0);
        TafAnimation* animation = MemoryManager::taf_adr("a.taf");
        EXPECT_EQ(animation == nullptr, c.refused);
        if (animation) MemoryManager::MemFree(animation);
    }
}
