// Loaders of the memory manager: each sizes a counted block, allocates it
// and fills it from a file, releasing everything again on failure.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "FormatIo.h"
#include "MemoryManager.h"

using formatio::Le32;
using formatio::ReadExact;

namespace {

// Frames one loader in "memory.log" while tracing.
class LoadTrace {
  public:
    // Brackets a loader's run: the constructor writes the start entry and the destructor the end
    // entry, so the trace stays paired on whichever return the loader leaves by. It must be a
    // named local at the top of the loader; an unnamed temporary would end the frame at once.
    LoadTrace(const char* operation, std::string_view name) {
        formatio::TraceLoadStart(operation, name);
    }
    ~LoadTrace() { formatio::TraceLoadEnd(); }
    // Not copyable, because a second object would write a second end entry for the same start.
    LoadTrace(const LoadTrace&) = delete;
    LoadTrace& operator=(const LoadTrace&) = delete;
};

// Takes the size in 64 bits so that callers can add headers to a 32-bit file length without
// wrapping. A sum such as 0xFFFFFFFE + 4 arrives here whole and is refused with ErrorCode 5, the
// code MemAlloc gives when memory runs out, instead of becoming a tiny block.
template <typename T>
T* Alloc(uint64_t size) {
    if (size > UINT32_MAX) {
        ErrorCode = 5;
        return nullptr;
    }
    return static_cast<T*>(MemoryManager::MemAlloc(static_cast<uint32_t>(size)));
}

// Reads the length in front of a string entry, leaving the file at its data.
bool StringEntryLength(FILE* file, uint32_t& length) {
    // The string block is looked up as entry 1. The seek ends at the entry's data, just behind its
    // prefix.
    if (FileManager::SeekPoolEntry(file, 1) < 0 || ErrorCode != 0) return false;
    uint8_t prefix[kStringPrefixSize];
    // Steps back over the prefix and reads it, which brings the file to the data again.
    if (std::fseek(file, -static_cast<long>(kStringPrefixSize), SEEK_CUR) != 0 ||
        !ReadExact(file, prefix, sizeof prefix)) {
        ErrorCode = 9;
        return false;
    }
    length = Le32(prefix);
    const long remaining = formatio::Remaining(file);
    // Checks the stored length against the bytes left in the file, so a damaged length is refused
    // before a caller allocates that much. A failed Remaining is negative and has to be caught
    // before the cast to unsigned.
    if (remaining < 0 || length > static_cast<unsigned long>(remaining)) {
        ErrorCode = 15;
        return false;
    }
    return true;
}

// Builds one block with the font header at the start and the animation record at
// kTffAnimationOffset. It measures the record first, then fills it in place. *font is set only
// after success, so on failure it keeps the null that tff_adr stored. The file stays open for
// tff_adr to close.
void LoadAnimatedFont(FILE* file, const TffHeader& header, TffHeader** font) {
    const uint32_t size = formatio::TafRecordSize(file, kTffHeaderSize);
    if (size == 0) return;
    auto* block = Alloc<uint8_t>(uint64_t{size} + kTffAnimationOffset);
    if (!block) return;
    std::memcpy(block, &header, sizeof header);
    if (!formatio::BuildTafRecord(file, kTffHeaderSize, block + kTffAnimationOffset, size) ||
        ErrorCode != 0) {
        MemoryManager::MemFree(block);
        return;
    }
    *font = reinterpret_cast<TffHeader*>(block);
}

}  // namespace

