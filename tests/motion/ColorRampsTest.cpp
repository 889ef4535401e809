/*
 * Checks how the procedural spaces and colour ramps are built, handed to objects, redrawn and
 * freed. The fixture sets up a texture table with one 1024-wide picture, since a sphere gets its
 * tables only with a wide texture. Each test then calls SetupColorRamps, which fills the global
 * Procedural tables, and looks at those tables or at the pointers stored in the objects. TearDown
 * frees everything and compares the memory total with the one taken at the start, so a leak in any
 * test fails there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "ColorRamps.h"
#include "EngineGlobals.h"
#include "MemoryManager.h"
#include "ObjectBuilders.h"
#include "Random.h"
#include "TextureTable.h"

namespace {

constexpr int32_t kWideTexture = 5;

// Each step takes a whole 16-bit cell and wraps modulo 2^64. The result depends on the order and
// number of cells, so a change of SpaceCells changes the sums expected below, even for an empty
// space.
uint64_t Checksum(const uint16_t* space) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a over the cells
    for (int32_t i = 0; i < SpaceCells; ++i) {
        h = (h ^ space[i]) * 1099511628211ull;
    }
    return h;
}

class ColorRampsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetEngineState();
        // Taken before the first allocation, so that TearDown can expect exactly this total again.
        memoryBefore = MemoryManager::GetMemTotal();
        // Slot 5 holds a 1024-wide texture; every other slot the placeholder.
        wide = static_cast<PictureHeader*>(MemoryManager::MemAlloc(4 + 1024 * 2 * 2));
        wide->width = 1024;
        wide->height = 2;
        TextureSource source;
        source.count = 8;
        source.load = [this](int32_t t) { return t == kWideTexture ? wide : nullptr; };
        // This object names texture 5 before the table is set up, so the table is built from a
        // scene that uses the wide picture.
        ObjRecord& user = s->ObjTable[s->ObjCount++];
        user.TexBase = kWideTexture;
        SetupTextureTable(*s, 0, 0, source);
    }
    void TearDown() override {
        // This also runs after a test that has already freed the ramps, so a second call must do
        // no harm. The wide picture belongs to the fixture and is released here, after the table
        // that refers to it.
        FreeColorRamps(*s);
        FreeTextureTable();
        MemoryManager::MemFree(wide);
        EXPECT_EQ(MemoryManager::GetMemTotal(), memoryBefore);
        ResetEngineState();
    }
    // Space and ramp numbers count from 1 in the object, and 0 means none. They are set after
    // building because the builder does not take them.
    int32_t AddSphere(int8_t space, int8_t ramp, int32_t texture = kWideTexture,
                      uint8_t volSphere = 0) {
        const int32_t o =
            AddSphereObject(*s, {0, 0, 0}, {0, 0, 0}, 1, 0, KindSphere, texture, 0, volSphere);
        s->ObjTable[o].SpaceIndex = space;
        s->ObjTable[o].RampIndex = ramp;
        return o;
    }
    std::unique_ptr<SceneState> s = std::make_unique<SceneState>();
    PictureHeader* wide = nullptr;
    uint32_t memoryBefore = 0;
};

TEST_F(ColorRampsTest, SpheresWithAWideTextureGetTheSpaceAndRampTheyName) {
    const int32_t named = AddSphere(3, 4);
    // Each of these spheres breaks one condition and keeps the rest valid. One bad number must
    // leave both tables null: space 3 with ramp 17 gets no space either. Texture 6 fails because
    // the loader returns no picture for it.
    const int32_t noSpace = AddSphere(0, 4);
    const int32_t spaceTooHigh = AddSphere(10, 4);
    const int32_t rampTooHigh = AddSphere(3, 17);
    const int32_t rampZero = AddSphere(3, 0);
    const int32_t negative = AddSphere(-3, 4);
    const int32_t narrowTexture = AddSphere(3, 4, 6);
    const int32_t volumeSphere = AddSphere(3, 4, kWideTexture, 1);
    SetupColorRamps(*s);

    // Numbers from 1 become indexes from 0: space 3 is entry 2, ramp 4 is entry 3.
    EXPECT_EQ(s->ObjTable[named].SpaceTable, Procedural.ProceduralSpaces[2]);
    EXPECT_EQ(s->ObjTable[named].RampTable, Procedural.ColorRampTables[3]);
    // Without this, two null pointers would pass the comparison above.
    EXPECT_NE(s->ObjTable[named].SpaceTable, nullptr);
    for (int32_t o :
         {noSpace, spaceTooHigh, rampTooHigh, rampZero, negative, narrowTexture, volumeSphere}) {
        EXPECT_EQ(s->ObjTable[o].SpaceTable, nullptr) << o;
        EXPECT_EQ(s->ObjTable[o].RampTable, nullptr) << o;
    }
    // The picture counts 4096 bytes, and all nine spaces are counted although one sphere uses one
    // of them. The ramps are not part of this sum.
    EXPECT_EQ(TextureTable.TextureMemory, 1024 * 2 * 2 + 9 * SpaceBytes);

    FreeColorRamps(*s);
    EXPECT_EQ(s->ObjTable[named].SpaceTable, nullptr);
    for (uint16_t* space : Procedural.ProceduralSpaces) EXPECT_EQ(space, nullptr);
    for (float* ramp : Procedural.ColorRampTables) EXPECT_EQ(ramp, nullptr);
}

TEST_F(ColorRampsTest, PresetRampsHitTheirKeysAndTheSpareRampsStayBlack) {
    SetupColorRamps(*s);
    for (int32_t n = 0; n < ColorRampCount; ++n) ASSERT_NE(Procedural.ColorRampTables[n], nullptr);
    struct Anchor {
        int32_t ramp, entry;
        float r, g, b;
    };
    // Keys lie 64 entries apart, so entry 448 is key 7 and 576 is key 9. Ramps are table indexes
    // here, counted from 0.
    const Anchor anchors[] = {
        {4, 0, 0, 0, 0},
        {4, 64, 0, 0, 0.1f},
        {4, 448, 0, 0.4f, 0.99f},
        {7, 64 * 7, 0.85f, 0.35f, 0.2f},
        {10, 64 * 15, 0.99f, 0.99f, 0.99f},
        {1, 576, 0.7f, 0.56f, 0},
        {0, 64 * 16 - 1, 0.01f, 0, 0.1f},
        {2, 0, 0.01f, 0.01f, 0.01f},
    };
    for (const Anchor& a : anchors) {
        // An entry is four floats: a lit flag, then red, green and blue scaled by 65536. A green
        // of 0.4 is stored near 26214.
        const float* e = Procedural.ColorRampTables[a.ramp] + 4 * a.entry;
        EXPECT_NEAR(e[1], a.r * 65536.0f, 40.0f) << a.ramp << ":" << a.entry;
        EXPECT_NEAR(e[2], a.g * 65536.0f, 40.0f) << a.ramp << ":" << a.entry;
        EXPECT_NEAR(e[3], a.b * 65536.0f, 40.0f) << a.ramp << ":" << a.entry;
        // The flag is 1 once any channel reaches 256, which is 1/256 of full scale; a channel of
        // 0.01 is about 655 and counts as lit.
        const bool lit = e[1] >= 256.0f || e[2] >= 256.0f || e[3] >= 256.0f;
        EXPECT_EQ(e[0], lit ? 1.0f : 0.0f);
    }
    // Ramp 3 is black up to its single grey key at 9.
    EXPECT_EQ(Procedural.ColorRampTables[3][4 * 500], 0.0f);
    EXPECT_NEAR(Procedural.ColorRampTables[3][4 * 576 + 1], 6553.6f, 1.0f);
    for (int32_t n = ColorRampPresetCount; n < ColorRampCount; ++n) {
        const float* ramp = Procedural.ColorRampTables[n];
        EXPECT_TRUE(std::all_of(ramp, ramp + ColorRampFloats, [](float v) { return v == 0.0f; }))
            << n;
    }
}

// The warm-up blurs the random sources of the plume slots 256 times; the
// other slots only advance their particles or draw nothing. The sums pin
// the spaces, which are integer work over the seeded sequence: the same on
// every machine and every run.
TEST_F(ColorRampsTest, WarmedUpSpacesAreTheSameEveryRun) {
    // The checksum of a space whose cells are all zero.
    constexpr uint64_t kEmpty = 2092149027815752579ull;
    const std::array<uint64_t, ProceduralSpaceCount> expected = {7747870607905553331ull,
                                                                 14704650521842171942ull,
                                                                 kEmpty,
                                                                 3703813506314337704ull,
                                                                 kEmpty,
                                                                 kEmpty,
                                                                 kEmpty,
                                                                 kEmpty,
                                                                 kEmpty};
    // The second run sets up again without freeing first, so setup must cope with existing tables;
    // the memory check in TearDown would show a leak.
    for (int run = 0; run < 2; ++run) {
        SeedRand15(12345);  // whatever ran before, the spaces start from their own seed
        SetupColorRamps(*s);
        for (int32_t slot = 0; slot < ProceduralSpaceCount; ++slot) {
            const uint16_t* space = Procedural.ProceduralSpaces[slot];
            ASSERT_NE(space, nullptr);
            const bool drawn = slot == 0 || slot == 1 || slot == 3;
            const bool any = std::any_of(space, space + SpaceCells, [](uint16_t v) { return v; });
            EXPECT_EQ(any, drawn) << slot;
            EXPECT_EQ(Checksum(space), expected[slot]) << "slot " << slot << " run " << run;
        }
    }
}

TEST_F(ColorRampsTest, FlaggedSlotsDrawAtTheFrameTime) {
    SetupColorRamps(*s);
    Procedural.SpaceRegenFlags.fill(1);
    for (float t : {2.5f, 60.0f}) {
        // Set again before each call, so every slot is asked for whatever the previous call did to
        // the flags. Slots 2 and 4 to 8 are empty after setup, so their first nonzero cells must
        // come from this drawing.
        Procedural.SpaceRegenFlags.fill(1);
        ProceduralSpacesCalc(0, t);
        for (int32_t slot = 0; slot < ProceduralSpaceCount; ++slot) {
            const uint16_t* space = Procedural.ProceduralSpaces[slot];
            EXPECT_TRUE(std::any_of(space, space + SpaceCells, [](uint16_t v) { return v; }))
                << "slot " << slot << " at " << t;
        }
        // The blob slots end in a saturating curve.
        for (int32_t slot : {4, 5, 6, 7, 8}) {
            const uint16_t* space = Procedural.ProceduralSpaces[slot];
            EXPECT_LE(*std::max_element(space, space + SpaceCells), 16384) << slot;
        }
    }
}

}  // namespace
