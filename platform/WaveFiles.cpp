// WAVE files of the sound system: the header readers (file and memory) and
// the loading of a file into a sample slot.

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "FileManager.h"
#include "FormatIo.h"
#include "SoundState.h"
#include "SoundSystem.h"

using formatio::Le16;
using formatio::Le32;
using namespace sound;

namespace {

// The part of the format chunk that is read, up to and including bitsPerSample. Longer chunks are
// accepted and their extra bytes skipped.
constexpr size_t kFormatBlockBytes = 16;
constexpr size_t kScanBlock = 64 * 1024;

// Offers the same Read and Seek as FileSource, so the header templates work on either. The memory
// is borrowed and must outlive the source.
struct MemorySource {
    const uint8_t* data;
    uint64_t size;
    uint64_t position = 0;

    bool Read(void* out, size_t n) {
        // Comparing with the remaining bytes avoids the overflow that position + n could have. A
        // refused read leaves the position unchanged.
        if (position > size || n > size - position) return false;
        std::memcpy(out, data + position, n);
        position += n;
        return true;
    }
    bool Seek(uint64_t to) {
        if (to > size) return false;
        position = to;
        return true;
    }
    uint64_t Tell() const { return position; }
};

// Positions are counted from where the header starts.
struct FileSource {
    FILE* file;
    long base;

    bool Read(void* out, size_t n) { return formatio::ReadExact(file, out, n); }
    // The limit is checked before the addition, so base + to cannot overflow a long.
    bool Seek(uint64_t to) {
        return to <= static_cast<uint64_t>(LONG_MAX - base) &&
               std::fseek(file, base + static_cast<long>(to), SEEK_SET) == 0;
    }
    uint64_t Tell() const {
        const long at = std::ftell(file);
        return at < base ? 0 : static_cast<uint64_t>(at - base);
    }
};

// Returns 0 so that a header reader can report the error and fail in one statement.
int Reject(const char* detail) {
    ErrorCode = 20;
    ErrorHandler::SetErrorMessage(detail);
    return 0;
}

// The length is 3 for "fmt", which leaves the fourth byte of that tag unchecked.
bool SameTag(const uint8_t* bytes, const char* tag, size_t length = 4) {
    return std::memcmp(bytes, tag, length) == 0;
}

// First position in [from, limit) where `tag` starts, scanning byte by byte.
template <typename Source>
bool ScanForTag(Source& src, uint64_t from, uint64_t limit, const char* tag, uint64_t& found) {
    std::vector<uint8_t> block;
    uint64_t at = from;
    while (at + 4 <= limit) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(kScanBlock, limit - at));
        block.resize(n);
        if (!src.Seek(at) || !src.Read(block.data(), n)) return false;
        for (size_t i = 0; i + 4 <= n; ++i) {
            if (SameTag(&block[i], tag)) {
                found = at + i;
                return true;
            }
        }
        if (n < 4 || at + n >= limit) break;
        // Blocks overlap by three bytes so that a tag cut by a block's end is found in the next
        // one. A full block of 65536 bytes at 100 is followed by one at 65633.
        at += n - 3;
    }
    return false;
}

// Finds the chunk `tag` from `from` on by its chunk sizes; false when a size
// leads past `limit` or the chunks end first.
template <typename Source>
bool WalkToChunk(Source& src, uint64_t from, uint64_t limit, const char* tag, size_t tagLength,
                 uint64_t& chunk, uint32_t& size) {
    uint64_t at = from;
    uint8_t head[8];
    while (at + 8 <= limit) {
        if (!src.Seek(at) || !src.Read(head, sizeof head)) return false;
        // Written for each chunk passed, so after a failed walk it holds the length of some other
        // chunk.
        size = Le32(head + 4);
        if (SameTag(head, tag, tagLength)) {
            chunk = at;
            return true;
        }
        // Chunks are padded to an even length, and the pad byte is not counted in the size. A
        // chunk at 12 with size 5 leads to 12 + 8 + 5 + 1 = 26. The 64-bit sum keeps a huge size
        // from wrapping back into the file.
        at += 8 + uint64_t{size} + (size & 1);
    }
    return false;
}

