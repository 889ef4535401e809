// The database list: rows, sorting, and what the user's actions do.

#include <gtest/gtest.h>

#include <cmath>

#include "BrowserTestSupport.h"
#include "DatabaseListModel.h"

namespace browser {
namespace {

using test::RecordingPrompts;
using test::SampleEntry;

// Builds a row by hand, so that CompareDescs can be tested without a database. The height and the
// two fixed texts are the same in every row, and so is the clock unless the caller gives one, so
// two rows differ only in what is passed in.
CEntryDesc Desc(int number, const char* scene, int width, int depth, float fps, int mhz = 1000) {
    CEntryDesc d;
    d.number = number;
    d.id = 8000 + number;
    d.scene = scene;
    d.width = width;
    d.height = 480;
    d.depth = depth;
    d.avgFps = fps;
    d.mhz = mhz;
    d.processor = "P";
    d.comment = "c";
    return d;
}

TEST(ListModel, RowTexts) {
    CDatabase db;
    db.m_bFilter = false;
    CBenchEntry e = SampleEntry(1);
    e.SystemInfo.ClockMHz = 1795;
    e.AvgFPS = 25.456f;
    db.AddEntry(e);
    // The same object is changed and added again. The first row must still show 640 x 480 and its
    // clock, so the database has to hold its own copy. A clock of -1 stands for unknown and is
    // shown as N/A.
    e.SystemInfo.ClockMHz = -1;
    e.Settings.Screen_X_Size = 1280;
    e.Settings.Screen_Y_Size = 1024;
    db.AddEntry(e);
    auto rows = BuildDescs(db);
    ASSERT_EQ(rows.size(), 2u);
    auto t = GetRowTexts(rows[0], db.Count());
    // The clock is rounded for display, 1795 to 1800, and the rate to two decimals, 25.456 to
    // 25.46.
    EXPECT_EQ(t, (std::array<std::string, 8>{"001/002 ", "demo", "Test CPU", "1800", "640 x   480",
                                             "25.46", "512", "comment"}));
    // The total in the first column comes from the argument and not from the rows: 12 gives
    // "002/012 " although the database holds two entries.
    t = GetRowTexts(rows[1], 12);
    EXPECT_EQ(t[0], "002/012 ");
    EXPECT_EQ(t[3], "N/A");
    EXPECT_EQ(t[4], "1280 x 1024");
    EXPECT_TRUE(rows[0].isNew);
    EXPECT_EQ(ListColumnTitle(3), "~MHz");
}

TEST(ListModel, FilterKeepsDatabaseNumbers) {
    CDatabase db;
    CBenchEntry a = SampleEntry(1), b = SampleEntry(2);
    b.Settings.Screen_X_Size = 800;
    // Entries 1, 4, 7 and 10 get the 800-wide settings, which leaves eight that pass the filter:
    // 2, 3, 5, 6 and so on. The third row therefore has number 5, its place in the database, and
    // not 3.
    for (int i = 0; i < 12; ++i) db.AddEntry(i % 3 == 0 ? b : a);
    db.SetFilterSettings(a.Settings);
    auto rows = BuildDescs(db);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0].number, 2);
    EXPECT_EQ(rows[2].number, 5);
}

