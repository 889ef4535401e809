/*
 * Checks how SetupTextureTable decides which texture slots a scene needs, loads them through a
 * TextureSource and fills the lookup tables, and how BrightenTexels changes 16-bit texels. Tests
 * set texture numbers on objects and describe pictures to an in-memory pool, whose callbacks
 * record what was requested and given back. After setup the tests compare those records with
 * TextureTable's pointers, masks, shifts and memory count. The pool owns the picture blocks and
 * has to outlive the setup that calls it.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "EngineGlobals.h"
#include "MemoryManager.h"
#include "TextureTable.h"

namespace {

// Five bits of red, six of green and five of blue: 2 x 2048 + 17 x 32 + 20 = 0x1234.
constexpr uint16_t kTexel = 0x1234;  // red 2, green 17, blue 20

// A ray pool in memory: entry t is a picture of the given size filled with
// kTexel; entries without a size are missing.
class FakePool {
  public:
    // The count is what the source reports as its number of entries, whether or not those entries
    // have a picture.
    explicit FakePool(int32_t count) : count_(count) {}
    // Blocks are freed only here, once each. The release callback merely notes the pointer;
    // freeing there as well would free a rejected picture twice.
    ~FakePool() {
        for (PictureHeader* p : handed_) MemoryManager::MemFree(p);
    }
    void Size(int32_t entry, int16_t w, int16_t h) { sizes_[entry] = {w, h}; }
    // The header claims this size, the block holds only a few texels.
    void Lie(int32_t entry, int16_t w, int16_t h) { lies_[entry] = {w, h}; }

    // Both callbacks capture this pool by pointer, so the source must not be called after the pool
    // is gone.
    TextureSource Source() {
        TextureSource source;
        source.count = count_;
        source.load = [this](int32_t entry) { return Load(entry); };
        source.release = [this](PictureHeader* p) { released_.push_back(p); };
        return source;
    }
    std::vector<int32_t> loaded;
    const std::vector<PictureHeader*>& Released() const { return released_; }

  private:
    PictureHeader* Load(int32_t entry) {
        // The request is noted before the lookup, so that missing entries appear in the list too.
        loaded.push_back(entry);
        if (auto lie = lies_.find(entry); lie != lies_.end()) {
            // Four bytes of header and eight of pixels, room for 4 texels whatever size the header
            // states.
            auto* p = static_cast<PictureHeader*>(MemoryManager::MemAlloc(4 + 8));
            p->width = lie->second.first;
            p->height = lie->second.second;
            handed_.push_back(p);
            return p;
        }
        auto it = sizes_.find(entry);
        if (it == sizes_.end()) return nullptr;
        const auto [w, h] = it->second;
        const uint32_t texels = uint32_t(w) * uint32_t(h);
        auto* p = static_cast<PictureHeader*>(MemoryManager::MemAlloc(4 + texels * 2));
        p->width = w;
        p->height = h;
        for (uint32_t i = 0; i < texels; ++i) PicturePixels16(p)[i] = kTexel;
        handed_.push_back(p);
        return p;
    }
    int32_t count_;
    std::map<int32_t, std::pair<int16_t, int16_t>> sizes_, lies_;
    std::vector<PictureHeader*> handed_, released_;
};

class TextureTableTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }
    void TearDown() override {
        FreeTextureTable();
        ResetEngineState();
    }
    // Takes the next entry of the existing table and raises the count. Earlier references stay
    // usable, since nothing is reallocated here.
    ObjRecord& AddObject() {
        ObjRecord& o = s->ObjTable[s->ObjCount++];
        return o;
    }
    std::unique_ptr<SceneState> s = std::make_unique<SceneState>();
};

TEST_F(TextureTableTest, MarksBasesOverTheirAnimationFrames) {
    ObjRecord& a = AddObject();
    a.TexBase = 10;
    // Ani counts the frames after the base, so base 10 with Ani 3 marks 10 to 13.
    a.Ani = 3;
    ObjRecord& b = AddObject();  // every kind of texture, each under its own condition
    b.TexBase = 40;
    b.Glow = 0.5f, b.GloBase = 41;
    b.Reflect = 1, b.MirBase = 42;
    b.Bmn = 1, b.BumBase = 43;
    b.Pht = 1, b.PhtBase = 44;
    b.Dft = 1, b.DftBase = 45;
    b.Gen = 2, b.Shg = 46;
    ObjRecord& c = AddObject();  // the same numbers without their conditions
    c.TexBase = 50;
    c.GloBase = 51, c.MirBase = 52, c.BumBase = 53, c.PhtBase = 54, c.DftBase = 55, c.Shg = 56;
    // Bmn needs the value 1 and Gen the value 2, so these nonzero values mark nothing. Of this
    // object only TexBase 50 remains.
    c.Bmn = 2, c.Gen = 1;

    FakePool pool(512);
    SetupTextureTable(*s, 0, 0, pool.Source());
    std::vector<int32_t> marked;
    for (int32_t t = 0; t < MaxTextures; ++t) {
        if (TextureTable.TextureUsed[t]) marked.push_back(t);
    }
    EXPECT_EQ(marked, (std::vector<int32_t>{10, 11, 12, 13, 40, 41, 42, 43, 44, 45, 46, 50}));
    // The pool has no pictures, so each load fails. The slots stay marked all the same and are
    // requested once each, in ascending order.
    EXPECT_EQ(pool.loaded, marked);
}

TEST_F(TextureTableTest, LoadAllMarksEverySlotButLoadsOnlyWhatThePoolHolds) {
    FakePool pool(3);
    pool.Size(0, 2, 2);
    pool.Size(2, 2, 2);
    // The argument 1 marks all slots without regard to objects, but the pool's count of 3 limits
    // the loading. The two 2 x 2 pictures take 2 x 4 x 2 = 16 bytes.
    SetupTextureTable(*s, 1, 0, pool.Source());
    EXPECT_EQ(pool.loaded, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_NE(TextureTable.Image[0], nullptr);
    EXPECT_EQ(TextureTable.Image[1], nullptr);  // missing from the pool
    EXPECT_EQ(TextureTable.TextureUsed[511], 1);
    EXPECT_EQ(TextureTable.TextureMemory, 16);
}

TEST_F(TextureTableTest, MasksAndShiftOnlyForPowerOfTwoSides) {
    struct Case {
        int16_t w, h;
        int32_t widthMask, heightMask, shift;
    };
    // A mask is the side minus 1 and the shift is the base-2 logarithm of the width: 64 gives 63
    // and 6. Both sides must be powers of two from 2 to 2048; if one fails, as in 48 x 32, 32 x 1
    // or 4096 x 2, both masks and the shift are 0.
    const Case cases[] = {{64, 32, 63, 31, 6}, {2, 2048, 1, 2047, 1}, {48, 32, 0, 0, 0},
                          {32, 1, 0, 0, 0},    {4096, 2, 0, 0, 0},    {1024, 1024, 1023, 1023, 10}};
    FakePool pool(8);
    int32_t slot = 0;
    for (const Case& c : cases) {
        pool.Size(slot, c.w, c.h);
        AddObject().TexBase = slot++;
    }
    SetupTextureTable(*s, 0, 0, pool.Source());
    int64_t memory = 0;
    for (int32_t t = 0; t < slot; ++t) {
        const Case& c = cases[t];
        EXPECT_EQ(TextureTable.TexWidthMask[t], c.widthMask) << c.w << "x" << c.h;
        EXPECT_EQ(TextureTable.TexHeightMask[t], c.heightMask) << c.w << "x" << c.h;
        EXPECT_EQ(TextureTable.TexShift[t], c.shift) << c.w << "x" << c.h;
        // A picture without masks is still loaded: its pixels, its true width and its memory count
        // like any other.
        EXPECT_EQ(TextureTable.TexPixels[t], PicturePixels16(TextureTable.Image[t]));
        EXPECT_EQ(TextureWidth(t), c.w);
        memory += int64_t{c.w} * c.h * 2;
    }
    EXPECT_EQ(TextureTable.TextureMemory, memory);
}

TEST_F(TextureTableTest, SlotsWithoutATextureShowThePlaceholder) {
    FakePool pool(4);
    pool.Size(0, 4, 4);
    pool.Lie(1, 64, 64);  // the block holds 4 texels, not 4096
    AddObject().TexBase = 0;
    AddObject().TexBase = 1;
    AddObject().TexBase = 2;  // not in the pool file
    AddObject().TexBase = 9;  // beyond the pool's entries
    SetupTextureTable(*s, 0, 0, pool.Source());
    EXPECT_EQ(pool.loaded, (std::vector<int32_t>{0, 1, 2}));
    // The picture with the false size was loaded, rejected and handed back. Slot 9 was never
    // requested, as the pool has only 4 entries.
    ASSERT_EQ(pool.Released().size(), 1u);
    const uint16_t* placeholder = TextureTable.TexPixels[1];
    for (int32_t t : {1, 2, 9, 100, 511}) {
        EXPECT_EQ(TextureTable.Image[t], nullptr) << t;
        EXPECT_EQ(TextureTable.TexPixels[t], placeholder) << t;
        // The placeholder is 8 texels wide, hence mask 7 and shift 3, and all slots without a
        // picture share one pointer to it.
        EXPECT_EQ(TextureTable.TexWidthMask[t], 7) << t;
        EXPECT_EQ(TextureTable.TexShift[t], 3) << t;
        EXPECT_EQ(TextureWidth(t), 8) << t;
    }
    ASSERT_NE(placeholder, nullptr);
    EXPECT_NE(placeholder[0], 0);
    // Only the 4 x 4 picture counts, 16 texels of 2 bytes; placeholder and rejected picture add
    // nothing.
    EXPECT_EQ(TextureTable.TextureMemory, 32);

    FreeTextureTable();
    // Freeing points slot 0 at the placeholder too, which therefore has to outlast the table's
    // pictures.
    EXPECT_EQ(TextureTable.TexPixels[0], placeholder);
    EXPECT_EQ(TextureTable.TextureUsed[0], 0);
    EXPECT_EQ(TextureWidth(-1), 0);
}

TEST_F(TextureTableTest, BrighteningScalesEachChannelWithinItsRange) {
    struct Case {
        uint16_t texel;
        int32_t brightness;
        uint16_t expected;
    };
    // The brightness is a percentage added to each channel, rounded down and held within the
    // channel's range. At 100, 0x1234 goes from (2, 17, 20) to (4, 34, 40), and blue stops at 31,
    // which gives 0x245F. At -50, green 8.5 becomes 8.
    const Case cases[] = {
        {0x1234, 0, 0x1234},    {0x1234, 100, 0x245F},  {0xFFFF, 100, 0xFFFF},
        {0x1234, -50, 0x090A},  {0x0842, 50, 0x0863},   {0xFFFF, -100, 0x0000},
        {0xFFFF, -150, 0x0000}, {0x0003, 1000, 0x001F},
    };
    for (const Case& c : cases) {
        uint16_t texel = c.texel;
        BrightenTexels(&texel, 1, c.brightness);
        EXPECT_EQ(texel, c.expected) << std::hex << c.texel << " at " << std::dec << c.brightness;
    }
}

TEST_F(TextureTableTest, LoadedTexturesAreBrightenedOnce) {
    FakePool pool(1);
    pool.Size(0, 2, 2);
    AddObject().TexBase = 0;
    SetupTextureTable(*s, 0, 100, pool.Source());
    // A second pass over the same texels would give 0x47FF, so this value shows that brightening
    // ran exactly once.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TextureTable.TexPixels[0][i], 0x245F);
}

}  // namespace
