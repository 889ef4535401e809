// Every field of a database entry has its own place in the file: a
// "Database-File V1.15" file placed byte by byte in which no two fields of an
// entry hold the same value, read back field by field and written again.
// The flags can only be 0 or 1, so five entries carry them: flag number f
// (1 to 19) is set in entry n when bit n of f is set, which makes any two
// flags differ in some entry.

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "Database.h"
#include "TempFolder.h"

namespace browser {
namespace {

using test::ByteBuilder;
using test::RecordingPrompts;

constexpr int kEntries = 5;
// 1,544 fixed bytes + the six strings below (8 + 12 + 9 + 8 + 10 + 11).
constexpr size_t kStringBytes = 58;
constexpr size_t kFirstEntry = 24;

int32_t FramesOf(int n) {
    return 2 + n;
}
size_t EntrySize(int n) {
    return 1544 + kStringBytes + 4 * static_cast<size_t>(FramesOf(n));
}

struct IntField {
    size_t offset;  // from the entry's start
    const char* name;
    std::function<int32_t(const CBenchEntry&)> get;
    int flag = 0;  // 1..19 for a flag, else 0
};

struct FloatField {
    size_t offset;
    const char* name;
    float CBenchEntry::*member;
};

#define ENTRY_INT(off, path)                                    \
    {                                                           \
        off, #path, [](const CBenchEntry& e) { return e.path; } \
    }
#define ENTRY_FLAG(off, path, code)                                   \
    {                                                                 \
        off, #path, [](const CBenchEntry& e) { return e.path; }, code \
    }

const std::vector<IntField>& IntFields() {
    static const std::vector<IntField> fields = {
        ENTRY_INT(88, Glintpoints),
        ENTRY_FLAG(1212, Settings.AntiAlias, 1),
        ENTRY_INT(1216, Settings.Screen_Bitdepth),
        ENTRY_FLAG(1220, Settings.DepthOfField, 2),
        ENTRY_FLAG(1224, Settings.Reflections, 3),
        ENTRY_FLAG(1228, Settings.Shadows, 4),
        ENTRY_FLAG(1232, Settings.VolumeLights, 5),
        ENTRY_INT(1236, Settings.Screen_X_Size),
        ENTRY_INT(1240, Settings.Screen_Y_Size),
        ENTRY_FLAG(1244, Settings.Radiosity, 6),
        // ActSceneName at 1248, 8 bytes.
        ENTRY_FLAG(1256, SystemInfo.Has3DNow, 7),
        ENTRY_FLAG(1260, SystemInfo.Has3DNowExt, 8),
        ENTRY_INT(1264, SystemInfo.BrandIndex),
        ENTRY_INT(1268, SystemInfo.ClockMHz),
        ENTRY_INT(1272, SystemInfo.Family),
        ENTRY_INT(1276, SystemInfo.Reserved),
        ENTRY_INT(1280, SystemInfo.MaxExtendedLevel),
        ENTRY_INT(1284, SystemInfo.MaxStandardLevel),
        ENTRY_FLAG(1288, SystemInfo.HasHyperThreading, 9),
        ENTRY_INT(1292, SystemInfo.L1DataCache.Associativity),
        ENTRY_INT(1296, SystemInfo.L1DataCache.LineSize),
        ENTRY_INT(1300, SystemInfo.L1DataCache.Size),
        ENTRY_FLAG(1304, SystemInfo.L1DataCache.IsTraceCache, 10),
        ENTRY_INT(1308, SystemInfo.L1DataCache.AssocCode),
        ENTRY_INT(1312, SystemInfo.L1CodeCache.Associativity),
        ENTRY_INT(1316, SystemInfo.L1CodeCache.LineSize),
        ENTRY_INT(1320, SystemInfo.L1CodeCache.Size),
        ENTRY_FLAG(1324, SystemInfo.L1CodeCache.IsTraceCache, 11),
        ENTRY_INT(1328, SystemInfo.L1CodeCache.AssocCode),
        ENTRY_INT(1332, SystemInfo.L2Cache.Associativity),
        ENTRY_INT(1336, SystemInfo.L2Cache.LineSize),
        ENTRY_INT(1340, SystemInfo.L2Cache.Size),
        ENTRY_FLAG(1344, SystemInfo.L2Cache.IsTraceCache, 12),
        ENTRY_INT(1348, SystemInfo.L2Cache.AssocCode),
        ENTRY_INT(1352, SystemInfo.L3Cache.Associativity),
        ENTRY_INT(1356, SystemInfo.L3Cache.LineSize),
        ENTRY_INT(1360, SystemInfo.L3Cache.Size),
        ENTRY_FLAG(1364, SystemInfo.L3Cache.IsTraceCache, 13),
        ENTRY_INT(1368, SystemInfo.L3Cache.AssocCode),
        ENTRY_INT(1372, SystemInfo.MemoryMB),
        ENTRY_FLAG(1376, SystemInfo.HasMMX, 14),
        ENTRY_FLAG(1380, SystemInfo.HasAmdMmxExt, 15),
        ENTRY_INT(1384, SystemInfo.Model),
        ENTRY_INT(1388, SystemInfo.OsBuild),
        ENTRY_INT(1392, SystemInfo.OsMajor),
        ENTRY_INT(1396, SystemInfo.OsMinor),
        ENTRY_FLAG(1400, SystemInfo.HasSSE2, 16),
        ENTRY_FLAG(1404, SystemInfo.HasSSE3, 17),
        ENTRY_FLAG(1408, SystemInfo.HasSSE, 18),
        ENTRY_INT(1412, SystemInfo.Stepping),
        ENTRY_FLAG(1416, SystemInfo.HasTSC, 19),
        ENTRY_INT(1420, SystemInfo.CpuType),
    };
    return fields;
}

#undef ENTRY_INT
#undef ENTRY_FLAG

const std::vector<FloatField>& ResultFloats() {
    using E = CBenchEntry;
    static const std::vector<FloatField> fields = {
        {0, "AllFrameTime", &E::AllFrameTime},
        {4, "AllVGATime", &E::AllVGATime},
        {8, "AntiAliasing", &E::AntiAliasing},
        {12, "AvgFPS", &E::AvgFPS},
        {16, "ClearBuffer", &E::ClearBuffer},
        {20, "DepthOfField", &E::DepthOfField},
        {24, "LightSmoothing", &E::LightSmoothing},
        {28, "MaxFPS", &E::MaxFPS},
        {32, "MaxFrameTime", &E::MaxFrameTime},
        {36, "MinFPS", &E::MinFPS},
        {40, "MinFrameTime", &E::MinFrameTime},
        {44, "ObjectGlow", &E::ObjectGlow},
        {48, "PaintVolumetric", &E::PaintVolumetric},
        {52, "PreselectLights", &E::PreselectLights},
        {56, "PreselectMirrorObjects", &E::PreselectMirrorObjects},
        {60, "PreselectObjects", &E::PreselectObjects},
        {64, "PreselectVisibility", &E::PreselectVisibility},
        {68, "RenderingPass1", &E::RenderingPass1},
        {72, "RenderingPass2", &E::RenderingPass2},
        {76, "Volumetric", &E::Volumetric},
        {80, "VolumetricMirror", &E::VolumetricMirror},
    };
    return fields;
}

struct StringField {
    size_t offset;
    const char* text;  // "#" stands for the entry's number
    std::function<std::string(const CBenchEntry&)> get;
};

const std::vector<StringField>& StringFields() {
    static const std::vector<StringField> fields = {
        {1248, "Scene #", [](const CBenchEntry& e) { return e.Settings.ActSceneName; }},
        {1424, "Processor #", [](const CBenchEntry& e) { return e.SystemInfo.CpuName; }},
        {1436, "OsName #", [](const CBenchEntry& e) { return e.SystemInfo.OsName; }},
        {1445, "Cyrix #",  // neither vendor whose rules re-derive the caches
         [](const CBenchEntry& e) { return e.SystemInfo.Vendor; }},
        {1581, "Comment #", [](const CBenchEntry& e) { return e.Comment; }},
        {1591, "2026-12-1#", [](const CBenchEntry& e) { return e.Date; }},
    };
    return fields;
}
constexpr size_t kDescriptors = 1453;
constexpr size_t kSubStages = 92;
constexpr size_t kFrames = 1602;

// Distinct values: the entry number in the thousands, the field's position
// below.
int32_t IntValue(int n, size_t i) {
    return 1000 * (n + 1) + 100 + static_cast<int32_t>(i);
}
float ResultValue(int n, size_t i) {
    return 1000.0f * (n + 1) + 0.25f + static_cast<float>(i);
}
float SubStageValue(int n, int row, int slot) {
    return 100000.0f * (n + 1) + 0.5f + static_cast<float>(slot * 14 + row);
}
int32_t DescriptorValue(int n, int i) {
    return 1000 * (n + 1) + 600 + i;
}
float FrameValue(int n, int i) {
    return 1000.0f * (n + 1) + 700.75f + static_cast<float>(i);
}
std::string StringValue(const char* text, int n) {
    std::string s = text;
    s[s.find('#')] = static_cast<char>('0' + n);
    return s;
}
int32_t FlagValue(int code, int n) {
    return (code >> n) & 1;
}

std::string HandPlacedDatabase() {
    ByteBuilder b;
    b.PutRaw(0, std::string("\x13") + "Database-File V1.15");
    b.PutI32(20, kEntries);
    size_t e = kFirstEntry;
    for (int n = 0; n < kEntries; ++n) {
        const auto& floats = ResultFloats();
        for (size_t i = 0; i < floats.size(); ++i)
            b.PutF32(e + floats[i].offset, ResultValue(n, i));
        b.PutI32(e + 84, FramesOf(n));
        for (int slot = 0; slot < 20; ++slot) {
            for (int row = 0; row < 14; ++row) {
                b.PutF32(e + kSubStages + 4 * (slot * 14 + row), SubStageValue(n, row, slot));
            }
        }
        const auto& ints = IntFields();
        for (size_t i = 0; i < ints.size(); ++i) {
            const int32_t v = ints[i].flag ? FlagValue(ints[i].flag, n) : IntValue(n, i);
            b.PutI32(e + ints[i].offset, v);
        }
        for (const StringField& s : StringFields()) {
            const std::string text = StringValue(s.text, n);
            b.PutRaw(e + s.offset, static_cast<char>(text.size()) + text);
        }
        for (int i = 0; i < 32; ++i) b.PutI32(e + kDescriptors + 4 * i, DescriptorValue(n, i));
        for (int i = 0; i < FramesOf(n); ++i) b.PutF32(e + kFrames + 4 * i, FrameValue(n, i));
        e += EntrySize(n);
    }
    EXPECT_EQ(b.bytes.size(), e);
    return b.bytes;
}

TEST(DatabaseFields, TheHandPlacedEntriesHoldNoValueTwice) {
    // Guards the fixture itself: within an entry no two non-flag values agree,
    // and every two flags differ in at least one entry.
    for (int n = 0; n < kEntries; ++n) {
        std::set<double> seen;
        for (size_t i = 0; i < ResultFloats().size(); ++i) {
            EXPECT_TRUE(seen.insert(ResultValue(n, i)).second);
        }
        for (size_t i = 0; i < IntFields().size(); ++i) {
            if (!IntFields()[i].flag) EXPECT_TRUE(seen.insert(IntValue(n, i)).second);
        }
        for (int i = 0; i < 32; ++i) EXPECT_TRUE(seen.insert(DescriptorValue(n, i)).second);
        for (int i = 0; i < FramesOf(n); ++i) EXPECT_TRUE(seen.insert(FrameValue(n, i)).second);
        EXPECT_TRUE(seen.insert(FramesOf(n)).second);
    }
    size_t stringBytes = 0;
    for (const StringField& f : StringFields()) stringBytes += 1 + std::string(f.text).size();
    EXPECT_EQ(stringBytes, kStringBytes);
}

TEST(DatabaseFields, EveryFieldIsReadFromItsOwnBytes) {
    TempFolder folder;
    RecordingPrompts prompts;
    folder.WriteHostFile("data/Database.tdb", HandPlacedDatabase());
    CDatabase db;
    db.Load();
    EXPECT_TRUE(prompts.messages.empty());
    ASSERT_EQ(db.Count(), kEntries);
    for (int n = 0; n < kEntries; ++n) {
        SCOPED_TRACE(n);
        const CBenchEntry& e = db.Entries()[static_cast<size_t>(n)];
        const auto& floats = ResultFloats();
        for (size_t i = 0; i < floats.size(); ++i) {
            EXPECT_EQ(e.*floats[i].member, ResultValue(n, i)) << floats[i].name;
        }
        EXPECT_EQ(e.FramesRendered, FramesOf(n));
        for (int row = 0; row < 14; ++row) {
            for (int slot = 0; slot < 20; ++slot) {
                EXPECT_EQ(e.SubStageTimes[static_cast<size_t>(row)][static_cast<size_t>(slot)],
                          SubStageValue(n, row, slot))
                    << "row " << row << " slot " << slot;
            }
        }
        const auto& ints = IntFields();
        for (size_t i = 0; i < ints.size(); ++i) {
            const int32_t v = ints[i].flag ? FlagValue(ints[i].flag, n) : IntValue(n, i);
            EXPECT_EQ(ints[i].get(e), v) << ints[i].name;
        }
        for (const StringField& s : StringFields()) {
            EXPECT_EQ(s.get(e), StringValue(s.text, n)) << s.text;
        }
        for (int i = 0; i < 32; ++i) {
            EXPECT_EQ(e.SystemInfo.Descriptors[static_cast<size_t>(i)], DescriptorValue(n, i)) << i;
        }
        for (int i = 0; i < FramesOf(n); ++i) {
            EXPECT_EQ(e.FrameTimes[static_cast<size_t>(i)], FrameValue(n, i)) << i;
        }
        EXPECT_EQ(e.FrameTimes[static_cast<size_t>(FramesOf(n))], 0.0f);
    }
}

TEST(DatabaseFields, SavingPutsEveryFieldBackOnItsOwnBytes) {
    TempFolder folder;
    RecordingPrompts prompts;
    const std::string placed = HandPlacedDatabase();
    folder.WriteHostFile("data/Database.tdb", placed);
    CDatabase db;
    db.Load();
    ASSERT_EQ(db.Count(), kEntries);
    const std::string written = db.Serialize();
    ASSERT_EQ(written.size(), placed.size());
    // The first differing byte names the field that moved.
    for (size_t i = 0; i < placed.size(); ++i) {
        ASSERT_EQ(written[i], placed[i]) << "byte " << i;
    }
}

}  // namespace
}  // namespace browser
