// The database file: golden bytes, every older version, damaged files.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "ChildWithDeadline.h"
#include "Database.h"
#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "YourSystem.h"

namespace browser {
namespace {

using test::ByteBuilder;
using test::RecordingPrompts;

constexpr const char* kDbHost = "data/Database.tdb";
constexpr const char* kBakHost = "data/Database.tdb.bak";

// Two entries placed by hand at explicit offsets, as "Database-File V1.15"
// lays them out. Entry sizes: 1,544 fixed bytes + six strings + 4 per frame.
std::string GoldenDatabase() {
    ByteBuilder b;
    b.PutRaw(0, std::string("\x13") + "Database-File V1.15");  // 20 bytes
    b.PutI32(20, 2);

    // Entry 1 at 24: a Pentium 4, and a comment in the 16-bit length form.
    const size_t e1 = 24;
    const float results1[21] = {10000, 500, 0,  25, 100, 0,  50,   50,   80,  12.5, 20,
                                30,    40,  60, 70, 80,  90, 3000, 4000, 200, 100};
    for (int i = 0; i < 21; ++i) b.PutF32(e1 + 4 * i, results1[i]);
    b.PutI32(e1 + 84, 4);                          // FramesRendered
    b.PutI32(e1 + 88, 7680);                       // Glintpoints
    b.PutF32(e1 + 92 + 4 * (0 * 14 + 1), 1.5f);    // slot 0 of row 1 (PreselectObjects)
    b.PutF32(e1 + 92 + 4 * (1 * 14 + 0), 2.25f);   // slot 1 of row 0 (ClearBuffer)
    b.PutF32(e1 + 92 + 4 * (19 * 14 + 13), 7.0f);  // slot 19 of row 13 (PaintVolumetric)
    const size_t s1 = e1 + 92 + 1120;              // 1212: settings
    const int32_t settings1[9] = {0, 32, 0, 1, 1, 0, 640, 480, 0};
    for (int i = 0; i < 9; ++i) b.PutI32(s1 + 4 * i, settings1[i]);
    b.PutRaw(s1 + 36,
             "\x04"
             "demo");               // 5 bytes
    const size_t i1 = s1 + 36 + 5;  // 1253: system fields 0-8
    const int32_t info1[9] = {0, 0, 9, 2400, 15, -1, 4, 2, 0};
    for (int i = 0; i < 9; ++i) b.PutI32(i1 + 4 * i, info1[i]);
    const size_t c1 = i1 + 36;  // caches L1 data, L1 code, L2, L3
    const int32_t caches1[20] = {4, 64, 8,   0, -1, 8,  -1, 12, 1, -1,
                                 8, 64, 512, 0, -1, -1, -1, 0,  0, -1};
    for (int i = 0; i < 20; ++i) b.PutI32(c1 + 4 * i, caches1[i]);
    const size_t m1 = c1 + 80;  // memory … CpuType, HasSSE3 before HasSSE
    const int32_t more1[13] = {512, 1, 0, 2, 2600, 5, 1, 1, 0, 1, 7, 1, 0};
    for (int i = 0; i < 13; ++i) b.PutI32(m1 + 4 * i, more1[i]);
    size_t p = m1 + 52;
    b.PutRaw(p,
             "\x15"
             "Intel(r) Pentium(r) 4");  // 22 bytes
    p += 22;
    b.PutRaw(p,
             "\x1A"
             "Microsoft(r) Windows(r) XP");  // 27 bytes
    p += 27;
    b.PutRaw(p,
             "\x0C"
             "GenuineIntel");  // 13 bytes
    p += 13;
    const int32_t descriptors1[5] = {0x66, 0x5B, 0x50, 0x7B, 0x70};
    for (int i = 0; i < 32; ++i) b.PutI32(p + 4 * i, i < 5 ? descriptors1[i] : -1);
    p += 128;
    std::string comment(300, 'c');
    comment[0] = '\xE9';                                    // Windows-1252 é
    b.PutRaw(p, std::string("\xFF\x2C\x01", 3) + comment);  // 303 bytes
    p += 303;
    b.PutRaw(p,
             "\x0A"
             "2003-21-06");  // 11 bytes
    p += 11;
    const float frames1[4] = {20, 40, 80, 30};
    for (int i = 0; i < 4; ++i) b.PutF32(p + 4 * i, frames1[i]);
    p += 16;
    EXPECT_EQ(p - e1, 1544u + 5 + 22 + 27 + 13 + 303 + 11 + 16);

    // Entry 2: an Athlon XP with a short comment.
    const size_t e2 = p;
    for (int i = 0; i < 21; ++i) b.PutF32(e2 + 4 * i, 1.0f + i);
    b.PutI32(e2 + 84, 2);
    b.PutI32(e2 + 88, 123);
    const size_t s2 = e2 + 1212;
    const int32_t settings2[9] = {1, 32, 1, 0, 0, 1, 1024, 768, 1};
    for (int i = 0; i < 9; ++i) b.PutI32(s2 + 4 * i, settings2[i]);
    b.PutRaw(s2 + 36,
             "\x05"
             "rally");  // 6 bytes
    const size_t i2 = s2 + 36 + 6;
    const int32_t info2[9] = {1, 1, -1, 1800, 6, -1, 8, 1, 0};
    for (int i = 0; i < 9; ++i) b.PutI32(i2 + 4 * i, info2[i]);
    const size_t c2 = i2 + 36;
    const int32_t caches2[20] = {2,  64, 64,  0, 2, 2,  64, 64, 0, 2,
                                 16, 64, 256, 0, 8, -1, -1, 0,  0, -1};
    for (int i = 0; i < 20; ++i) b.PutI32(c2 + 4 * i, caches2[i]);
    const size_t m2 = c2 + 80;
    const int32_t more2[13] = {1024, 1, 1, 8, 2195, 5, 0, 0, 0, 1, 1, 1, -1};
    for (int i = 0; i < 13; ++i) b.PutI32(m2 + 4 * i, more2[i]);
    p = m2 + 52;
    b.PutRaw(p,
             "\x11"
             "AMD Athlon(tm) XP");  // 18 bytes
    p += 18;
    b.PutRaw(p,
             "\x1C"
             "Microsoft(r) Windows(r) 2000");  // 29 bytes
    p += 29;
    b.PutRaw(p,
             "\x0C"
             "AuthenticAMD");  // 13 bytes
    p += 13;
    for (int i = 0; i < 32; ++i) b.PutI32(p + 4 * i, -1);
    p += 128;
    b.PutRaw(p,
             "\x05"
             "short");  // 6 bytes
    p += 6;
    b.PutRaw(p,
             "\x0A"
             "2004-02-01");
    p += 11;
    b.PutF32(p, 500.0f);
    b.PutF32(p + 4, 250.0f);
    p += 8;
    EXPECT_EQ(b.bytes.size(), p);
    return b.bytes;
}

TEST(DatabaseFile, GoldenTwoEntryFileLoadsAndSavesByteForByte) {
    TempFolder folder;
    RecordingPrompts prompts;
    const std::string golden = GoldenDatabase();
    folder.WriteHostFile(kDbHost, golden);

    CDatabase db;
    db.Load();
    EXPECT_TRUE(prompts.messages.empty()) << prompts.messages.front();
    ASSERT_EQ(db.Count(), 2);
    const CBenchEntry& a = db.Entries()[0];
    const CBenchEntry& b = db.Entries()[1];
    EXPECT_EQ(a.ID, 8000);
    EXPECT_EQ(b.ID, 8001);
    EXPECT_FALSE(a.IsNew);
    EXPECT_EQ(a.AvgFPS, 25.0f);
    EXPECT_EQ(a.VolumetricMirror, 100.0f);
    EXPECT_EQ(a.SubStageTimes[1][0], 1.5f);
    EXPECT_EQ(a.SubStageTimes[0][1], 2.25f);
    EXPECT_EQ(a.SubStageTimes[13][19], 7.0f);
    EXPECT_EQ(a.Settings.Screen_X_Size, 640);
    EXPECT_EQ(a.Settings.ActSceneName, "demo");
    EXPECT_EQ(a.SystemInfo.HasSSE, 1);
    EXPECT_EQ(a.SystemInfo.HasSSE3, 0);
    EXPECT_EQ(a.SystemInfo.L1CodeCache.IsTraceCache, 1);
    EXPECT_EQ(a.Comment.size(), 300u);
    EXPECT_EQ(a.Comment[0], '\xE9');
    EXPECT_EQ(a.FrameTimes[3], 30.0f);
    EXPECT_EQ(a.FrameTimes[4], 0.0f);
    EXPECT_EQ(b.Settings.Radiosity, 1);
    EXPECT_EQ(b.SystemInfo.L2Cache.Associativity, 16);
    EXPECT_EQ(b.SystemInfo.CpuType, -1);
    EXPECT_EQ(db.m_nUpdated, 0);
    EXPECT_FALSE(db.m_bConverted);

    EXPECT_EQ(db.Serialize(), golden);
    ASSERT_TRUE(db.Save());
    EXPECT_EQ(folder.ReadHostFile(kDbHost), golden);
    EXPECT_FALSE(folder.HostExists(kBakHost));
}

TEST(DatabaseFile, WrittenAndReadAgainGivesEqualEntriesInOrder) {
    TempFolder folder;
    RecordingPrompts prompts;
    CDatabase db;
    for (int i = 0; i < 3; ++i) db.AddEntry(test::SampleEntry(1.0f + i, 5 + i));
    ASSERT_TRUE(db.Save());
    CDatabase again;
    again.Load();
    ASSERT_EQ(again.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(again.Entries()[i] == db.Entries()[i]);
        EXPECT_EQ(again.Entries()[i].ID, 8000 + i);
        EXPECT_EQ(again.Entries()[i].Comment, "comment");
        EXPECT_EQ(again.Entries()[i].SystemInfo.L3Cache.AssocCode, 8);
    }
    EXPECT_TRUE(prompts.messages.empty());
}

// Every version from V1.03 on loads with the defaults of the fields it lacks,
// converts, and is saved as V1.15.
TEST(DatabaseFile, EveryOlderVersionLoadsConvertsAndSavesAsCurrent) {
    for (int version = 3; version <= 15; ++version) {
        SCOPED_TRACE(version);
        TempFolder folder;
        RecordingPrompts prompts;
        CBenchEntry stored = test::SampleEntry(2.0f, 4);
        stored.AvgFPS = 1.0f;  // stale; versions up to V1.10 derive it again
        stored.SystemInfo.L2Cache.Size = -1;
        stored.Settings.Shadows = 2;  // a setting stored as 2 reads as 2
        stored.Settings.Screen_X_Size = 2;
        folder.WriteHostFile(kDbHost, test::WriteVersionFile(version, {stored, stored}));

        CDatabase db;
        db.Load();
        ASSERT_EQ(db.Count(), 2);
        const CBenchEntry& e = db.Entries()[1];
        EXPECT_EQ(e.ID, 8001);
        EXPECT_EQ(e.Settings.Shadows, 2);
        EXPECT_EQ(e.Settings.Screen_X_Size, 2);
        EXPECT_EQ(e.SubStageTimes[1][0], version >= 12 ? 2.5f : 0.0f);
        EXPECT_EQ(e.SubStageTimes[13][19], version >= 12 ? 2.75f : 0.0f);
        EXPECT_EQ(e.Settings.Radiosity, version >= 10 ? 1 : 0);
        EXPECT_EQ(e.Settings.ActSceneName, version >= 10 ? "demo" : "N/A");
        EXPECT_EQ(e.SystemInfo.Has3DNowExt, version >= 9 ? 1 : 0);
        EXPECT_EQ(e.SystemInfo.HasHyperThreading, version >= 14 ? 1 : 0);
        EXPECT_EQ(e.SystemInfo.L1DataCache.AssocCode, version >= 13 ? 5 : -1);
        EXPECT_EQ(e.SystemInfo.L3Cache, version >= 14 ? stored.SystemInfo.L3Cache : CCacheInfo());
        EXPECT_EQ(e.SystemInfo.HasSSE3, version >= 15 ? 1 : 0);
        EXPECT_EQ(e.SystemInfo.HasSSE, 1);
        EXPECT_EQ(e.SystemInfo.Descriptors[0], version >= 14 ? 0x2C : -1);
        EXPECT_EQ(e.Comment, "comment");
        EXPECT_EQ(e.Date, "2003-21-06");
        EXPECT_EQ(e.FrameTimes[3], 15.0f);
        EXPECT_EQ(e.SystemInfo.L2Cache.Size, version <= 12 ? 0 : -1);
        if (version <= 10) {
            EXPECT_EQ(e.AvgFPS, 1000.0f / (stored.AllFrameTime / 4.0f));
        } else {
            EXPECT_EQ(e.AvgFPS, 1.0f);
        }

        const bool converted = version <= 13;
        EXPECT_EQ(db.m_bConverted, converted);
        std::string onDisk = folder.ReadHostFile(kDbHost);
        if (converted) {
            ASSERT_EQ(prompts.messages.size(), 1u);
            EXPECT_EQ(prompts.messages[0], "Changed Database format,\nconversion successful  (V1." +
                                               test::Pad2(version) + "-->V1.15).");
            EXPECT_EQ(onDisk, db.Serialize());
            EXPECT_EQ(onDisk.substr(1, 19), "Database-File V1.15");
        } else {
            EXPECT_TRUE(prompts.messages.empty());
            EXPECT_EQ(onDisk.substr(1, 19), test::VersionText(version));
        }

        // The converted file reads back the same.
        CDatabase again;
        again.Load();
        ASSERT_EQ(again.Count(), 2);
        EXPECT_TRUE(again.Entries()[1] == e);
        EXPECT_EQ(again.Entries()[1].SystemInfo.L3Cache, e.SystemInfo.L3Cache);
    }
}

TEST(DatabaseFile, OldEntryWithoutFrameTimesIsSkippedNotFatal) {
    TempFolder folder;
    RecordingPrompts prompts;
    CBenchEntry good = test::SampleEntry(1.0f, 3);
    CBenchEntry empty = test::SampleEntry(2.0f, 0);
    const std::string original = test::WriteVersionFile(8, {good, empty, good});
    folder.WriteHostFile(kDbHost, original);
    CDatabase db;
    db.Load();
    EXPECT_EQ(db.Count(), 2);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_NE(prompts.messages[0].find("skipped: 1"), std::string::npos) << prompts.messages[0];
    EXPECT_EQ(folder.ReadHostFile(kBakHost), original);
}

TEST(DatabaseFile, ProcessorRulesRunOnLoadAndReportAnUpdate) {
    TempFolder folder;
    RecordingPrompts prompts;
    CBenchEntry e = test::SampleEntry(1.0f, 3);
    e.SystemInfo.Vendor = "GenuineIntel";
    e.SystemInfo.Family = 6;
    e.SystemInfo.Model = 8;
    e.SystemInfo.BrandIndex = 2;
    e.SystemInfo.CpuName = "old name";
    folder.WriteHostFile(kDbHost, test::WriteVersionFile(15, {e}));
    CDatabase db;
    db.Load();
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.Entries()[0].SystemInfo.CpuName, "Intel(r) Pentium(r) III");
    EXPECT_EQ(db.Entries()[0].SystemInfo.L1DataCache.Size, 32);  // descriptor 0x2C
    EXPECT_EQ(db.m_nUpdated, 1);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Database update successful.");
    // Saved at once: the next start changes nothing.
    prompts.messages.clear();
    CDatabase again;
    again.Load();
    EXPECT_EQ(again.m_nUpdated, 0);
    EXPECT_TRUE(prompts.messages.empty());
}

// An AMD entry as the browser stored it: caches from leaves 0x80000005/6 with
// their raw associativity numbers beside the ways then derived.
CBenchEntry StoredAmdEntry(const char* name, int32_t signature, CCacheInfo code, CCacheInfo data,
                           CCacheInfo l2) {
    CBenchEntry e = test::SampleEntry(1.0f, 3);
    CSystemInfo& si = e.SystemInfo;
    si.Vendor = "AuthenticAMD";
    si.CpuName = name;
    si.Reserved = signature;
    si.Family = (signature >> 8) & 0xF;
    si.Model = (signature >> 4) & 0xF;
    si.Stepping = signature & 0xF;
    si.BrandIndex = -1;
    si.CpuType = -1;
    si.HasHyperThreading = 0;
    si.HasSSE2 = 0;
    si.HasSSE3 = 0;
    si.L1CodeCache = code;
    si.L1DataCache = data;
    si.L2Cache = l2;
    si.L3Cache = CCacheInfo();
    si.Descriptors.fill(-1);
    return e;
}

// Entries stored with first-level ways read through the second-level table
// get the ways their stored count says; an old processor's 2-way caches, and
// the file layout, stay as they are.
TEST(DatabaseFile, StoredAmdEntriesGetTheFirstLevelWaysOfTheirCount) {
    const struct {
        const char* name;
        CBenchEntry stored;
        int32_t codeWays, dataWays;
    } cases[] = {
        {"EPYC",
         StoredAmdEntry("AMD EPYC", 0x00B00F21, {16, 64, 32, 0, 8}, {-1, 64, 48, 0, 12},
                        {8, 64, 1024, 0, 6}),
         8, 12},
        {"Athlon XP",
         StoredAmdEntry("AMD Athlon(tm) XP", 0x681, {2, 64, 64, 0, 2}, {2, 64, 64, 0, 2},
                        {16, 64, 256, 0, 8}),
         2, 2},
    };
    for (const auto& c : cases) {
        for (int version = 13; version <= 15; ++version) {
            SCOPED_TRACE(testing::Message() << c.name << ", V1." << version);
            TempFolder folder;
            RecordingPrompts prompts;
            const std::string written = test::WriteVersionFile(version, {c.stored});
            folder.WriteHostFile(kDbHost, written);
            CDatabase db;
            db.Load();
            ASSERT_EQ(db.Count(), 1);
            CBenchEntry expected = c.stored;
            expected.SystemInfo.L1CodeCache.Associativity = c.codeWays;
            expected.SystemInfo.L1DataCache.Associativity = c.dataWays;
            const CSystemInfo& si = db.Entries()[0].SystemInfo;
            EXPECT_EQ(si.L1CodeCache, expected.SystemInfo.L1CodeCache);
            EXPECT_EQ(si.L1DataCache, expected.SystemInfo.L1DataCache);
            EXPECT_EQ(si.L2Cache, c.stored.SystemInfo.L2Cache);
            EXPECT_EQ(si.CpuName, c.name[0] == 'E' ? "AMD EPYC" : "AMD Athlon(tm) XP");
            // Only the bits were stored, not the leaves: the flags stay as read.
            EXPECT_EQ(si.HasSSE2, 0);
            const bool changed =
                !(expected.SystemInfo.L1CodeCache == c.stored.SystemInfo.L1CodeCache &&
                  expected.SystemInfo.L1DataCache == c.stored.SystemInfo.L1DataCache);
            EXPECT_EQ(db.m_nUpdated, changed ? 1 : 0);
            // Saved in the current layout with nothing but the ways changed; a
            // current file that needed nothing is left as it was.
            const bool saved = changed || version <= 13;
            EXPECT_TRUE(folder.ReadHostFile(kDbHost) ==
                        (saved ? test::WriteVersionFile(15, {expected}) : written));
        }
    }
}

struct DamageCase {
    const char* name;
    std::string (*make)();
    int kept;
    const char* message;
};

std::string TwoGoodEntries() {
    return test::WriteVersionFile(15, {test::SampleEntry(1, 3), test::SampleEntry(2, 3)});
}

std::string Truncated() {
    std::string bytes = TwoGoodEntries();
    return bytes.substr(0, bytes.size() - 700);
}

std::string FrameCount10001() {
    CBenchEntry bad = test::SampleEntry(2, 3);
    bad.FramesRendered = 10001;
    return test::WriteVersionFile(15, {test::SampleEntry(1, 3), bad});
}

std::string CountMinusOne() {
    std::string bytes = TwoGoodEntries();
    ByteBuilder b;
    b.bytes = bytes;
    b.PutI32(20, -1);
    return b.bytes;
}

std::string NewerVersion() {
    std::string bytes = TwoGoodEntries();
    bytes[19] = '6';  // "Database-File V1.16"
    return bytes;
}

std::string HugeStringLength() {
    // The scene name of the second entry claims 0xFFFFFFF0 bytes.
    CBenchEntry second = test::SampleEntry(2, 3);
    std::string head = test::WriteVersionFile(15, {test::SampleEntry(1, 3)});
    ByteBuilder b;
    b.bytes = head;
    b.PutI32(20, 2);
    CBenchEntry probe = second;
    ByteBuilder entry;
    test::WriteVersionEntry(entry, probe, 15);
    // Offset of the scene name inside an entry: 1,212 + 36.
    std::string e = entry.bytes;
    e.replace(1248, 5, std::string("\xFF\xFF\xFF\xF0\xFF\xFF\xFF", 7));
    return b.bytes + e;
}

TEST(DatabaseFile, DamagedFilesKeepWhatWasReadAndABackup) {
    const DamageCase cases[] = {
        {"truncated", Truncated, 1, "Database: file ends before all entries were read"},
        {"frame count 10001", FrameCount10001, 1, "Database: frame count out of range"},
        {"count -1", CountMinusOne, 0, "Database: entry count out of range"},
        {"V1.16", NewerVersion, 0, "Database: Not supported version of database file"},
        {"4 GB string", HugeStringLength, 1, "Database: text longer than the file"},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        RecordingPrompts prompts;
        const std::string original = c.make();
        folder.WriteHostFile(kDbHost, original);
        CDatabase db;
        db.Load();
        EXPECT_EQ(db.Count(), c.kept);
        ASSERT_EQ(prompts.messages.size(), 1u);
        EXPECT_EQ(prompts.messages[0].rfind(c.message, 0), 0u) << prompts.messages[0];
        EXPECT_NE(prompts.messages[0].find("Database.tdb.bak"), std::string::npos);
        EXPECT_EQ(folder.ReadHostFile(kBakHost), original);
        EXPECT_EQ(folder.ReadHostFile(kDbHost), original);  // untouched until the save
        if (c.kept > 0) {
            EXPECT_TRUE(db.Entries()[0] == test::SampleEntry(1, 3));
        }

        // The exit save keeps the readable entries; the copy stays.
        EXPECT_TRUE(db.Save());
        EXPECT_EQ(folder.ReadHostFile(kBakHost), original);
        CDatabase again;
        again.Load();
        EXPECT_EQ(again.Count(), c.kept);
    }
}

TEST(DatabaseFile, MissingFileIsReportedWithItsPathAndLeavesTheDatabaseEmpty) {
    TempFolder folder;
    RecordingPrompts prompts;
    CDatabase db;
    db.Load();
    EXPECT_EQ(db.Count(), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Couldn't read: " + folder.Path() + "/Data/Database.tdb !");
    // Saving creates the folder and the file.
    EXPECT_TRUE(db.Save());
    EXPECT_EQ(folder.ReadHostFile("Data/Database.tdb").substr(1, 19), "Database-File V1.15");
}

TEST(DatabaseFile, AnUnreadableFileIsNeverSavedOver) {
    TempFolder folder;
    RecordingPrompts prompts;
    std::filesystem::create_directories(folder.HostPath("data/Database.tdb"));
    CDatabase db;
    db.Load();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0],
              "Couldn't read: " + folder.Path() + "/data/Database.tdb (Is a directory) !");
    db.AddEntry(test::SampleEntry());
    EXPECT_FALSE(db.Save());
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[1],
              "Couldn't write: " + folder.Path() + "/data/Database.tdb (Is a directory) !");
    EXPECT_TRUE(std::filesystem::is_directory(folder.HostPath("data/Database.tdb")));
}

