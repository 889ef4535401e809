// TBF and TPF pictures: reading, unpacking, packing, palettes, and the load
// sizes of every format.

#include <algorithm>
#include <cstring>

#include "FileManager.h"
#include "FormatIo.h"

using formatio::Le16;
using formatio::Le32;
using formatio::ReadExact;

namespace {

// Picture sides are stored as int16_t but read from the header as unsigned 16-bit numbers, so a
// side above 32767 would turn negative when stored. The readers refuse it against this limit
// first.
constexpr int16_t kMaxSide = INT16_MAX;

// This is only a diagnostic: it sets no ErrorCode and leaves the unpacked data alone. The
// difference is taken in 64 bits, after the test that wanted is the larger, so it cannot wrap.
void ReportOverrun(uint64_t wanted, uint32_t size) {
    if (wanted <= size || !formatio::WarningsOn()) return;
    ErrorHandler::WinInfoMsg("%s", "read_tbf_image: Heap corrupted! ");
    ErrorHandler::WinInfoMsg("pos = %lu, size = %lu diff: %lu", static_cast<unsigned long>(wanted),
                             static_cast<unsigned long>(size),
                             static_cast<unsigned long>(wanted - size));
}

// Reads or skips the palette that follows a header with bits 19.
bool ReadOrSkipPalette(FILE* file, uint8_t* palette) {
    // Both ways leave the file at the first pixel byte, so the callers need not know which was
    // taken. Seeking beyond the end of a short file can succeed, so in the skipping case a missing
    // palette may show up only when the pixels are read.
    if (palette) return ReadExact(file, palette, kPaletteSize);
    return std::fseek(file, static_cast<long>(kPaletteSize), SEEK_CUR) == 0;
}

// The fields must stay at the offsets ParseTbfHeader reads: tag at 0, bits at 4, packing at 6,
// data size at 8, width at 12 and height at 14. The size is that of the unpacked pixels, not of
// the bytes that follow in the file.
std::vector<uint8_t> TbfHeaderBytes(int16_t kind, int16_t bits, int16_t packing, uint32_t size,
                                    const PictureHeader& picture) {
    std::vector<uint8_t> out = {'T', static_cast<uint8_t>(kind == kTypeTpf ? 'P' : 'B'), 'F', 0};
    formatio::AppendLe16(out, static_cast<uint16_t>(bits));
    formatio::AppendLe16(out, static_cast<uint16_t>(packing));
    formatio::AppendLe32(out, size);
    formatio::AppendLe16(out, static_cast<uint16_t>(picture.width));
    formatio::AppendLe16(out, static_cast<uint16_t>(picture.height));
    return out;
}

// Splits the data into four planes, plane p taking every fourth byte from p on. With 8 bytes,
// plane 0 holds bytes 0 and 4, and plane 1 holds bytes 1 and 5. The size must be a multiple of 4,
// which the callers check, because the remainder would be dropped.
void PackTpfPlanes(int16_t packing, uint32_t size, const uint8_t* data, std::vector<uint8_t>& out) {
    const uint32_t plane = size / 4;
    for (uint32_t p = 0; p < 4; ++p) {
        // Each plane is packed on its own, so a run does not cross into the next plane. Any
        // packing other than kPackByteRuns stores the plane as plain bytes, and ReadTpfImage makes
        // the same choice when reading.
        if (packing == kPackByteRuns) {
            formatio::PackByteRuns(data + p, plane, 4, 255, out);
        } else {
            for (uint32_t i = 0; i < plane; ++i) out.push_back(data[p + 4 * i]);
        }
    }
}

// TPF pictures share the TBF extension, since the tag in the header tells the two apart. An empty
// result makes GetLoadSize leave the name as it is.
std::string_view DefaultExtensionOf(int16_t type) {
    switch (type) {
        case kTypePcx:
            return "PCX";
        case kTypeTbf:
        case kTypeTpf:
            return "TBF";
        case kTypeTff:
            return "TFF";
        case kTypeVoc:
            return "VOC";
        case kTypeTmf:
            return "TMF";
        case kTypeMod:
            return "MOD";
        default:
            return {};
    }
}

// Callers add their header bytes in 64 bits before coming here. A data size of 4294967295 plus 4
// would wrap to 3 in 32 bits; here it is refused with ErrorCode 15.
uint32_t SizeOrFormatError(uint64_t size) {
    if (size > UINT32_MAX) {
        ErrorCode = 15;
        return 0;
    }
    return static_cast<uint32_t>(size);
}

uint32_t PcxLoadSize(FILE* file, long length) {
    uint8_t header[kPcxHeaderSize];
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return 0;
    }
    if (header[0] != 10 || header[1] != 5) {
        ErrorCode = 15;
        return 0;
    }
    // The rows are numbered inclusively, hence the + 1: a first row of 0 and a last row of 199
    // give 200. Signed arithmetic keeps reversed bounds negative, so the next test catches them.
    const int32_t height = int32_t{Le16(header + 10)} - Le16(header + 6) + 1;
    if (height <= 0) {
        ErrorCode = 15;
        return 0;
    }
    // The product is height times bytes per line times planes, and it can exceed 32 bits. For 200
    // rows of 320 bytes in one plane it is 64000, and the function returns 64004. A header that
    // announces more than a file of this length could decode to is refused.
    const uint64_t total = uint64_t(height) * Le16(header + 66) * header[65];
    if (total > formatio::PcxMaxDecoded(static_cast<uint64_t>(length))) {
        ErrorCode = 15;
        return 0;
    }
    return SizeOrFormatError(total + 4);
}

