// TAF animations: a header, a chain of frame records with packed frames,
// and up to two tables at the end of the file (per-frame values, record
// offsets). Offsets count from the start of the TAF header, which lies
// behind the font header when a font carries its glyphs as an animation.

#include <algorithm>
#include <cstring>

#include "FileManager.h"
#include "FormatIo.h"

using formatio::Le16;
using formatio::Le32;
using formatio::LeS16;
using formatio::ReadExact;
using formatio::TafFrameInfo;
using formatio::TafInfo;

namespace {

// WriteTaf leaves one spare byte between the header and the first record. ReadFrameRecord accepts
// offsets from kTafHeaderSize on, so reading does not depend on that byte.
constexpr uint32_t kFirstRecord = kTafHeaderSize + 1;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16. The functions that compute a
// block's size and those that fill it must round the same parts.
size_t Align8(uint64_t size) {
    return static_cast<size_t>((size + 7) & ~uint64_t{7});
}

// Unpacked pixel bytes, without the PictureHeader. A negative side would turn into a huge unsigned
// number, so ReadFrameRecord tests the signs before it calls this.
uint64_t FrameBytes(const TafInfo& info, const TafFrameInfo& frame) {
    return uint64_t(frame.width) * uint64_t(frame.height) * formatio::BytesPerPixel(info.bits);
}

// Start of the tables at the end of the file; frames must end before it.
long TablesStart(const TafInfo& info) {
    // Each table holds 4 bytes per frame, and the result is a position in the file, not an offset
    // from base. With length 1000, 10 frames and 2 tables it is 920: values start at 920, record
    // offsets at 960.
    return info.length - 4L * info.frameCount * info.tables;
}

// The offset counts from the TAF header, while record, data and limit are file positions, so base
// is added before they are compared. On a false return, frame may already hold the rejected
// values.
bool ReadFrameRecord(FILE* file, const TafInfo& info, uint32_t offset, TafFrameInfo& frame) {
    const long record = info.base + static_cast<long>(offset);
    const long limit = TablesStart(info);
    uint8_t bytes[kTafRecordSize];
    if (offset < kTafHeaderSize || record + static_cast<long>(kTafRecordSize) > limit) {
        ErrorCode = 15;
        return false;
    }
    if (std::fseek(file, record, SEEK_SET) != 0 || !ReadExact(file, bytes, sizeof bytes)) {
        ErrorCode = 9;
        return false;
    }
    frame.packing = LeS16(bytes);
    frame.width = LeS16(bytes + 2);
    frame.height = LeS16(bytes + 4);
    frame.next = Le32(bytes + 6);
    frame.data = Le32(bytes + 10);
    const long data = info.base + static_cast<long>(frame.data);
    // The order of the tests matters: the signs come before FrameBytes, and data > limit comes
    // before limit - data is made unsigned. The UINT32_MAX bound keeps header plus pixels within
    // 32 bits, which the cast in UnpackTafFrame relies on.
    if (frame.width < 0 || frame.height < 0 || data < record + static_cast<long>(kTafRecordSize) ||
        data > limit || FrameBytes(info, frame) > UINT32_MAX - sizeof(PictureHeader) ||
        FrameBytes(info, frame) >
            formatio::MaxUnpacked(frame.packing, static_cast<uint64_t>(limit - data))) {
        ErrorCode = 15;
        return false;
    }
    return true;
}

// Takes an absolute file position. The bytes go through a buffer and are decoded only after the
// whole read has worked, so a failed read leaves out untouched. The caller makes sure out has room
// for count values.
bool ReadTable(FILE* file, long position, uint32_t* out, size_t count) {
    std::vector<uint8_t> bytes(4 * count);
    if (std::fseek(file, position, SEEK_SET) != 0 || !ReadExact(file, bytes.data(), bytes.size())) {
        ErrorCode = 9;
        return false;
    }
    for (size_t i = 0; i < count; ++i) out[i] = Le32(bytes.data() + 4 * i);
    return true;
}

// On success the caller owns the open file and must close it; a file whose header is rejected is
// closed here. The header is read at position 0, so this does not serve animations that lie behind
// a font header.
FILE* OpenTaf(std::string_view name, TafInfo& info) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TAF");
    FILE* file = FileManager::FileOpen(path, "rb");
    if (!file) return nullptr;
    if (!formatio::ReadTafHeader(file, 0, info)) {
        FileManager::FileClose(file);
        return nullptr;
    }
    return file;
}