// Every file message names the file and why, in the system's words where the
// system refused: "Couldn't write: <path> (<reason>) !".
TEST(DatabaseFile, FailedReadsAndSavesSayThePathAndTheReason) {
    const std::string kNoCopy = "the damaged file could not be copied, it is not overwritten:";
    const struct {
        const char* what;
        void (*prepare)(const TempFolder&);
        void (*act)(CDatabase&);
        rlim_t sizeLimit;  // 0: none; the database takes 1,609 bytes
        bool needsPermissions;
        std::vector<std::string> messages;  // "@" stands for the working folder
    } cases[] = {
        {"a save past the file size limit",
         [](const TempFolder&) {},
         [](CDatabase& db) { db.Save(); },
         100,
         false,
         {"Couldn't write: @/Data/Database.tdb (File too large) !"}},
        {"a save into a read-only folder",
         [](const TempFolder& f) {
             std::filesystem::create_directories(f.HostPath("data"));
             ::chmod(f.HostPath("data").c_str(), 0555);
         },
         [](CDatabase& db) { db.Save(); },
         0,
         true,
         {"Couldn't write: @/data/Database.tdb (Permission denied) !"}},
        {"an unreadable database",
         [](const TempFolder& f) {
             f.WriteHostFile(kDbHost, TwoGoodEntries());
             ::chmod(f.HostPath(kDbHost).c_str(), 0);
         },
         [](CDatabase& db) {
             db.Load();
             db.Save();
         },
         0,
         true,
         {"Couldn't read: @/data/Database.tdb (Permission denied) !",
          "Couldn't write: @/data/Database.tdb (Permission denied) !"}},
        {"a damaged database whose copy cannot be made",
         [](const TempFolder& f) {
             f.WriteHostFile(kDbHost, Truncated());
             std::filesystem::create_directories(f.HostPath(kBakHost));
         },
         [](CDatabase& db) {
             db.Load();
             db.Save();
         },
         0,
         false,
         {"Database: file ends before all entries were read (@/data/Database.tdb), 1/2, " +
              kNoCopy + " @/data/Database.tdb (a folder of that name is in the way) !",
          "Couldn't write: @/data/Database.tdb (" + kNoCopy +
              " a folder of that name is in the way) !"}},
        {"a save over a read-only database",
         [](const TempFolder& f) {
             f.WriteHostFile(kDbHost, TwoGoodEntries());
             ::chmod(f.HostPath(kDbHost).c_str(), 0444);
         },
         [](CDatabase& db) { db.Save(); },
         0,
         false,
         {"Couldn't write: @/data/Database.tdb (Permission denied) !"}},
        {"an import of a folder",
         [](const TempFolder& f) { std::filesystem::create_directories(f.HostPath("other.tdb")); },
         [](CDatabase& db) { db.Import("other.tdb", false); },
         0,
         false,
         {"Couldn't read: @/other.tdb (Is a directory) !"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsPermissions && ::geteuid() == 0) {
            // Permissions do not bind the superuser: the file is read and written.
            continue;
        }
        TempFolder folder;
        RecordingPrompts prompts;
        c.prepare(folder);
        CDatabase db;
        db.AddEntry(test::SampleEntry());
        {
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
            c.act(db);
        }
        std::vector<std::string> expected = c.messages;
        for (std::string& text : expected) {
            for (size_t at = text.find('@'); at != std::string::npos; at = text.find('@')) {
                text.replace(at, 1, folder.Path());
            }
        }
        EXPECT_EQ(prompts.messages, expected);
        ::chmod(folder.HostPath("data").c_str(), 0755);
    }
}

// A named pipe in place of the database or the log is refused at once with
// the reason, and no save puts a file in its place.
TEST(DatabaseFile, ANamedPipeIsRefusedAtOnceAndNotSavedOver) {
    TempFolder folder;
    std::filesystem::create_directories(folder.HostPath("data"));
    ASSERT_EQ(::mkfifo(folder.HostPath(kDbHost).c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo(folder.HostPath("data/log.llf").c_str(), 0644), 0);
    // In a child: before anything refused it, the read waited for a writer.
    const auto said = RunInChild([] {
        RecordingPrompts prompts;
        CDatabase db;
        db.Load();
        db.AddEntry(test::SampleEntry());
        db.Save();
        CYourSystem log(nullptr);
        log.ReadData();
        std::string text;
        for (const std::string& message : prompts.messages) text += message + "\n";
        return text;
    });
    ASSERT_TRUE(said) << "a read waited on the pipe";
    const std::string pipe = " (not a regular file (a named pipe)) !\n";
    EXPECT_EQ(*said, "Couldn't read: " + folder.HostPath(kDbHost) + pipe +
                         "Couldn't write: " + folder.HostPath(kDbHost) + pipe +
                         "Couldn't read: " + folder.HostPath("data/log.llf") + pipe);
    for (const char* name : {kDbHost, "data/log.llf"}) {
        struct stat info {};
        ASSERT_EQ(::lstat(folder.HostPath(name).c_str(), &info), 0);
        EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
    }
}

TEST(DatabaseFile, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    TempFolder folder;
    RecordingPrompts prompts;
    folder.WriteHostFile(kDbHost, TwoGoodEntries());
    CDatabase db;
    db.Load();
    db.RemDatabaseEntry(0);
    EXPECT_TRUE(db.m_bModified);
    EXPECT_TRUE(db.Save());
    EXPECT_FALSE(db.m_bModified);
    EXPECT_EQ(folder.ReadHostFile(kDbHost), db.Serialize());
    EXPECT_EQ(tnfs::ListFolder("data"), std::vector<std::string>{"Database.tdb"});
}

// A database kept elsewhere and linked in as data\Database.tdb: each save goes
// to that file, and the link stays for the next start.
TEST(DatabaseFile, ALinkedInDatabaseIsSavedWhereItLives) {
    TempFolder elsewhere;
    elsewhere.WriteHostFile("results/Database.tdb", TwoGoodEntries());
    TempFolder folder;
    RecordingPrompts prompts;
    std::filesystem::create_directories(folder.HostPath("data"));
    std::filesystem::create_symlink(elsewhere.HostPath("results/Database.tdb"),
                                    folder.HostPath(kDbHost));
    CDatabase db;
    db.Load();
    ASSERT_EQ(db.Count(), 2);
    db.AddEntry(test::SampleEntry());
    ASSERT_TRUE(db.Save());
    EXPECT_TRUE(std::filesystem::is_symlink(folder.HostPath(kDbHost)));
    EXPECT_EQ(elsewhere.ReadHostFile("results/Database.tdb"), db.Serialize());
    CDatabase again;
    again.Load();
    EXPECT_EQ(again.Count(), 3);
    EXPECT_TRUE(prompts.messages.empty());
}

TEST(DatabaseFile, AFileOfMoreThan999EntriesRaisesTheLimitOnceAndKeepsABackup) {
    TempFolder folder;
    RecordingPrompts prompts;
    std::vector<CBenchEntry> entries(1001, test::SampleEntry(1, 1));
    folder.WriteHostFile(kDbHost, test::WriteVersionFile(15, entries));
    CDatabase db;
    db.Load();
    EXPECT_EQ(db.Count(), 999);
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0], "Database: Max amount of entrys in database reached !");
    EXPECT_NE(prompts.messages[1].find("entries not taken: 2"), std::string::npos);
    EXPECT_TRUE(folder.HostExists(kBakHost));
}