uint32_t TbfLoadSize(FILE* file, long length) {
    uint8_t header[kTbfHeaderSize];
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return 0;
    }
    formatio::TbfInfo info = formatio::ParseTbfHeader(header);
    if ((info.kind != kTypeTbf && info.kind != kTypeTpf) || !formatio::TbfHeaderConsistent(info)) {
        ErrorCode = 15;
        return 0;
    }
    // A file that ends before the data its header announces cannot be read.
    const long front = static_cast<long>(kTbfHeaderSize) + (info.bits == 19 ? kPaletteSize : 0);
    // The length is tested first because the subtraction would otherwise go negative and turn into
    // a huge unsigned limit. For packed data the second test is only an upper bound: a file that
    // passes can still run short while it is being unpacked.
    if (length < front ||
        info.dataSize >
            formatio::MaxUnpacked(info.packing, static_cast<uint64_t>(length - front))) {
        ErrorCode = 9;
        return 0;
    }
    return SizeOrFormatError(uint64_t{info.dataSize} + 4);
}

uint32_t TffLoadSize(FILE* file, long length) {
    uint8_t header[kTffHeaderSize];
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return 0;
    }
    if (FileManager::GetHeaderKind(header) != kTypeTff) {
        ErrorCode = 15;
        return 0;
    }
    // The glyph bitmaps of a plain font are stored unpacked behind the
    // header; a file that ends before them cannot be read.
    TffHeader font{};
    // Copying avoids reading the byte array through a TffHeader pointer, which could be
    // misaligned. Unlike the Le16 and Le32 reads, the fields take the byte order of the machine.
    std::memcpy(&font, header, sizeof font);
    const uint64_t dataSize = font.dataSize;
    // Only fonts with animated equal to 0 are held against the file length. The length is compared
    // with the header size before the unsigned subtraction, which would wrap for a shorter file.
    if (font.animated == 0 && (length < static_cast<long>(kTffHeaderSize) ||
                               dataSize > static_cast<uint64_t>(length) - kTffHeaderSize)) {
        ErrorCode = 9;
        return 0;
    }
    return SizeOrFormatError(dataSize + kTffHeaderSize);
}

