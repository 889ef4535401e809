// TFF bitmap fonts.

#include <cstring>

#include "FileManager.h"
#include "FormatIo.h"

namespace formatio {

// A plain font's header must describe exactly the glyphs it carries, since
// the text routines index glyphs from it without further checks.
bool FontHeaderConsistent(const TffHeader& font) {
    // Each glyph row takes width / 8 whole bytes, so with any other width the size test below
    // would round down.
    if (font.width == 0 || font.width % 8 != 0) return false;
    if (uint32_t{font.firstCode} + font.glyphCount != font.endCode) return false;
    // The product is taken in 64 bits so that huge values cannot wrap round to a matching
    // dataSize. With width 16, height 12 and 96 glyphs, dataSize must be 96 * 12 * 2 = 2304.
    return uint64_t{font.glyphCount} * font.height * (font.width / 8) == font.dataSize;
}

}  // namespace formatio

using formatio::FontHeaderConsistent;

void FileManager::ReadTffFile(std::string_view name, void* buffer, size_t capacity) {
    std::string path(name);
    if (path.empty()) PromptFileName(path, 260);
    path = formatio::ForceExtension(formatio::PrepareName(path), "TFF");
    if (!buffer) {
        ErrorCode = 4;
        return;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return;
    TffHeader header{};
    if (!formatio::ReadExact(file, &header, sizeof header)) {
        ErrorCode = 9;
    } else if (GetHeaderKind(&header) != kTypeTff || header.animated != 0 ||
               !FontHeaderConsistent(header)) {
        ErrorCode = 15;
    } else if (capacity < kTffHeaderSize || capacity - kTffHeaderSize < header.dataSize) {
        // The capacity is tested against the header size first, because the subtraction would wrap
        // to a huge number for a smaller buffer.
        ErrorCode = 5;
    } else {
        auto* out = static_cast<uint8_t*>(buffer);
        std::memcpy(out, &header, sizeof header);
        // The header is already in the buffer here, so a short read leaves it there with
        // incomplete glyphs and ErrorCode 9.
        if (!formatio::ReadExact(file, out + kTffHeaderSize, header.dataSize)) ErrorCode = 9;
    }
    FileClose(file);
}

void FileManager::WriteTffFile(std::string_view name, const TffHeader* font) {
    std::string path(name);
    if (path.empty()) PromptFileName(path, 260);
    path = formatio::ForceExtension(formatio::PrepareName(path), "TFF");
    if (!font) {
        ErrorCode = 4;
        return;
    }
    TffHeader header = *font;
    std::memcpy(header.magic, "TFF", 4);
    header.dataSize =
        static_cast<uint32_t>(uint64_t{header.glyphCount} * header.height * (header.width / 8));
    // dataSize was cut to 32 bits above, while this check compares it with the full 64-bit
    // product, so a font too large for the field is refused before its glyphs are copied.
    if (!FontHeaderConsistent(header) || header.animated != 0) {
        ErrorCode = 15;
        return;
    }
    std::vector<uint8_t> bytes(kTffHeaderSize + size_t{header.dataSize});
    std::memcpy(bytes.data(), &header, sizeof header);
    std::memcpy(bytes.data() + kTffHeaderSize, TffGlyphData(font), header.dataSize);
    formatio::WriteFileAtomically(path, bytes);
}
