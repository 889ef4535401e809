// Text output into a 32-bit frame with a small fixture font whose glyphs
// spell their own code, so what was drawn can be read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BuiltinFont.h"
#include "DisplayFixture.h"
#include "svgahi.h"

namespace {

constexpr int kFirst = 32;
constexpr int kCount = 96;  // codes 32 to 127
constexpr uint32_t kGuard = 0xDEADBEEF;
constexpr int32_t kInk = 0x00C0FFEE;
constexpr int32_t kPaper = 0x00102030;

// Glyph of code c: row 0 holds c's bits, row 1 is solid (says "a glyph is here").
std::vector<uint8_t> FixtureFont() {
    std::vector<uint8_t> bitmaps;
    for (int c = kFirst; c < kFirst + kCount; ++c) {
        bitmaps.push_back(static_cast<uint8_t>(c));
        bitmaps.push_back(0xFF);
    }
    return MakeFontImage(kFirst, kCount, 8, 2, bitmaps);
}

// A frame inside a larger canvas, so any write outside it shows in the guard.
class TextOutput : public NullDisplayTest {
  protected:
    static constexpr int kWidth = 160, kHeight = 20, kBorder = 4;
    static constexpr int kCanvasWidth = kWidth + 2 * kBorder;
    static constexpr int kCanvasHeight = kHeight + 2 * kBorder;

    TextOutput() : canvas_(kCanvasWidth * kCanvasHeight, kGuard), font_(FixtureFont()) {
        Blank(0);
        svgahi::SetDrawTarget(
            {reinterpret_cast<uint8_t*>(&At(0, 0)), kWidth, kHeight, kCanvasWidth * 4, 32});
        svgahi::SetClipRect(0, 0, kWidth, kHeight);
        svgahi::SetTextAttrs(font_.data());
    }

    // Fills the frame only (a page fill would also fill behind each row up to
    // the pitch, which here is the guard).
    void Blank(uint32_t colour) {
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) At(x, y) = colour;
        }
    }

    uint32_t& At(int x, int y) { return canvas_[(y + kBorder) * kCanvasWidth + x + kBorder]; }

    // Reads the text drawn from (x, y) on: one 8-pixel cell per glyph.
    std::string ReadText(int x, int y, int step = 8) {
        std::string text;
        for (; x + 8 <= kWidth; x += step) {
            bool present = true;
            for (int c = 0; c < 8; ++c) present = present && At(x + c, y + 1) == uint32_t(kInk);
            if (!present) break;
            int code = 0;
            for (int c = 0; c < 8; ++c) code = code << 1 | (At(x + c, y) == uint32_t(kInk));
            text += static_cast<char>(code);
        }
        return text;
    }

    bool GuardIntact() {
        for (int y = 0; y < kCanvasHeight; ++y) {
            for (int x = 0; x < kCanvasWidth; ++x) {
                bool inside =
                    x >= kBorder && x < kBorder + kWidth && y >= kBorder && y < kBorder + kHeight;
                if (!inside && canvas_[y * kCanvasWidth + x] != kGuard) return false;
            }
        }
        return true;
    }

    svgahi display_;
    std::vector<uint32_t> canvas_;
    std::vector<uint8_t> font_;
};

TEST_F(TextOutput, Conversions) {
    struct Case {
        const char* name;
        std::function<void()> print;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"plain", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "Key: 7"); }, "Key: 7"},
        {"width pads", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%3d", 5); }, "005"},
        {"width keeps last digits", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%3d", 12345); },
         "345"},
        {"d takes the low 16 bits", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%d", 70000); },
         "4464"},
        {"d is signed", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%d", -12); }, "-12"},
        {"u is unsigned", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%u", -1); }, "65535"},
        {"lu prints 32 bits", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%lu", 4000000000u); },
         "4000000000"},
        {"lu from a 64-bit value",
         [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%lu", uint64_t{4000000000}); }, "4000000000"},
        {"l at the end", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "c 1:%09l", 1234); },
         "c 1:000001234"},
        {"l then an ordinary character", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%ld", -5); },
         "-5d"},
        {"negative padded", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%4d", -5); }, "-005"},
        {"percent", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "100%%"); }, "100%"},
        {"unknown conversion draws nothing",
         [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "a%qb", 3); }, "ab"},
        {"string", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "[%s]", "xy"); }, "[xy]"},
        {"string width stops at the end",
         [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%5s|", "ab"); }, "ab|"},
        {"string width cuts", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%2s", "abcd"); }, "ab"},
        {"std::string", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "%s", std::string("ok")); },
         "ok"},
        {"missing argument draws nothing", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "a%db%s"); },
         "ab"},
        {"number given for a text", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "<%s>", 5); }, "<>"},
        {"null text", [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "<%s>", nullptr); }, "<>"},
        {"codes 128-255 are skipped",
         [] {
             svgahi::GfxPrintf(0, 0, kInk, kPaper,
                               "a\xE4"
                               "b");
         },
         "ab"},
        {"DEL draws a blank without advancing",
         [] {
             svgahi::GfxPrintf(0, 0, kInk, kPaper,
                               "a\x7F"
                               "b");
         },
         "ab"},
        {"backspace blanks the previous cell",
         [] { svgahi::GfxPrintf(0, 0, kInk, kPaper, "ab\bc"); }, "ac"},
    };
    for (const Case& c : cases) {
        Blank(0);
        c.print();
        EXPECT_EQ(ReadText(0, 0), c.expected) << c.name;
        EXPECT_TRUE(GuardIntact()) << c.name;
    }
}

