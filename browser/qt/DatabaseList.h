#pragma once
// The list of database entries in the upper half of the main dialog. The
// selected row is the reference entry, the ticked row the base entry (no
// tick: Your System). A right click offers the settings filter, editing the
// selected entry's comment or processor clock, and removing it. Every change
// is told to the owner by a signal; the logic is the core's list model.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QTableView>
#include <array>
#include <vector>

#include "Database.h"
#include "DatabaseListModel.h"

namespace browser {

class CDatabaseList;

// The rows as Qt's view asks for them.
class CDatabaseListTable : public QAbstractTableModel {
  public:
    explicit CDatabaseListTable(CDatabaseList* list);

    void Rebuild(const std::vector<CEntryDesc>& rows, int32_t total);
    void ChecksChanged();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  private:
    CDatabaseList* m_pList;
    std::vector<std::array<QString, kListColumns>> m_Texts;
    QIcon m_EntryIcon;
    QIcon m_NewEntryIcon;
};

// The header draws the sort mark of the sorted column: at the right end of a
// left-aligned column, at the left of a right-aligned one.
class CListHeader : public QHeaderView {
  public:
    explicit CListHeader(QWidget* parent);
    void SetSortMark(int column, bool descending);
    int SortColumn() const { return m_nColumn; }
    bool SortDescending() const { return m_bDescending; }

  protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

  private:
    int m_nColumn = -1;
    bool m_bDescending = false;
    QPixmap m_Marks[2];  // ascending, descending
};

class CDatabaseList : public QTableView {
    Q_OBJECT

  public:
    CDatabaseList(CDatabase& database, QWidget* parent);

    // Once, after the owner has placed the list: header, columns, images.
    void InitColumns();
    // Rebuilds every row from the database.
    void FillList();
    // Drops a base or reference entry that is gone (the owner refills next).
    void ValidateSelection();

    // The popup menu's commands.
    void OnFilter();
    void OnRemoveEntry();
    void OnEditComment();
    void OnEditCPUFreq();
    void OnColumnClick(int column);
    // The popup menu's items, their states set for the current selection.
    void PopulateMenu(QMenu& menu);

    // A row's check box changed (by mouse, keyboard or the program).
    void OnCheckToggled(int row, bool checked);
    void SetRowChecked(int row, bool checked);

    CDatabaseListModel& Model() { return m_Model; }
    const CDatabaseListModel& Model() const { return m_Model; }
    CDatabase& Database() { return m_Database; }
    int RowCount() const { return static_cast<int>(m_Model.Rows().size()); }
    QString CellText(int row, int column) const;
    bool RowChecked(int row) const;
    bool RowSelected(int row) const;
    CListHeader* Header() const { return m_pHeader; }

  signals:
    // The base or the reference changed: base id (0 = Your System) and
    // reference id (-1 = none).
    void comparisonChanged(int baseID, int refID);
    void filterModeChanged();
    void entryChanged();

  protected:
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Shows the model's rows again, keeping the selected row selected.
    void Rebuild();
    void SetHeaderImages();
    void Notify(const ListNotify& notify);
    bool OnCheckIndicator(const QPoint& pos, int& row) const;

    CDatabase& m_Database;
    CDatabaseListModel m_Model;
    CDatabaseListTable* m_pTable;
    CListHeader* m_pHeader;
    bool m_bFilled = false;
    // The press went to a check box; its release is ours too.
    bool m_bCheckPress = false;
};

}  // namespace browser
