/*
 * Supplies the report list with the row titles once and with the headers and kSystemRows rows of
 * values at each update.
 */
#include "SystemPage.h"

namespace browser {
namespace {

std::vector<std::string> Titles() {
    auto titles = SystemRowTitles();
    return {titles.begin(), titles.end()};
}

}  // namespace

CSystemPage::CSystemPage(bool yourData, QWidget* parent)
    : CReportListPage(yourData, {{169, false}, {169, false}, {169, false}}, Titles(), parent) {}

void CSystemPage::InitItems() {
    // With an incomplete pair the list keeps the texts it has.
    if (!m_Pair.Complete()) return;
    // The headers are the same as on the settings page.
    auto titles = SettingsColumnTitles(m_Pair.baseID);
    for (int c = 0; c < 3; ++c) SetHeader(c, titles[static_cast<size_t>(c)]);
    auto texts = SystemValueTexts(m_Pair);
    for (int r = 0; r < kSystemRows; ++r) {
        for (int c = 0; c < 2; ++c) SetCell(r, c + 1, texts[r][c]);
    }
}

}  // namespace browser