// Expects the source to stand at the start of the RIFF header. Returns 1 with the source at the
// first data byte, or 0 with the error set. With limitToRiff the search ends where the RIFF size
// says, and the data must fit into the image; without it only the available length bounds the
// search, and the caller checks the data length.
template <typename Source>
int ParseHeader(Source& src, uint64_t available, bool limitToRiff, WaveHeader* header) {
    uint8_t riff[12];
    if (!src.Read(riff, sizeof riff) || !SameTag(riff, "RIFF")) {
        return Reject("Wave Format Error 'RIFF'");
    }
    if (!SameTag(riff + 8, "WAVE")) return Reject("Wave Format Error 'WAVE'");
    uint64_t limit = available;
    // The RIFF size leaves out its own 8-byte chunk head: a size of 36 means an end at 44. A size
    // beyond the available bytes is cut to them.
    if (limitToRiff) limit = std::min<uint64_t>(limit, 8 + uint64_t{Le32(riff + 4)});

    // The format chunk; chunks such as "JUNK" may stand before it.
    uint64_t fmt = 0;
    uint32_t fmtLength = 0;
    if (!WalkToChunk(src, sizeof riff, limit, "fmt", 3, fmt, fmtLength) ||
        fmtLength < kFormatBlockBytes || fmt + 8 + fmtLength > limit) {
        return Reject("Wave Format Error 'fmt'");
    }
    uint8_t block[kFormatBlockBytes];
    if (!src.Seek(fmt + 8) || !src.Read(block, sizeof block)) {
        return Reject("Wave Format Error 'fmt'");
    }
    // Filled before the data chunk is found, so a header rejected later can still carry a format.
    WaveFormat& f = header->format;
    f.formatTag = Le16(block);
    f.channels = Le16(block + 2);
    f.samplesPerSec = Le32(block + 4);
    f.avgBytesPerSec = Le32(block + 8);
    f.blockAlign = Le16(block + 12);
    f.bitsPerSample = Le16(block + 14);

    // The data chunk: by the chunk sizes, and when those are damaged by a
    // search for its tag.
    const uint64_t afterFmt = fmt + 8 + fmtLength;
    uint64_t data = 0;
    uint32_t dataLength = 0;
    // The walk starts behind the format chunk, so a data chunk standing before it is not found.
    if (!WalkToChunk(src, afterFmt, limit, "data", 4, data, dataLength)) {
        if (!ScanForTag(src, afterFmt, limit, "data", data) || data + 8 > limit) {
            return Reject("Wave Format Error 'DATA'");
        }
        uint8_t head[8];
        if (!src.Seek(data) || !src.Read(head, sizeof head)) {
            return Reject("Wave Format Error 'DATA'");
        }
        dataLength = Le32(head + 4);
    }
    // dataOffset has 32 bits, so a larger start is refused. The seek leaves the source at the
    // samples, where LoadWaveFromFile() goes on reading.
    if (data + 8 > UINT32_MAX || !src.Seek(data + 8)) return Reject("Wave Format Error 'DATA'");
    // An image in memory is all there is: data that would run past its end
    // is refused here, as the file loader refuses it before reading.
    if (limitToRiff && data + 8 + uint64_t{dataLength} > available) {
        return Reject("Wave Format Error 'DATA'");
    }
    header->dataLength = dataLength;
    header->dataOffset = static_cast<uint32_t>(data + 8);
    return 1;
}

}  // namespace

// The header may start anywhere in the file: the current position becomes the base, and dataOffset
// counts from there. ParseHeader() begins to read without a seek, so the position must still be at
// the base after the length has been taken.
int SoundSystem::ReadWaveHeader(FILE* file, WaveHeader* header) {
    if (!file || !header) {
        ErrorCode = 4;
        return 0;
    }
    *header = WaveHeader{};
    FileSource src{file, std::ftell(file)};
    const long length = formatio::FileLength(file);
    if (src.base < 0 || length < src.base) return Reject("Wave Format Error 'RIFF'");
    return ParseHeader(src, static_cast<uint64_t>(length - src.base), false, header);
}

int SoundSystem::ParseWaveHeader(const void* image, size_t size, WaveHeader* header) {
    if (!image || !header) {
        ErrorCode = 4;
        return 0;
    }
    *header = WaveHeader{};
    MemorySource src{static_cast<const uint8_t*>(image), size};
    return ParseHeader(src, size, true, header);
}

int SoundSystem::GetWaveInfo(const char* fileName, WaveHeader* header) {
    if (!fileName) return 0;
    FILE* file = FileManager::FileOpen(fileName, "rb");
    if (!file) return 0;
    const int ok = ReadWaveHeader(file, header);
    FileManager::FileClose(file);
    return ok;
}

int SoundSystem::LoadWave(const char* fileName) {
    if (!State().device || !fileName) return -1;
    FILE* file = FileManager::FileOpen(fileName, "rb");
    if (!file) return -1;
    const int slot = LoadWaveFromFile(file);
    FileManager::FileClose(file);
    return slot;
}

// Reads from the current position and leaves the file open for the caller to close. Returns the
// slot number, or -1.
int SoundSystem::LoadWaveFromFile(FILE* file) {
    if (!State().device || !file) return -1;
    {
        // An early test that spares the reading when all slots are taken. It reserves nothing: the
        // lock ends with this block and the slot is looked up again at the end.
        CallerLock lock;
        if (FindFreeSlot() < 0) {
            ErrorCode = 20;
            ErrorHandler::SetErrorMessage("Can't get Sample ID");
            return -1;
        }
    }
    WaveHeader header;
    if (!ReadWaveHeader(file, &header)) return -1;
    PcmFormat pcm;
    uint32_t result = kDsOk;
    if (!PcmFromWave(header.format, pcm)) {
        result = kDsErrBadFormat;
    } else if (header.dataLength / pcm.BlockAlign() == 0) {
        result = kDsErrInvalidParam;
    }
    if (result != kDsOk) {
        DSErrorText(deviceText_, sizeof deviceText_, result);
        ErrorCode = 20;
        return -1;
    }
    // Drops an incomplete last sample block: 10 bytes with a block of 4 become 8.
    const uint32_t bytes = header.dataLength / pcm.BlockAlign() * pcm.BlockAlign();
    // Check the file before taking memory for what a damaged header claims.
    const long start = std::ftell(file);
    const long end = formatio::FileLength(file);
    if (start < 0 || end < start || static_cast<uint64_t>(end - start) < bytes) {
        ErrorCode = 9;
        return -1;
    }
    auto buffer = std::make_shared<SoundBuffer>(pcm, bytes);
    if (!formatio::ReadExact(file, buffer->Data(), bytes)) {
        ErrorCode = 9;
        return -1;
    }
    // Taken only after the file has been read, so callers are not held up by disk access. Finding
    // the slot and marking it used must happen under the same lock, or two loads could get the
    // same one.
    CallerLock lock;
    const int slot = FindFreeSlot();
    if (slot < 0) {
        ErrorCode = 20;
        ErrorHandler::SetErrorMessage("Can't get Sample ID");
        return -1;
    }
    SampleSlot& sl = State().slots[slot];
    sl.inUse = true;
    sl.length = bytes;
    sl.buffer = std::move(buffer);
    sl.format = header.format;
    return slot;
}
