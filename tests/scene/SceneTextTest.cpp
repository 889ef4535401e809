/*
 * Checks how scene text is cut into lines and how numbers are read from them. A LineReader pulls
 * bytes from a stream and shows its current SceneLine, which reads as NUL outside its own columns.
 * ParseNumber and its helpers take values from such a line, and IntegerPart turns the double into
 * a clamped int32_t.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "SceneText.h"

namespace {

// Copies each line into a string of its own, because the reader's current line changes with the
// next read. The checks after the loop then hold for each input: the end is reached and the last
// line does not linger.
std::vector<std::string> ReadAll(const std::string& bytes) {
    std::istringstream in(bytes);
    LineReader reader(&in);
    std::vector<std::string> lines;
    while (reader.ReadLine()) lines.emplace_back(reader.Line().Text());
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_EQ(reader.Line().Length(), 0);
    return lines;
}

TEST(LineReader, AcceptsEveryLineEndAndLeavesNothingOfTheLineBefore) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    // CR LF is one line end but LF CR is two. The empty-lines bytes split as LF, CR LF, CR, CR and
    // x LF, which gives four empty lines and then x.
    const Case cases[] = {
        {"CR LF", "ab\r\ncd\r\n", Lines{"ab", "cd"}},
        {"LF", "ab\ncd\n", Lines{"ab", "cd"}},
        {"CR", "ab\rcd\r", Lines{"ab", "cd"}},
        {"mixed", "ab\rcd\nef\r\ngh", Lines{"ab", "cd", "ef", "gh"}},
        {"empty lines", "\n\r\n\r\rx\n", Lines{"", "", "", "", "x"}},
        {"one-byte lines", "a\nb\nc", Lines{"a", "b", "c"}},
        {"LF CR is two ends", "a\n\rb", Lines{"a", "", "b"}},
        {"empty file", "", Lines{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadAll(c.bytes), c.lines) << c.name;
    }
}

TEST(LineReader, CutsLongLinesAndKeepsTheNextLineWhole) {
    const std::string longLine(1000, 'x');
    const auto lines = ReadAll(longLine + "\r\nnext\r\n");
    ASSERT_EQ(lines.size(), 2u);
    // The tail of a cut line is dropped up to its line end: 1000 x give one line of kCapacity
    // characters, not several.
    EXPECT_EQ(lines[0], std::string(SceneLine::kCapacity, 'x'));
    EXPECT_EQ(lines[1], "next");
}

TEST(LineReader, EndOfFileStopsSkipsAndCountsLines) {
    std::istringstream in("1\n2\n3\n");
    LineReader reader(&in);
    EXPECT_TRUE(reader.SkipLines(2));
    EXPECT_EQ(reader.Line().Text(), "2");
    EXPECT_EQ(reader.LineNumber(), 2);
    // One line is left, so a skip of five fails by reaching the end rather than by stopping early.
    EXPECT_FALSE(reader.SkipLines(5));
    EXPECT_TRUE(reader.AtEnd());
    EXPECT_FALSE(reader.ReadLine());

    LineReader none(nullptr);
    EXPECT_TRUE(none.AtEnd());
    EXPECT_FALSE(none.ReadLine());
}

TEST(SceneLine, ColumnsBeyondTheLineReadAsNul) {
    const SceneLine line("abc");
    EXPECT_EQ(line.At(2), 'c');
    EXPECT_EQ(line.At(3), '\0');
    EXPECT_EQ(line.At(500), '\0');
    EXPECT_EQ(line.At(-1), '\0');
    EXPECT_FALSE(line.MatchesAt(2, "cd"));
    EXPECT_TRUE(line.MatchesAt(1, "bc"));
}

TEST(SceneLine, KeywordsCompareTheirStatedLength) {
    // The length limits how much of the keyword counts: nine characters leave out the final r, and
    // 19 characters of "LightRange (envelope)" stop after "envelop". Without a length the whole
    // keyword has to be there.
    EXPECT_TRUE(SceneLine("NoSpecula").StartsWithNoCase("NoSpecular", 9));
    EXPECT_FALSE(SceneLine("NoSpecula").StartsWithNoCase("NoSpecular"));
    EXPECT_TRUE(SceneLine("PARENTOBJECT 3").StartsWithNoCase("parentobject"));
    EXPECT_FALSE(SceneLine("PolygonSIZE 3").StartsWith("PolygonSize"));
    EXPECT_TRUE(SceneLine("LightRange (envelop)").StartsWithNoCase("LightRange (envelope)", 19));
    EXPECT_FALSE(SceneLine("Parent").StartsWithNoCase("parentobject"));
}

TEST(ParseNumber, ReadsSignDigitsAndFraction) {
    struct Case {
        const char* text;
        int col;
        double value;
        // Column after the last character used. Where no number starts it stays at the start
        // column: "-x" and ".5" both give 0 and end 0. An exponent is not read, so "1.5e3" is 1.5
        // and ends at 3.
        int end;
    };
    const Case cases[] = {
        {"12", 0, 12, 2},     {"-3.25 x", 0, -3.25, 5}, {"0.5", 0, 0.5, 3},
        {"7.", 0, 7, 2},      {"x 42", 2, 42, 4},       {".5", 0, 0, 0},
        {"-x", 0, 0, 0},      {"abc", 0, 0, 0},         {"", 0, 0, 0},
        {"1.5e3", 0, 1.5, 3}, {"10 20", 3, 20, 5},      {"123456789012", 0, 123456789012.0, 12},
        {"0.1", 0, 0.1, 3},
    };
    for (const Case& c : cases) {
        int end = -1;
        EXPECT_DOUBLE_EQ(ParseNumber(SceneLine(c.text), c.col, &end), c.value) << c.text;
        EXPECT_EQ(end, c.end) << c.text;
    }
}

TEST(ParseNumber, LinesWithoutADigitGiveZero) {
    EXPECT_EQ(NumberAtFirstDigit(SceneLine("ShadowOptions")), 0.0);
    EXPECT_EQ(NumberAtFirstDigit(SceneLine("")), 0.0);
    // The search goes to the first digit and so passes over the minus sign; NumberAfterBlanks
    // keeps it.
    EXPECT_EQ(NumberAtFirstDigit(SceneLine("LgtIntensity -0.75")), 0.75);
    EXPECT_EQ(NumberAtFirstDigit(SceneLine("ShadowOptions 7")), 7.0);
    EXPECT_EQ(NumberAfterBlanks(SceneLine("   -4 9"), 0), -4.0);
}

TEST(ParseNumber, BlankSeparatedListsFillMissingValuesWithZero) {
    double v[5];
    ParseNumbers(SceneLine("  1 -2.5   3"), v, 5);
    EXPECT_EQ(v[0], 1);
    EXPECT_EQ(v[1], -2.5);
    EXPECT_EQ(v[2], 3);
    EXPECT_EQ(v[3], 0);
    EXPECT_EQ(v[4], 0);
    ParseNumbers(SceneLine("1\t2"), v, 2);
    EXPECT_EQ(v[1], 2);
}

TEST(IntegerPart, TruncatesAndSaturates) {
    EXPECT_EQ(IntegerPart(2.9), 2);
    EXPECT_EQ(IntegerPart(-2.9), -2);
    EXPECT_EQ(IntegerPart(1e20), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(IntegerPart(-1e20), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(IntegerPart(std::nan("")), 0);
    EXPECT_EQ(IntegerPart(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int32_t>::max());
    // However many of the 400 nines the line holds, the value is far above the int32_t range and
    // must clamp, not wrap.
    const std::string digits(400, '9');
    EXPECT_EQ(IntegerPart(ParseNumber(SceneLine(digits), 0)), std::numeric_limits<int32_t>::max());
}

}  // namespace
