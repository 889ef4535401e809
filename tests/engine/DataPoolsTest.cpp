// The picture pools: opening with their header checks and fallbacks, pictures
// in every packing, and every way a pool or an entry can be refused.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataPools.h"
#include "EngineTestSupport.h"
#include "MemoryManager.h"

namespace {

using enginetest::MakePicture;
using enginetest::PoolPicture;
using enginetest::WritePool;

class DataPools : public enginetest::EngineTest {
  protected:
    // This body runs before memory_ and the base class are destroyed, so pictures and pool files
    // are given back while the manager they came from still exists.
    ~DataPools() override { ReleasePools(); }
    std::string Detail() const {
        // The message may be null, and a std::string must not be built from a null pointer; no
        // message reads as an empty text.
        const char* text = ErrorHandler::GetErrorMessage();
        return text ? text : "";
    }
    // Overwrites bytes of a file written before.
    void Patch(const std::string& name, size_t offset, const std::vector<uint8_t>& bytes) {
        std::string data = folder_.ReadHostFile(name);
        // A failed assertion leaves only this helper, not the calling test, which then goes on
        // with the unpatched file but is marked as failed.
        ASSERT_LE(offset + bytes.size(), data.size());
        std::memcpy(data.data() + offset, bytes.data(), bytes.size());
        folder_.WriteHostFile(name, data);
    }