TEST(ListModel, SortCodesAndKeyChains) {
    // Even codes sort ascending and the odd code after each one descending. A click on the column
    // already sorted switches between the two, and a click on another column starts ascending. The
    // codes don't follow the column order: column 5 has 14, column 6 has 10.
    EXPECT_EQ(SortCodeAfterClick(2, 5), 14);   // Avg. FPS ascending
    EXPECT_EQ(SortCodeAfterClick(14, 5), 15);  // then descending
    EXPECT_EQ(SortCodeAfterClick(15, 6), 10);  // MB ascending
    EXPECT_EQ(SortCodeAfterClick(15, 5), 14);
    EXPECT_THROW(SortCodeAfterClick(2, 8), CError);
    EXPECT_THROW(CompareDescs(CEntryDesc(), CEntryDesc(), 18), CError);

    // The two rows are ordered one way by number and frame rate and the other way by scene and
    // depth, so a comparison by the wrong field shows in the sign.
    const CEntryDesc a = Desc(1, "b", 640, 32, 20.0f), b = Desc(2, "a", 640, 16, 30.0f);
    EXPECT_EQ(CompareDescs(a, b, 2), -1);  // Entry
    EXPECT_EQ(CompareDescs(a, b, 3), 1);
    EXPECT_EQ(CompareDescs(a, b, 4), 1);    // Scene: "a" first
    EXPECT_EQ(CompareDescs(a, b, 12), 1);   // Screenmode: the depth decides
    EXPECT_EQ(CompareDescs(a, b, 14), -1);  // Avg. FPS
    CEntryDesc upper = Desc(3, "Z", 640, 32, 1.0f), lower = Desc(4, "a", 640, 32, 1.0f);
    EXPECT_EQ(CompareDescs(upper, lower, 4), -1);  // capitals first
    // Byte E9 is 233 unsigned but -23 as a signed char, which would put it before "a" (97).
    CEntryDesc high = Desc(5, "\xE9", 640, 32, 1.0f);
    EXPECT_EQ(CompareDescs(lower, high, 4), -1);  // unsigned bytes
    CEntryDesc unknown = Desc(6, "a", 640, 32, 1.0f, -1);
    EXPECT_EQ(CompareDescs(unknown, lower, 8), -1);  // N/A before every clock
    // Both < and > are false for NaN, so a plain comparison would call it equal to every rate and
    // give the sort an inconsistent order. It gets a fixed place after the numbers and equals
    // itself.
    CEntryDesc nan = Desc(7, "a", 640, 32, std::nanf(""));
    EXPECT_EQ(CompareDescs(nan, lower, 14), 1);
    EXPECT_EQ(CompareDescs(nan, nan, 14), 0);
    EXPECT_EQ(CompareDescs(lower, lower, 14), 0);
}

TEST(ListModel, TickingAndUntickingTheBase) {
    RecordingPrompts prompts;
    CDatabase db;
    for (int i = 0; i < 3; ++i) db.AddEntry(SampleEntry(static_cast<float>(i)));
    CDatabaseListModel list(db);
    list.FillList();
    EXPECT_TRUE(list.OnRowSelected(8001).selectionChanged);
    EXPECT_FALSE(list.OnRowSelected(8001).Any());
    EXPECT_TRUE(list.OnRowChecked(8000).selectionChanged);
    EXPECT_EQ(list.m_nBaseID, 8000);
    EXPECT_TRUE(list.OnRowChecked(8002).selectionChanged);
    // Ticking 8002 has moved the base there, so an untick of the old base must not clear the new
    // one.
    EXPECT_FALSE(list.OnRowUnchecked(8000).Any());  // not the base any more
    ASSERT_TRUE(db.m_bFilter);
    EXPECT_TRUE(list.OnRowUnchecked(8002).selectionChanged);
    // No base is 0, whereas no selection is -1.
    EXPECT_EQ(list.m_nBaseID, 0);
    EXPECT_FALSE(db.m_bFilter);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].rfind("The filter was deactivated", 0), 0u);
    list.OnRowChecked(8001);
    // The first untick switched the filter off. It is set again so that the second untick meets
    // the same condition that brought up the note before.
    db.m_bFilter = true;
    list.OnRowUnchecked(8001);
    EXPECT_EQ(prompts.messages.size(), 1u);  // the note is shown only once
}