// Lays the frames of a record out behind its pointer table.
bool FillFrames(FILE* file, const TafInfo& info, const std::vector<TafFrameInfo>& frames,
                size_t first, size_t count, PictureHeader** pointers, uint8_t*& cursor) {
    for (size_t i = 0; i < count; ++i) {
        const TafFrameInfo& frame = frames[first + i];
        // This step must equal what FramesBytes counts for the same frame, or the parts behind the
        // frames would no longer fit the computed size. The cursor is a reference, so the caller
        // carries on right behind the last frame.
        const size_t bytes = Align8(sizeof(PictureHeader) + FrameBytes(info, frame));
        pointers[i] = reinterpret_cast<PictureHeader*>(cursor);
        if (!formatio::UnpackTafFrame(file, info, frame, pointers[i], bytes)) return false;
        cursor += bytes;
    }
    return true;
}

uint64_t FramesBytes(const TafInfo& info, const std::vector<TafFrameInfo>& frames, size_t first,
                     size_t count) {
    uint64_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        total += Align8(sizeof(PictureHeader) + FrameBytes(info, frames[first + i]));
    }
    return total;
}

// Narrows a 64-bit total to the 32-bit size the callers return; a total that does not fit gives 0
// and error 15 instead of wrapping.
uint32_t SizeOrError(uint64_t size) {
    if (size > UINT32_MAX) {
        ErrorCode = 15;
        return 0;
    }
    return static_cast<uint32_t>(size);
}

// The sum is formed in 64 bits because first 2147483647 plus count 1 would overflow int32_t. A
// count that passes is at most frameCount, and so fits the 16-bit field that ReadTafSequence
// stores it in.
bool SequenceFits(const TafInfo& info, int32_t first, int32_t count) {
    if (info.tables < 2 || first < 0 || count <= 0 ||
        int64_t{first} + count > int64_t{info.frameCount}) {
        ErrorCode = 15;
        return false;
    }
    return true;
}

// Adds the parts in the order ReadTafSequence lays them out: the structure, the pointer table, the
// frames, the values. With 8-byte pointers, 3 frames need 24 bytes of pointers and 12 bytes of
// values, rounded to 16. Change both functions together.
uint64_t SequenceSize(const TafInfo& info, const std::vector<TafFrameInfo>& frames, int32_t first,
                      int32_t count) {
    return Align8(sizeof(TafSequence)) + Align8(sizeof(PictureHeader*) * uint64_t(count)) +
           FramesBytes(info, frames, first, count) + Align8(4 * uint64_t(count));
}

}  // namespace