    MemoryManager memory_;
};

// The TBF header of entry 0 starts behind the pool header and the entry prefix.
constexpr size_t kEntry0Header = 8 + 6;

TEST_F(DataPools, GfxPicturesOfEveryPackingLoadIntoTheirSlots) {
    const auto raw = MakePicture(5, 3, 0x1111, true);
    const auto bytes = MakePicture(64, 2, 0xF800);
    const auto words = MakePicture(33, 17, 0x07E0, true);
    // One entry for each packing, so a decoder that spoils its neighbour's data or starts at the
    // wrong offset shows up in the byte comparison below.
    WritePool("data/gfx.dat", {{raw, kPackRaw}, {bytes, kPackByteRuns}, {words, kPackWordRuns}});

    ASSERT_EQ(OpenGfxPool(), 1);
    EXPECT_EQ(Pools.GfxPoolCount, 3);
    EXPECT_EQ(LoadPoolPictures(Pools.GfxPoolFile, Pools.GfxPoolCount, Pools.PictureTable), 3);
    const std::vector<uint8_t>* expected[] = {&raw, &bytes, &words};
    for (int n = 0; n < 3; ++n) {
        const PictureHeader* picture = GfxPicture(n);
        ASSERT_NE(picture, nullptr) << n;
        // The loaded block is four bytes larger than the picture itself, so the comparison covers
        // only the picture's own bytes.
        ASSERT_EQ(MemoryManager::MemBlockSize(picture), expected[n]->size() + 4) << n;
        EXPECT_EQ(std::memcmp(picture, expected[n]->data(), expected[n]->size()), 0) << n;
    }
    // Slot 3 is inside the table but empty, while -1 and kPictureSlots are just outside it;
    // callers get null in all three cases.
    EXPECT_EQ(GfxPicture(3), nullptr);
    EXPECT_EQ(GfxPicture(-1), nullptr);
    EXPECT_EQ(GfxPicture(kPictureSlots), nullptr);

    // Called here so that the totals can be checked; the destructor calls it again, so it has to
    // cope with pools that are already released.
    ReleasePools();
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
}

TEST_F(DataPools, GfxPoolIsLookedForUnderItsGameFolderFirst) {
    WritePool("data/gfx.dat", {{MakePicture(2, 2, 0x0001)}});
    ASSERT_EQ(OpenGfxPool(), 1);
    EXPECT_EQ(Pools.GfxPoolCount, 1);

    folder_.WriteHostFile("Marble Rally/.keep", "");
    // The two pools differ in their number of entries, so the count alone tells which file was
    // opened. The older file still exists and has to lose.
    WritePool("Marble Rally/gfx.dat", {{MakePicture(2, 2, 0x0002)}, {MakePicture(2, 2, 0x0003)}});
    ASSERT_EQ(OpenGfxPool(), 1);
    EXPECT_EQ(Pools.GfxPoolCount, 2);
    // The earlier file was closed when the new one was accepted.
    EXPECT_EQ(FileManager::GetOpenFileCount(), 1);
}

TEST_F(DataPools, RayPoolComesFromTheDataKey) {
    // The key uses a backslash while the host file is written with a slash; opening it depends on
    // the path being translated.
    Config.data = "data\\textures.dat";
    WritePool("data/textures.dat", {{MakePicture(4, 4, 0x4321)}});
    ASSERT_EQ(OpenRayPool(), 1);
    EXPECT_EQ(Pools.RayPoolCount, 1);
    PictureHeader* texture = LoadRayPoolImage(0);
    ASSERT_NE(texture, nullptr);
    // Index 15 is the last texel of the 4 x 4 picture, so the data was read to its end.
    EXPECT_EQ(PicturePixels16(texture)[15], 0x4321);
    ASSERT_EQ(Pools.RayPoolImages.size(), 1u);
    // The pools keep what they handed out and free it at the end of the run.
    FreeRayPoolImages();
    EXPECT_TRUE(Pools.RayPoolImages.empty());
    ReleasePools();
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
}

TEST_F(DataPools, RefusedPoolsLeaveTheirTextAndCountAndAreClosed) {
    struct Case {
        const char* what;
        std::string file;    // contents of the pool file; empty: no file
        const char* pool;    // "gfx", "menu" or "ray"
        const char* detail;  // expected detail text
    };
    std::string version20(8, '\0');
    // The length is given because the text contains zero bytes. The fields are little endian:
    // version 0x14 = 20, then a count of 5.
    std::memcpy(version20.data(), "KWS\0\x14\0\x05\0", 8);
    std::string badMagic = version20;
    // Only six bytes are replaced. The version becomes 0x15 = 21, which is the accepted one, so
    // the magic is the only thing wrong.
    std::memcpy(badMagic.data(), "ABC\0\x15\0", 6);
    const Case cases[] = {
        {"missing menu pool", "", "menu", kPoolUnreadable},
        {"empty gfx file", std::string(), "gfx-empty", kPoolUnreadable},
        {"gfx pool with magic ABC", badMagic, "gfx", kPoolNotAPool},
        {"menu pool of version 20", version20, "menu", kPoolNotAPool},
        {"ray pool of version 20", version20, "ray", ""},
        {"short header", std::string("KWS\0\x15", 5), "gfx", kPoolNotAPool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without the state and pool files of the one before; otherwise a missing
        // pool could be found after all.
        ResetAll();
        tnfs::Remove("data\\gfx.dat");
        tnfs::Remove("data\\menu.dat");
        tnfs::Remove("data\\ray.dat");
        const std::string pool = c.pool;
        if (pool == "gfx-empty") folder_.WriteHostFile("data/gfx.dat", "");
        if (!c.file.empty()) folder_.WriteHostFile("data/" + pool + ".dat", c.file);
        // 7 is a marker: a refused open must leave the counts alone, so their sum stays 3 x 7 =
        // 21.
        Pools.GfxPoolCount = Pools.MenuPoolCount = Pools.RayPoolCount = 7;
        // Cleared so that the text read below comes from this open. The ray pool of version 20
        // expects none: it is refused without a message.
        ErrorHandler::SetErrorMessage(nullptr);
        int32_t result = pool == "menu"  ? OpenMenuPool()
                         : pool == "ray" ? OpenRayPool()
                                         : OpenGfxPool();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(Detail(), c.detail);
        EXPECT_EQ(Pools.GfxPoolCount + Pools.MenuPoolCount + Pools.RayPoolCount, 21);
        EXPECT_EQ(Pools.GfxPoolFile, nullptr);
        EXPECT_EQ(Pools.MenuPoolFile, nullptr);
        EXPECT_EQ(Pools.RayPoolFile, nullptr);
        // The cases with a bad header did open their file, so it has to be closed again on the way
        // out.
        EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
    }
}

TEST_F(DataPools, EntriesThatCannotBeLoadedGiveTheirTextAndNoMemory) {
    WritePool("data/gfx.dat", {{MakePicture(10, 6, 0x2222)}});
    // The good bytes are kept so that each case patches one field of an otherwise valid pool, and
    // the refusal can be traced to that field.
    const std::string good = folder_.ReadHostFile("data/gfx.dat");
    struct Case {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
        int32_t entry;
        const char* detail;
    };
    // The offsets count from the TBF header: depth at 4, size at 8, width at 12. The bytes 0x01,
    // 0x10 read as 0x1001 = 4097, and 0x79 is 121, one more than the 10 x 6 x 2 = 120 the picture
    // needs.
    const Case cases[] = {
        {"entry past the end", 0, {}, 7, kPoolEntryMissing},
        {"negative entry", 0, {}, -1, kPoolEntryMissing},
        {"width 0", kEntry0Header + 12, {0, 0}, 0, kPoolImageHeader},
        {"width 4097", kEntry0Header + 12, {0x01, 0x10}, 0, kPoolImageHeader},
        {"size not width x height x 2", kEntry0Header + 8, {0x79, 0, 0, 0}, 0, kPoolImageHeader},
        {"huge size", kEntry0Header + 8, {0xF0, 0xFF, 0xFF, 0xFF}, 0, kPoolImageHeader},
        {"8-bit picture", kEntry0Header + 4, {8, 0}, 0, kPoolImageHeader},
        {"not a TBF header", kEntry0Header, {'T', 'A', 'F'}, 0, kPoolImageHeader},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAll();
        folder_.WriteHostFile("data/gfx.dat", good);
        if (!c.bytes.empty()) Patch("data/gfx.dat", c.offset, c.bytes);
        ASSERT_EQ(OpenGfxPool(), 1);
        // Taken after the pool is open, so that only memory from the refused picture would count.
        const uint32_t before = MemoryManager::GetMemTotal();
        EXPECT_EQ(LoadPoolImage(Pools.GfxPoolFile, c.entry), nullptr);
        EXPECT_EQ(Detail(), c.detail);
        EXPECT_EQ(MemoryManager::GetMemTotal(), before);
    }
    ResetAll();
    folder_.WriteHostFile("data/gfx.dat", good);
    ASSERT_EQ(OpenGfxPool(), 1);
    PictureHeader* picture = LoadPoolImage(Pools.GfxPoolFile, 0);
    EXPECT_NE(picture, nullptr) << "the unpatched pool loads";
    // LoadPoolImage gives the block to its caller, so the test frees it; pictures from
    // LoadRayPoolImage are kept and freed by the pools instead.
    MemoryManager::MemFree(picture);
    EXPECT_EQ(LoadPoolImage(nullptr, 0), nullptr);
}

TEST_F(DataPools, APictureWhoseDataEndsEarlyIsNotKept) {
    // One raw 10 x 6 picture that promises 120 bytes of texels and holds 10.
    std::string pool("KWS\0\x15\0\x01\0", 8);
    // The length 0x8A = 138 fits the full picture: 2 bytes of type, 16 of header and 120 of
    // texels.
    pool += std::string("\x8A\0\0\0\x01\0", 6);  // entry prefix: length, type TBF
    // Depth 16, size 0x78 = 120, width 10 and height 6 agree with each other, so the header check
    // passes and the failure comes from reading the texels.
    pool += std::string("TBF\0\x10\0\0\0\x78\0\0\0\x0A\0\x06\0", 16);
    pool += std::string(10, '\x11');
    // Only 10 + 4 = 14 bytes follow the header, so the read falls short even if it runs on into
    // this table.
    pool += std::string("\x0E\0\0\0", 4);  // offset table: entry 0 at 14
    folder_.WriteHostFile("data/gfx.dat", pool);
    ASSERT_EQ(OpenGfxPool(), 1);
    EXPECT_EQ(LoadPoolImage(Pools.GfxPoolFile, 0), nullptr);
    EXPECT_EQ(Detail(), kPoolPicture);
    // The refused picture leaves nothing allocated.
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
}

TEST_F(DataPools, ATableHoldsAtMost512Pictures) {
    std::vector<PoolPicture> pictures;
    // Three pictures more than the table has slots. The texel value is the index plus one, so the
    // last slot, 511, must show 512.
    for (int i = 0; i < kPictureSlots + 3; ++i)
        pictures.push_back({MakePicture(1, 1, static_cast<uint16_t>(i + 1)), kPackRaw});
    WritePool("data/menu.dat", pictures);
    ASSERT_EQ(OpenMenuPool(), 1);
    // The count reports what the pool holds, 515, while the loader returns how many it stored.
    EXPECT_EQ(Pools.MenuPoolCount, kPictureSlots + 3);
    EXPECT_EQ(LoadPoolPictures(Pools.MenuPoolFile, Pools.MenuPoolCount, Pools.MenuPictureTable),
              kPictureSlots);
    EXPECT_EQ(PicturePixels16(Pools.MenuPictureTable[kPictureSlots - 1])[0], kPictureSlots);
    ReleasePools();
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
}

TEST(PoolHeader, OnlyKwsVersion21IsAPool) {
    // Version and count are little endian, so 0x34, 0x12 reads as 0x1234.
    const uint8_t good[8] = {'K', 'W', 'S', 0, 21, 0, 0x34, 0x12};
    PoolHeaderInfo info = ParsePoolHeader(good);
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.count, 0x1234);
    uint8_t spare[8] = {'K', 'W', 'S', 'x', 21, 0, 1, 0};
    EXPECT_TRUE(ParsePoolHeader(spare).valid) << "byte 3 is not looked at";
    // The magic is compared exactly, letter case included, and the version has to be 21, so a
    // newer one is refused like an older one.
    uint8_t lower[8] = {'k', 'w', 's', 0, 21, 0, 1, 0};
    EXPECT_FALSE(ParsePoolHeader(lower).valid);
    uint8_t v22[8] = {'K', 'W', 'S', 0, 22, 0, 1, 0};
    EXPECT_FALSE(ParsePoolHeader(v22).valid);
    // Seven bytes cut the count in half; a header shorter than eight bytes is invalid even if
    // magic and version fit.
    EXPECT_FALSE(ParsePoolHeader(std::span<const uint8_t>(good, 7)).valid);
}

}  // namespace