// Reading all 1084 header bytes first means a shorter file fails with 9, so the subtraction below
// cannot go negative. A tagged file of 10000 bytes gives 8916 plus kTmfHeaderSize; without a known
// tag only 604 bytes are taken off, which gives 9396 plus the same header.
uint32_t ModLoadSize(FILE* file, long length) {
    uint8_t header[1084];
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return 0;
    }
    static const char* const kTags[] = {"M.K.", "M!K!", "FLT4", "FLT8"};
    bool tagged = std::any_of(std::begin(kTags), std::end(kTags), [&](const char* tag) {
        return std::memcmp(header + 1080, tag, 4) == 0;
    });
    return static_cast<uint32_t>(length - (tagged ? 1084 : 604) + kTmfHeaderSize);
}

}  // namespace

namespace formatio {

// Only decodes the fields and judges nothing. Callers must check the kind for -1 and the sides for
// their limit themselves, or use TbfHeaderConsistent before relying on dataSize.
TbfInfo ParseTbfHeader(const uint8_t* header) {
    TbfInfo info;
    info.kind = FileManager::GetHeaderKind(header);
    info.bits = LeS16(header + 4);
    info.packing = LeS16(header + 6);
    info.dataSize = Le32(header + 8);
    info.width = Le16(header + 12);
    info.height = Le16(header + 14);
    return info;
}

// Ties the announced data size to the sides, so later code can use dataSize as the exact number of
// pixel bytes. An 8-bit picture of 320 by 200 must announce 64000. A side of 0 passes if dataSize
// is 0 too.
bool TbfHeaderConsistent(const TbfInfo& info) {
    const uint32_t depth = BytesPerPixel(info.bits);
    if (depth == 0 || info.width > kMaxSide || info.height > kMaxSide) return false;
    if (uint64_t{info.width} * info.height * depth != info.dataSize) return false;
    // TPF data is split into four planes of equal length, so its size must divide by 4.
    return info.kind != kTypeTpf || info.dataSize % 4 == 0;
}

// Builds the whole picture in memory: header, palette if there is one, then the packed pixels. An
// empty vector means failure with ErrorCode set; a successful result holds at least the header, so
// callers can test for empty alone.
std::vector<uint8_t> BuildTbfImage(const PictureHeader* picture, const uint8_t* palette,
                                   int16_t packing, int16_t bits, int16_t kind) {
    if (!picture) {
        ErrorCode = 4;
        return {};
    }
    // Negative sides must be refused before the multiplication, where the conversion to uint64_t
    // would make them enormous. Sides of 0 are allowed and give a picture without pixel bytes.
    if ((bits != 8 && bits != 16) || picture->width < 0 || picture->height < 0) {
        ErrorCode = 15;
        return {};
    }
    const uint64_t size64 = uint64_t(picture->width) * uint64_t(picture->height) * (bits / 8);
    // An 8-bit TPF of 3 by 3 has 9 bytes and is refused here, because its planes would lose the
    // last byte.
    if (size64 > UINT32_MAX || (kind == kTypeTpf && size64 % 4 != 0)) {
        ErrorCode = 15;
        return {};
    }
    const uint32_t size = static_cast<uint32_t>(size64);
    // A palette passed with 16-bit pixels is ignored. When one is written, the header carries
    // kBitsPalette8 instead of 8, and that value alone tells readers that palette bytes come
    // before the pixels.
    const bool withPalette = bits == 8 && palette;
    std::vector<uint8_t> out =
        TbfHeaderBytes(kind, withPalette ? kBitsPalette8 : bits, packing, size, *picture);
    if (withPalette) out.insert(out.end(), palette, palette + kPaletteSize);
    const uint8_t* pixels = PicturePixels8(picture);
    if (kind == kTypeTpf) {
        PackTpfPlanes(packing, size, pixels, out);
    } else {
        PackImage(packing, size, pixels, out);
    }
    return out;
}

}  // namespace formatio

