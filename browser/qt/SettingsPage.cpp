/*
 * Fills the report list with three headers and eight rows of two values each, whenever the pair is
 * complete.
 */
#include "SettingsPage.h"

namespace browser {
namespace {

std::vector<std::string> Titles() {
    auto titles = SettingsRowTitles();
    return {titles.begin(), titles.end()};
}

}  // namespace

CSettingsPage::CSettingsPage(bool yourData, QWidget* parent)
    : CReportListPage(yourData, {{169, false}, {169, false}, {169, false}}, Titles(), parent) {}

void CSettingsPage::InitItems() {
    if (!m_Pair.Complete()) return;
    auto titles = SettingsColumnTitles(m_Pair.baseID);
    for (int c = 0; c < 3; ++c) SetHeader(c, titles[static_cast<size_t>(c)]);
    auto texts = SettingsValueTexts(m_Pair);
    for (int r = 0; r < 8; ++r) {
        // Column 0 holds the row titles from the constructor, so value 0 goes to column 1 and
        // value 1 to column 2.
        for (int c = 0; c < 2; ++c) SetCell(r, c + 1, texts[r][c]);
    }
}

}  // namespace browser
