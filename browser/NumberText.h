#pragma once
// Number parsing and formatting independent of the process locale: a Qt
// application takes its locale from the environment, and under a comma
// locale the C library would cut "12.05" at the point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace browser {

// Like atoi: leading white space, an optional sign and the digits that follow;
// anything else ends the number, no digits give 0. Out-of-range values
// saturate at the 32-bit limits.
int32_t ParseInt(std::string_view text);

// Whether the text is a whole number, whatever its size: blanks around an
// optional sign and digits, nothing else.
bool IsWholeNumber(std::string_view text);

// A whole number as a dialog's number field takes it (see IsWholeNumber);
// nothing when the text is not such a number or lies outside the 32-bit
// range.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// Like strtod on decimal text in the "C" locale: leading white space, an
// optional sign, the longest number that follows (also "inf" and "nan");
// no number gives 0.
double ParseDouble(std::string_view text);

// Like ParseDouble, but nothing where ParseDouble would give 0 for text that
// does not start with a number.
std::optional<double> ParseLeadingDouble(std::string_view text);

// A decimal number as the benchmark log writes its times: blanks around an
// optional sign and digits with an optional point and decimals, nothing else
// (no exponent, "inf" or "nan"); nothing for any other text. A value beyond
// the double range gives infinity, one too small for it the smallest above 0.
std::optional<double> ParseDecimal(std::string_view text);

// Converts to a 32-bit integer by truncation toward zero; values beyond the
// range saturate and NaN gives 0.
int32_t SaturateToInt(double value);

// "%i".
std::string FormatInt(int64_t value);

// "%.<decimals>f" in the "C" locale.
std::string FormatFixed(double value, int decimals);

// "%.<precision>g" in the "C" locale (how the dialogs show a float).
std::string FormatGeneral(double value, int precision);

// "%0<width>i".
std::string FormatIntPadded(int64_t value, int width);

}  // namespace browser
