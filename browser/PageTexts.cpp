/*
 * Turns a base entry and a reference entry into the numbers and strings the comparison pages
 * display. Each page function takes a ComparisonPair and returns default values when either
 * pointer is null. Otherwise it picks real values or the "N/A" text by asking the pair whether the
 * base has data and whether a reference exists. The title functions and the value functions are
 * tied only by row index, so a row moved in one must be moved in the other. CDetailsModel alone
 * keeps state: InitItems sets the two percent scales first, and FormatRow then reads them for each
 * row.
 */
#include "PageTexts.h"

#include "BrowserStrings.h"
#include "NumberText.h"

namespace browser {
namespace {

std::string NotAvailable() {
    return LoadString(kStrNotAvailable);
}

// "%i", or "N/A" for -1.
std::string IntOrNA(int32_t value) {
    return value == -1 ? NotAvailable() : FormatInt(value);
}

std::string ScreenModeText(const CBenchSettings& s) {
    return FormatInt(s.Screen_X_Size) + " x " + FormatInt(s.Screen_Y_Size) + " x " +
           FormatInt(s.Screen_Bitdepth);
}

// An entry's limit of trusted times: total frame time + display time + 1 ms.
float TimeLimit(const CBenchEntry& e) {
    // FormatRow treats a time above this limit as an error. A frame time of 1000 and a display
    // time of 50 give a limit of 1051.
    return static_cast<float>(static_cast<double>(e.AllFrameTime + e.AllVGATime) + 1.0);
}

}  // namespace

float MaxFloat(float a, float b) {
    return a > b ? a : b;
}
int32_t MaxInt(int32_t a, int32_t b) {
    return a > b ? a : b;
}
int32_t MinInt(int32_t a, int32_t b) {
    return a < b ? a : b;
}

std::string BaseSystemLabel(int32_t baseID) {
    return LoadString(baseID == 0 ? kStrYourSystem : kStrBaseSystem);
}

ResultsValues ResultsPageValues(const ComparisonPair& pair) {
    ResultsValues values;
    // An incomplete pair leaves all six values at 0.
    if (!pair.Complete()) return values;
    const CBenchEntry& b = *pair.base;
    values.base = {RoundDecimals(b.AvgFPS, 2), RoundDecimals(b.MinFPS, 2),
                   RoundDecimals(b.MaxFPS, 2)};
    if (pair.HasReference()) {
        const CBenchEntry& r = *pair.ref;
        values.ref = {RoundDecimals(r.AvgFPS, 2), RoundDecimals(r.MinFPS, 2),
                      RoundDecimals(r.MaxFPS, 2)};
    }
    return values;
}

// A result of 0 for an incomplete pair makes BarEnd return nothing. Both maxima count here,
// whatever refID says.
float BarScale(const ComparisonPair& pair) {
    if (!pair.Complete()) return 0.0f;
    return MaxFloat(pair.base->MaxFPS, pair.ref->MaxFPS);
}

std::optional<int32_t> BarEnd(int32_t left, int32_t right, float value, float scale) {
    // Written as a negation so that a NaN scale is rejected as well as zero and negative ones.
    if (!(scale > 0.0f)) return std::nullopt;
    // The subtraction is done in double because the difference of two 32-bit integers may not fit
    // into 32 bits.
    double width = static_cast<double>(right) - static_cast<double>(left);
    double end =
        static_cast<double>(left) + width * static_cast<double>(value) / static_cast<double>(scale);
    // Adding 0.5 before the truncation rounds positive positions to the nearest pixel. With left
    // 10, right 110, value 30 and scale 60, the end is 10 + 100 * 30 / 60 = 60, and 60.5 truncates
    // to 60.
    int32_t pixel = SaturateToInt(end + 0.5);
    // At INT32_MAX there is no next pixel, and adding 1 would overflow.
    int32_t leastEnd = left < INT32_MAX ? left + 1 : left;
    // A value of 0 still gives left + 1. The limit at the right edge is applied last, so it wins
    // over the minimum width when the frame has no room.
    return MinInt(right, MaxInt(leastEnd, pixel));
}

bool ShowBaseBars(const ComparisonPair& pair) {
    // The same condition as ComparisonPair::BaseHasData: only Your System without a log result has
    // no bars.
    return pair.baseID != 0 || pair.yourData;
}
bool ShowRefBars(const ComparisonPair& pair) {
    return pair.HasReference();
}

std::string FloatFieldText(double value) {
    return FormatGeneral(value, 6);
}

std::array<std::string, 3> SettingsColumnTitles(int32_t baseID) {
    return {LoadString(182), BaseSystemLabel(baseID), LoadString(kStrRefSystem)};
}

std::array<std::string, 8> SettingsRowTitles() {
    return {LoadString(226), LoadString(231), LoadString(16), LoadString(20),
            LoadString(184), LoadString(183), LoadString(22), LoadString(225)};
}

// The result is indexed by row and then by column, with column 0 for the base and column 1 for the
// reference. The scene name in row 0 is filled in even for a column without data; the other seven
// rows then show "N/A".
std::array<std::array<std::string, 2>, 8> SettingsValueTexts(const ComparisonPair& pair) {
    std::array<std::array<std::string, 2>, 8> texts;
    if (!pair.Complete()) return texts;
    const CBenchEntry* entries[2] = {pair.base, pair.ref};
    const bool missing[2] = {!pair.BaseHasData(), !pair.HasReference()};
    for (int col = 0; col < 2; ++col) {
        const CBenchSettings& s = entries[col]->Settings;
        texts[0][col] = s.ActSceneName;
        if (missing[col]) {
            for (int row = 1; row < 8; ++row) texts[row][col] = NotAvailable();
            continue;
        }
        texts[1][col] = ScreenModeText(s);
        // The order must match titles 2 to 7 of SettingsRowTitles, since flag k goes into row 2 +
        // k.
        const int32_t flags[6] = {s.Shadows,      s.Reflections,  s.AntiAlias,
                                  s.DepthOfField, s.VolumeLights, s.Radiosity};
        for (int k = 0; k < 6; ++k) texts[2 + k][col] = YesNoText(flags[k]);
    }
    return texts;
}

std::array<std::string, 7> DetailsColumnTitles(int32_t baseID) {
    bool your = baseID == 0;
    return {LoadString(182), LoadString(your ? 186 : 187), LoadString(188), LoadString(192),
            LoadString(179), LoadString(your ? 190 : 193), LoadString(191)};
}

std::array<std::string, kDetailsRows> DetailsRowTitles() {
    // From index 3 on, the titles belong to the stage timers in the order of
    // CBenchEntry::kStageTimers, as InitItems fills them.
    static constexpr int kIds[kDetailsRows] = {198, 46,  43,  28, 29, 30, 31, 32, 33,
                                               34,  184, 183, 37, 38, 39, 40, 41};
    std::array<std::string, kDetailsRows> titles;
    for (int i = 0; i < kDetailsRows; ++i) titles[i] = LoadString(kIds[i]);
    return titles;
}

// Builds one row from the base time a and the reference time c. A missing side gives "N/A", a time
// above its limit gives the error text, and the dashes stay in ratio and percent cells the row
// does not use. The base cells are settled first, because the early returns for the reference side
// must leave them complete.
CDetailsModel::Row CDetailsModel::FormatRow(const ComparisonPair& pair, float a, float baseLimit,
                                            float c, float refLimit, bool ratio,
                                            bool percent) const {
    const std::string na = NotAvailable();
    const std::string dashes = LoadString(199);
    const std::string err = LoadString(kStrErr);
    // out[k] is column k + 1.
    Row out;
    out[0] = na;
    out[4] = dashes;
    const bool baseGood = pair.BaseHasData() && a <= baseLimit;
    if (!pair.BaseHasData()) {
        if (percent) out[4] = na;
    } else if (a <= baseLimit) {
        out[0] = FormatFixed(a, 0);
        // The scale is 100 / total frame time. With a total of 1000 it is 0.1, so a time of 250
        // shows as 25.00.
        if (percent) out[4] = FormatFixed(RoundDecimals(a * m_fBasePercent, 2), 2);
    } else {
        out[0] = err;
        out[4] = na;
    }
    out[1] = na;
    out[2] = na;
    out[3] = dashes;
    out[5] = dashes;
    // Without a reference the difference cell keeps its "N/A", and the ratio and percent cells
    // change from dashes to "N/A" only in rows that use them.
    if (!pair.HasReference()) {
        if (percent) out[5] = na;
        if (ratio) out[3] = na;
        return out;
    }
    if (c > refLimit) {
        out[1] = err;
        out[3] = na;
        out[5] = na;
        return out;
    }
    out[1] = FormatFixed(c, 0);
    // The difference is base minus reference, so it is negative when the reference took longer. It
    // needs a valid time on both sides.
    out[2] = baseGood ? FormatFixed(a - c, 0) : na;
    if (percent) out[5] = FormatFixed(RoundDecimals(c * m_fRefPercent, 2), 2);
    if (ratio) {
        // The ratio is reference over base: times of 200 and 300 give 1.500. The test for a zero
        // base time also prevents a division by zero.
        out[3] = (a != 0.0f && c != 0.0f && a <= baseLimit)
                     ? FormatFixed(RoundDecimals(c / a, 3), 3)
                     : na;
    }
    return out;
}

// Sets both percent scales before it builds the first row, since FormatRow reads them from the
// members. Percentages are relative to AllFrameTime alone, so row 1, which adds the display time,
// can exceed 100: 1050 against a frame time of 1000 shows 105.00.
std::array<CDetailsModel::Row, kDetailsRows> CDetailsModel::InitItems(const ComparisonPair& pair) {
    std::array<Row, kDetailsRows> rows;
    if (!pair.Complete()) return rows;
    const CBenchEntry& b = *pair.base;
    const CBenchEntry& r = *pair.ref;
    if (!pair.BaseHasData()) {
        m_fBasePercent = 0.0f;
    } else if (b.AllFrameTime != 0.0f) {
        m_fBasePercent = 100.0f / b.AllFrameTime;
    }
    if (!pair.HasReference()) {
        m_fRefPercent = 0.0f;
    } else if (r.AllFrameTime != 0.0f) {
        m_fRefPercent = 100.0f / r.AllFrameTime;
    }
    const float baseLimit = TimeLimit(b);
    const float refLimit = TimeLimit(r);
    auto row = [&](float a, float c, bool ratio, bool percent) {
        return FormatRow(pair, a, baseLimit, c, refLimit, ratio, percent);
    };
    rows[0] = row(b.AllVGATime, r.AllVGATime, false, false);
    rows[1] = row(b.AllFrameTime + b.AllVGATime, r.AllFrameTime + r.AllVGATime, false, true);
    rows[2] = row(b.AllFrameTime, r.AllFrameTime, true, true);
    // kStageTimers holds pointers to members, so the same timer is read from both entries. The
    // rows start at 3, and 3 + kStageCount must not exceed kDetailsRows.
    for (int k = 0; k < kStageCount; ++k) {
        auto field = CBenchEntry::kStageTimers[static_cast<size_t>(k)];
        rows[static_cast<size_t>(3 + k)] = row(b.*field, r.*field, true, true);
    }
    return rows;
}

std::array<std::string, kSystemRows> SystemRowTitles() {
    // An id of 0 marks a blank spacer row. These are rows 15 and 18, which SystemValueTexts must
    // keep blank too.
    static constexpr int kIds[kSystemRows] = {76, 65,  108, 77, 82, 83, 282, 86,  89, 87,
                                              88, 286, 90,  91, 93, 0,  127, 128, 0,  117};
    std::array<std::string, kSystemRows> titles;
    for (int i = 0; i < kSystemRows; ++i) titles[i] = kIds[i] ? LoadString(kIds[i]) : "";
    return titles;
}

// Gives a single "N/A" when all four numbers are -1. Otherwise each part stands for itself, as in
// "N/A, 6, 8, 3".
std::string FormatCpuId(const CSystemInfo& s) {
    if (s.CpuType == -1 && s.Family == -1 && s.Model == -1 && s.Stepping == -1) {
        return NotAvailable();
    }
    return IntOrNA(s.CpuType) + ", " + IntOrNA(s.Family) + ", " + IntOrNA(s.Model) + ", " +
           IntOrNA(s.Stepping);
}

std::string FormatOsVersion(const CSystemInfo& s) {
    if (s.OsMajor == -1 && s.OsMinor == -1 && s.OsBuild == -1) return NotAvailable();
    return IntOrNA(s.OsMajor) + ", " + IntOrNA(s.OsMinor) + ", " + IntOrNA(s.OsBuild);
}

// Joins the known parts with commas and drops those that are -1. Size 512, associativity 8 and
// line size 64 give three parts, starting with 512, "8-" and 64. An associativity of 256 gets a
// text of its own instead of a number.
std::string FormatCache(const CCacheInfo& c) {
    if (c.Size == -1 && c.Associativity == -1 && c.LineSize == -1) return NotAvailable();
    std::string text;
    auto add = [&text](const std::string& part) {
        if (!text.empty()) text += ", ";
        text += part;
    };
    if (c.Size != -1) add(FormatInt(c.Size) + " " + LoadString(c.IsTraceCache == 1 ? 215 : 110));
    if (c.Associativity != -1) {
        add(c.Associativity == 256 ? LoadString(197)
                                   : FormatInt(c.Associativity) + "-" + LoadString(194));
    }
    // A trace cache gets no line size part.
    if (c.IsTraceCache == 0 && c.LineSize != -1) {
        add(FormatInt(c.LineSize) + " " + LoadString(196));
    }
    return text;
}

std::array<std::array<std::string, 2>, kSystemRows> SystemValueTexts(const ComparisonPair& pair) {
    std::array<std::array<std::string, 2>, kSystemRows> texts;
    if (!pair.Complete()) return texts;
    const CBenchEntry* entries[2] = {pair.base, pair.ref};
    for (int col = 0; col < 2; ++col) {
        const CSystemInfo& s = entries[col]->SystemInfo;
        auto withBlank = [](int32_t v) { return v == -1 ? NotAvailable() : FormatInt(v) + " "; };
        std::array<std::string, kSystemRows> t;
        t[0] = s.CpuName;
        t[1] = FormatCpuId(s);
        t[2] = withBlank(s.ClockMHz);
        t[3] = FormatCache(s.L1CodeCache);
        t[4] = FormatCache(s.L1DataCache);
        t[5] = FormatCache(s.L2Cache);
        t[6] = FormatCache(s.L3Cache);
        // The order must match titles 7 to 14 of SystemRowTitles.
        const int32_t flags[8] = {s.HasMMX,  s.HasAmdMmxExt, s.HasSSE,      s.HasSSE2,
                                  s.HasSSE3, s.Has3DNow,     s.Has3DNowExt, s.HasHyperThreading};
        bool flagsMissing = col == 0 && !pair.BaseHasData();
        for (int k = 0; k < 8; ++k) t[7 + k] = flagsMissing ? NotAvailable() : YesNoText(flags[k]);
        t[16] = s.OsName;
        t[17] = FormatOsVersion(s);
        t[19] = withBlank(s.MemoryMB);
        for (int row = 0; row < kSystemRows; ++row) {
            bool empty = row == 15 || row == 18;
            // Without a reference the whole second column is overwritten with "N/A", except for
            // the spacer rows.
            texts[row][col] =
                (col == 1 && !pair.HasReference() && !empty) ? NotAvailable() : t[row];
        }
    }
    return texts;
}

}  // namespace browser
