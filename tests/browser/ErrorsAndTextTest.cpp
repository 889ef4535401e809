// Messages of the two exceptions, the string table, number texts and the
// Windows-1252 conversions.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "BrowserErrors.h"
#include "BrowserStrings.h"
#include "BrowserTestSupport.h"
#include "NumberText.h"

namespace browser {
namespace {

// Pins down the text layer: exception messages, string table lookups, and number reading and
// writing. CInfo and CError build a message from a type number and a text, and Report passes it to
// the prompts. Numbers are read in two ways: ParseInt and ParseDouble take what they can from the
// front of a text, while IsWholeNumber and ParseDecimal accept or refuse it as a whole. None of
// the number functions tested under a comma locale may follow that locale.
TEST(Errors, MessagesByTypeAndText) {
    struct Case {
        // Picks the class, since the type numbers overlap: 0 is "Out of memory" for CError but
        // "Couldn't read" for CInfo.
        bool info;
        int32_t type;
        const char* text;
        const char* message;
        const char* textAfter;
    };
    // The text "DUMMY" is left out of the message, while lower-case "dummy" is printed, so the
    // match is case-sensitive. An unknown type ignores its text and leaves "DUMMY" in m_strText.
    const Case cases[] = {
        {false, 1, "CDatabase::AdjustIndexEntrys", "Internal error: CDatabase::AdjustIndexEntrys !",
         "CDatabase::AdjustIndexEntrys"},
        {false, 0, "DUMMY", "Out of memory: !", "DUMMY"},
        {false, 5, "x", "Undefined error !", "DUMMY"},
        {true, 0, "/run/Data/log.llf", "Couldn't read: /run/Data/log.llf !", "/run/Data/log.llf"},
        {true, 1, "/run/x", "Couldn't write: /run/x !", "/run/x"},
        {true, 2, "Not supported version of database file",
         "Database: Not supported version of database file !", nullptr},
        {true, 3, "DUMMY", "System analyse: !", "DUMMY"},
        {true, 7, "anything", "Undefined info !", "DUMMY"},
        {true, 0, "dummy", "Couldn't read: dummy !", "dummy"},
    };
    for (const Case& c : cases) {
        std::string message, after;
        if (c.info) {
            CInfo info(c.type, c.text);
            message = info.Message();
            after = info.m_strText;
        } else {
            CError error(c.type, c.text);
            message = error.Message();
            after = error.m_strText;
        }
        EXPECT_EQ(message, c.message);
        // A null textAfter means the row makes no claim about m_strText.
        if (c.textAfter) {
            EXPECT_EQ(after, c.textAfter);
        }
    }
}

TEST(Errors, ReportGoesThroughThePromptsWithTheRightIcon) {
    test::RecordingPrompts prompts;
    CInfo(2, LoadString(kStrMaxEntries)).Report();
    CError(1, "CMainDLG::OnAdd").Report();
    ASSERT_EQ(prompts.messages.size(), 2u);
    // The icon follows the class: Information for CInfo, Stop for CError.
    EXPECT_EQ(prompts.icons[0], PromptIcon::Information);
    EXPECT_EQ(prompts.icons[1], PromptIcon::Stop);
    EXPECT_EQ(prompts.messages[1], "Internal error: CMainDLG::OnAdd !");
}

TEST(Strings, TableLookups) {
    EXPECT_EQ(LoadString(85), "N/A");
    EXPECT_EQ(LoadString(148), "Reference clock instable,\ncan't measure CPU frequency");
    EXPECT_EQ(LoadString(284), "AMD Athlon(tm) 64 FX");
    // For a number not in the table FindString gives null but LoadString an empty string, so
    // FindString is the one that shows a gap.
    EXPECT_EQ(FindString(60), nullptr);
    EXPECT_EQ(LoadString(60), "");
}

TEST(NumberText, ParsingLikeTheCLibraryInTheCLocale) {
    // Reading stops at the first character that does not fit, so "3.9" gives 3. No digits right
    // after the sign gives 0, and values out of range clamp to the int32 limits.
    const struct {
        const char* text;
        int32_t value;
    } ints[] = {{"640", 640},
                {"  640x", 640},
                {"\t-12", -12},
                {"+7", 7},
                {"abc", 0},
                {"", 0},
                {"- 5", 0},
                {"3.9", 3},
                {"99999999999", INT32_MAX},
                {"-99999999999", INT32_MIN}};
    for (const auto& c : ints) EXPECT_EQ(ParseInt(c.text), c.value) << c.text;
    // The comma ends the number, so "12,05" gives 12. An exponent is understood here, and one too
    // large gives HUGE_VAL.
    const struct {
        const char* text;
        double value;
    } doubles[] = {{"12.05", 12.05},    {" 12.05ms", 12.05}, {"-0.5", -0.5}, {"1e3", 1000},
                   {"abc", 0},          {".5", 0.5},         {"12,05", 12},  {"+3", 3},
                   {"1e400", HUGE_VAL}, {"1e-400", 0},       {"--1", 0}};
    for (const auto& c : doubles) EXPECT_EQ(ParseDouble(c.text), c.value) << c.text;
    // Kept out of the table because NaN does not equal itself and EXPECT_EQ would fail.
    EXPECT_TRUE(std::isnan(ParseDouble("nan")));
}

// The benchmark log's values are read whole: the forms the engine writes,
// with a sign and blanks around them, and nothing else.
TEST(NumberText, WholeNumbersAndDecimalsAreReadWhole) {
    // Just the form is judged: the twenty nines pass although they do not fit an int32. A trailing
    // carriage return counts as a blank.
    const struct {
        const char* text;
        bool whole;
    } wholes[] = {
        {"640", true},   {" -12\t\r", true}, {"+7", true},   {"99999999999999999999", true},
        {"640x", false}, {"1e3", false},     {"6.0", false}, {"", false},
        {"- 5", false},  {"0x10", false}};
    for (const auto& c : wholes) EXPECT_EQ(IsWholeNumber(c.text), c.whole) << c.text;
    // An empty optional separates unreadable text from a real 0, which ParseDouble cannot do. The
    // point may lead or trail, but at least one digit is needed, so "." is refused.
    const struct {
        const char* text;
        std::optional<double> value;
    } decimals[] = {{"12.05", 12.05},
                    {" 12.05\r", 12.05},
                    {"12", 12},
                    {"12.", 12},
                    {".5", 0.5},
                    {"-0.5", -0.5},
                    {"+3", 3},
                    {"12abc", std::nullopt},
                    {"1e3", std::nullopt},
                    {"0x10", std::nullopt},
                    {"inf", std::nullopt},
                    {"nan", std::nullopt},
                    {"12,05", std::nullopt},
                    {"", std::nullopt},
                    {".", std::nullopt},
                    {"-", std::nullopt},
                    {"--1", std::nullopt},
                    {"1.2.3", std::nullopt},
                    {"1 2", std::nullopt}};
    for (const auto& c : decimals) EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    // Too large is still a valid decimal: 1 with 400 zeros is beyond the largest double, about
    // 1.8e308, and becomes infinity.
    EXPECT_EQ(ParseDecimal("1" + std::string(400, '0')), HUGE_VAL);
    // This is 1e-401, which becomes the smallest positive double, so a tiny nonzero value does not
    // turn into 0. ParseDouble gives 0 for "1e-400".
    EXPECT_EQ(ParseDecimal("0." + std::string(400, '0') + "1"),
              std::numeric_limits<double>::denorm_min());
}

TEST(NumberText, FormattingAndSaturation) {
    EXPECT_EQ(FormatFixed(12.346, 2), "12.35");
    // 0.5 is an exact tie and goes to the even neighbour, 0.
    EXPECT_EQ(FormatFixed(0.5, 0), "0");
    EXPECT_EQ(FormatFixed(-3.0, 1), "-3.0");
    EXPECT_EQ(FormatIntPadded(7, 3), "007");
    // The width is a minimum, so longer numbers are not cut.
    EXPECT_EQ(FormatIntPadded(1234, 3), "1234");
    EXPECT_EQ(FormatGeneral(25.0, 6), "25");
    EXPECT_EQ(FormatGeneral(12.35, 6), "12.35");
    // Converting NaN or an out-of-range double to int is undefined in C++, hence the fixed
    // results. In range the fraction is dropped towards zero: -2.9 gives -2.
    EXPECT_EQ(SaturateToInt(std::nan("")), 0);
    EXPECT_EQ(SaturateToInt(1e20), INT32_MAX);
    EXPECT_EQ(SaturateToInt(-1e20), INT32_MIN);
    EXPECT_EQ(SaturateToInt(-2.9), -2);
}

// Under a comma locale the C library would read "12.05" as 12.
TEST(NumberText, IndependentOfTheProcessLocale) {
    const char* comma = nullptr;
    // Locale names differ between systems. A failed setlocale returns null and changes nothing, so
    // the loop ends with the first installed one active.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    }
    if (!comma) GTEST_SKIP() << "no comma locale installed";
    EXPECT_EQ(ParseDouble("12.05"), 12.05);
    EXPECT_EQ(FormatFixed(12.05, 2), "12.05");
    // The locale belongs to the whole process, so it is put back for the tests that run later.
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace browser
