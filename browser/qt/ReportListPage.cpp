/*
 * Builds a read-only table whose size, headers and cells are fixed in the constructor; later calls
 * only change texts in it. A derived page gives the columns and row titles at construction,
 * SetData stores the pair, and UpdatePage runs the page's own InitItems, which writes through
 * SetHeader and SetCell. Texts come in as Windows-1252 and are turned into Unicode on the way into
 * an item.
 */
#include "ReportListPage.h"

#include <QHeaderView>

#include "DialogUnits.h"
#include "QtText.h"

namespace browser {
namespace {

Qt::Alignment AlignmentOf(bool right) {
    return Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft);
}

}  // namespace

CReportListPage::CReportListPage(bool yourData, const std::vector<Column>& columns,
                                 const std::vector<std::string>& rowTitles, QWidget* parent)
    : QWidget(parent), m_Columns(columns) {
    // Set before a pair arrives, because SetData carries this flag over from the old pair to the
    // new one.
    m_Pair.yourData = yourData;
    setFont(DialogFont());
    setFixedSize(DuX(362), DuY(150));
    m_pList = new QTableWidget(static_cast<int>(rowTitles.size()), static_cast<int>(columns.size()),
                               this);
    m_pList->setGeometry(DuRect(4, 8, 353, 134));
    m_pList->verticalHeader()->hide();
    m_pList->verticalHeader()->setDefaultSectionSize(m_pList->fontMetrics().height() + 4);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setShowGrid(true);
    m_pList->setWordWrap(false);
    m_pList->horizontalHeader()->setStretchLastSection(false);
    m_pList->horizontalHeader()->setHighlightSections(false);
    for (size_t c = 0; c < columns.size(); ++c) {
        const int column = static_cast<int>(c);
        m_pList->setColumnWidth(column, columns[c].width);
        // Every header and cell gets its item now, even an empty one: SetHeader and SetCell write
        // into existing items and make none. The table owns them.
        auto* header = new QTableWidgetItem(QString());
        header->setTextAlignment(AlignmentOf(columns[c].rightAligned));
        m_pList->setHorizontalHeaderItem(column, header);
        for (size_t r = 0; r < rowTitles.size(); ++r) {
            auto* item = new QTableWidgetItem(c == 0 ? ToQt(rowTitles[r]) : QString());
            item->setTextAlignment(AlignmentOf(columns[c].rightAligned));
            m_pList->setItem(static_cast<int>(r), column, item);
        }
    }
}

void CReportListPage::SetData(const ComparisonPair& pair) {
    const bool yourData = m_Pair.yourData;
    m_Pair = pair;
    m_Pair.yourData = yourData;
}

void CReportListPage::SetHeader(int column, const std::string& title) {
    m_pList->horizontalHeaderItem(column)->setText(ToQt(title));
}

void CReportListPage::SetCell(int row, int column, const std::string& text) {
    m_pList->item(row, column)->setText(ToQt(text));
}

QString CReportListPage::CellText(int row, int column) const {
    const QTableWidgetItem* item = m_pList->item(row, column);
    // The item is null for a place outside the table, which reads as empty text.
    return item ? item->text() : QString();
}

QString CReportListPage::HeaderText(int column) const {
    const QTableWidgetItem* item = m_pList->horizontalHeaderItem(column);
    return item ? item->text() : QString();
}

}  // namespace browser
