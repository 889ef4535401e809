// The results page's bars drawn where the core puts them, and the report
// pages' texts.

#include <gtest/gtest.h>

#include "DetailsPage.h"
#include "DialogUnits.h"
#include "ResultsPage.h"
#include "SettingsPage.h"
#include "SystemPage.h"
#include "UiTestSupport.h"

namespace browser {
namespace {

using uitest::App;

// Two tests build benchmark entries in memory, join them in a ComparisonPair and hand that to the
// pages through SetData, then UpdatePage, before reading anything back. The first works out each
// bar again with the core's InnerRect, BarEnd and BarScale, compares the rectangles, then samples
// a grabbed image with Near, which passes only if red, green and blue each lie within the
// tolerance. The second reads headers and cells of three report pages that share one pair without
// a reference. The pair holds pointers, so the entries are declared before it and outlive its use.
bool Near(QRgb pixel, QColor colour, int tolerance) {
    return std::abs(qRed(pixel) - colour.red()) <= tolerance &&
           std::abs(qGreen(pixel) - colour.green()) <= tolerance &&
           std::abs(qBlue(pixel) - colour.blue()) <= tolerance;
}

TEST(ResultsPage, BarsAreDrawnWhereTheCorePutsThem) {
    App();
    const CBenchEntry base = uitest::Run("A", 2000, 40.0f), ref = uitest::Run("B", 2000, 20.0f);
    ComparisonPair pair{&base, &ref, 8000, 8001, true};
    CResultsPage page(true, nullptr);
    page.SetData(pair);
    page.UpdatePage();
    const float scale = BarScale(pair);
    ASSERT_EQ(page.BarScaleValue(), ref.MaxFPS);

    const std::vector<CResultsPage::Bar> bars = page.Bars();
    ASSERT_EQ(bars.size(), 6u);
    const float values[6] = {base.AvgFPS, base.MinFPS, base.MaxFPS,
                             ref.AvgFPS,  ref.MinFPS,  ref.MaxFPS};
    // The first three bars belong to the base and the last three to the reference, in the order
    // average, minimum, maximum. For i = 4, i >= 3 picks the reference and 4 % 3 = 1 its minimum,
    // matching values[4].
    for (int i = 0; i < 6; ++i) {
        const BrowserRect inner = InnerRect(page.BarFrame(i >= 3, i % 3));
        const int32_t end = *BarEnd(inner.left, inner.right, values[i], scale);
        EXPECT_EQ(bars[static_cast<size_t>(i)].rect,
                  QRect(inner.left, inner.top, end - inner.left, inner.bottom - inner.top))
            << i;
    }
    // The faster entry's maximum fills its frame, 2 pixels inside the border.
    const BrowserRect refMax = InnerRect(page.BarFrame(true, 2));
    // QRect::right() is the last pixel inside, while BrowserRect's right is one past it, hence the
    // + 1: left 10 and width 50 give right() 59 and an edge of 60.
    EXPECT_EQ(bars[5].rect.right() + 1, refMax.right);
    EXPECT_EQ(refMax.right, page.BarFrame(true, 2)->geometry().right() - 1);

    // Painted: black at the left, the colour at the end, nothing after it.
    const QImage shot = page.grab().toImage();
    const QRect avg = bars[0].rect;
    const int mid = avg.center().y();
    EXPECT_TRUE(Near(shot.pixel(avg.left(), mid), Qt::black, 8));
    EXPECT_TRUE(Near(shot.pixel(avg.right(), mid), QColor(255, 127, 127), 12));
    // One channel more than 60 off is enough here, so the wide tolerance makes this check
    // stricter, not looser.
    EXPECT_FALSE(Near(shot.pixel(avg.right() + 2, mid), QColor(255, 127, 127), 60));
    EXPECT_TRUE(Near(shot.pixel(bars[5].rect.right(), bars[5].rect.center().y()),
                     QColor(127, 127, 255), 12));

    EXPECT_EQ(page.ValueText(false, 0).toStdString(),
              FloatFieldText(RoundDecimals(base.AvgFPS, 2)));
    EXPECT_EQ(page.ValueText(true, 2).toStdString(), FloatFieldText(RoundDecimals(ref.MaxFPS, 2)));
    EXPECT_EQ(page.BaseLabel(1), "Base System");

    // Without a reference: the base's bars on the base's own scale, zeros.
    pair.refID = -1;
    // The missing reference is an empty entry rather than a null pointer; refID -1 goes with it.
    CBenchEntry none;
    pair.ref = &none;
    page.SetData(pair);
    page.UpdatePage();
    ASSERT_EQ(page.Bars().size(), 3u);
    EXPECT_EQ(page.Bars()[2].rect.right() + 1, InnerRect(page.BarFrame(false, 2)).right);
    EXPECT_EQ(page.ValueText(true, 0), "0");

    // Your System without a log result: no bars at all.
    pair.baseID = 0;
    CResultsPage empty(false, nullptr);
    empty.SetData(pair);
    empty.UpdatePage();
    EXPECT_TRUE(empty.Bars().empty());
    EXPECT_EQ(empty.BaseLabel(0), "Your System");
}

TEST(ReportPages, TextsOfBothEntries) {
    App();
    CBenchEntry base = uitest::Run("Alpha CPU", 2400, 40.0f);
    // The expected text below shows the order: 8 ways, 64 byte lines, 512 KB.
    base.SystemInfo.L2Cache = {8, 64, 512, 0, -1};
    CBenchEntry none;
    ComparisonPair pair{&base, &none, 0, -1, true};

    CSettingsPage settings(true, nullptr);
    settings.SetData(pair);
    settings.UpdatePage();
    EXPECT_EQ(settings.HeaderText(1), "Your System");
    EXPECT_EQ(settings.CellText(1, 0), "Screenmode");
    EXPECT_EQ(settings.CellText(1, 1), "640 x 480 x 32");
    EXPECT_EQ(settings.CellText(2, 1), "Yes");
    EXPECT_EQ(settings.CellText(4, 1), "No");
    EXPECT_EQ(settings.CellText(4, 2), "N/A");

    CDetailsPage details(true, nullptr);
    details.SetData(pair);
    details.UpdatePage();
    EXPECT_EQ(details.List()->columnCount(), 7);
    EXPECT_EQ(details.List()->rowCount(), 17);
    EXPECT_EQ(details.HeaderText(5), "Your [%]");
    EXPECT_EQ(details.CellText(2, 5), "100.00");
    EXPECT_EQ(details.CellText(0, 4), "----------");
    EXPECT_EQ(details.CellText(2, 4), "N/A");

    CSystemPage system(true, nullptr);
    system.SetData(pair);
    system.UpdatePage();
    EXPECT_EQ(system.List()->rowCount(), 20);
    EXPECT_EQ(system.CellText(0, 1), "Alpha CPU");
    EXPECT_EQ(system.CellText(5, 1), "512 KB, 8-way, 64 B line");
    // An absent reference does not read "N/A" in every row: row 15 stays blank while row 16 has
    // it.
    EXPECT_EQ(system.CellText(15, 2), "");
    EXPECT_EQ(system.CellText(16, 2), "N/A");
}

}  // namespace
}  // namespace browser