// Works in two passes over the named file: GetLoadSize measures the picture, then LoadPcx decodes
// into a block of that size. The palette is read in a separate step afterwards and is optional.
// The caller owns both blocks and releases them with MemFree.
int16_t MemoryManager::pcx_adr(std::string_view name, PictureHeader** image, uint8_t** palette) {
    LoadTrace trace("pcx_adr", name);
    // Both outputs are cleared before anything can fail, so an early return leaves no stale
    // pointer with the caller.
    if (image) *image = nullptr;
    if (palette) *palette = nullptr;
    if (!image) {
        ErrorCode = 4;
        return 0;
    }
    const uint32_t size = GetLoadSize(name, kTypePcx);
    if (ErrorCode != 0) return 0;
    auto* block = static_cast<PictureHeader*>(MemAlloc(size));
    if (!block) return 0;
    const int16_t bits = LoadPcx(name, block, size);
    if (ErrorCode != 0) {
        MemFree(block);
        return 0;
    }
    *image = block;
    // Only 8-bit pictures get a palette; for other depths *palette stays null.
    if (bits == 8 && palette) {
        auto* colours = static_cast<uint8_t*>(MemAlloc(kPaletteSize));
        if (colours) ReadPalette(name, colours, kTypePcx);
        // Covers a failed allocation as well as a failed read: MemAlloc has set ErrorCode in the
        // first case, and MemFree accepts the null pointer.
        if (ErrorCode != 0) {
            MemFree(colours);
            colours = nullptr;
        }
        *palette = colours;
        // A picture without its palette still counts as loaded.
        ErrorCode = 0;
    }
    return bits;
}

// Differs from pcx_adr in that LoadTbf delivers picture and palette in one call. The palette
// buffer is therefore needed even when the caller wants none, and failing to get it fails the
// whole load.
int16_t MemoryManager::image_adr(std::string_view name, PictureHeader** image, uint8_t** palette) {
    LoadTrace trace("image_adr", name);
    if (image) *image = nullptr;
    if (palette) *palette = nullptr;
    if (!image) {
        ErrorCode = 4;
        return 0;
    }
    const uint32_t size = GetLoadSize(name, kTypeTbf);
    if (ErrorCode != 0) return 0;
    auto* colours = static_cast<uint8_t*>(MemAlloc(kPaletteSize));
    if (!colours) return 0;
    auto* block = static_cast<PictureHeader*>(MemAlloc(size));
    if (!block) {
        MemFree(colours);
        return 0;
    }
    const int16_t bits = LoadTbf(name, block, size, colours);
    if (ErrorCode != 0) {
        MemFree(block);
        MemFree(colours);
        return 0;
    }
    *image = block;
    // The palette block passes to the caller only for an 8-bit picture with somewhere to store it;
    // otherwise it is released here, or it would leak.
    if (bits == 8 && palette) {
        *palette = colours;
    } else {
        MemFree(colours);
    }
    return bits;
}

// Sizes the record for the whole animation, then lets ReadTafFrames build it inside the block. A
// null record and a set ErrorCode both count as failure and release the block.
TafAnimation* MemoryManager::taf_adr(std::string_view name) {
    LoadTrace trace("taf_adr", name);
    const uint32_t size = GetTafRecordSize(name);
    if (ErrorCode != 0) return nullptr;
    void* block = MemAlloc(size);
    if (!block) return nullptr;
    TafAnimation* record = ReadTafFrames(name, block, size);
    if (!record || ErrorCode != 0) {
        MemFree(block);
        return nullptr;
    }
    return record;
}

// Loads one run of frameCount frames. The file is opened once and serves both the sizing and the
// reading, so steps after the open nest instead of returning early, and the single FileClose is
// reached on success and failure alike.
TafSequence* MemoryManager::taf_seq_adr(std::string_view name, int32_t sequence,
                                        int32_t frameCount) {
    LoadTrace trace("taf_seq_adr", name);
    // Sequence 3 of 8 frames starts at frame 24. The product is formed in 64 bits so that large
    // arguments cannot overflow before the range check.
    const int64_t first = int64_t{sequence} * frameCount;
    // Start frames must fit in 16 signed bits: sequence 5000 of 8 frames would start at 40000 and
    // is refused with ErrorCode 15.
    if (first < 0 || first > INT16_MAX) {
        ErrorCode = 15;
        return nullptr;
    }
    // Whatever extension the caller gives is replaced by TAF.
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TAF");
    FILE* file = FileOpen(path, "rb");
    if (!file) return nullptr;
    TafSequence* result = nullptr;
    const uint32_t size = GetTafSequenceSize(file, static_cast<int32_t>(first), frameCount);
    if (ErrorCode == 0) {
        if (void* block = MemAlloc(size)) {
            result = ReadTafSequence(file, static_cast<int32_t>(first), frameCount, block, size);
            if (!result || ErrorCode != 0) {
                MemFree(block);
                result = nullptr;
            }
        }
    }
    FileClose(file);
    return result;
}