// Unpacks from the file's current position and returns the number of bytes produced. The
// destination must have room for size bytes. If the data ends early, ErrorCode becomes 9 but the
// bytes already produced stay in the destination.
uint32_t FileManager::read_tbf_image(FILE* file, int16_t packing, uint32_t size,
                                     void* destination) {
    if (!file || !destination) {
        ErrorCode = 4;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(destination);
    uint32_t produced = 0;
    uint64_t wanted = 0;
    if (packing == kPackByteRuns) {
        produced = formatio::UnpackByteRuns(file, size, out, 1, &wanted);
        ReportOverrun(wanted, size);
    } else if (packing == kPackWordRuns) {
        produced = formatio::UnpackWordRuns(file, size, out, &wanted);
        ReportOverrun(wanted, size);
    } else {
        // Any packing value other than the two run kinds is read as plain bytes.
        produced = static_cast<uint32_t>(size ? std::fread(out, 1, size, file) : 0);
    }
    if (produced < size) ErrorCode = 9;
    return produced;
}

// Undoes PackTpfPlanes: plane p is spread over the destination at p, p + 4, p + 8 and so on, so
// the pixels are complete only after the fourth plane.
uint32_t FileManager::ReadTpfImage(FILE* file, int16_t packing, uint32_t size, void* destination) {
    if (!file || !destination) {
        ErrorCode = 4;
        return 0;
    }
    if (size % 4 != 0) {
        ErrorCode = 15;
        return 0;
    }
    auto* out = static_cast<uint8_t*>(destination);
    const uint32_t plane = size / 4;
    uint32_t produced = 0;
    std::vector<uint8_t> raw;
    for (uint32_t p = 0; p < 4; ++p) {
        uint32_t got = 0;
        if (packing == kPackByteRuns) {
            uint64_t wanted = 0;
            got = formatio::UnpackByteRuns(file, plane, out + p, 4, &wanted);
        } else {
            // Plain planes go through a buffer because fread can only fill consecutive bytes,
            // while the plane's bytes belong four apart.
            raw.resize(plane);
            got = static_cast<uint32_t>(plane ? std::fread(raw.data(), 1, plane, file) : 0);
            for (uint32_t i = 0; i < got; ++i) out[p + 4 * i] = raw[i];
        }
        produced += got;
        // The planes follow each other without markers, so after a short one there is no known
        // start for the next. The total is then below size, and the test after the loop sets
        // ErrorCode 9.
        if (got < plane) break;
    }
    if (produced < size) ErrorCode = 9;
    return produced;
}

// Returns 8 or 16 as the pixel depth, or 0 on failure. The capacity must cover the PictureHeader
// as well as the unpacked pixels, which are written right behind it. ErrorCode must be 0 on entry,
// because the steps below take any other value as their own failure.
int16_t FileManager::ReadTbfFile(FILE* file, void* block, size_t capacity, uint8_t* palette) {
    if (!file || !block) {
        ErrorCode = 4;
        return 0;
    }
    uint8_t header[kTbfHeaderSize];
    formatio::TbfInfo info;
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
    } else {
        info = formatio::ParseTbfHeader(header);
        if (info.kind == -1) ErrorCode = 15;
    }
    // Without a palette buffer the palette is skipped, never taken for pixels.
    if (ErrorCode == 0 && info.bits == kBitsPalette8 && !ReadOrSkipPalette(file, palette)) {
        ErrorCode = 9;
    }
    // All failures up to this point are reported as 9, including an unknown tag that was marked 15
    // a moment ago. Code 15 from this function therefore means a known tag with the wrong kind or
    // with fields that do not agree.
    if (ErrorCode != 0) {
        ErrorCode = 9;
        return 0;
    }
    if ((info.kind != kTypeTbf && info.kind != kTypeTpf) || !formatio::TbfHeaderConsistent(info)) {
        ErrorCode = 15;
        return 0;
    }
    // The first test keeps the subtraction in the second from wrapping when the block is smaller
    // than the PictureHeader.
    if (capacity < sizeof(PictureHeader) || capacity - sizeof(PictureHeader) < info.dataSize) {
        ErrorCode = 5;
        return 0;
    }
    auto* picture = static_cast<PictureHeader*>(block);
    picture->width = static_cast<int16_t>(info.width);
    picture->height = static_cast<int16_t>(info.height);
    if (info.kind == kTypeTbf) {
        read_tbf_image(file, info.packing, info.dataSize, PicturePixels8(picture));
    } else {
        ReadTpfImage(file, info.packing, info.dataSize, PicturePixels8(picture));
    }
    // The byte counts returned above are dropped because a short read also sets ErrorCode. On this
    // path the block already holds the sides and perhaps some of the pixels, so its content must
    // not be used.
    if (ErrorCode != 0) return 0;
    if (info.bits == 16 && formatio::Files().convert555) {
        Convert565To555(PicturePixels16(picture), info.dataSize);
    }
    // In a pool these are the prefix of the next entry; at the end of a file
    // there is nothing to read, which is no error.
    uint8_t next[kPoolPrefixSize];
    (void)!std::fread(next, 1, sizeof next, file);
    // kBitsPalette8 only says that a palette was stored; the pixels themselves are 8 bits deep,
    // and that is what the caller gets.
    return info.bits == kBitsPalette8 ? 8 : info.bits;
}

