// The database's list: limit, ids, duplicates, import, filter.

#include <gtest/gtest.h>

#include <cmath>

#include "BrowserTestSupport.h"
#include "Database.h"
#include "TempFolder.h"

namespace browser {
namespace {

using test::RecordingPrompts;
using test::SampleEntry;

// Drives CDatabase through its entry list: filling it to the cap, handing out ids, dropping
// duplicates, importing a file and filtering by settings. Entries come in through AddEntry or
// Import and are then checked through Entries(), Count() or the lookups. Tests that expect a
// message create a RecordingPrompts before the database work, so that the text lands in its list.
// Each database starts empty, which is why the expected ids count up from 8000.
TEST(Database, The1000thEntryIsRefusedWithTheMessage) {
    RecordingPrompts prompts;
    CDatabase db;
    const CBenchEntry e = SampleEntry(1, 1);
    for (int i = 0; i < 999; ++i) ASSERT_TRUE(db.AddEntry(e));
    EXPECT_TRUE(prompts.messages.empty());
    EXPECT_EQ(db.Entries().back().ID, 8998);
    EXPECT_FALSE(db.AddEntry(e));
    EXPECT_FALSE(db.AddEntry(e));
    ASSERT_EQ(prompts.messages.size(), 2u);  // outside a file, once per refused entry
    EXPECT_EQ(prompts.messages[0], "Database: Max amount of entrys in database reached !");
    EXPECT_EQ(db.Count(), 999);
}

TEST(Database, IdsFillTheSmallestGapAndIndicesFollowTheOrder) {
    CDatabase db;
    for (int i = 0; i < 4; ++i) db.AddEntry(SampleEntry(static_cast<float>(i)));
    db.RemDatabaseEntry(2);  // id 8002
    EXPECT_EQ(db.NextFreeID(), 8002);
    EXPECT_TRUE(db.IDExists(8003));
    EXPECT_FALSE(db.IDExists(8002));
    EXPECT_FALSE(db.IDExists(7999));
    // Removing position 2 moves the entry with id 8003 from position 3 to 2. Its id stays, its
    // Index is rewritten.
    EXPECT_EQ(db.Entries()[2].ID, 8003);
    EXPECT_EQ(db.Entries()[2].Index, 2);
    db.AddEntry(SampleEntry(9));
    // The freed id is reused, but the entry goes to the end, so list order is not id order.
    EXPECT_EQ(db.Entries()[3].ID, 8002);
    EXPECT_TRUE(db.Entries()[3].IsNew);
    EXPECT_TRUE(db.m_bModified);
    EXPECT_EQ(db.GetEntryPtrByID(8003)->Index, 2);
    // Lookups throw on a miss: 8100 was never given out, and with four entries the last valid
    // index is 3.
    EXPECT_THROW(db.GetEntryPtrByID(8100), CError);
    EXPECT_THROW(db.GetEntryPtrByIndex(4), CError);
    EXPECT_THROW(db.RemDatabaseEntry(-1), CError);
}

TEST(Database, RemoveDuplicatesKeepsTheFirstOfEachGroup) {
    CDatabase db;
    CBenchEntry a = SampleEntry(1), b = SampleEntry(2), c = SampleEntry(3);
    CBenchEntry a2 = a, b2 = b;
    a2.Comment = "another comment";
    b2.SystemInfo.ClockMHz = 3000;
    // Ids run 8000 to 8004 in this order. A different comment or clock does not make an entry
    // distinct, so a2 (8002) and b2 (8004) go and c keeps 8003.
    for (const CBenchEntry* e : {&a, &b, &a2, &c, &b2}) db.AddEntry(*e);
    EXPECT_EQ(db.RemoveDuplicates(), 2);
    ASSERT_EQ(db.Count(), 3);
    EXPECT_EQ(db.Entries()[0].ID, 8000);
    EXPECT_EQ(db.Entries()[1].ID, 8001);
    EXPECT_EQ(db.Entries()[2].ID, 8003);
    EXPECT_EQ(db.Entries()[2].Index, 2);
    EXPECT_EQ(db.RemoveDuplicates(), 0);

    CDatabase nan;
    CBenchEntry n = SampleEntry(1);
    n.AvgFPS = std::nanf("");
    nan.AddEntry(n);
    nan.AddEntry(n);
    EXPECT_EQ(nan.RemoveDuplicates(), 0);  // NaN is never equal
    EXPECT_EQ(nan.FindEntry(&n, 0), -1);
    EXPECT_EQ(nan.FindEntry(nullptr, 0), -1);
}

TEST(Database, ImportAddsDuplicatesOnlyWhenAsked) {
    TempFolder folder;
    RecordingPrompts prompts;
    const CBenchEntry a = SampleEntry(1), b = SampleEntry(2);
    folder.WriteHostFile("other.tdb", test::WriteVersionFile(15, {a, b}));
    for (bool withDuplicates : {false, true}) {
        CDatabase db;
        db.AddEntry(a);
        // AddEntry has set the flag, so it is cleared to show that Import sets it again.
        db.m_bModified = false;
        int32_t added = db.Import("other.tdb", withDuplicates);
        // The file holds a and b, the database already a: without duplicates just b is added,
        // giving 2 entries, otherwise both, giving 3.
        EXPECT_EQ(added, withDuplicates ? 2 : 1);
        EXPECT_EQ(db.Count(), withDuplicates ? 3 : 2);
        EXPECT_TRUE(db.Entries().back().IsNew);
        EXPECT_TRUE(db.m_bModified);
    }
    EXPECT_TRUE(prompts.messages.empty());
    CDatabase db;
    // An unreadable file gives a message and a count of 0, not an exception.
    EXPECT_EQ(db.Import("missing.tdb", false), 0);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "Couldn't read: " + folder.Path() + "/missing.tdb !");
}

TEST(Database, FilterComparesAllSettings) {
    CDatabase db;
    CBenchEntry e = SampleEntry();
    db.AddEntry(e);
    db.SetFilterSettings(e.Settings);
    CBenchEntry out;
    EXPECT_TRUE(db.GetEntryByIndex(0, out));
    CBenchSettings other = e.Settings;
    other.ActSceneName = "DEMO";
    db.SetFilterSettings(other);
    EXPECT_FALSE(db.GetEntryByID(8000, out));
    // The refused lookup leaves out equal to the entry fetched before, so the return value is what
    // tells a miss.
    EXPECT_TRUE(out == e);
    // With the flag off, the stored settings no longer hide the entry.
    db.m_bFilter = false;
    EXPECT_TRUE(db.GetEntryByID(8000, out));
    out.Comment = "edited";
    db.SetEntryByID(8000, out);
    EXPECT_EQ(db.Entries()[0].Comment, "edited");
    EXPECT_EQ(db.Entries()[0].ID, 8000);
}

}  // namespace
}  // namespace browser
