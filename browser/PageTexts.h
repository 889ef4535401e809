#pragma once
// What the comparison pages show for a base entry and a reference entry:
// the results page's values and bars, the settings, details and system
// pages' texts. The dialogs only put these into their controls.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "BenchEntry.h"

namespace browser {

// The comparison pair every page gets: base id 0 is Your System, reference
// id -1 is none. `yourData`: a log result was read at start-up.
struct ComparisonPair {
    const CBenchEntry* base = nullptr;
    const CBenchEntry* ref = nullptr;
    int32_t baseID = 0;
    int32_t refID = -1;
    bool yourData = false;

    bool Complete() const { return base && ref; }
    bool BaseHasData() const { return !(baseID == 0 && !yourData); }
    bool HasReference() const { return refID != -1; }
};

struct BarColor {
    int red, green, blue;
};
inline constexpr BarColor kBaseColor{255, 127, 127};
inline constexpr BarColor kRefColor{127, 127, 255};

float MaxFloat(float a, float b);
int32_t MaxInt(int32_t a, int32_t b);
int32_t MinInt(int32_t a, int32_t b);

// "Your System" or "Base System".
std::string BaseSystemLabel(int32_t baseID);

// Results page.
struct ResultsValues {
    // Average, minimum and maximum FPS, rounded to 2 decimals, as the value
    // fields show them; reference values 0 without a reference.
    std::array<double, 3> base{};
    std::array<double, 3> ref{};
};
ResultsValues ResultsPageValues(const ComparisonPair& pair);
// The value a whole bar stands for: the larger maximum FPS.
float BarScale(const ComparisonPair& pair);
// Right end of a bar in a frame whose inner edges are left and right; nothing
// when the scale is not above 0. At least one pixel wide, never past the frame.
std::optional<int32_t> BarEnd(int32_t left, int32_t right, float value, float scale);
bool ShowBaseBars(const ComparisonPair& pair);
bool ShowRefBars(const ComparisonPair& pair);
// How a value field shows a float.
std::string FloatFieldText(double value);

// Settings page: 3 column titles, 8 row titles, 8 × 2 value texts.
std::array<std::string, 3> SettingsColumnTitles(int32_t baseID);
std::array<std::string, 8> SettingsRowTitles();
std::array<std::array<std::string, 2>, 8> SettingsValueTexts(const ComparisonPair& pair);

// Details page.
inline constexpr int kDetailsRows = 17;
std::array<std::string, 7> DetailsColumnTitles(int32_t baseID);
std::array<std::string, kDetailsRows> DetailsRowTitles();

class CDetailsModel {
  public:
    using Row = std::array<std::string, 6>;  // columns 1 to 6
    // Recomputes the percent scales and all value texts.
    std::array<Row, kDetailsRows> InitItems(const ComparisonPair& pair);
    float m_fBasePercent = 0;
    float m_fRefPercent = 0;

  private:
    Row FormatRow(const ComparisonPair& pair, float a, float baseLimit, float c, float refLimit,
                  bool ratio, bool percent) const;
};

// System page: 20 row titles and 20 × 2 value texts.
inline constexpr int kSystemRows = 20;
std::array<std::string, kSystemRows> SystemRowTitles();
std::array<std::array<std::string, 2>, kSystemRows> SystemValueTexts(const ComparisonPair& pair);
std::string FormatCpuId(const CSystemInfo& info);
std::string FormatOsVersion(const CSystemInfo& info);
std::string FormatCache(const CCacheInfo& cache);

}  // namespace browser