namespace formatio {

// The length kept is that of the whole file, even when base is not 0. The fields are filled before
// they are checked, so info is meaningful only after a true return.
bool ReadTafHeader(FILE* file, long base, TafInfo& info) {
    uint8_t header[kTafHeaderSize];
    info.length = FileLength(file);
    if (info.length < 0 || std::fseek(file, base, SEEK_SET) != 0 ||
        !ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
        return false;
    }
    info.base = base;
    info.bits = LeS16(header + 4);
    info.frameCount = Le16(header + 6);
    info.dataSum = Le32(header + 8);
    std::memcpy(info.palette, header + 12, kPaletteSize);
    info.firstRecord = Le32(header + 780);
    info.tables = Le16(header + 784);
    // The frame limit exists because the records built from the file keep the count as int16_t.
    // The last test stops the tables from reaching back into the header, which also guarantees
    // that length is not below base.
    if (FileManager::GetHeaderKind(header) != kTypeTaf || BytesPerPixel(info.bits) == 0 ||
        info.frameCount > INT16_MAX || info.tables > 2 ||
        TablesStart(info) < base + static_cast<long>(kTafHeaderSize)) {
        ErrorCode = 15;
        return false;
    }
    return true;
}

// Yields one checked entry per frame, in frame order. Callers go through it even for a single
// frame, since without an offset table a record can only be reached through the ones before it.
bool CollectTafFrames(FILE* file, const TafInfo& info, std::vector<TafFrameInfo>& frames) {
    frames.assign(info.frameCount, TafFrameInfo{});
    std::vector<uint32_t> offsets;
    if (info.tables > 1) {
        offsets.resize(info.frameCount);
        if (!ReadTable(file, info.length - 4L * info.frameCount, offsets.data(), offsets.size())) {
            return false;
        }
    }
    uint32_t offset = info.firstRecord;
    for (size_t i = 0; i < frames.size(); ++i) {
        // With two tables, each record is found through its own table entry and the next field is
        // not followed. Otherwise the chain is walked from firstRecord; it stops after frameCount
        // records, so a chain that loops back still ends.
        if (info.tables > 1) offset = offsets[i];
        if (!ReadFrameRecord(file, info, offset, frames[i])) return false;
        offset = frames[i].next;
    }
    // Frames that all point at the same few bytes would still add up to more
    // than the file can hold.
    uint64_t total = 0;
    for (const TafFrameInfo& frame : frames) total += FrameBytes(info, frame);
    if (total > formatio::MaxUnpacked(2, static_cast<uint64_t>(info.length - info.base))) {
        ErrorCode = 15;
        return false;
    }
    return true;
}

// Writes the size into the block's header and the pixels behind it, so capacity must cover both.
// The frame must come from CollectTafFrames for the same info.
bool UnpackTafFrame(FILE* file, const TafInfo& info, const TafFrameInfo& frame,
                    PictureHeader* block, size_t capacity) {
    const uint64_t bytes = FrameBytes(info, frame);
    if (!block) {
        ErrorCode = 4;
        return false;
    }
    if (capacity < sizeof(PictureHeader) + bytes) {
        ErrorCode = 5;
        return false;
    }
    if (std::fseek(file, info.base + static_cast<long>(frame.data), SEEK_SET) != 0) {
        ErrorCode = 9;
        return false;
    }
    block->width = frame.width;
    block->height = frame.height;
    FileManager::read_tbf_image(file, frame.packing, static_cast<uint32_t>(bytes),
                                PicturePixels8(block));
    // Failure of the unpacking is read from the shared ErrorCode, so that must be 0 when this
    // function is called.
    if (ErrorCode != 0) return false;
    if (info.bits == 16 && Files().convert555) {
        // The length passed is the number of bytes, not of pixels.
        FileManager::Convert565To555(PicturePixels16(block), static_cast<size_t>(bytes));
    }
    return true;
}

// Mirrors the layout of BuildTafRecord: structure, pointer table, frames, then the values if the
// file has them and the palette for one-byte pixels. The record offset table is not part of it.
// Zero means failure, since a valid record contains at least the structure.
uint32_t TafRecordSize(FILE* file, long base) {
    TafInfo info;
    std::vector<TafFrameInfo> frames;
    if (!ReadTafHeader(file, base, info) || !CollectTafFrames(file, info, frames)) return 0;
    uint64_t size = Align8(sizeof(TafAnimation)) +
                    Align8(sizeof(PictureHeader*) * uint64_t{info.frameCount}) +
                    FramesBytes(info, frames, 0, frames.size());
    if (info.tables >= 1) size += Align8(4 * uint64_t{info.frameCount});
    if (BytesPerPixel(info.bits) == 1) size += kPaletteSize;
    return SizeOrError(size);
}

// Builds the whole animation in the caller's block. The pointers stored in it point into that same
// block, so it cannot be moved or copied bytewise to another address. Only sizes are rounded to 8,
// so the block itself must start suitably aligned for pointers.
TafAnimation* BuildTafRecord(FILE* file, long base, void* block, size_t capacity) {
    if (!block) {
        ErrorCode = 4;
        return nullptr;
    }
    const uint32_t size = TafRecordSize(file, base);
    if (size == 0) return nullptr;
    if (capacity < size) {
        ErrorCode = 5;
        return nullptr;
    }
    TafInfo info;
    std::vector<TafFrameInfo> frames;
    if (!ReadTafHeader(file, base, info) || !CollectTafFrames(file, info, frames)) return nullptr;
    // Clearing first leaves frameValues and palette null when the file has no tables or its pixels
    // are wider than one byte.
    std::memset(block, 0, size);
    auto* cursor = static_cast<uint8_t*>(block);
    auto* record = reinterpret_cast<TafAnimation*>(cursor);
    cursor += Align8(sizeof(TafAnimation));
    record->frameCount = static_cast<int16_t>(info.frameCount);
    // The palette variant exists only in the file; callers see plain 8 and find the colours
    // through the palette pointer.
    record->bitsPerPixel = info.bits == kBitsPalette8 ? 8 : info.bits;
    record->frames = reinterpret_cast<PictureHeader**>(cursor);
    cursor += Align8(sizeof(PictureHeader*) * uint64_t{info.frameCount});
    if (!FillFrames(file, info, frames, 0, frames.size(), record->frames, cursor)) return nullptr;
    if (info.tables >= 1) {
        record->frameValues = reinterpret_cast<uint32_t*>(cursor);
        cursor += Align8(4 * uint64_t{info.frameCount});
        if (!ReadTable(file, TablesStart(info), record->frameValues, info.frameCount))
            return nullptr;
    }
    if (BytesPerPixel(info.bits) == 1) {
        record->palette = cursor;
        std::memcpy(record->palette, info.palette, kPaletteSize);
    }
    return record;
}

}  // namespace formatio

