/*
 * Turns a byte stream into bounded lines and reads words and numbers from their columns.
 * LineReader refills one SceneLine per call, and the parsing functions walk it by column, each
 * handing on the column where the next may start. They rely on At() giving '\0' past the end,
 * which is neither digit nor blank and so ends the scans.
 */
#include "SceneText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

SceneLine::SceneLine(std::string_view text) {
    for (char c : text) Append(c);
}

bool SceneLine::MatchesAt(int col, std::string_view word) const {
    // Checked first because substr throws when the column lies past the end of the text.
    if (col < 0 || col + static_cast<int>(word.size()) > length_) return false;
    return Text().substr(col, word.size()) == word;
}

bool SceneLine::MatchesAtNoCase(int col, std::string_view word) const {
    if (col < 0 || col + static_cast<int>(word.size()) > length_) return false;
    for (size_t i = 0; i < word.size(); ++i) {
        if (LowerAscii(text_[col + i]) != LowerAscii(word[i])) return false;
    }
    return true;
}

bool SceneLine::StartsWithNoCase(std::string_view word, int compared) const {
    // A negative count, the default, compares the whole word.
    if (compared >= 0 && static_cast<size_t>(compared) < word.size())
        word = word.substr(0, compared);
    return MatchesAtNoCase(0, word);
}

bool LineReader::ReadLine() {
    // Cleared before the end test, so a failed read never leaves the previous line behind.
    line_.Clear();
    if (atEnd_) return false;
    std::streambuf* buf = in_->rdbuf();
    int c = buf ? buf->sbumpc() : std::char_traits<char>::eof();
    if (c == std::char_traits<char>::eof()) {
        atEnd_ = true;
        return false;
    }
    // A last line without a terminator still counts as a line; the next call then returns false.
    while (c != std::char_traits<char>::eof()) {
        if (c == '\n') break;
        if (c == '\r') {
            // Takes the LF of a CR LF pair, which would otherwise read as an extra empty line.
            if (buf->sgetc() == '\n') buf->sbumpc();
            break;
        }
        line_.Append(static_cast<char>(c));
        c = buf->sbumpc();
    }
    ++lineNumber_;
    return true;
}

bool LineReader::SkipLines(int n) {
    for (int i = 0; i < n; ++i) {
        if (!ReadLine()) return false;
    }
    return true;
}

double ParseNumber(const SceneLine& line, int col, int* end) {
    if (end) *end = col;
    int c = col;
    bool negative = false;
    if (line.At(c) == '-') {
        negative = true;
        ++c;
    }
    // A lone "-" is no number: the result is 0 and `end` stays at `col`.
    if (!IsDigitChar(line.At(c))) return 0.0;
    const int first = c;
    while (IsDigitChar(line.At(c))) ++c;
    if (line.At(c) == '.') {
        ++c;
        while (IsDigitChar(line.At(c))) ++c;
    }
    if (end) *end = c;
    // The slice holds digits and a point but no sign or exponent, so "-1e5" reads as -1.
    const std::string_view text = line.Text().substr(first, c - first);
    double value = 0.0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range)
        value = std::numeric_limits<double>::infinity();
    return negative ? -value : value;
}

int SkipBlanks(const SceneLine& line, int col) {
    while (IsBlankChar(line.At(col))) ++col;
    return col;
}

// The '\0' test ends the scan at the end of the line, since '\0' is not a blank.
int SkipToken(const SceneLine& line, int col) {
    while (line.At(col) != '\0' && !IsBlankChar(line.At(col))) ++col;
    return SkipBlanks(line, col);
}

double NumberAfterBlanks(const SceneLine& line, int col) {
    return ParseNumber(line, SkipBlanks(line, col));
}

double NumberAtFirstDigit(const SceneLine& line) {
    for (int col = 0; col < line.Length(); ++col) {
        // Starts on the digit itself, so a minus sign before it is not read: "x -5" gives 5.
        if (IsDigitChar(line.At(col))) return ParseNumber(line, col);
    }
    return 0.0;
}

void ParseNumbers(const SceneLine& line, double* out, int count) {
    int col = SkipBlanks(line, 0);
    for (int i = 0; i < count; ++i) {
        out[i] = ParseNumber(line, col);
        // Moves on by token, not by number, so "12abc 3" gives 12 and 3.
        col = SkipToken(line, col);
    }
}

int32_t IntegerPart(double value) {
    if (std::isnan(value)) return 0;
    constexpr double lo = std::numeric_limits<int32_t>::min();
    constexpr double hi = std::numeric_limits<int32_t>::max();
    // Converting a double outside the int32 range is undefined, so both limits are handled before
    // the cast, which cuts towards zero: -2.7 gives -2.
    if (value <= lo) return std::numeric_limits<int32_t>::min();
    if (value >= hi) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
