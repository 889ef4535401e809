#pragma once
// Reading the engine's text files (scene and polygon files) one line at a time
// and the number rules of their fixed columns.

#include <cstdint>
#include <istream>
#include <string_view>

// One line without its terminator. Columns beyond the line read as '\0', so
// every fixed-column test is safe on short lines.
class SceneLine {
  public:
    // Bytes kept of a line (the format's 260-byte buffer less CR LF); the rest
    // of a longer line is dropped.
    static constexpr int kCapacity = 258;

    SceneLine() = default;
    explicit SceneLine(std::string_view text);

    char At(int col) const {
        return col >= 0 && col < kCapacity && col < length_ ? text_[col] : '\0';
    }
    int Length() const { return length_; }
    std::string_view Text() const { return {text_, static_cast<size_t>(length_)}; }

    // `word` at `col`, compared over its whole length.
    bool MatchesAt(int col, std::string_view word) const;
    bool MatchesAtNoCase(int col, std::string_view word) const;
    bool StartsWith(std::string_view word) const { return MatchesAt(0, word); }
    // Compares only the first `compared` characters of `word`, as the format
    // does for some keywords ("NoSpecular" over 9).
    bool StartsWithNoCase(std::string_view word, int compared = -1) const;

    void Clear() { length_ = 0; }
    void Append(char c) {
        if (length_ < kCapacity) text_[length_++] = c;
    }

  private:
    char text_[kCapacity] = {};
    int length_ = 0;
};

// Splits a byte stream into lines ended by CR LF, LF or CR. The end of the
// stream ends the text: ReadLine() then returns false and the line is empty, so a
// caller that keeps testing the line finds nothing.
class LineReader {
  public:
    // `in` may be null: the text is then empty.
    explicit LineReader(std::istream* in) : in_(in), atEnd_(in == nullptr) {}

    bool ReadLine();
    // ReadLine() n times; false when the text ended on the way.
    bool SkipLines(int n);
    const SceneLine& Line() const { return line_; }
    bool AtEnd() const { return atEnd_; }
    // 1-based number of the current line (0 before the first).
    int LineNumber() const { return lineNumber_; }

  private:
    std::istream* in_;
    bool atEnd_;
    SceneLine line_;
    int lineNumber_ = 0;
};

inline bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsBlankChar(char c) {
    return c == ' ' || c == '\t';
}

// At `col`: an optional "-", decimal digits, an optional "." and fraction
// digits. Anything else at the start reads as 0. `end` receives the column
// after the number (`col` when there was none).
double ParseNumber(const SceneLine& line, int col, int* end = nullptr);

int SkipBlanks(const SceneLine& line, int col);
// Past the non-blank characters at `col`, then past the blanks after them.
int SkipToken(const SceneLine& line, int col);

// The number at the first non-blank character at or after `col`.
double NumberAfterBlanks(const SceneLine& line, int col);
// The number that begins at the line's first digit; 0 when it has none.
double NumberAtFirstDigit(const SceneLine& line);

// Blank-separated numbers from the line's first non-blank character, as many
// as asked; missing ones read as 0.
void ParseNumbers(const SceneLine& line, double* out, int count);

// The integer part, saturated to the int32 range (NaN gives 0).
int32_t IntegerPart(double value);
