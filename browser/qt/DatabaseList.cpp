/*
 * Shows the rows of m_Model as a Qt table and turns clicks, keys and menu commands into calls on
 * that model. A command changes the model first, then the table is brought up to date, and Notify
 * emits the signals last, so receivers find the list current. Two choices are kept apart: the
 * ticked row is m_nBaseID, the selected row m_nSelID. While m_bFilled is false, selection and tick
 * changes do not reach the model. InitColumns has to run before the list can be filled.
 */
#include "DatabaseList.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include "BrowserArt.h"
#include "QtText.h"
#include "TopLevel.h"

namespace browser {

// --- rows ------------------------------------------------------------------

CDatabaseListTable::CDatabaseListTable(CDatabaseList* list)
    : QAbstractTableModel(list),
      m_pList(list),
      m_EntryIcon(EntryIcon(false)),
      m_NewEntryIcon(EntryIcon(true)) {}

// The texts of all rows are made here once, so painting only looks them up. The reset makes
// attached views drop their selection, which is why CDatabaseList::Rebuild selects the row again
// afterwards.
void CDatabaseListTable::Rebuild(const std::vector<CEntryDesc>& rows, int32_t total) {
    beginResetModel();
    m_Texts.clear();
    m_Texts.reserve(rows.size());
    for (const CEntryDesc& row : rows) {
        auto texts = GetRowTexts(row, total);
        std::array<QString, kListColumns> shown;
        for (int c = 0; c < kListColumns; ++c) shown[c] = ToQt(texts[c]);
        m_Texts.push_back(std::move(shown));
    }
    endResetModel();
}

// Ticks are not stored but worked out in data() from the base id, so after a change of base it is
// enough to have column 0 read again. With no rows there is no valid index range to announce.
void CDatabaseListTable::ChecksChanged() {
    if (m_Texts.empty()) return;
    emit dataChanged(index(0, 0), index(static_cast<int>(m_Texts.size()) - 1, 0),
                     {Qt::CheckStateRole});
}

// A valid parent asks for the children of a cell; a flat table has none.
int CDatabaseListTable::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_Texts.size());
}

int CDatabaseListTable::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kListColumns;
}

QVariant CDatabaseListTable::data(const QModelIndex& index, int role) const {
    const int row = index.row(), column = index.column();
    if (!index.isValid() || row >= static_cast<int>(m_Texts.size())) return {};
    // The texts are a copy, while these rows are the model's current ones, and the two differ
    // between a change of the model and the next Rebuild. If five texts stand against four
    // remaining rows, row 4 gets an empty value instead of a read past the end.
    const auto& rows = m_pList->Model().Rows();
    if (row >= static_cast<int>(rows.size())) return {};
    const CEntryDesc& desc = rows[static_cast<size_t>(row)];
    switch (role) {
        case Qt::DisplayRole:
            return m_Texts[static_cast<size_t>(row)][static_cast<size_t>(column)];
        case Qt::TextAlignmentRole: {
            bool right = kListColumnTable[static_cast<size_t>(column)].rightAligned;
            return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
        }
        case Qt::DecorationRole:
            if (column == 0) return desc.isNew ? m_NewEntryIcon : m_EntryIcon;
            return {};
        case Qt::CheckStateRole:
            if (column != 0) return {};
            // Base id 0 means that no base is chosen, so no row is shown as ticked then.
            return m_pList->Model().m_nBaseID != 0 && desc.id == m_pList->Model().m_nBaseID
                       ? Qt::Checked
                       : Qt::Unchecked;
        default:
            return {};
    }
}

QVariant CDatabaseListTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kListColumns) return {};
    if (role == Qt::DisplayRole) return ToQt(ListColumnTitle(section));
    if (role == Qt::TextAlignmentRole) {
        bool right = kListColumnTable[static_cast<size_t>(section)].rightAligned;
        return QVariant::fromValue(Qt::AlignVCenter | (right ? Qt::AlignRight : Qt::AlignLeft));
    }
    return {};
}

Qt::ItemFlags CDatabaseListTable::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
    return flags;
}

// Nothing is stored here. The request goes to the list, which passes it to its model, and the tick
// is later read back through data().
bool CDatabaseListTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || index.column() != 0) return false;
    m_pList->OnCheckToggled(index.row(), value.toInt() == Qt::Checked);
    return true;
}

// --- header ----------------------------------------------------------------

CListHeader::CListHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_Marks{SortMark(false), SortMark(true)} {}

// Column -1 matches no section and so removes the mark.
void CListHeader::SetSortMark(int column, bool descending) {
    m_nColumn = column;
    m_bDescending = descending;
    viewport()->update();
}

void CListHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    // Saving and restoring keeps whatever the base class sets on the painter from affecting the
    // mark drawn after it.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (logicalIndex != m_nColumn || logicalIndex < 0 || logicalIndex >= kListColumns) return;
    const QPixmap& mark = m_Marks[m_bDescending ? 1 : 0];
    const bool right = kListColumnTable[static_cast<size_t>(logicalIndex)].rightAligned;
    // The mark goes to the end opposite the title's alignment, to keep clear of the text.
    const int x = right ? rect.left() + 2 : rect.right() - mark.width() - 2;
    painter->drawPixmap(x, rect.center().y() - mark.height() / 2, mark);
}

