/*
 * Turns database entries into sorted list rows and user actions into changes of the base id, the
 * selected id, the filter and the entries. Rows are copies: BuildDescs takes them from the entries
 * that pass the filter, SortRows orders them by m_nSortCode, and FillList runs both. A handler
 * that changes the entries or the filter must therefore call FillList afterwards, or the rows go
 * stale. Handlers don't call the owner; they return a ListNotify that tells it what to refresh. An
 * id of -1 means nothing is selected, a base id of 0 means no base entry.
 */
#include "DatabaseListModel.h"

#include <algorithm>
#include <cmath>

#include "BrowserErrors.h"
#include "BrowserStrings.h"
#include "NumberText.h"

namespace browser {
namespace {

enum Key { kNumber, kScene, kProcessor, kMhz, kWidth, kHeight, kDepth, kAvgFps, kMb, kComment };

// The row is the sort field, the columns are the keys in the order they are tried. Each row holds
// all ten keys, and the entry number is the last resort except in row 0, where it leads. As
// numbers are unique within a list, two different rows never compare equal.
constexpr int kKeyChains[8][10] = {
    {kNumber, kScene, kProcessor, kMhz, kWidth, kHeight, kDepth, kAvgFps, kMb, kComment},
    {kScene, kProcessor, kMhz, kWidth, kHeight, kDepth, kAvgFps, kMb, kComment, kNumber},
    {kProcessor, kMhz, kScene, kWidth, kHeight, kDepth, kAvgFps, kMb, kComment, kNumber},
    {kMhz, kProcessor, kScene, kWidth, kHeight, kDepth, kAvgFps, kMb, kComment, kNumber},
    {kMb, kScene, kProcessor, kMhz, kWidth, kHeight, kDepth, kAvgFps, kComment, kNumber},
    {kWidth, kHeight, kDepth, kScene, kProcessor, kMhz, kAvgFps, kMb, kComment, kNumber},
    {kAvgFps, kScene, kProcessor, kMhz, kWidth, kHeight, kDepth, kMb, kComment, kNumber},
    {kComment, kScene, kProcessor, kMhz, kWidth, kHeight, kDepth, kAvgFps, kMb, kNumber},
};

int Ascending(int32_t a, int32_t b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A total order on floats: NaN after every number, NaNs equal.
int Ascending(float a, float b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    // Without this branch a NaN would compare equal to every number, which breaks the strict weak
    // ordering std::stable_sort relies on.
    if (na || nb) return na == nb ? 0 : (na ? 1 : -1);
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Byte by byte as unsigned bytes, capitals before small letters.
int Ascending(const std::string& a, const std::string& b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int CompareKey(const CEntryDesc& a, const CEntryDesc& b, int key) {
    switch (key) {
        case kNumber:
            return Ascending(a.number, b.number);
        case kScene:
            return Ascending(a.scene, b.scene);
        case kProcessor:
            return Ascending(a.processor, b.processor);
        case kMhz:
            return Ascending(a.mhz, b.mhz);
        case kWidth:
            return Ascending(a.width, b.width);
        case kHeight:
            return Ascending(a.height, b.height);
        case kDepth:
            return Ascending(a.depth, b.depth);
        case kAvgFps:
            return Ascending(a.avgFps, b.avgFps);
        case kMb:
            return Ascending(a.mb, b.mb);
        case kComment:
            return Ascending(a.comment, b.comment);
        default:
            throw CError(1, "CDatabaseList::Sort #02");
    }
}

ListNotify Selection() {
    return {true, false, false};
}
ListNotify FilterMode() {
    return {false, true, false};
}
ListNotify Data() {
    return {false, false, true};
}

// -1 marks a value that isn't known; other values, 0 included, are shown as numbers.
std::string IntOrNA(int32_t value) {
    return value == -1 ? LoadString(kStrNotAvailable) : FormatInt(value);
}

}  // namespace

// The last value of a column is its row in kKeyChains, not its position: columns 4, 5 and 6 sort
// by fields 5, 6 and 4. Reordering columns must keep each field with its column.
const std::array<ListColumn, kListColumns> kListColumnTable = {{
    {111, "", 82, true, 0},
    {226, "", 74, false, 1},
    {76, "", 120, false, 2},
    {109, "~", 72, true, 3},
    {231, "", 100, true, 5},
    {203, "", 82, true, 6},
    {118, "", 68, true, 4},
    {202, "", 380, false, 7},
}};

std::string ListColumnTitle(int column) {
    if (column < 0 || column >= kListColumns) return {};
    const ListColumn& c = kListColumnTable[static_cast<size_t>(column)];
    return std::string(c.titlePrefix) + LoadString(c.titleId);
}

std::vector<CEntryDesc> BuildDescs(const CDatabase& database) {
    std::vector<CEntryDesc> descs;
    const auto& entries = database.Entries();
    descs.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const CBenchEntry& e = entries[i];
        if (!database.MatchesFilter(e)) continue;
        CEntryDesc d;
        // Numbers count database positions, not visible rows. If only the entries at index 0 and 2
        // pass the filter, the rows are numbered 1 and 3.
        d.number = static_cast<int32_t>(i) + 1;
        d.id = e.ID;
        d.width = e.Settings.Screen_X_Size;
        d.height = e.Settings.Screen_Y_Size;
        d.depth = e.Settings.Screen_Bitdepth;
        // The list also sorts by this rounded clock, so entries that round to the same value are
        // ordered by the next key of the chain.
        d.mhz = RoundToTens(e.SystemInfo.ClockMHz);
        d.mb = e.SystemInfo.MemoryMB;
        d.avgFps = e.AvgFPS;
        d.processor = e.SystemInfo.CpuName;
        d.comment = e.Comment;
        d.scene = e.Settings.ActSceneName;
        d.isNew = e.IsNew;
        descs.push_back(std::move(d));
    }
    return descs;
}

std::array<std::string, kListColumns> GetRowTexts(const CEntryDesc& d, int32_t total) {
    std::string height = IntOrNA(d.height);
    // Shorter heights get two spaces in front, so 1024 by 768 reads "1024 x   768". An unknown
    // height is left out because -1 would pass the test for less than 1000.
    if (d.height != -1 && d.height < 1000) height = "  " + height;
    return {FormatIntPadded(d.number, 3) + "/" + FormatIntPadded(total, 3) + " ",
            d.scene,
            d.processor,
            IntOrNA(d.mhz),
            IntOrNA(d.width) + " x " + height,
            FormatFixed(d.avgFps, 2),
            IntOrNA(d.mb),
            d.comment};
}

// Undoes the coding 2 + 2 × field + direction: code 9 gives field 3, and the remainder 1 means
// descending. Meaningful for codes 2 to 17, which CompareDescs checks before it asks.
int SortFieldOf(int32_t sortCode) {
    return (sortCode - 2) / 2;
}
bool SortDescending(int32_t sortCode) {
    return (sortCode - 2) % 2 == 1;
}

int CompareDescs(const CEntryDesc& a, const CEntryDesc& b, int32_t sortCode) {
    if (sortCode < 2 || sortCode > 17) throw CError(1, "CDatabaseList::MySortFunc");
    const int field = SortFieldOf(sortCode);
    const int sign = SortDescending(sortCode) ? -1 : 1;
    for (int key : kKeyChains[field]) {
        // The first key that differs decides. The sign applies to whichever key that is, so
        // descending order is the exact mirror of ascending, tie-breakers included, and puts NaN
        // frame rates first.
        int c = CompareKey(a, b, key);
        if (c != 0) return sign * c;
    }
    return 0;
}

// A click on the column already sorted ascending turns it descending; any other click gives
// ascending. Column 4 has field 5 and so base code 12: from 12 the click leads to 13, from 13 back
// to 12, and from another column's code to 12.
int32_t SortCodeAfterClick(int32_t current, int column) {
    if (column < 0 || column >= kListColumns) throw CError(1, "CDatabaseList::OnColumnClick #01");
    int32_t base = 2 + 2 * kListColumnTable[static_cast<size_t>(column)].sortField;
    return current == base ? base + 1 : base;
}

void CDatabaseListModel::SortRows() {
    std::stable_sort(m_Rows.begin(), m_Rows.end(),
                     [this](const CEntryDesc& a, const CEntryDesc& b) {
                         return CompareDescs(a, b, m_nSortCode) < 0;
                     });
}

const std::vector<CEntryDesc>& CDatabaseListModel::FillList() {
    m_Rows = BuildDescs(m_Database);
    SortRows();
    return m_Rows;
}

// The rows already hold every sort key, so they are reordered in place without going back to the
// database.
void CDatabaseListModel::OnColumnClick(int column) {
    m_nSortCode = SortCodeAfterClick(m_nSortCode, column);
    SortRows();
}

ListNotify CDatabaseListModel::OnRowSelected(int32_t id) {
    if (id == m_nSelID) return {};
    m_nSelID = id;
    return Selection();
}

ListNotify CDatabaseListModel::OnRowChecked(int32_t id) {
    if (id == m_nBaseID) return {};
    m_nBaseID = id;  // the list clears the other rows' check boxes
    return Selection();
}

ListNotify CDatabaseListModel::OnRowUnchecked(int32_t id) {
    // Clearing the box of a row that isn't the base changes nothing. This keeps a newly ticked
    // base when the previous row's box is cleared after it.
    if (id != m_nBaseID) return {};
    m_nBaseID = 0;
    // Without a base entry the filter is switched off and the rows are rebuilt to show all
    // entries. The explanation appears once per model, as the pending flag is never set again
    // here.
    if (m_Database.m_bFilter) {
        m_Database.m_bFilter = false;
        FillList();
        if (m_bFilterNotePending) {
            m_bFilterNotePending = false;
            Prompts().ShowMessage(LoadString(kStrFilterNote), PromptIcon::Information);
        }
    }
    return Selection();
}

// Drops ids that no longer fit the database. The base is checked first because losing it switches
// the filter off, and the selected entry is then tested only for existence. The rows are not
// rebuilt here, so callers run FillList afterwards.
ListNotify CDatabaseListModel::ValidateSelection() {
    bool baseChanged = false;
    if (m_nBaseID != 0 && !m_Database.IDExists(m_nBaseID)) {
        m_nBaseID = 0;
        m_Database.m_bFilter = false;
        baseChanged = true;
        Prompts().ShowMessage(LoadString(kStrBaseEntryGone), PromptIcon::Information);
    }
    if (m_nSelID != -1) {
        bool gone = !m_Database.IDExists(m_nSelID);
        if (!gone && m_Database.m_bFilter) {
            // An unknown id is an internal error for GetEntryPtrByID, so the filter is tested only
            // once the id is known to exist.
            gone = !m_Database.MatchesFilter(*m_Database.GetEntryPtrByID(m_nSelID));
        }
        if (gone) {
            m_nSelID = -1;
            return Selection();
        }
    }
    return baseChanged ? Selection() : ListNotify{};
}

ListNotify CDatabaseListModel::OnFilter() {
    if (m_Database.m_bFilter) {
        m_Database.m_bFilter = false;
        FillList();
        return FilterMode();
    }
    // Switching on can hide the selected entry, hence the validation; switching off only adds
    // rows. ValidateSelection may turn the filter off again when the base is gone, so FillList has
    // to come after it.
    m_Database.m_bFilter = true;
    ListNotify notify = ValidateSelection();
    FillList();
    notify.filterModeChanged = true;
    return notify;
}

ListNotify CDatabaseListModel::OnRemoveEntry() {
    if (m_nSelID == -1) return {};
    if (!Prompts().AskYesNo(LoadString(kStrAreYouSure))) return {};
    // Removal works by index, so the id is translated first. ValidateSelection then clears the ids
    // that went with the entry, and if it was the base, also the filter.
    m_Database.RemDatabaseEntry(m_Database.GetEntryPtrByID(m_nSelID)->Index);
    ListNotify notify = ValidateSelection();
    FillList();
    return notify;
}

ListNotify CDatabaseListModel::OnEditComment() {
    if (m_nSelID == -1) return {};
    CBenchEntry copy;
    // Only the copied data matters here, so the filter verdict is ignored. The edit is made on the
    // copy and written back by id; an unchanged comment returns early and leaves the database
    // unmodified.
    m_Database.GetEntryByID(m_nSelID, copy);
    std::string comment = Prompts().AskComment(copy.Comment, false);
    if (comment == copy.Comment) return {};
    copy.Comment = comment;
    m_Database.SetEntryByID(m_nSelID, copy);
    m_Database.m_bModified = true;
    FillList();
    return Data();
}

ListNotify CDatabaseListModel::OnEditCPUFreq() {
    if (m_nSelID == -1) return {};
    CBenchEntry copy;
    m_Database.GetEntryByID(m_nSelID, copy);
    int32_t mhz = Prompts().AskCpuFrequency(copy.SystemInfo.ClockMHz);
    // Compares the exact clocks, not the rounded ones of the list, so a change too small to show
    // in the row is still stored.
    if (mhz == copy.SystemInfo.ClockMHz) return {};
    copy.SystemInfo.ClockMHz = mhz;
    m_Database.SetEntryByID(m_nSelID, copy);
    m_Database.m_bModified = true;
    FillList();
    return Data();
}

}  // namespace browser