// Mutated files never crash, hang or allocate wildly.
TEST(DatabaseFile, MutatedFilesAreReadSafely) {
    TempFolder folder;
    RecordingPrompts prompts;
    const std::string base =
        test::WriteVersionFile(15, {test::SampleEntry(1, 3), test::SampleEntry(2, 3)});
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (int round = 0; round < 300; ++round) {
        std::string bytes = base;
        int changes = 1 + static_cast<int>(next() % 4);
        for (int k = 0; k < changes; ++k) bytes[next() % bytes.size()] = static_cast<char>(next());
        if (round % 5 == 0) bytes.resize(next() % bytes.size());
        CDatabase db;
        db.ReadFile(bytes);
        EXPECT_LE(db.Count(), 2);
    }
}

}  // namespace
}  // namespace browser

namespace browser {
namespace {

using test::RecordingPrompts;

// Something that was never a database in its place: said as such, with what
// was kept, instead of the reading error that the first bytes happen to give.
TEST(DatabaseFile, AFileThatIsNoDatabaseIsSaidToBeNone) {
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "scrmode=1\r\nwindow=0\r\n"},
        {"picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
        {"long first byte", std::string(1, '\xFF') + "\xFF\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        RecordingPrompts prompts;
        folder.WriteHostFile(kDbHost, c.bytes);
        CDatabase db;
        db.Load();
        EXPECT_EQ(db.Count(), 0);
        ASSERT_EQ(prompts.messages.size(), 1u);
        const std::string& text = prompts.messages[0];
        EXPECT_EQ(text.rfind("Database: the file is not a results database (", 0), 0u) << text;
        EXPECT_NE(text.find("no entries were read from it"), std::string::npos) << text;
        EXPECT_NE(text.find("the file was kept as"), std::string::npos) << text;
        EXPECT_EQ(folder.ReadHostFile(kBakHost), c.bytes);
    }
}

}  // namespace
}  // namespace browser