// --- list ------------------------------------------------------------------

CDatabaseList::CDatabaseList(CDatabase& database, QWidget* parent)
    : QTableView(parent), m_Database(database), m_Model(database) {
    // Both objects are only created here and attached in InitColumns. Until then selectionModel()
    // is null, which FillList, Rebuild and RowSelected test for.
    m_pTable = new CDatabaseListTable(this);
    m_pHeader = new CListHeader(this);
}

void CDatabaseList::InitColumns() {
    setHorizontalHeader(m_pHeader);
    setModel(m_pTable);
    m_pHeader->setSectionsClickable(true);
    m_pHeader->setHighlightSections(false);
    m_pHeader->setStretchLastSection(false);
    m_pHeader->setSectionResizeMode(QHeaderView::Interactive);
    // The widths can be set only after setModel: before it the header has no sections to resize.
    for (int c = 0; c < kListColumns; ++c) {
        setColumnWidth(c, kListColumnTable[static_cast<size_t>(c)].width);
    }
    // The entry column holds a check box, an image and "000/000 "; it grows
    // where the font is wider than the one its width was chosen for.
    const int entryWidth = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this) + 16 +
                           fontMetrics().horizontalAdvance("000/000 ") + 24;
    setColumnWidth(0, std::max(columnWidth(0), entryWidth));
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 4);
    verticalHeader()->setDefaultSectionSize(std::max(fontMetrics().height() + 4, 18));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    setWordWrap(false);
    setIconSize(QSize(16, 16));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(m_pHeader, &QHeaderView::sectionClicked, this,
            [this](int column) { RunGuarded([&] { OnColumnClick(column); }); });
    SetHeaderImages();
}

void CDatabaseList::FillList() {
    if (!selectionModel()) return;  // no columns yet
    m_Model.FillList();
    Rebuild();
}

// Copies the model's rows into the table and selects the row of m_nSelID again. If that entry is
// not among the rows, none is selected and the id stays as it is.
void CDatabaseList::Rebuild() {
    if (!selectionModel()) return;
    // Setting the current index below triggers selectionChanged; the cleared flag keeps that from
    // being taken for a choice by the user.
    m_bFilled = false;
    m_pTable->Rebuild(m_Model.Rows(), m_Database.Count());
    const auto& rows = m_Model.Rows();
    for (size_t k = 0; k < rows.size(); ++k) {
        if (rows[k].id == m_Model.m_nSelID) {
            QModelIndex index = m_pTable->index(static_cast<int>(k), 0);
            selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            break;
        }
    }
    m_bFilled = true;
}

// The sort code holds both field and direction. The mark goes to the first column with that field,
// or is removed if no column sorts by it.
void CDatabaseList::SetHeaderImages() {
    const int field = SortFieldOf(m_Model.m_nSortCode);
    for (int c = 0; c < kListColumns; ++c) {
        if (kListColumnTable[static_cast<size_t>(c)].sortField == field) {
            m_pHeader->SetSortMark(c, SortDescending(m_Model.m_nSortCode));
            return;
        }
    }
    m_pHeader->SetSortMark(-1, false);
}

// One command can set several flags, so each is tested by itself. The comparison is announced
// first.
void CDatabaseList::Notify(const ListNotify& notify) {
    if (notify.selectionChanged) emit comparisonChanged(m_Model.m_nBaseID, m_Model.m_nSelID);
    if (notify.filterModeChanged) emit filterModeChanged();
    if (notify.dataChanged) emit entryChanged();
}

void CDatabaseList::ValidateSelection() {
    Notify(m_Model.ValidateSelection());
}

void CDatabaseList::OnColumnClick(int column) {
    m_Model.OnColumnClick(column);
    // The selected entry is found again by its id, so the selection follows it to its new row.
    Rebuild();
    SetHeaderImages();
}

void CDatabaseList::OnFilter() {
    ListNotify notify = m_Model.OnFilter();
    Rebuild();
    Notify(notify);
}

void CDatabaseList::OnRemoveEntry() {
    // The list is rebuilt whatever the result says, as in OnFilter; the two edit commands skip it
    // when nothing is reported.
    ListNotify notify = m_Model.OnRemoveEntry();
    Rebuild();
    Notify(notify);
}

void CDatabaseList::OnEditComment() {
    ListNotify notify = m_Model.OnEditComment();
    if (!notify.Any()) return;
    Rebuild();
    Notify(notify);
}

void CDatabaseList::OnEditCPUFreq() {
    ListNotify notify = m_Model.OnEditCPUFreq();
    if (!notify.Any()) return;
    Rebuild();
    Notify(notify);
}

