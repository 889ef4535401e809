/*
 * Converts between text and numbers with from_chars, to_chars and hand-written digit loops, so the
 * locale's decimal point has no influence. Parsing comes in two kinds: ParseInt, ParseDouble and
 * ParseLeadingDouble read a number at the start and ignore what follows, while ParseWholeNumber
 * and ParseDecimal demand that the whole trimmed text is a number. The parsers strip the sign
 * first, read the magnitude and put the sign back at the end. The functions share no state.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace browser {
namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view SkipSpace(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i])) ++i;
    return text.substr(i);
}

// A number without its sign; `negative` tells the sign.
std::string_view WithoutSign(std::string_view text, bool& negative) {
    negative = !text.empty() && text[0] == '-';
    // Takes off one sign at most. In "--5" the second one remains and ends the digit scan at once,
    // so ParseInt gives 0.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return text;
}

// The leading number of atoi-like text; the digits stop adding once the value
// is past the 32-bit range, so the result stays within 64 bits and out of
// range tells an overflow.
int64_t ScanLeadingInt(std::string_view text) {
    bool negative = false;
    text = WithoutSign(SkipSpace(text), negative);
    int64_t value = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // The limit is 2147483648, one above the largest int32_t, because the smallest one has
        // that magnitude. Value can grow to 21474836489 at most; further digits are passed over.
        if (value <= kLimit) value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::string_view TrimSpace(std::string_view text) {
    text = SkipSpace(text);
    while (!text.empty() && IsCSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), IsDigit);
}

// The digits of a whole number (see IsWholeNumber); empty when the text is
// none.
std::string_view WholeNumberDigits(std::string_view text, bool& negative) {
    std::string_view digits = WithoutSign(TrimSpace(text), negative);
    // AllDigits is true for empty text, so a lone sign also ends up as the empty result that means
    // no number. A space after the sign, as in "- 5", is refused too.
    return AllDigits(digits) ? digits : std::string_view();
}

}  // namespace

// Text without leading digits gives 0, "12abc" gives 12, and "99999999999" is clamped to
// 2147483647.
int32_t ParseInt(std::string_view text) {
    return static_cast<int32_t>(std::clamp<int64_t>(ScanLeadingInt(text),
                                                    std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// Checks the form only, not the range: "3000000000" passes here, but ParseWholeNumber returns
// nothing for it.
bool IsWholeNumber(std::string_view text) {
    bool negative = false;
    return !WholeNumberDigits(text, negative).empty();
}

std::optional<int32_t> ParseWholeNumber(std::string_view text) {
    bool negative = false;
    const std::string_view digits = WholeNumberDigits(text, negative);
    if (digits.empty()) return std::nullopt;
    int64_t value = 0;
    for (char c : digits) {
        value = value * 10 + (c - '0');
        // Testing after each digit keeps the value far from 64-bit overflow. 2147483648 is let
        // through because it is valid with a minus; the test after the sign is applied refuses it
        // without one.
        if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<int32_t>::max()) return std::nullopt;
    return static_cast<int32_t>(value);
}

// Unreadable text and a real zero both give 0; call ParseLeadingDouble where the difference
// matters.
double ParseDouble(std::string_view text) {
    return ParseLeadingDouble(text).value_or(0.0);
}

std::optional<double> ParseLeadingDouble(std::string_view text) {
    bool negative = false;
    text = WithoutSign(SkipSpace(text), negative);
    // from_chars takes no sign of its own after ours.
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) return std::nullopt;
    double value = 0.0;
    auto result =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // strtod gives HUGE_VAL on overflow and 0 on underflow; tell them apart
        // by the exponent's sign as from_chars leaves the value unset.
        std::string_view digits = text.substr(0, static_cast<size_t>(result.ptr - text.data()));
        size_t e = digits.find_first_of("eE");
        bool tiny = e != std::string_view::npos && e + 1 < digits.size() && digits[e + 1] == '-';
        value = tiny ? 0.0 : HUGE_VAL;
    }
    return negative ? -value : value;
}

std::optional<double> ParseDecimal(std::string_view text) {
    bool negative = false;
    const std::string_view number = WithoutSign(TrimSpace(text), negative);
    const size_t point = number.find('.');
    const std::string_view whole = number.substr(0, point);
    const std::string_view decimals =
        point == std::string_view::npos ? std::string_view() : number.substr(point + 1);
    // One digit on either side of the point is enough: "5." and ".5" pass, "." doesn't. Exponents,
    // "inf", "nan" and a second point are refused here, before from_chars could accept them or
    // stop early.
    if (whole.size() + decimals.size() == 0 || !AllDigits(whole) || !AllDigits(decimals)) {
        return std::nullopt;
    }
    double value = 0.0;
    auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                  std::chars_format::fixed);
    if (result.ptr != number.data() + number.size()) return std::nullopt;
    if (result.ec == std::errc::result_out_of_range) {
        // Without an exponent only a whole part beyond the range overflows.
        const bool huge = whole.find_first_not_of('0') != std::string_view::npos;
        // A nonzero whole part can only have overflowed. Otherwise the value was too small, and
        // the smallest positive double keeps a nonzero text from reading as zero.
        value = huge ? HUGE_VAL : std::numeric_limits<double>::denorm_min();
    }
    return negative ? -value : value;
}

// The limits are tested before the cast, as casting a double outside the int32_t range is
// undefined. Values inside it lose their fraction toward zero: -2.7 gives -2.
int32_t SaturateToInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

std::string FormatInt(int64_t value) {
    // A 64-bit number needs at most 20 characters, so to_chars can't run out of room and its error
    // code needs no check.
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string FormatFixed(double value, int decimals) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The largest doubles have 309 digits before the point, which leaves room for about 200
    // decimals. Text that doesn't fit gives "ERR".
    char buffer[512];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return "ERR";
    return std::string(buffer, result.ptr);
}

// Precision counts significant digits, as with printf's %g: 1234567 with precision 3 becomes
// "1.23e+06", and 0.5 stays "0.5" without trailing zeros.
std::string FormatGeneral(double value, int precision) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[128];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    if (result.ec != std::errc()) return "ERR";
    return std::string(buffer, result.ptr);
}

std::string FormatIntPadded(int64_t value, int width) {
    std::string digits = FormatInt(value < 0 ? -value : value);
    // The minus counts toward the width: -7 at width 4 becomes "-007". Longer numbers are never
    // cut, so 1000 at width 3 stays "1000".
    if (static_cast<int>(digits.size()) < width - (value < 0 ? 1 : 0)) {
        digits.insert(0, static_cast<size_t>(width - (value < 0 ? 1 : 0)) - digits.size(), '0');
    }
    return value < 0 ? "-" + digits : digits;
}

}  // namespace browser
