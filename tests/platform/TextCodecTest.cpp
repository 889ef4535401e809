/*
 * Checks the conversions between Windows-1252, UTF-8 and UTF-16, including malformed input and
 * characters the code page lacks.
 */
#include <gtest/gtest.h>

#include <string>

#include "TextCodec.h"

namespace {

TEST(TextCodec, Windows1252AndUtf8) {
    EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
    EXPECT_EQ(Utf8ToCp1252("Caf\xC3\xA9 \xE2\x82\xAC"), "Caf\xE9 \x80");
    EXPECT_EQ(Utf8ToCp1252("\xD0\xBA\xF0\x9F\x98\x80!"),
              "??"
              "!");
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");
    // C1 81 would decode to 0x41, the letter A; it is refused, with one question mark for each
    // byte.
    EXPECT_EQ(Utf8ToCp1252("\xC1\x81"), "??");  // overlong
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Utf16ToCp1252(u"A\u00E9\u20AC\xD83D\xDE00"), "A\xE9\x80?");
}

}  // namespace