TEST_F(TextOutput, LineFeedReturnsToTheLineStartBelow) {
    svgahi::GfxPrintf(16, 2, kInk, kPaper, "ab\ncd\nef");
    EXPECT_EQ(ReadText(16, 2), "ab");
    EXPECT_EQ(ReadText(16, 2 + 4), "cd");  // glyph height 2, plus 2
    EXPECT_EQ(ReadText(16, 2 + 8), "ef");
    Blank(0);
    svgahi::GfxPrintf(8, 0, kInk, kPaper, "xyz\rA");
    EXPECT_EQ(ReadText(8, 0), "Ayz");
}

TEST_F(TextOutput, StepAndTransparentBackground) {
    svgahi::SetTextAdvance(10, 0);
    Blank(0x000000AA);
    svgahi::GfxPrintf(0, 0, kInk, -1, "!!");
    EXPECT_EQ(ReadText(0, 0, 10), "!!");
    // '!' is 0x21: its clear bits keep what was there.
    EXPECT_EQ(At(0, 0), 0x000000AAu);
    EXPECT_EQ(At(8, 0), 0x000000AAu);  // between the cells
    svgahi::GfxPrintf(0, 8, -1, -1, "!");
    EXPECT_EQ(At(2, 8), 0x00FFFFFFu);  // a negative foreground is white
}

TEST_F(TextOutput, DrawingIsClippedToTheClipRectangleAndTheFrame) {
    for (int x : {-12, -3, kWidth - 5, kWidth + 3}) {
        for (int y : {-1, kHeight - 1, kHeight + 5}) {
            svgahi::GfxPrintf(x, y, kInk, kPaper, "MMMM");
        }
    }
    EXPECT_TRUE(GuardIntact());
    Blank(0);
    svgahi::SetClipRect(8, 0, 24, kHeight);
    svgahi::GfxPrintf(0, 0, kInk, kPaper, "abcd");
    EXPECT_EQ(At(0, 1), 0u);
    EXPECT_EQ(ReadText(8, 0), "bc");
    EXPECT_EQ(At(24, 1), 0u);
    // A clip rectangle larger than the frame never reaches outside it.
    svgahi::SetClipRect(-50, -50, 500, 500);
    svgahi::GfxPrintf(-4, -1, kInk, kPaper, "%s", "abcdefghijklmnopqrstuvwxyz");
    EXPECT_TRUE(GuardIntact());
}

TEST_F(TextOutput, OnlyCodesOfTheFontAreDrawn) {
    // Codes first .. first + count - 1; one past the last would read behind
    // the glyph data.
    auto small = MakeFontImage('A', 3, 8, 2, {'A', 0xFF, 'B', 0xFF, 'C', 0xFF});
    svgahi::SetTextAttrs(small.data());
    svgahi::GfxPrintf(0, 0, kInk, kPaper, "ABCD@");
    EXPECT_EQ(ReadText(0, 0), "ABC");
    EXPECT_EQ(At(3 * 8, 1), 0u);
}

TEST_F(TextOutput, AFontClaimingMoreGlyphsThanItCarriesIsCut) {
    auto lying = MakeFontImage('A', 200, 8, 2, {'A', 0xFF, 'B', 0xFF});
    svgahi::SetTextAttrs(lying.data());
    svgahi::GfxPrintf(0, 0, kInk, kPaper, "ABC");
    EXPECT_EQ(ReadText(0, 0), "AB");
    // A width that is no multiple of 8 is refused; the font in use stays.
    auto odd = MakeFontImage('A', 2, 6, 2, {0, 0, 0, 0});
    svgahi::SetTextAttrs(odd.data());
    Blank(0);
    svgahi::GfxPrintf(0, 0, kInk, kPaper, "AB");
    EXPECT_EQ(ReadText(0, 0), "AB");
}

TEST_F(TextOutput, SixteenBitTargetsGetSixteenBitPixels) {
    std::vector<uint16_t> frame(16 * 4 + 2, 0xBEEF);
    svgahi::SetDrawTarget({reinterpret_cast<uint8_t*>(frame.data()), 16, 4, 32, 16});
    svgahi::SetClipRect(0, 0, 16, 4);
    svgahi::GfxPrintf(0, 0, 0xF800, 0x001F, "!");
    EXPECT_EQ(frame[16 + 0], 0xF800);  // row 1 is solid
    EXPECT_EQ(frame[0], 0x001F);       // '!' = 0x21: leftmost bit clear
    EXPECT_EQ(frame[2], 0xF800);
    EXPECT_EQ(frame[16 * 4], 0xBEEF);  // behind the frame
    // On a 15-bit screen the 5:6:5 colours are mapped first.
    svgahi::SetScreenPixelFormat(15);
    svgahi::GfxPrintf(0, 0, 0xF800, -1, "!");
    EXPECT_EQ(frame[2], 0x7C00);
    svgahi::SetScreenPixelFormat(16);
}

TEST(BuiltinFont, EveryPrintableCharacterHasItsOwnGlyph) {
    const uint8_t* block = BuiltinFontBlock();
    const uint8_t* glyphs = block + 20;
    std::set<std::vector<uint8_t>> seen;
    for (int c = 33; c < 127; ++c) {
        std::vector<uint8_t> rows(glyphs + 8 * c, glyphs + 8 * c + 8);
        EXPECT_NE(rows, std::vector<uint8_t>(8, 0)) << c;
        EXPECT_TRUE(seen.insert(rows).second) << "glyph " << c << " repeats another";
    }
    EXPECT_EQ(block[12] | block[13] << 8, 255);  // codes 0 to 254
}

}  // namespace