uint32_t FileManager::GetTafRecordSize(std::string_view name) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TAF");
    FILE* file = FileOpen(path, "rb");
    if (!file) return 0;
    uint32_t size = formatio::TafRecordSize(file, 0);
    FileClose(file);
    return size;
}

// Needs a block of at least GetTafRecordSize bytes. The error is tested once more after the close,
// so a record is returned only when ErrorCode is 0 at the end.
TafAnimation* FileManager::ReadTafFrames(std::string_view name, void* block, size_t capacity) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TAF");
    FILE* file = FileOpen(path, "rb");
    if (!file) return nullptr;
    TafAnimation* record = formatio::BuildTafRecord(file, 0, block, capacity);
    FileClose(file);
    return ErrorCode == 0 ? record : nullptr;
}

// Loads one frame, counted from 0, and returns its bits per pixel, with 8 for the palette variant.
// Zero means that nothing usable was loaded.
int16_t FileManager::LoadTafFrame(std::string_view name, void* block, size_t capacity,
                                  int32_t frame) {
    TafInfo info;
    FILE* file = OpenTaf(name, info);
    if (!file) return 0;
    std::vector<TafFrameInfo> frames;
    int16_t bits = 0;
    if (frame < 0 || frame >= info.frameCount) {
        ErrorCode = 15;
    } else if (formatio::CollectTafFrames(file, info, frames) &&
               formatio::UnpackTafFrame(file, info, frames[frame],
                                        static_cast<PictureHeader*>(block), capacity)) {
        bits = info.bits == kBitsPalette8 ? 8 : info.bits;
    }
    FileClose(file);
    return bits;
}

