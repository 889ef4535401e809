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

// Like ParseInt, but nothing where ParseInt would saturate: for a reader that
// must not take a clamped value for the one written.
std::optional<int32_t> ParseIntInRange(std::string_view text);

// Whether atoi-like text holds a number at all: white space and a sign may
// come before the first digit.
bool HasLeadingInt(std::string_view text);

// A whole number as a dialog's number field takes it: blanks around an
// optional sign and digits, nothing else; nothing when the text is not such
// a number or lies outside the 32-bit range.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

// Like strtod on decimal text in the "C" locale: leading white space, an
// optional sign, the longest number that follows (also "inf" and "nan");
// no number gives 0.
double ParseDouble(std::string_view text);

// Like ParseDouble, but nothing where ParseDouble would give 0 for text that
// does not start with a number.
std::optional<double> ParseLeadingDouble(std::string_view text);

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
