/*
 * Pins the byte format shared by CArchiveWriter and CArchiveReader: string length prefixes,
 * little-endian numbers, wide strings and the errors for damaged input. Round trips also compare
 * the written bytes with literals, since a writer and a reader that were wrong in the same way
 * would still agree with each other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Archive.h"
#include "BrowserTestSupport.h"

namespace browser {
namespace {

using test::ByteBuilder;

TEST(Archive, StringLengthFormsRoundTripAtTheirBorders) {
    struct Case {
        size_t length;
        std::string prefix;
    };
    // The lengths sit on both sides of each change of form. One byte holds up to 254; 255 moves to
    // FF plus two bytes, so 300 = 0x012C becomes FF 2C 01. As FF FE FF marks wide strings, 0xFFFE
    // already needs the four-byte form, where 70000 = 0x00011170 is stored as 70 11 01 00.
    const Case cases[] = {
        {0, std::string("\x00", 1)},
        {254, "\xFE"},
        {255, std::string("\xFF\xFF\x00", 3)},
        {300, "\xFF\x2C\x01"},
        {0xFFFD, "\xFF\xFD\xFF"},
        {0xFFFE, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
        {70000, std::string("\xFF\xFF\xFF\x70\x11\x01\x00", 7)},
    };
    for (const Case& c : cases) {
        std::string text(c.length, 'a');
        // A non-ASCII last byte shows both a text cut short and a byte changed by sign or
        // character conversion.
        if (!text.empty()) text.back() = '\xE9';
        CArchiveWriter w;
        w.WriteString(text);
        ASSERT_EQ(w.Bytes().substr(0, c.prefix.size()), c.prefix) << c.length;
        ASSERT_EQ(w.Bytes().size(), c.prefix.size() + c.length);
        CArchiveReader r(w.Bytes());
        EXPECT_EQ(r.ReadString(), text) << c.length;
        EXPECT_EQ(r.Remaining(), 0u);
    }
}

TEST(Archive, IntegersAndFloatsAreLittleEndianAndFloatBitsSurvive) {
    CArchiveWriter w;
    w.WriteInt(-2);
    w.WriteInt(0x01020304);
    const float odd[] = {-0.0f, std::nanf("0x12345"), 1e-45f, 3.4028235e38f};
    for (float f : odd) w.WriteFloat(f);
    EXPECT_EQ(w.Bytes().substr(0, 8), std::string("\xFE\xFF\xFF\xFF\x04\x03\x02\x01", 8));
    CArchiveReader r(w.Bytes());
    EXPECT_EQ(r.ReadInt(), -2);
    EXPECT_EQ(r.ReadInt(), 0x01020304);
    for (float f : odd) {
        float back = r.ReadFloat();
        // Bits are compared because a NaN never equals itself and -0.0f equals 0.0f, so == would
        // fail on the one and miss a lost sign on the other.
        EXPECT_EQ(std::memcmp(&back, &f, 4), 0);
    }
}

TEST(Archive, SixteenBitCharacterStringsAreReadAsWindows1252) {
    // 0xFF 0xFFFE announces 16-bit characters; the length follows as a byte.
    ByteBuilder b;
    b.Raw(std::string("\xFF\xFE\xFF\x04", 4));
    b.Raw(std::string("A\0\xE9\0\xAC\x20\x3A\x04", 8));  // A, é, €, a Cyrillic letter
    CArchiveReader r(b.bytes);
    // 0x20AC maps to 0x80 in Windows-1252, while 0x043A has no place there and becomes '?'.
    EXPECT_EQ(r.ReadString(), "A\xE9\x80?");

    // The 16-bit length form inside the wide form.
    ByteBuilder wide;
    wide.Raw(std::string("\xFF\xFE\xFF\xFF\x2C\x01", 6));
    for (int i = 0; i < 300; ++i) wide.Raw(std::string("z\0", 2));
    CArchiveReader r2(wide.bytes);
    EXPECT_EQ(r2.ReadString(), std::string(300, 'z'));
}

TEST(Archive, LengthsBeyondTheBytesLeftAreRefusedWithoutAllocating) {
    struct Case {
        std::string bytes;
        ArchiveError::Kind kind;
    };
    // A length that was read whole but exceeds the rest is StringTooLong: 5 announced with 3 left,
    // or 3 wide characters (6 bytes) with 2 left. Input that ends inside the length itself is
    // EndOfFile.
    const Case cases[] = {
        {std::string("\x05"
                     "abc",
                     4),
         ArchiveError::Kind::StringTooLong},
        {std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 7), ArchiveError::Kind::StringTooLong},
        {std::string("\xFF\xFF\xFF\xF0\xFF\xFF\xFF"
                     "abc",
                     10),
         ArchiveError::Kind::StringTooLong},
        {std::string("\xFF\xFE\xFF\x03"
                     "ab",
                     6),
         ArchiveError::Kind::StringTooLong},
        {std::string("\xFF\x01", 2), ArchiveError::Kind::EndOfFile},
        {std::string(), ArchiveError::Kind::EndOfFile},
    };
    for (const Case& c : cases) {
        CArchiveReader r(c.bytes);
        try {
            r.ReadString();
            ADD_FAILURE() << "no error";
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind(), c.kind);
        }
    }
    CArchiveReader shortInt(std::string("\x01\x02\x03", 3));
    EXPECT_THROW(shortInt.ReadInt(), ArchiveError);
}

}  // namespace
}  // namespace browser
