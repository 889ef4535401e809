#pragma once
// The database list's logic: one row description per entry that passes the
// filter, the row texts, the sort order, and what selecting, ticking,
// filtering, editing and removing do to the base and reference ids. The list
// control only shows the rows and forwards the user's actions here.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Database.h"

namespace browser {

struct CEntryDesc {
    int32_t number = 0;  // database index + 1
    int32_t id = -1;
    int32_t width = -1;
    int32_t height = -1;
    int32_t depth = -1;
    int32_t mhz = -1;  // clock rounded to tens
    int32_t mb = -1;
    float avgFps = 0;
    std::string processor = "N/A";
    std::string comment = "N/A";
    std::string scene = "N/A";
    bool isNew = false;  // row image 1: added in this run
};

inline constexpr int kListColumns = 8;

struct ListColumn {
    int titleId;
    const char* titlePrefix;  // put in front of the title
    int width;
    bool rightAligned;
    int sortField;
};
extern const std::array<ListColumn, kListColumns> kListColumnTable;
std::string ListColumnTitle(int column);

// One description per entry that passes the database's filter, in database
// order.
std::vector<CEntryDesc> BuildDescs(const CDatabase& database);
// Texts of columns 0 to 7; `total` is the number of entries in the database.
std::array<std::string, kListColumns> GetRowTexts(const CEntryDesc& desc, int32_t total);

// Sort codes: 2 + 2 × sort field, + 1 when descending.
inline constexpr int32_t kDefaultSortCode = 2;
// -1, 0 or 1 by the key chain of the code's field; an invalid code is an
// internal error. NaN frame rates sort after every number.
int CompareDescs(const CEntryDesc& a, const CEntryDesc& b, int32_t sortCode);
// The sort code after a click on a column.
int32_t SortCodeAfterClick(int32_t current, int column);
int SortFieldOf(int32_t sortCode);
bool SortDescending(int32_t sortCode);

// What the owner must be told after a list action, in this order: the
// selection (with the list's base and selected ids), the filter mode, the data.
struct ListNotify {
    bool selectionChanged = false;
    bool filterModeChanged = false;
    bool dataChanged = false;
    bool Any() const { return selectionChanged || filterModeChanged || dataChanged; }
    bool operator==(const ListNotify&) const = default;
};

class CDatabaseListModel {
  public:
    explicit CDatabaseListModel(CDatabase& database) : m_Database(database) {}

    // Rebuilds the row descriptions, sorted by the current code.
    const std::vector<CEntryDesc>& FillList();
    const std::vector<CEntryDesc>& Rows() const { return m_Rows; }

    // A row became selected.
    ListNotify OnRowSelected(int32_t id);
    // A row's check box was ticked or cleared.
    ListNotify OnRowChecked(int32_t id);
    ListNotify OnRowUnchecked(int32_t id);
    // The column header was clicked: re-sorts the rows.
    void OnColumnClick(int column);

    ListNotify ValidateSelection();
    ListNotify OnFilter();
    // These ask through the prompts; they act only with a selected entry.
    ListNotify OnRemoveEntry();
    ListNotify OnEditComment();
    ListNotify OnEditCPUFreq();

    int32_t m_nSelID = -1;
    int32_t m_nBaseID = 0;
    int32_t m_nSortCode = kDefaultSortCode;
    bool m_bFilterNotePending = true;

  private:
    void SortRows();
    CDatabase& m_Database;
    std::vector<CEntryDesc> m_Rows;
};

}  // namespace browser
