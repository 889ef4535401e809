/*
 * Reads the drawn glyphs into picture blocks of one byte a pixel. The parser gathers blocks in a
 * map by code, then lays them out as an unbroken run from the lowest code to the highest, filling
 * gaps with blanks. GlyphList then gives the packer pointers into those blocks, so it has to be
 * called after parsing and its result dropped before the table changes.
 */
#include "GlyphTable.h"

#include <map>
#include <sstream>

namespace fontmaker {
namespace {

std::vector<uint8_t> BlankGlyph(int width, int height) {
    std::vector<uint8_t> block(sizeof(PictureHeader) + size_t(width) * height, 0);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = static_cast<int16_t>(width);
    header->height = static_cast<int16_t>(height);
    return block;
}

// Drops the carriage return that getline leaves on text with CRLF line ends. Trailing spaces stay
// and count towards a row's width.
std::string Trimmed(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

std::vector<const PictureHeader*> GlyphTable::GlyphList() const {
    std::vector<const PictureHeader*> list;
    for (const auto& g : glyphs) list.push_back(reinterpret_cast<const PictureHeader*>(g.data()));
    // The list carries no count, so this null is what marks its end.
    list.push_back(nullptr);
    return list;
}

// The glyphs and firstCode are set after the whole text has parsed, so a failure leaves them as
// they were, though width and height may already have changed.
bool ParseGlyphTable(const std::string& text, GlyphTable& table, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    std::map<int, std::vector<uint8_t>> byCode;
    auto fail = [&](const std::string& what) {
        error = "line " + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        line = Trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "size") {
            if (!(words >> table.width >> table.height) || table.width < 1 || table.width > 64 ||
                table.height < 1 || table.height > 64) {
                return fail("size needs a width and a height from 1 to 64");
            }
        } else if (keyword == "glyph") {
            int code = -1;
            if (table.width == 0) return fail("glyph before size");
            if (!(words >> code) || code < 1 || code > 65535)
                return fail("glyph needs a code from 1 to 65535");
            if (byCode.count(code)) return fail("glyph " + std::to_string(code) + " drawn twice");
            std::vector<uint8_t> block = BlankGlyph(table.width, table.height);
            // Rows are read here, past the comment test above, so a row may start with '#' and an
            // empty line is a blank row. A short row leaves the rest of its pixels at 0.
            for (int y = 0; y < table.height; ++y) {
                if (!std::getline(in, line))
                    return fail("glyph " + std::to_string(code) + " has too few rows");
                ++lineNumber;
                line = Trimmed(line);
                if (static_cast<int>(line.size()) > table.width)
                    return fail("row wider than the glyph");
                for (size_t x = 0; x < line.size(); ++x) {
                    // With width 8, x = 3 in row 2 is byte 2 * 8 + 3 = 19 after the header.
                    block[sizeof(PictureHeader) + size_t(y) * table.width + x] =
                        line[x] == '#' ? 1 : 0;
                }
            }
            byCode[code] = std::move(block);
        } else {
            return fail("unknown keyword '" + keyword + "'");
        }
    }
    if (byCode.empty()) {
        error = "no glyphs";
        return false;
    }
    // The map is sorted, so its ends are the lowest and highest codes. Codes 65 and 68 alone give
    // four glyphs, with 66 and 67 blank, and glyphs[i] belongs to firstCode + i.
    table.firstCode = static_cast<uint16_t>(byCode.begin()->first);
    const int last = byCode.rbegin()->first;
    table.glyphs.clear();
    for (int code = table.firstCode; code <= last; ++code) {
        auto it = byCode.find(code);
        table.glyphs.push_back(it != byCode.end() ? it->second
                                                  : BlankGlyph(table.width, table.height));
    }
    return true;
}

}  // namespace fontmaker
