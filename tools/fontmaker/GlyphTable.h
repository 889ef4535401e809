#pragma once
// The font's glyphs as drawn in a text file: "size <width> <height>", then
// for every glyph a line "glyph <code> ..." followed by <height> rows in
// which '#' is a set pixel. Lines starting with '#' outside a glyph are
// comments.

#include <cstdint>
#include <string>
#include <vector>

#include "ResourceFormats.h"

namespace fontmaker {

struct GlyphTable {
    int width = 0;
    int height = 0;
    uint16_t firstCode = 0;
    // One 8-bit picture block (width, height, a byte a pixel) per code from
    // firstCode on; codes the file leaves out are blank.
    std::vector<std::vector<uint8_t>> glyphs;

    std::vector<const PictureHeader*> GlyphList() const;  // ends with null
};

// Parses the text; false with a message naming the line on error.
bool ParseGlyphTable(const std::string& text, GlyphTable& table, std::string& error);

}  // namespace fontmaker
