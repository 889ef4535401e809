// Font maker: turns the glyph table drawn in content/font into the engine's
// TFF font, checks a built font against it, or shows a font as text.

#include <cstdio>
#include <cstring>
#include <string>

#include "GlyphTable.h"
#include "HostPath.h"
#include "MemoryManager.h"
#include "PathResolver.h"
#include "ToolReport.h"

namespace {

constexpr const char* kTool = "tnfont";
// The most glyph text LoadTable asks for: 4 << 20 is 4,194,304 bytes.
constexpr size_t kMaxGlyphText = 4 << 20;

// Returns 2, while a command that fails returns 1, so a script can tell a mistyped call from a
// failed one.
int Usage() {
    std::fprintf(stderr,
                 "usage: %s build <glyphs.txt> <font.tff>   write the font\n"
                 "       %s verify <glyphs.txt> <font.tff>  check a font against its glyphs\n"
                 "       %s show <font.tff> [text]          draw a font's glyphs as text\n",
                 kTool, kTool, kTool);
    return 2;
}

// Prints the reason itself when reading or parsing fails, so callers just return 1.
bool LoadTable(const std::string& path, fontmaker::GlyphTable& table) {
    auto text = tnfs::ReadWholeFile(tooling::HostName(path), kMaxGlyphText);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read %s\n", kTool, path.c_str());
        return false;
    }
    std::string error;
    if (!fontmaker::ParseGlyphTable(*text, table, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kTool, path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// The list holds pointers into the table's blocks and is gone on return, so the table must stay
// unchanged while packing runs. The result of ReportFailure is dropped here: callers judge by the
// null pointer, and a font they do get is theirs to free with MemFree.
TffHeader* PackTable(const fontmaker::GlyphTable& table) {
    auto list = table.GlyphList();
    TffHeader* font = MemoryManager::PackTffFont(list.data(), table.firstCode);
    tooling::ReportFailure(kTool, "packing the glyphs");
    return font;
}

int Build(const std::string& glyphs, const std::string& output) {
    fontmaker::GlyphTable table;
    if (!LoadTable(glyphs, table)) return 1;
    TffHeader* font = PackTable(table);
    if (!font) return 1;
    FileManager::WriteTffFile(tooling::HostName(output), font);
    // Freed before the outcome is looked at, so both returns below leave no font behind.
    MemoryManager::MemFree(font);
    if (tooling::ReportFailure(kTool, "writing " + output)) return 1;
    return 0;
}

// Packs the table afresh and compares it with the loaded font, header included, so a changed size
// or code range counts as a difference just as a changed pixel does.
int Verify(const std::string& glyphs, const std::string& fontPath) {
    fontmaker::GlyphTable table;
    if (!LoadTable(glyphs, table)) return 1;
    TffHeader* expected = PackTable(table);
    if (!expected) return 1;
    TffHeader* loaded = nullptr;
    MemoryManager::tff_adr(tooling::HostName(fontPath), &loaded);
    int result = 0;
    if (tooling::ReportFailure(kTool, "loading " + fontPath)) {
        result = 1;
    } else if (std::memcmp(loaded, expected, kTffHeaderSize + expected->dataSize) != 0) {
        std::fprintf(stderr, "%s: %s differs from %s\n", kTool, fontPath.c_str(), glyphs.c_str());
        result = 1;
    } else {
        // endCode is one past the last glyph: firstCode 32 and endCode 127 print as 32-126.
        std::printf("%s: %u glyphs of %ux%u, codes %u-%u\n", fontPath.c_str(), loaded->glyphCount,
                    loaded->width, loaded->height, loaded->firstCode, loaded->endCode - 1);
    }
    MemoryManager::MemFree(loaded);
    MemoryManager::MemFree(expected);
    return result;
}

int Show(const std::string& fontPath, const std::string& text) {
    TffHeader* font = nullptr;
    MemoryManager::tff_adr(tooling::HostName(fontPath), &font);
    if (tooling::ReportFailure(kTool, "loading " + fontPath)) return 1;
    std::string shown = text;
    if (shown.empty()) {
        for (int c = font->firstCode; c < font->endCode; ++c) shown += static_cast<char>(c);
    }
    const size_t rowBytes = font->width / 8;
    // Up to 16 characters stand side by side in a band, so one pixel row is printed across all of
    // them before the next. Forty characters give bands of 16, 16 and 8.
    for (size_t start = 0; start < shown.size(); start += 16) {
        const std::string line = shown.substr(start, 16);
        for (int y = 0; y < font->height; ++y) {
            // Taken as unsigned because a signed char would turn code 200 into -56, below
            // firstCode.
            for (unsigned char c : line) {
                const bool known = c >= font->firstCode && c < font->endCode;
                const uint8_t* glyph =
                    TffGlyphData(font) + (c - font->firstCode) * TffGlyphBytes(*font);
                for (int x = 0; x < font->width; ++x) {
                    // Pixels are packed eight to a byte, leftmost in the top bit. With width 16, x
                    // = 10 in row 3 is byte 3 * 2 + 1 = 7 and mask 0x80 >> 2 = 0x20. Testing known
                    // first keeps glyph data from being read for a code outside the font, which
                    // shows as dots.
                    const bool set = known && (glyph[y * rowBytes + x / 8] & (0x80 >> (x % 8)));
                    std::putchar(set ? '#' : '.');
                }
                std::putchar(' ');
            }
            std::putchar('\n');
        }
        std::putchar('\n');
    }
    MemoryManager::MemFree(font);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The manager starts in the process's own folder; only then do names
    // become host paths.
    MemoryManager memory;
    tooling::UseHostPaths();
    tooling::UseConsoleBoxes();
    const std::string command = argc > 1 ? argv[1] : "";
    // argc counts the program name, so two paths after the command make 4. A known command with
    // the wrong number of arguments falls through to Usage.
    if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
    if (command == "verify" && argc == 4) return Verify(argv[2], argv[3]);
    if (command == "show" && (argc == 3 || argc == 4))
        return Show(argv[2], argc == 4 ? argv[3] : "");
    return Usage();
}