// Reads the header first, because it decides the path: an animated font is built from the open
// file, while a plain one is sized and read again by name. The outcome is told by *font and
// ErrorCode, and each branch falls through to the FileClose at the end.
void MemoryManager::tff_adr(std::string_view name, TffHeader** font) {
    LoadTrace trace("tff_adr", name);
    if (!font) {
        ErrorCode = 4;
        return;
    }
    *font = nullptr;
    FILE* file = FileOpen(name, "rb");
    if (!file) return;
    TffHeader header{};
    if (!ReadExact(file, &header, sizeof header)) {
        ErrorCode = 9;
    } else if (GetHeaderKind(&header) != kTypeTff) {
        ErrorCode = 15;
    } else if (header.animated == 0 && !formatio::FontHeaderConsistent(header)) {
        // Refused for what it is before its size is held against the file.
        ErrorCode = 15;
    } else if (header.animated != 0) {
        LoadAnimatedFont(file, header, font);
    } else {
        // A plain font goes through the by-name helpers, which do not use the handle opened here.
        const uint32_t size = GetLoadSize(name, kTypeTff);
        if (ErrorCode == 0) {
            if (void* block = MemAlloc(size)) {
                ReadTffFile(name, block, size);
                if (ErrorCode != 0) {
                    MemFree(block);
                } else {
                    *font = static_cast<TffHeader*>(block);
                }
            }
        }
    }
    FileClose(file);
}

// Measures the file, then reads it into a block of exactly that size.
uint8_t* MemoryManager::voc_adr(std::string_view name) {
    LoadTrace trace("voc_adr", name);
    const uint32_t size = GetLoadSize(name, kTypeVoc);
    if (ErrorCode != 0) return nullptr;
    auto* block = static_cast<uint8_t*>(MemAlloc(size));
    if (!block) return nullptr;
    ReadVocFile(name, block, size);
    // MemFree returns null, so this releases the block and yields the failure result in one
    // statement.
    if (ErrorCode != 0) return static_cast<uint8_t*>(MemFree(block));
    return block;
}

uint8_t* MemoryManager::void_adr(std::string_view name) {
    LoadTrace trace("void_adr", name);
    const uint32_t length = GetLoadSize(name, kTypeMod + 1);
    if (ErrorCode != 0) return nullptr;
    // Four extra bytes hold the length in front of the data. A 10-byte file gives a 14-byte block:
    // 10, 0, 0, 0, then the file's bytes.
    auto* block = Alloc<uint8_t>(uint64_t{length} + 4);
    if (!block) return nullptr;
    formatio::PutLe32(block, length);
    ReadRawFile(name, block + 4, length);
    if (ErrorCode != 0) return static_cast<uint8_t*>(MemFree(block));
    return block;
}

TmfMusic* MemoryManager::tmf_adr(std::string_view name) {
    LoadTrace trace("tmf_adr", name);
    const uint32_t length = GetLoadSize(name, kTypeTmf);
    if (ErrorCode != 0) return nullptr;
    // The block has room for a TmfMusic structure besides the file's bytes; ReadTmfFile gets the
    // combined size and arranges both.
    const uint64_t size = uint64_t{length} + sizeof(TmfMusic);
    void* block = Alloc<void>(size);
    if (!block) return nullptr;
    TmfMusic* music = ReadTmfFile(name, block, static_cast<size_t>(size));
    if (!music || ErrorCode != 0) {
        MemFree(block);
        return nullptr;
    }
    return music;
}