// Fills the menu for the current state. A selection id of -1 means that no entry is selected,
// which disables the three commands that act on one; the filter can be switched at any time.
void CDatabaseList::PopulateMenu(QMenu& menu) {
    const bool selected = m_Model.m_nSelID != -1;
    auto add = [&](int textId, bool enabled, void (CDatabaseList::*command)()) {
        QAction* action = menu.addAction(Str(textId));
        action->setEnabled(enabled);
        // `command` is captured by value because the action fires after `add` has returned.
        connect(action, &QAction::triggered, this,
                [this, command] { RunGuarded([&] { (this->*command)(); }); });
        return action;
    };
    QAction* filter = add(212, true, &CDatabaseList::OnFilter);
    filter->setCheckable(true);
    // Setting the check mark does not emit triggered, so preparing the menu does not run the
    // filter command.
    filter->setChecked(m_Database.m_bFilter);
    add(224, selected, &CDatabaseList::OnEditComment);
    add(kStrEditCpuFrequency, selected, &CDatabaseList::OnEditCPUFreq);
    add(211, selected, &CDatabaseList::OnRemoveEntry);
}

void CDatabaseList::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    PopulateMenu(menu);
    QPoint at = event->globalPos();
    // Centres the menu horizontally on the pointer.
    at.rx() -= menu.sizeHint().width() / 2;
    // exec returns only once the menu has closed, so the menu can live on the stack.
    menu.exec(at);
    event->accept();
}

// Each change of a tick ends here, from the mouse, the space key or setData. The bounds test
// covers a row number that no longer fits the list.
void CDatabaseList::OnCheckToggled(int row, bool checked) {
    if (!m_bFilled || row < 0 || row >= RowCount()) return;
    RunGuarded([&] {
        // The id is taken before the model is called, because afterwards the same row number may
        // stand for another entry.
        const int32_t id = m_Model.Rows()[static_cast<size_t>(row)].id;
        const bool filterBefore = m_Database.m_bFilter;
        ListNotify notify = checked ? m_Model.OnRowChecked(id) : m_Model.OnRowUnchecked(id);
        if (m_Database.m_bFilter != filterBefore) {
            Rebuild();  // the filter went off: more rows
        } else {
            // With the same rows still shown, updating the ticks is enough, and the view keeps its
            // selection and scroll position.
            m_pTable->ChecksChanged();
        }
        Notify(notify);
    });
}

// Takes the same way through setData as a change made by the view, so the guards in OnCheckToggled
// apply here too.
void CDatabaseList::SetRowChecked(int row, bool checked) {
    m_pTable->setData(m_pTable->index(row, 0), checked ? Qt::Checked : Qt::Unchecked,
                      Qt::CheckStateRole);
}

void CDatabaseList::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    // A change that only deselects is not passed on, so the model keeps its selected id.
    if (!m_bFilled || selected.isEmpty()) return;
    // Whole rows are selected, one at a time, so each index in the selection has the same row and
    // the first will do.
    const int row = selected.indexes().first().row();
    if (row < 0 || row >= RowCount()) return;
    RunGuarded([&] { Notify(m_Model.OnRowSelected(m_Model.Rows()[static_cast<size_t>(row)].id)); });
}

// Asks the style where it draws the check box in the cell under `pos`. `row` is written only on a
// hit.
bool CDatabaseList::OnCheckIndicator(const QPoint& pos, int& row) const {
    QModelIndex index = indexAt(pos);
    if (!index.isValid() || index.column() != 0) return false;
    QStyleOptionViewItem option;
    const_cast<CDatabaseList*>(this)->initViewItemOption(&option);
    option.rect = visualRect(index);
    // The option is not filled from the model here, so the style has to be told that the cell has
    // a check box; otherwise it would reserve no place for one.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    QRect check = style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
    if (!check.contains(pos)) return false;
    row = index.row();
    return true;
}

void CDatabaseList::mousePressEvent(QMouseEvent* event) {
    // A right click only opens the menu, and ticking a check box does not
    // select the row: the base and the reference are chosen apart.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    int row = -1;
    if (event->button() == Qt::LeftButton && OnCheckIndicator(event->position().toPoint(), row)) {
        // Remembers that this press was used up here, so that the matching release is swallowed as
        // well.
        m_bCheckPress = true;
        SetRowChecked(row, !RowChecked(row));
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

void CDatabaseList::mouseReleaseEvent(QMouseEvent* event) {
    // The view would toggle the check box once more on the release.
    if (m_bCheckPress && event->button() == Qt::LeftButton) {
        m_bCheckPress = false;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void CDatabaseList::keyPressEvent(QKeyEvent* event) {
    // Space ticks the current row, whichever cell of it is current.
    const QModelIndex current = currentIndex();
    // Space with a modifier key is left to the view's own handling.
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier &&
        current.isValid()) {
        SetRowChecked(current.row(), !RowChecked(current.row()));
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

// Reads through data(), so it returns the text as shown; a cell outside the table gives an empty
// string.
QString CDatabaseList::CellText(int row, int column) const {
    return m_pTable->data(m_pTable->index(row, column), Qt::DisplayRole).toString();
}

// A row outside the table counts as not ticked, since its empty value converts to 0.
bool CDatabaseList::RowChecked(int row) const {
    return m_pTable->data(m_pTable->index(row, 0), Qt::CheckStateRole).toInt() == Qt::Checked;
}

bool CDatabaseList::RowSelected(int row) const {
    return selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
}

}  // namespace browser