// Loads the frames from first up to but not including end, and returns how many were read. It
// stops at the first failure, so the blocks filled before that stay valid and ErrorCode tells why.
int32_t FileManager::LoadTafFrameRange(std::string_view name, PictureHeader* const* blocks,
                                       const size_t* capacities, int32_t first, int32_t end) {
    if (!blocks || !capacities) {
        ErrorCode = 4;
        return 0;
    }
    TafInfo info;
    FILE* file = OpenTaf(name, info);
    if (!file) return 0;
    std::vector<TafFrameInfo> frames;
    int32_t read = 0;
    if (formatio::CollectTafFrames(file, info, frames)) {
        const int32_t stop = std::min<int32_t>(end, info.frameCount);
        for (int32_t f = std::max(first, 0); f < stop; ++f) {
            // Slots count from the requested first, even when that is negative: with first -2 and
            // end 3, frames 0, 1 and 2 go to slots 2, 3 and 4, and slots 0 and 1 are left alone.
            const int32_t slot = f - first;
            if (!formatio::UnpackTafFrame(file, info, frames[f], blocks[slot], capacities[slot])) {
                break;
            }
            ++read;
        }
    }
    FileClose(file);
    return read;
}

// Here count is the number of values the array can hold, not bytes. A larger array is fine, and
// its entries past the frame count are not written.
void FileManager::ReadTafFrameValues(std::string_view name, uint32_t* values, size_t count) {
    if (!values) {
        ErrorCode = 4;
        return;
    }
    TafInfo info;
    FILE* file = OpenTaf(name, info);
    if (!file) return;
    if (info.tables == 0) {
        ErrorCode = 15;
    } else if (count < info.frameCount) {
        ErrorCode = 5;
    } else {
        ReadTable(file, TablesStart(info), values, info.frameCount);
    }
    FileClose(file);
}

void FileManager::ReadTafRecordTable(std::string_view name, uint32_t* offsets, size_t count) {
    std::string path(name);
    if (path.empty()) PromptFileName(path, 260);
    if (!offsets) {
        ErrorCode = 4;
        return;
    }
    TafInfo info;
    FILE* file = OpenTaf(path, info);
    if (!file) return;
    if (info.tables < 2) {
        ErrorCode = 15;
    } else if (count < info.frameCount) {
        ErrorCode = 5;
    } else {
        // The record offsets are always the last table, so their start is found from the end of
        // the file; TablesStart would give the values table here.
        ReadTable(file, info.length - 4L * info.frameCount, offsets, info.frameCount);
    }
    FileClose(file);
}

// Works on a file the caller has opened and keeps open, with the TAF header at its start. The file
// position is moved. Returns 0 on failure; otherwise the size is what ReadTafSequence needs as
// capacity.
uint32_t FileManager::GetTafSequenceSize(FILE* file, int32_t first, int32_t count) {
    TafInfo info;
    std::vector<TafFrameInfo> frames;
    if (!formatio::ReadTafHeader(file, 0, info) || !SequenceFits(info, first, count) ||
        !formatio::CollectTafFrames(file, info, frames)) {
        return 0;
    }
    return SizeOrError(SequenceSize(info, frames, first, count));
}

TafSequence* FileManager::ReadTafSequence(FILE* file, int32_t first, int32_t count, void* block,
                                          size_t capacity) {
    if (!file || !block) {
        ErrorCode = 4;
        return nullptr;
    }
    TafInfo info;
    std::vector<TafFrameInfo> frames;
    if (!formatio::ReadTafHeader(file, 0, info) || !SequenceFits(info, first, count) ||
        !formatio::CollectTafFrames(file, info, frames)) {
        return nullptr;
    }
    const uint64_t size = SequenceSize(info, frames, first, count);
    if (capacity < size) {
        ErrorCode = 5;
        return nullptr;
    }
    std::memset(block, 0, static_cast<size_t>(size));
    auto* cursor = static_cast<uint8_t*>(block);
    auto* sequence = reinterpret_cast<TafSequence*>(cursor);
    cursor += Align8(sizeof(TafSequence));
    sequence->frameCount = static_cast<int16_t>(count);
    sequence->frames = reinterpret_cast<PictureHeader**>(cursor);
    cursor += Align8(sizeof(PictureHeader*) * uint64_t(count));
    if (!FillFrames(file, info, frames, first, count, sequence->frames, cursor)) return nullptr;
    sequence->frameValues = reinterpret_cast<uint32_t*>(cursor);
    // Skips the values of the frames before the sequence: with first 5, reading starts 20 bytes
    // into the values table.
    if (!ReadTable(file, TablesStart(info) + 4L * first, sequence->frameValues, count)) {
        return nullptr;
    }
    return sequence;
}