// Copies one entry out of a pool the caller has already opened. The pool stays open, and its
// position has moved when this returns. The trace gets an empty name because only the handle is
// known.
uint8_t* MemoryManager::chunk_adr(FILE* pool, int32_t entry) {
    LoadTrace trace("chunk_adr", {});
    if (!pool) {
        ErrorCode = 4;
        return nullptr;
    }
    if (SeekPoolEntry(pool, entry) < 0 || ErrorCode != 0) return nullptr;
    uint8_t prefix[kPoolPrefixSize];
    // SeekPoolEntry stops at the data, so the length is fetched by stepping back over the prefix;
    // reading it puts the file at the data again.
    if (std::fseek(pool, -static_cast<long>(kPoolPrefixSize), SEEK_CUR) != 0 ||
        !ReadExact(pool, prefix, sizeof prefix)) {
        ErrorCode = 9;
        return nullptr;
    }
    const uint32_t length = Le32(prefix);
    const long remaining = formatio::Remaining(pool);
    if (remaining < 0 || length > static_cast<unsigned long>(remaining)) {
        ErrorCode = 15;
        return nullptr;
    }
    // An entry of length 0 ends here: MemAlloc refuses size 0 with ErrorCode 4, and the result is
    // null.
    auto* block = static_cast<uint8_t*>(MemAlloc(length));
    if (!block) return nullptr;
    if (!ReadExact(pool, block, length)) {
        ErrorCode = 9;
        return static_cast<uint8_t*>(MemFree(block));
    }
    return block;
}

// Returns the string entry as stored, count word included, without checking the count against the
// text. SteIndexedADr is the form that does so and adds pointers.
uint8_t* MemoryManager::SteAdr(std::string_view name) {
    LoadTrace trace("SteAdr", name);
    FILE* file = FileOpen(name, "rb");
    if (!file) return nullptr;
    uint8_t* block = nullptr;
    uint32_t length = 0;
    if (StringEntryLength(file, length)) {
        block = static_cast<uint8_t*>(MemAlloc(length));
        if (block && !ReadExact(file, block, length)) {
            ErrorCode = 9;
            block = static_cast<uint8_t*>(MemFree(block));
        }
    }
    FileClose(file);
    return block;
}

// Builds a table in a single block: the StringTable, its pointer array, the text, and one spare
// byte. One MemFree of the table therefore releases everything, and the string pointers must not
// be used after that.
StringTable* MemoryManager::SteIndexedADr(std::string_view name) {
    LoadTrace trace("SteIndexedADr", name);
    FILE* file = FileOpen(name, "rb");
    if (!file) return nullptr;
    StringTable* table = nullptr;
    uint32_t length = 0;
    uint8_t word[4];
    if (StringEntryLength(file, length)) {
        if (length < 4 || !ReadExact(file, word, 4)) {
            ErrorCode = length < 4 ? 15 : 9;
        } else {
            const uint32_t count = Le32(word);
            const uint32_t textLength = length - 4;
            // Each string needs at least its terminator.
            if (count > textLength) {
                ErrorCode = 15;
            } else {
                // The text begins behind the pointers. With 8-byte pointers and 3 strings it
                // starts 24 bytes after the StringTable.
                const uint64_t pointers = sizeof(StringTable) + uint64_t{sizeof(char*)} * count;
                // The spare byte stays zero from the allocation, so strlen stops inside the block
                // even when the last string in the file lacks its terminator.
                auto* block = Alloc<uint8_t>(pointers + textLength + 1);
                if (block) {
                    table = reinterpret_cast<StringTable*>(block);
                    table->strings = reinterpret_cast<char**>(block + sizeof(StringTable));
                    char* text = reinterpret_cast<char*>(block + pointers);
                    if (!ReadExact(file, text, textLength)) {
                        ErrorCode = 9;
                        table = static_cast<StringTable*>(MemFree(block));
                    } else {
                        uint32_t set = 0;
                        // Each step moves past a string and its terminator. For the text "ab", 0,
                        // "c", 0 and a count of 2, the pointers get offsets 0 and 3, and the
                        // offset ends at 5.
                        for (uint32_t at = 0; set < count && at < textLength; ++set) {
                            table->strings[set] = text + at;
                            at += static_cast<uint32_t>(std::strlen(text + at)) + 1;
                        }
                        // Stores the number of strings found, which is lower than the file's count
                        // when the text runs out first. The unused pointers remain null.
                        table->count = set;
                    }
                }
            }
        }
    }
    FileClose(file);
    return table;
}