int16_t FileManager::LoadTbf(std::string_view name, void* block, size_t capacity,
                             uint8_t* palette) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TBF");
    if (!block) {
        ErrorCode = 4;
        return 0;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return 0;
    int16_t bits = ReadTbfFile(file, block, capacity, palette);
    FileClose(file);
    return bits;
}

// Unlike ReadTbfFile, this leaves the pixels as stored, still packed, and takes everything up to
// the end of the file. It therefore suits a picture in a file of its own, not one with other
// entries behind it. The sides go into the block; packing and data size are not handed back.
int16_t FileManager::ReadTbfRaw(FILE* file, void* block, size_t capacity, uint8_t* palette) {
    if (!file || !block) {
        ErrorCode = 4;
        return 0;
    }
    uint8_t header[kTbfHeaderSize];
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return 0;
    }
    formatio::TbfInfo info = formatio::ParseTbfHeader(header);
    if (info.kind == -1 || info.width > kMaxSide || info.height > kMaxSide) {
        ErrorCode = 15;
        return 0;
    }
    if (capacity < sizeof(PictureHeader)) {
        ErrorCode = 5;
        return 0;
    }
    auto* picture = static_cast<PictureHeader*>(block);
    picture->width = static_cast<int16_t>(info.width);
    picture->height = static_cast<int16_t>(info.height);
    if (info.bits == kBitsPalette8 && !ReadOrSkipPalette(file, palette)) {
        ErrorCode = 9;
        return 0;
    }
    // The room needed is what is left of the file, not dataSize, since nothing is unpacked. By now
    // the sides, and the palette if there is one, are already written, even if the block proves
    // too small.
    const long remaining = formatio::Remaining(file);
    if (remaining < 0 || static_cast<unsigned long>(remaining) > capacity - sizeof(PictureHeader)) {
        ErrorCode = 5;
        return 0;
    }
    if (!ReadExact(file, PicturePixels8(picture), static_cast<size_t>(remaining))) {
        ErrorCode = 9;
        return 0;
    }
    return info.bits == kBitsPalette8 ? 8 : info.bits;
}

