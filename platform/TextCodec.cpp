/*
 * Converts text between Windows-1252 bytes and Unicode, with code points as the common middle
 * step. One table covers the bytes 0x80-0x9F in both directions, while the remaining bytes equal
 * their code points. Input that is malformed or has no Windows-1252 byte becomes '?', so
 * conversions to bytes do not fail but may lose characters.
 */
#include "TextCodec.h"

namespace {

// Unicode code points of the bytes 0x80-0x9F; the undefined bytes keep their
// own value.
constexpr char32_t kHighTable[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t ByteToCodePoint(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kHighTable[b - 0x80];
    return b;
}

// Reverses the table by searching it: 0x20AC is entry 0 and gives byte 0x80. A code point from
// 0x80 to 0x9F is found only if its byte is undefined, so 0x81 survives while 0x85 becomes '?'.
char CodePointToByte(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHighTable[i] == cp) return static_cast<char>(0x80 + i);
    }
    return '?';
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        // For 0x20AC the three bytes are E2 82 AC.
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf8ToCp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            cp = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            cp = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            out += '?';
            ++i;
            continue;
        }
        // The last continuation byte must lie inside the text; testing this first keeps the loop
        // from reading past the end.
        bool ok = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; ok && k <= extra; ++k) {
            unsigned char c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        // Indexed by the number of continuation bytes: C1 81 decodes to 0x41, below the 0x80 that
        // two bytes require, and is refused.
        constexpr char32_t kSmallest[4] = {0, 0x80, 0x800, 0x10000};
        if (ok && cp < kSmallest[extra]) ok = false;  // overlong form
        if (!ok) {
            out += '?';
            ++i;
            continue;
        }
        out += CodePointToByte(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string Utf16ToCp1252(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t u = text[i];
        // Both a full pair and a lone surrogate give one '?'; the pair's second half is skipped so
        // that it is not counted twice.
        if (u >= 0xD800 && u <= 0xDFFF) {
            // A surrogate pair stands for one character outside Windows-1252.
            if (u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                ++i;
            }
            out += '?';
            continue;
        }
        out += CodePointToByte(u);
    }
    return out;
}
