// PCX pictures (version 5, run-length encoded).

#include <algorithm>
#include <cstring>

#include "FileManager.h"
#include "FormatIo.h"

using formatio::Le16;

namespace {

// A byte with both top bits set is a count: its low six bits say how often the next byte repeats,
// so 0xC5 0x07 means five sevens.
constexpr uint8_t kRunFlag = 0xC0;
constexpr size_t kMaxPcxRun = 63;
constexpr uint8_t kPaletteMarker = 12;

// Runs end with the row because each call sees one plane row. Seventy zeros become 0xFF 0x00 0xC7
// 0x00.
void EncodeRow(const uint8_t* row, size_t count, std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < count) {
        uint8_t value = row[i];
        size_t run = 1;
        while (i + run < count && run < kMaxPcxRun && row[i + run] == value) ++run;
        // A single value of 0xC0 or more needs a count of one, or the reader would take it for a
        // count byte.
        if (run > 1 || value >= kRunFlag) out.push_back(static_cast<uint8_t>(kRunFlag | run));
        out.push_back(value);
        i += run;
    }
}

}  // namespace

// Returns the bits per pixel (8 for one plane, 24 for three), or 0 with ErrorCode set on the
// failures below. The block receives the header, then the plane rows in file order; the file's
// palette is not handed over.
int16_t FileManager::LoadPcx(std::string_view name, void* block, size_t capacity) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "PCX");
    if (!block) {
        ErrorCode = 4;
        return 0;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return 0;
    const long length = formatio::FileLength(file);
    std::vector<uint8_t> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    const bool read = length >= 0 && formatio::ReadExact(file, bytes.data(), bytes.size());
    FileClose(file);
    if (!read) {
        ErrorCode = 9;
        return 0;
    }
    if (bytes.size() < kPcxHeaderSize || bytes[0] != 10 || bytes[1] != 5) {
        ErrorCode = 13;
        return 0;
    }
    const uint8_t* header = bytes.data();
    const uint32_t planes = header[65];
    const uint32_t bytesPerLine = Le16(header + 66);
    const int32_t width = int32_t{Le16(header + 8)} - Le16(header + 4) + 1;
    const int32_t height = int32_t{Le16(header + 10)} - Le16(header + 6) + 1;
    if (height <= 0 || height > INT16_MAX || bytesPerLine > INT16_MAX) {
        ErrorCode = 15;
        return 0;
    }
    // Widened to 64 bits because height, planes and line size together can exceed 32 bits.
    const uint64_t total = uint64_t(height) * planes * bytesPerLine;
    if (total > formatio::PcxMaxDecoded(bytes.size())) {
        ErrorCode = 15;
        return 0;
    }
    // The first test keeps the unsigned subtraction from wrapping on a tiny block.
    if (capacity < sizeof(PictureHeader) || capacity - sizeof(PictureHeader) < total) {
        ErrorCode = 5;
        return 0;
    }
    auto* picture = static_cast<PictureHeader*>(block);
    // The stored width is the line size including padding, so a picture 5 wide with 6-byte lines
    // reports 6.
    picture->width = static_cast<int16_t>(bytesPerLine);
    picture->height = static_cast<int16_t>(height);
    uint8_t* out = PicturePixels8(picture);
    size_t produced = 0;
    size_t in = kPcxHeaderSize;
    // Runs may cross row ends. Stopping at the total leaves a trailing palette unread.
    while (produced < total && in < bytes.size()) {
        uint8_t b = bytes[in++];
        size_t run = 1;
        if (b >= kRunFlag) {
            if (in >= bytes.size()) break;
            run = b & 0x3F;
            b = bytes[in++];
        }
        // Clips the last run to the space checked above: with 2 bytes left, a run of 5 writes 2.
        run = std::min<size_t>(run, total - produced);
        std::memset(out + produced, b, run);
        produced += run;
    }
    if (produced < total) {
        ErrorCode = 9;
        return 0;
    }
    if (width > 0 && width % 2 == 1 && bytesPerLine > 0) {
        for (uint64_t row = 0; row < uint64_t(height) * planes; ++row) {
            out[row * bytesPerLine + bytesPerLine - 1] = 0;
        }
    }
    return static_cast<int16_t>(planes * 8);
}

// Expects unpadded rows, each holding its planes one after another. Failures show only in
// ErrorCode; 24-bit pictures ignore the palette.
void FileManager::WritePcx(std::string_view name, const PictureHeader* picture,
                           const uint8_t* palette, int16_t bits) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "PCX");
    if (!picture || (bits == 8 && !palette)) {
        ErrorCode = 4;
        return;
    }
    if ((bits != 8 && bits != 24) || picture->width <= 0 || picture->height <= 0) {
        ErrorCode = 15;
        return;
    }
    const size_t planes = bits / 8;
    const size_t width = static_cast<size_t>(picture->width);
    // Rounds up to even, 5 to 6; the spare byte stays zero in the row buffer.
    const size_t bytesPerLine = (width + 1) & ~size_t{1};
    if (bytesPerLine > INT16_MAX) {
        ErrorCode = 15;
        return;
    }
    std::vector<uint8_t> out(kPcxHeaderSize, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The minimum corner stays zero, so the maximum is size minus one, which LoadPcx adds back.
    formatio::PutLe16(out.data() + 8, static_cast<uint16_t>(width - 1));
    formatio::PutLe16(out.data() + 10, static_cast<uint16_t>(picture->height - 1));
    formatio::PutLe16(out.data() + 12, 72);
    formatio::PutLe16(out.data() + 14, 72);
    out[65] = static_cast<uint8_t>(planes);
    formatio::PutLe16(out.data() + 66, static_cast<uint16_t>(bytesPerLine));
    formatio::PutLe16(out.data() + 68, 1);
    const uint8_t* pixels = PicturePixels8(picture);
    std::vector<uint8_t> row(bytesPerLine, 0);
    for (size_t y = 0; y < static_cast<size_t>(picture->height); ++y) {
        for (size_t p = 0; p < planes; ++p) {
            std::memcpy(row.data(), pixels + (y * planes + p) * width, width);
            EncodeRow(row.data(), bytesPerLine, out);
        }
    }
    // The marker byte must come directly before the palette. Entries are expected in 0 to 63, and
    // 63 is stored as 252.
    if (bits == 8) {
        out.push_back(kPaletteMarker);
        for (size_t i = 0; i < kPaletteSize; ++i)
            out.push_back(static_cast<uint8_t>(palette[i] * 4));
    }
    formatio::WriteFileAtomically(path, out);
}
