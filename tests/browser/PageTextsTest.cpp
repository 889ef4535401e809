// What the results, settings, details and system pages show.

#include <gtest/gtest.h>

#include <cmath>

#include "BrowserTestSupport.h"
#include "PageTexts.h"

namespace browser {
namespace {

// Feeds two sample entries through the page functions and compares the exact texts, bar positions
// and titles that come back. Each test owns one Pair, whose comparison pair points at the two
// entries beside it, so a change to an entry shows at the next call, and a copied Pair would still
// point into the first one. A reference id of -1 stands for no reference, and base id 0 with
// yourData false for a system without a run of its own. Those ids and flags, not cleared entries,
// decide what is withheld.
struct Pair {
    CBenchEntry base = test::SampleEntry(1);
    CBenchEntry ref = test::SampleEntry(2);
    ComparisonPair pair{&base, &ref, 8000, 8001, true};
};

TEST(ResultsPage, ValuesBarsAndLabels) {
    Pair p;
    p.base.AvgFPS = 25.004f;
    p.base.MaxFPS = 40.0f;
    p.ref.MaxFPS = 80.0f;
    ResultsValues v = ResultsPageValues(p.pair);
    // 25.004 must come back as exactly 25.0, so the value is rounded before it is returned.
    EXPECT_EQ(v.base[0], 25.0);
    EXPECT_EQ(BarScale(p.pair), 80.0f);
    // The reference pointer stays set here, so the 0.0 below follows from the id alone.
    p.pair.refID = -1;
    v = ResultsPageValues(p.pair);
    EXPECT_EQ(v.ref[2], 0.0);
    EXPECT_FALSE(ShowRefBars(p.pair));
    p.pair.baseID = 0;
    p.pair.yourData = false;
    EXPECT_FALSE(ShowBaseBars(p.pair));
    EXPECT_EQ(BaseSystemLabel(0), "Your System");
    EXPECT_EQ(BaseSystemLabel(8000), "Base System");
    EXPECT_EQ(FloatFieldText(25.0), "25");

    // Bars in a frame from 62 to 310.
    EXPECT_EQ(BarEnd(62, 310, 40.0f, 80.0f), 186);
    // The frame is 248 wide, so 40 of 80 gives 62 + 124 = 186 above, while 0 would give 62 and is
    // raised to 63.
    EXPECT_EQ(BarEnd(62, 310, 0.0f, 80.0f), 63);     // at least one pixel
    EXPECT_EQ(BarEnd(62, 310, 500.0f, 80.0f), 310);  // never past the frame
    EXPECT_EQ(BarEnd(62, 310, std::nanf(""), 80.0f), 63);
    // A scale of 0 gives no bar at all rather than the one-pixel bar, as nothing can be divided by
    // it.
    EXPECT_EQ(BarEnd(62, 310, 10.0f, 0.0f), std::nullopt);
}

TEST(SettingsPage, TextsWithAndWithoutData) {
    Pair p;
    // The values go in by position, so this line depends on the member order. 640, 480 and 32 are
    // stored apart but meet in row 1.
    p.base.Settings = {0, 32, 1, 0, 2, 0, 640, 480, 0, "demo"};
    auto t = SettingsValueTexts(p.pair);
    EXPECT_EQ(t[0][0], "demo");
    EXPECT_EQ(t[1][0], "640 x 480 x 32");
    EXPECT_EQ(t[2][0], "Yes");  // shadows stored as 2
    EXPECT_EQ(t[3][0], "No");
    EXPECT_EQ(t[5][0], "Yes");
    p.ref.Reset();
    p.pair.refID = -1;
    p.pair.baseID = 0;
    p.pair.yourData = false;
    t = SettingsValueTexts(p.pair);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(t[row][1], "N/A") << row;
    // The base settings are still filled, so these texts are withheld because there is no own run.
    // Row 0 is left out because the scene name still shows.
    for (int row = 1; row < 8; ++row) EXPECT_EQ(t[row][0], "N/A") << row;
    EXPECT_EQ(t[0][0], "demo");
    // The titles count the row title column, so title 1 belongs to text column 0.
    EXPECT_EQ(SettingsColumnTitles(0)[1], "Your System");
    EXPECT_EQ(SettingsRowTitles()[4], "Anti Aliasing");
}

TEST(DetailsPage, RowsWithoutReference) {
    Pair p;
    p.pair.refID = -1;
    CDetailsModel model;
    auto rows = model.InitItems(p.pair);
    for (int row = 0; row < kDetailsRows; ++row) {
        EXPECT_EQ(rows[row][1], "N/A") << row;  // Ref. [ms]
        EXPECT_EQ(rows[row][2], "N/A") << row;  // Diff. [ms]
        // Rows 0 and 1 have no ratio even with a reference, so they show dashes instead of N/A.
        // The reference percentage has dashes in row 0 only.
        EXPECT_EQ(rows[row][3], row >= 2 ? "N/A" : "----------") << row;
        EXPECT_EQ(rows[row][5], row >= 1 ? "N/A" : "----------") << row;
    }
    EXPECT_EQ(rows[0][4], "----------");
    EXPECT_EQ(rows[2][4], "100.00");  // Overall is the whole
    EXPECT_EQ(DetailsColumnTitles(8000)[1], "Base [ms]");
    EXPECT_EQ(DetailsColumnTitles(0)[5], "Your [%]");
    EXPECT_EQ(DetailsRowTitles()[5], "Sellect Visibility");
}

TEST(DetailsPage, ValuesDifferencesRatiosAndUntrustedTimes) {
    Pair p;
    CBenchEntry& b = p.base;
    CBenchEntry& r = p.ref;
    b.AllFrameTime = 1000;
    b.AllVGATime = 100;
    r.AllFrameTime = 2000;
    r.AllVGATime = 50;
    b.ClearBuffer = 250;
    r.ClearBuffer = 500;
    b.PreselectObjects = 1102;  // above 1000 + 100 + 1: not trusted
    r.PreselectObjects = 10;
    b.PreselectVisibility = 0;
    r.PreselectVisibility = 40;
    CDetailsModel model;
    auto rows = model.InitItems(p.pair);
    EXPECT_EQ(rows[1][0], "1100");
    // The percentages are taken of AllFrameTime alone: 1100 of 1000 gives 110.00.
    EXPECT_EQ(rows[1][4], "110.00");
    // The difference is base minus reference, 250 - 500 = -250, and the ratio is reference by
    // base, 500 / 250 = 2.000. Each percentage uses its own total: 250 of 1000 and 500 of 2000.
    EXPECT_EQ(rows[3], (CDetailsModel::Row{"250", "500", "-250", "2.000", "25.00", "25.00"}));
    // A refused base time takes its difference, ratio and percentage with it, but the reference
    // keeps its own: 10 of 2000 is 0.50.
    EXPECT_EQ(rows[4], (CDetailsModel::Row{"ERR", "10", "N/A", "N/A", "N/A", "0.50"}));
    EXPECT_EQ(rows[5][3], "N/A");  // base time 0
    // The limit here is 2000 + 50 + 1 = 2051.
    r.RenderingPass1 = 5000;       // above the reference's limit
    rows = model.InitItems(p.pair);
    EXPECT_EQ(rows[8][1], "ERR");
    EXPECT_EQ(rows[8][3], "N/A");
    EXPECT_EQ(rows[8][5], "N/A");

    // A total of 0 keeps the previous scale.
    b.AllFrameTime = 0;
    // This must be the same model as before: its scale of 100 / 1000 = 0.1 comes from the earlier
    // calls.
    model.InitItems(p.pair);
    EXPECT_FLOAT_EQ(model.m_fBasePercent, 0.1f);
}

TEST(SystemPage, TextsOfARecord) {
    Pair p;
    CSystemInfo& s = p.base.SystemInfo;
    s.CpuType = -1;
    s.Model = -1;
    s.Stepping = -1;
    s.Family = 6;
    // The order is ways, line size, size, trace cache flag and ways code, with -1 for unknown. 256
    // ways are shown as "full-way", and a flag of 1 turns KB into K uOps.
    s.L2Cache = {8, 64, 512, 0, -1};
    s.L1CodeCache = {8, 64, 12, 1, -1};
    s.L3Cache = {256, -1, 4096, 0, -1};
    s.L1DataCache = {-1, -1, 16, 0, -1};
    auto t = SystemValueTexts(p.pair);
    EXPECT_EQ(t[1][0], "N/A, 6, N/A, N/A");
    EXPECT_EQ(t[2][0], "1794 ");
    EXPECT_EQ(t[3][0], "12 K uOps, 8-way");
    EXPECT_EQ(t[4][0], "16 KB");
    EXPECT_EQ(t[5][0], "512 KB, 8-way, 64 B line");
    EXPECT_EQ(t[6][0], "4096 KB, full-way");
    EXPECT_EQ(t[17][0], "5, 1, 2600");
    EXPECT_EQ(t[19][0], "512 ");

    // A fresh record has a cache size of 0, which is shown as a size. Only -1 gives N/A.
    CSystemInfo fresh;
    EXPECT_EQ(FormatCache(fresh.L2Cache), "0 KB");
    EXPECT_EQ(FormatCache({-1, -1, -1, 0, -1}), "N/A");
    EXPECT_EQ(FormatCpuId(fresh), "N/A");
    EXPECT_EQ(FormatOsVersion(fresh), "N/A");

    p.pair.refID = -1;
    p.pair.baseID = 0;
    p.pair.yourData = false;
    t = SystemValueTexts(p.pair);
    for (int row = 0; row < kSystemRows; ++row) {
        // Rows 15 and 18 hold no value, so they stay blank where the others say N/A.
        bool empty = row == 15 || row == 18;
        EXPECT_EQ(t[row][1], empty ? "" : "N/A") << row;
        if (row >= 7 && row <= 14) {
            EXPECT_EQ(t[row][0], "N/A") << row;
        }
    }
    EXPECT_EQ(t[0][0], "Test CPU");
    EXPECT_EQ(SystemRowTitles()[12], "3DNow![tm)");
}

}  // namespace
}  // namespace browser
