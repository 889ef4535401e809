/*
 * Fills a seven-column report grid: titles and column widths go to the base class at construction,
 * while InitItems writes the headers and values later, and only for a complete pair.
 */
#include "DetailsPage.h"

namespace browser {
namespace {

std::vector<std::string> Titles() {
    auto titles = DetailsRowTitles();
    return {titles.begin(), titles.end()};
}

std::vector<CReportListPage::Column> Columns() {
    std::vector<CReportListPage::Column> columns{{165, false}};
    for (int c = 1; c < 7; ++c) columns.push_back({57, true});
    return columns;
}

}  // namespace

CDetailsPage::CDetailsPage(bool yourData, QWidget* parent)
    : CReportListPage(yourData, Columns(), Titles(), parent) {}

void CDetailsPage::InitItems() {
    if (!m_Pair.Complete()) return;
    auto titles = DetailsColumnTitles(m_Pair.baseID);
    for (int c = 0; c < 7; ++c) SetHeader(c, titles[static_cast<size_t>(c)]);
    auto rows = m_Details.InitItems(m_Pair);
    for (int r = 0; r < kDetailsRows; ++r) {
        // The six values of a row land in columns 1 to 6; column 0 is not written here.
        for (int c = 0; c < 6; ++c) SetCell(r, c + 1, rows[r][c]);
    }
}

}  // namespace browser