// Moves the upper two colour fields down one bit, dropping the lowest green bit, and keeps the
// five blue bits: 0xF800 becomes 0x7C00 and 0xFFFF becomes 0x7FFF. An odd last byte is left alone.
void FileManager::Convert565To555(uint16_t* pixels, size_t byteCount) {
    if (!pixels) return;
    for (size_t i = 0; i < byteCount / 2; ++i) {
        const uint16_t v = pixels[i];
        if (v == 0) continue;
        // A pixel that is not 0 must not become 0. 0x0020 has only the dropped green bit set and
        // would convert to 0, so it is stored as 1 instead.
        const uint16_t converted = static_cast<uint16_t>(((v >> 1) & 0x7FE0) | (v & 0x1F));
        pixels[i] = converted ? converted : 1;
    }
}

// Peeks at the palette of a picture that starts at the current position. Only success puts the
// position back to the header; after a failure the file stands wherever the reads stopped.
void FileManager::ReadPaletteFromFile(FILE* file, uint8_t* buffer) {
    if (!file || !buffer) {
        ErrorCode = 4;
        return;
    }
    uint8_t header[kTbfHeaderSize];
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return;
    }
    if (GetHeaderKind(header) == -1 || formatio::LeS16(header + 4) != kBitsPalette8) {
        ErrorCode = 15;
        return;
    }
    if (!ReadExact(file, buffer, kPaletteSize)) {
        ErrorCode = 9;
        return;
    }
    std::fseek(file, -static_cast<long>(kTbfHeaderSize + kPaletteSize), SEEK_CUR);
}

// The type, not the file content, decides where the palette is looked for: at the end of a PCX,
// behind the header of a TBF or TPF, or in the parsed header of a TAF. An empty name asks the user
// for one.
void FileManager::ReadPalette(std::string_view name, uint8_t* buffer, int16_t type) {
    std::string_view extension;
    switch (type) {
        case kTypePcx:
            extension = "PCX";
            break;
        case kTypeTbf:
        case kTypeTpf:
            extension = "TBF";
            break;
        case kTypeTaf:
            extension = "TAF";
            break;
        default:
            ErrorCode = 15;
            return;
    }
    std::string path(name);
    if (path.empty()) PromptFileName(path, 260);
    path = formatio::DefaultExtension(formatio::PrepareName(path), extension);
    if (!buffer) {
        ErrorCode = 4;
        return;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return;
    if (type == kTypePcx) {
        uint8_t header[kPcxHeaderSize];
        uint8_t marker = 0;
        // The checks run in order and the first failure sets the code. Only version 5 files with 8
        // bits and one plane qualify. Their palette takes up the end of the file behind a marker
        // byte of 12, so reading the marker also places the file at the palette; a different
        // marker gives 14.
        if (!ReadExact(file, header, sizeof header)) {
            ErrorCode = 9;
        } else if (header[0] != 10 || header[1] != 5 || header[3] != 8 || header[65] != 1) {
            ErrorCode = 15;
        } else if (std::fseek(file, -769, SEEK_END) != 0 || !ReadExact(file, &marker, 1)) {
            ErrorCode = 9;
        } else if (marker != 12) {
            ErrorCode = 14;
        } else if (!ReadExact(file, buffer, kPaletteSize)) {
            ErrorCode = 9;
        } else {
            // PCX stores colour values from 0 to 255 and the result runs from 0 to 63: 255 becomes
            // 63 and 128 becomes 32. The other formats are copied as stored.
            for (size_t i = 0; i < kPaletteSize; ++i)
                buffer[i] = static_cast<uint8_t>(buffer[i] / 4);
        }
    } else if (type == kTypeTaf) {
        formatio::TafInfo info;
        if (formatio::ReadTafHeader(file, 0, info)) {
            if (info.bits != kBitsPalette8) {
                ErrorCode = 15;
            } else {
                std::memcpy(buffer, info.palette, kPaletteSize);
            }
        }
    } else {
        uint8_t header[kTbfHeaderSize];
        if (!ReadExact(file, header, sizeof header)) {
            ErrorCode = 9;
        } else {
            int16_t kind = GetHeaderKind(header);
            if ((kind != kTypeTbf && kind != kTypeTpf) ||
                formatio::LeS16(header + 4) != kBitsPalette8) {
                ErrorCode = 15;
            } else if (!ReadExact(file, buffer, kPaletteSize)) {
                ErrorCode = 9;
            }
        }
    }
    // Every branch above ends here, so a failure inside them must set ErrorCode rather than
    // return, or the file would stay open.
    FileClose(file);
}

// Returns the number of bytes to reserve for loading the file. A result of 0 can mean an error or
// simply no data, as with a VOC file that consists of its header alone, so ErrorCode has to be
// checked as well.
uint32_t FileManager::GetLoadSize(std::string_view name, int16_t type) {
    std::string path = formatio::PrepareName(name);
    std::string_view extension = DefaultExtensionOf(type);
    if (!extension.empty()) path = formatio::DefaultExtension(path, extension);
    FILE* file = FileOpen(path, "rb");
    if (!file) return 0;
    const long length = formatio::FileLength(file);
    uint32_t size = 0;
    if (length < 0) {
        ErrorCode = 9;
    } else {
        switch (type) {
            case kTypePcx:
                size = PcxLoadSize(file, length);
                break;
            case kTypeTbf:
            case kTypeTpf:
                size = TbfLoadSize(file, length);
                break;
            case kTypeTff:
                size = TffLoadSize(file, length);
                break;
            case kTypeVoc:
                if (length < static_cast<long>(kVocHeaderSize)) {
                    ErrorCode = 15;
                } else {
                    size = SizeOrFormatError(static_cast<uint64_t>(length) - kVocHeaderSize);
                }
                break;
            case kTypeMod:
                size = ModLoadSize(file, length);
                break;
            default:
                // Types without a case of their own are counted at their full file length, with no
                // look at the header.
                size = SizeOrFormatError(static_cast<uint64_t>(length));
                break;
        }
    }
    FileClose(file);
    return size;
}

// The picture is built completely before the file is touched, so one that is refused leaves an
// existing file as it was.
void FileManager::WriteTbf(std::string_view name, const PictureHeader* picture,
                           const uint8_t* palette, int16_t packing, int16_t bits) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TBF");
    std::vector<uint8_t> image = formatio::BuildTbfImage(picture, palette, packing, bits, kTypeTbf);
    if (!image.empty()) formatio::WriteFileAtomically(path, image);
}