TEST(ListModel, RemovingEditingAndValidating) {
    RecordingPrompts prompts;
    CDatabase db;
    db.m_bFilter = false;
    for (int i = 0; i < 3; ++i) db.AddEntry(SampleEntry(static_cast<float>(i)));
    CDatabaseListModel list(db);
    list.FillList();
    EXPECT_FALSE(list.OnRemoveEntry().Any());  // nothing selected
    list.OnRowSelected(8001);

    prompts.yes = false;
    EXPECT_FALSE(list.OnRemoveEntry().Any());
    EXPECT_EQ(db.Count(), 3);
    prompts.yes = true;
    EXPECT_TRUE(list.OnRemoveEntry().selectionChanged);
    // The removal clears the selection and refills the rows itself; FillList isn't called again
    // here.
    EXPECT_EQ(list.m_nSelID, -1);
    EXPECT_EQ(list.Rows().size(), 2u);

    // Ids stay with their entries: 8002 is still valid after 8001 has gone.
    list.OnRowSelected(8002);
    // Adding and removing also change the database, so the flag is cleared to show what the edit
    // alone does to it.
    db.m_bModified = false;
    EXPECT_FALSE(list.OnEditComment().Any());  // unchanged text
    EXPECT_FALSE(db.m_bModified);
    const std::string newComment = "new";
    prompts.commentAnswer = &newComment;
    EXPECT_TRUE(list.OnEditComment().dataChanged);
    EXPECT_EQ(db.GetEntryPtrByID(8002)->Comment, "new");
    EXPECT_TRUE(db.m_bModified);
    EXPECT_FALSE(prompts.newResultFlags.back());
    const int32_t mhz = 2400;
    prompts.frequencyAnswer = &mhz;
    EXPECT_TRUE(list.OnEditCPUFreq().dataChanged);
    EXPECT_EQ(db.GetEntryPtrByID(8002)->SystemInfo.ClockMHz, 2400);

    // The base disappears (duplicate removal elsewhere).
    list.OnRowChecked(8000);
    // The filter is on so that its switching off can be seen. Entry 0 is the base, 8000, and it is
    // removed directly in the database; the list learns of it in ValidateSelection.
    db.m_bFilter = true;
    db.RemDatabaseEntry(0);
    prompts.messages.clear();
    ListNotify n = list.ValidateSelection();
    EXPECT_TRUE(n.selectionChanged);
    EXPECT_EQ(list.m_nBaseID, 0);
    EXPECT_FALSE(db.m_bFilter);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].rfind("Entry used as base", 0), 0u);

    // Switching the filter on drops a selection it hides.
    db.SetFilterSettings(CBenchSettings());
    // OnFilter toggles, so this call switches the filter on. The default settings match no entry,
    // which hides the selected 8002.
    n = list.OnFilter();
    EXPECT_TRUE(n.filterModeChanged);
    EXPECT_TRUE(n.selectionChanged);
    EXPECT_EQ(list.m_nSelID, -1);
    EXPECT_TRUE(list.Rows().empty());
    n = list.OnFilter();
    // The selection was already dropped, so switching the filter off reports the mode alone. The
    // one row is 8002, the last of the three entries.
    EXPECT_EQ(n, (ListNotify{false, true, false}));
    EXPECT_EQ(list.Rows().size(), 1u);
}

TEST(ListModel, ColumnClicksResortTheRows) {
    CDatabase db;
    db.m_bFilter = false;
    for (float fps : {30.0f, 10.0f, 20.0f}) {
        CBenchEntry e = SampleEntry(fps);
        e.AvgFPS = fps;
        db.AddEntry(e);
    }
    CDatabaseListModel list(db);
    list.FillList();
    EXPECT_EQ(list.Rows()[0].number, 1);
    // The list starts in entry order, so the first click on column 5 gives code 14 and the second
    // gives 15.
    list.OnColumnClick(5);
    EXPECT_EQ(list.Rows()[0].avgFps, 10.0f);
    list.OnColumnClick(5);
    EXPECT_EQ(list.Rows()[0].avgFps, 30.0f);
    EXPECT_EQ(list.m_nSortCode, 15);
    list.FillList();  // the order survives a refill
    EXPECT_EQ(list.Rows()[0].avgFps, 30.0f);
}

}  // namespace
}  // namespace browser