// Expects the file to stand at the packed data and size to be the unpacked byte count. Returns the
// number of bytes that read_tbf_image reports.
uint32_t FileManager::ReadFramePixels(FILE* file, int16_t packing, uint32_t size,
                                      void* destination) {
    if (!file || !destination) {
        ErrorCode = 4;
        return 0;
    }
    const long position = std::ftell(file);
    uint8_t header[kTafHeaderSize];
    // The pixel depth is known only from the header, so the position is saved, the header read
    // from the start of the file, and the position restored before unpacking.
    if (position < 0 || std::fseek(file, 0, SEEK_SET) != 0 ||
        !ReadExact(file, header, sizeof header) || std::fseek(file, position, SEEK_SET) != 0) {
        ErrorCode = 9;
        return 0;
    }
    uint32_t produced = read_tbf_image(file, packing, size, destination);
    if (LeS16(header + 4) == 16 && formatio::Files().convert555) {
        Convert565To555(static_cast<uint16_t*>(destination), produced);
    }
    return produced;
}

// Computes a size from the header alone, without visiting the frames. The optional header buffer
// must hold kTafHeaderSize bytes and is written only when the size is not 0.
uint32_t FileManager::GetTafSize(std::string_view name, uint8_t* header) {
    std::string path(name);
    if (path.empty()) PromptFileName(path, 260);
    path = formatio::DefaultExtension(formatio::PrepareName(path), "TAF");
    FILE* file = FileOpen(path, "rb");
    if (!file) return 0;
    uint8_t bytes[kTafHeaderSize];
    uint32_t size = 0;
    if (!ReadExact(file, bytes, sizeof bytes)) {
        ErrorCode = 9;
    } else if (GetHeaderKind(bytes) != kTypeTaf) {
        ErrorCode = 15;
    } else {
        const int16_t bits = LeS16(bytes + 4);
        // The stored pixel sum plus 8 for each frame. With 1000 pixels in 10 frames this is 1080:
        // one-byte formats add the palette to it, and 16 bits double it to 2160, the share per
        // frame included.
        const uint64_t base = uint64_t{Le32(bytes + 8)} + 8 * uint64_t{Le16(bytes + 6)};
        if (formatio::BytesPerPixel(bits) == 1) {
            size = SizeOrError(base + kPaletteSize);
        } else if (bits == 16) {
            size = SizeOrError(base * 2);
        } else {
            ErrorCode = 15;
        }
        if (size && header) std::memcpy(header, bytes, sizeof bytes);
    }
    FileClose(file);
    return size;
}

void FileManager::GetTafFrameSizes(std::string_view name, uint32_t* sizes, size_t arrayBytes) {
    if (!sizes) {
        ErrorCode = 4;
        return;
    }
    TafInfo info;
    FILE* file = OpenTaf(name, info);
    if (!file) return;
    std::vector<TafFrameInfo> frames;
    // The array size is given in bytes, and a partial entry does not count: 10 frames need 40
    // bytes, while 39 / 4 gives 9 and error 5.
    if (arrayBytes / 4 < info.frameCount) {
        ErrorCode = 5;
    } else if (formatio::CollectTafFrames(file, info, frames)) {
        for (size_t i = 0; i < frames.size(); ++i) {
            // Pixel bytes only; a block for UnpackTafFrame needs the PictureHeader on top.
            sizes[i] = static_cast<uint32_t>(FrameBytes(info, frames[i]));
        }
    }
    FileClose(file);
}