// The name gets the same TBF extension as in WriteTbf, so writing both kinds under one name
// replaces the first.
void FileManager::WriteTpf(std::string_view name, const PictureHeader* picture,
                           const uint8_t* palette, int16_t packing, int16_t bits) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TBF");
    std::vector<uint8_t> image = formatio::BuildTbfImage(picture, palette, packing, bits, kTypeTpf);
    if (!image.empty()) formatio::WriteFileAtomically(path, image);
}

// Writes pixel data only, with no header, at the file's current position. Null data is accepted
// when size is 0.
void FileManager::PackImageData(FILE* file, int16_t packing, uint32_t size, const void* data) {
    if (!file || (!data && size)) {
        ErrorCode = 4;
        return;
    }
    std::vector<uint8_t> out;
    formatio::PackImage(packing, size, static_cast<const uint8_t*>(data), out);
    if (!formatio::WriteAll(file, out.data(), out.size())) ErrorCode = 10;
}

void FileManager::WriteTpfPlanes(FILE* file, int16_t packing, uint32_t size, const void* data) {
    if (!file || (!data && size)) {
        ErrorCode = 4;
        return;
    }
    // With a size of 10 each plane would have 2 bytes, and the last 2 bytes of the data would be
    // lost.
    if (size % 4 != 0) {
        ErrorCode = 15;
        return;
    }
    std::vector<uint8_t> out;
    PackTpfPlanes(packing, size, static_cast<const uint8_t*>(data), out);
    if (!formatio::WriteAll(file, out.data(), out.size())) ErrorCode = 10;
}
