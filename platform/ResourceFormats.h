#pragma once
// In-memory records of the in-house resource formats (pictures, fonts,
// animations, string tables, music) and the constants of their files.
//
// A picture is one block: int16 width, int16 height, then the pixels row
// after row (RGB565 for 16 bits, one byte a pixel for 8 bits). A font is its
// file image: the 20-byte TffHeader followed by the glyph bitmaps. Both are
// used in place, so the host must be little-endian like the files.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "file images are used in place; the host must be little-endian");

// Type codes of GetLoadSize, of the pool entry prefix and of GetHeaderKind.
enum ResourceType : int16_t {
    kTypePcx = 0,
    kTypeTbf = 1,
    kTypeTaf = 2,
    kTypeTff = 3,
    kTypeVoc = 4,
    kTypeTpf = 5,
    kTypeTmf = 6,
    kTypeMod = 7,
    // Pool entries holding a string table carry this type in their prefix.
    kTypeStrings = 8,
};

// Pool ("KWS") files: 8-byte header (magic, one spare byte, version, entry
// count), entries each behind a prefix (uint32 length, uint16 type), and a
// table of uint32 entry offsets at the end. String entries have an 8-byte
// prefix (uint32 length, uint16 type, uint16 reserved).
constexpr uint16_t kPoolVersion = 21;
constexpr size_t kPoolHeaderSize = 8;
constexpr size_t kPoolPrefixSize = 6;
constexpr size_t kStringPrefixSize = 8;

constexpr size_t kTbfHeaderSize = 16;
constexpr size_t kPaletteSize = 768;
constexpr size_t kTffHeaderSize = 20;
constexpr size_t kTafHeaderSize = 786;
constexpr size_t kTafRecordSize = 14;
constexpr size_t kTmfHeaderSize = 572;
constexpr size_t kTmfSampleCount = 31;
constexpr size_t kPcxHeaderSize = 128;
constexpr size_t kVocHeaderSize = 26;

// Packings of TBF pictures and TAF frames.
enum Packing : int16_t { kPackRaw = 0, kPackByteRuns = 1, kPackWordRuns = 2 };

// Bits per pixel of TBF, TPF and TAF: 19 means 8 bits with a palette that
// follows the header.
constexpr int16_t kBitsPalette8 = 19;

struct PictureHeader {
    int16_t width;
    int16_t height;
};
static_assert(sizeof(PictureHeader) == 4);

inline uint16_t* PicturePixels16(PictureHeader* picture) {
    return reinterpret_cast<uint16_t*>(picture + 1);
}
inline const uint16_t* PicturePixels16(const PictureHeader* picture) {
    return reinterpret_cast<const uint16_t*>(picture + 1);
}
inline uint8_t* PicturePixels8(PictureHeader* picture) {
    return reinterpret_cast<uint8_t*>(picture + 1);
}
inline const uint8_t* PicturePixels8(const PictureHeader* picture) {
    return reinterpret_cast<const uint8_t*>(picture + 1);
}

// Header of a TFF font file and of a font in memory. Glyph g (code
// firstCode + g) starts at the glyph data + g * height * (width / 8); each
// row is width / 8 bytes, most significant bit = leftmost pixel.
struct TffHeader {
    char magic[4];      // "TFF" and a NUL
    uint32_t dataSize;  // glyphCount * height * width / 8
    uint16_t glyphCount;
    uint16_t firstCode;
    uint16_t endCode;  // firstCode + glyphCount
    uint16_t width;    // pixels, a multiple of 8
    uint16_t height;
    uint16_t animated;  // 0 = bitmap font; else the glyphs are a TAF animation
};
static_assert(sizeof(TffHeader) == kTffHeaderSize);

inline const uint8_t* TffGlyphData(const TffHeader* font) {
    return reinterpret_cast<const uint8_t*>(font) + kTffHeaderSize;
}
inline size_t TffGlyphBytes(const TffHeader& font) {
    return static_cast<size_t>(font.height) * (font.width / 8);
}

// A whole TAF animation as built by taf_adr: the record, then the frame
// pointer table, the frames (each a picture block), the per-frame values
// and, for 8-bit animations, the palette; all inside one counted block.
struct TafAnimation {
    int16_t frameCount;
    int16_t bitsPerPixel;   // 8 or 16 (19 is reported as 8)
    uint8_t* palette;       // 768 bytes for 8-bit animations, else null
    uint32_t* frameValues;  // one per frame, or null when the file has none
    PictureHeader** frames;
};

// A run of frames of a TAF animation, as built by taf_seq_adr.
struct TafSequence {
    int16_t frameCount;
    uint32_t* frameValues;  // one per frame of the run
    PictureHeader** frames;
};

// The strings of a string entry, as built by SteIndexedADr.
struct StringTable {
    uint32_t count;
    char** strings;  // count pointers into the text that follows in the block
};

// TMF music in memory: the file image as read, and where each of its 31
// samples starts inside it (null for an empty sample).
struct TmfMusic {
    uint32_t imageSize;
    uint8_t* samples[kTmfSampleCount];
    uint8_t* image;  // header (572 bytes), patterns, samples
};

// An animated font in memory: the font header, then at this offset its
// TafAnimation record (tff_adr).
constexpr size_t kTffAnimationOffset = 32;
inline const TafAnimation* TffAnimation(const TffHeader* font) {
    return reinterpret_cast<const TafAnimation*>(reinterpret_cast<const uint8_t*>(font) +
                                                 kTffAnimationOffset);
}
