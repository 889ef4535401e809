#pragma once
// A tab that compares the two entries in a report list: the settings, details
// and system pages. The page owns the list, its columns and rows; the texts
// come from the core.

#include <QTableWidget>
#include <QWidget>

#include "PageTexts.h"

namespace browser {

class CReportListPage : public QWidget {
  public:
    struct Column {
        int width;
        bool rightAligned;
    };
    // A list at 4, 8 of 353 × 134 dialog units with these columns and the
    // row titles in column 0.
    CReportListPage(bool yourData, const std::vector<Column>& columns,
                    const std::vector<std::string>& rowTitles, QWidget* parent);

    void SetData(const ComparisonPair& pair);
    void UpdatePage() { InitItems(); }

    QTableWidget* List() const { return m_pList; }
    QString CellText(int row, int column) const;
    QString HeaderText(int column) const;

  protected:
    // Fills the header titles and value texts when both entries are set.
    virtual void InitItems() = 0;
    void SetHeader(int column, const std::string& title);
    void SetCell(int row, int column, const std::string& text);

    ComparisonPair m_Pair;

  private:
    QTableWidget* m_pList;
    std::vector<Column> m_Columns;
};

}  // namespace browser