// Builds the entire file in memory and writes it in the last step, so an error found on the way
// returns before the target file is touched. The pictures array must end with a null pointer, and
// values, if given, must hold one entry per picture.
void FileManager::WriteTaf(std::string_view name, const PictureHeader* const* pictures,
                           const uint8_t* palette, int16_t packing, int16_t bits,
                           const uint32_t* values) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TAF");
    if (!pictures) {
        ErrorCode = 4;
        return;
    }
    if (bits != 8 && bits != 16) {
        ErrorCode = 15;
        return;
    }
    size_t count = 0;
    while (pictures[count]) ++count;
    if (count > INT16_MAX) {
        ErrorCode = 15;
        return;
    }
    const bool withPalette = bits == 8 && palette;
    // Both tables or neither: with values given, the record offsets are written too, which the
    // sequence functions require.
    const uint16_t tables = values ? 2 : 0;
    std::vector<uint8_t> out(kFirstRecord, 0);
    // Four bytes, so the terminating zero is part of the mark.
    std::memcpy(out.data(), "TAF", 4);
    formatio::PutLe16(out.data() + 4, static_cast<uint16_t>(withPalette ? kBitsPalette8 : bits));
    formatio::PutLe16(out.data() + 6, static_cast<uint16_t>(count));
    if (withPalette) std::memcpy(out.data() + 12, palette, kPaletteSize);
    formatio::PutLe32(out.data() + 780, count ? kFirstRecord : 0);
    formatio::PutLe16(out.data() + 784, tables);
    uint64_t pixelSum = 0;
    std::vector<uint32_t> records;
    for (size_t i = 0; i < count; ++i) {
        const PictureHeader* picture = pictures[i];
        if (picture->width < 0 || picture->height < 0) {
            ErrorCode = 15;
            return;
        }
        const uint64_t pixels = uint64_t(picture->width) * uint64_t(picture->height);
        pixelSum += pixels;
        const uint64_t bytes = pixels * (bits / 8);
        // The header stores the pixel sum in 32 bits, so the running sum is checked as well as the
        // size of each frame.
        if (bytes > UINT32_MAX || pixelSum > UINT32_MAX) {
            ErrorCode = 15;
            return;
        }
        // Record, a spare byte, the packed frame, a spare byte.
        const uint32_t record = static_cast<uint32_t>(out.size());
        // Kept as an offset rather than a pointer, because out grows below and may move its
        // storage. The offsets also serve as the table at the end of the file.
        records.push_back(record);
        out.resize(out.size() + kTafRecordSize + 1, 0);
        formatio::PutLe16(out.data() + record, static_cast<uint16_t>(packing));
        formatio::PutLe16(out.data() + record + 2, static_cast<uint16_t>(picture->width));
        formatio::PutLe16(out.data() + record + 4, static_cast<uint16_t>(picture->height));
        formatio::PutLe32(out.data() + record + 10, record + kTafRecordSize + 1);
        formatio::PackImage(packing, static_cast<uint32_t>(bytes), PicturePixels8(picture), out);
        out.push_back(0);
        if (out.size() > UINT32_MAX) {
            ErrorCode = 15;
            return;
        }
        // The next record will start at the present end of out. The last record keeps the 0 from
        // the resize, as nothing follows it.
        if (i + 1 < count)
            formatio::PutLe32(out.data() + record + 6, static_cast<uint32_t>(out.size()));
    }
    formatio::PutLe32(out.data() + 8, static_cast<uint32_t>(pixelSum));
    if (values) {
        // Values first, then record offsets, the order in which TablesStart and the readers expect
        // them. Nothing may be appended after them, because the readers locate both tables from
        // the end of the file.
        for (size_t i = 0; i < count; ++i) formatio::AppendLe32(out, values[i]);
        for (uint32_t record : records) formatio::AppendLe32(out, record);
    }
    formatio::WriteFileAtomically(path, out);
}