// Packs the glyphs into one bit per pixel behind a font header. The first glyph sets the cell
// size, and the glyphs fill consecutive cells of equal size, so a glyph's position follows from
// its index alone.
TffHeader* MemoryManager::PackTffFont(const PictureHeader* const* glyphs, uint16_t firstCode) {
    if (!glyphs || !glyphs[0]) {
        ErrorCode = 4;
        return nullptr;
    }
    size_t count = 0;
    while (glyphs[count]) ++count;
    const int width = glyphs[0]->width;
    const int height = glyphs[0]->height;
    // The end code, one past the last glyph, must fit in 16 bits: first code 65530 allows 5
    // glyphs, not 6.
    if (width <= 0 || height <= 0 || uint32_t{firstCode} + count > UINT16_MAX) {
        ErrorCode = 15;
        return nullptr;
    }
    // Rows take whole bytes: a width of 13 gives 2 bytes, and the header then records a width of
    // 16.
    const size_t rowBytes = (static_cast<size_t>(width) + 7) / 8;
    const uint64_t dataSize = uint64_t{count} * height * rowBytes;
    auto* block = Alloc<uint8_t>(dataSize + kTffHeaderSize);
    if (!block) return nullptr;
    auto* font = reinterpret_cast<TffHeader*>(block);
    std::memcpy(font->magic, "TFF", 4);
    font->dataSize = static_cast<uint32_t>(dataSize);
    font->glyphCount = static_cast<uint16_t>(count);
    font->firstCode = firstCode;
    font->endCode = static_cast<uint16_t>(firstCode + count);
    font->width = static_cast<uint16_t>(rowBytes * 8);
    font->height = static_cast<uint16_t>(height);
    uint8_t* out = block + kTffHeaderSize;
    for (size_t g = 0; g < count; ++g) {
        // Glyphs of another size contribute the part that overlaps the first.
        const PictureHeader* glyph = glyphs[g];
        const int w = std::min<int>(glyph->width, width);
        const int h = std::min<int>(glyph->height, height);
        const uint8_t* pixels = PicturePixels8(glyph);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // The source row step is the glyph's own width, even where only part of it is
                // copied. The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1 of the
                // row. Clear pixels need no write because the block starts zeroed.
                if (pixels[y * glyph->width + x])
                    out[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8));
            }
        }
        // Moves on by a full cell even after a shorter glyph, which keeps later glyphs in their
        // places.
        out += height * rowBytes;
    }
    return font;
}

void MemoryManager::MakeTffFont(std::string_view name, const PictureHeader* const* glyphs,
                                uint16_t firstCode) {
    // Checked here as well as in PackTffFont, because the size output reads glyphs[0] first.
    if (!glyphs || !glyphs[0]) {
        ErrorCode = 4;
        return;
    }
    size_t count = 0;
    while (glyphs[count]) ++count;
    std::printf("Breite =%d\n", glyphs[0]->width);
    std::printf("Hoehe  =%d\n", glyphs[0]->height);
    std::printf("Anzahl = %d\n", static_cast<int>(count));
    formatio::ReadConsoleKey();
    TffHeader* font = PackTffFont(glyphs, firstCode);
    if (!font) return;
    WriteTffFile(name, font);
    // The packed font is only an intermediate for the file, so it is released whether or not the
    // write succeeded.
    MemFree(font);
}
