// VOC sound and TMF music files, and plain whole-file reads.

#include <cstring>

#include "FileManager.h"
#include "FormatIo.h"

using formatio::Le16;
using formatio::Le32;
using formatio::ReadExact;

namespace {

constexpr char kVocIdentifier[] = "Creative Voice File";
constexpr size_t kVocIdentifierLength = 19;
constexpr size_t kPatternBytes = 1024;
constexpr size_t kPatternCountAt = 439;
constexpr size_t kSampleRecordsAt = 14;
constexpr size_t kSampleRecordSize = 14;

// Compares just the 19 characters of the text, so the string's closing zero plays no part.
bool IsVocHeader(const uint8_t* header) {
    return std::memcmp(header, kVocIdentifier, kVocIdentifierLength) == 0;
}

// Points the sample table at the samples behind the patterns; every count
// and length is checked against the image.
bool LinkSamples(TmfMusic* music) {
    const uint8_t* image = music->image;
    if (music->imageSize < kTmfHeaderSize || std::memcmp(image, "TMF", 3) != 0) return false;
    // One header byte gives the pattern count, so 3 patterns put the first sample at
    // kTmfHeaderSize + 3072. The 64-bit type keeps the sum of 32-bit sample lengths from wrapping
    // past the size test below.
    uint64_t position = kTmfHeaderSize + uint64_t{image[kPatternCountAt]} * kPatternBytes;
    for (size_t i = 0; i < kTmfSampleCount; ++i) {
        const uint32_t length = Le32(image + kSampleRecordsAt + kSampleRecordSize * i);
        music->samples[i] = nullptr;
        // An empty sample stays null and takes no room, so the next one starts at the same
        // position.
        if (length == 0) continue;
        if (position + length > music->imageSize) return false;
        music->samples[i] = music->image + position;
        position += length;
    }
    // The loop tests no bound when every sample is empty, so patterns running past the image are
    // caught here.
    return position <= music->imageSize;
}

// Lays the record at the start of the caller's block and the image right behind it, so the music
// lives only as long as the block. Callers check the capacity first, and the sample pointers are
// not valid until LinkSamples has run.
TmfMusic* PlaceMusic(void* block, uint32_t imageSize) {
    auto* music = static_cast<TmfMusic*>(block);
    music->imageSize = imageSize;
    music->image = static_cast<uint8_t*>(block) + sizeof(TmfMusic);
    return music;
}

}  // namespace

// Reports failures through ErrorCode alone. The header may already be filled when its identifier
// is rejected.
void FileManager::ReadVocHeader(std::string_view name, uint8_t* header) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "VOC");
    if (!header) {
        ErrorCode = 4;
        return;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return;
    if (!ReadExact(file, header, kVocHeaderSize)) {
        ErrorCode = 9;
    } else if (!IsVocHeader(header)) {
        ErrorCode = 16;
    }
    FileClose(file);
}

// Copies only the bytes from the header's data offset to the end of the file, and returns their
// number, or 0 on failure.
uint32_t FileManager::ReadVocFile(std::string_view name, void* buffer, size_t capacity) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "VOC");
    if (!buffer) {
        ErrorCode = 4;
        return 0;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return 0;
    uint8_t header[kVocHeaderSize];
    uint32_t size = 0;
    const long length = formatio::FileLength(file);
    if (!ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
    } else if (!IsVocHeader(header)) {
        ErrorCode = 16;
    } else {
        const long offset = Le16(header + 20);
        // A negative length fails here too, so the difference cast below is never negative. An
        // offset of 100 in a file of 1100 bytes leaves 1000 to read.
        if (offset < static_cast<long>(kVocHeaderSize) || offset > length) {
            ErrorCode = 15;
        } else if (static_cast<unsigned long>(length - offset) > capacity) {
            ErrorCode = 5;
        } else if (std::fseek(file, offset, SEEK_SET) != 0 ||
                   !ReadExact(file, buffer, static_cast<size_t>(length - offset))) {
            ErrorCode = 9;
        } else {
            size = static_cast<uint32_t>(length - offset);
        }
    }
    FileClose(file);
    return size;
}

// Reads the header into a local copy first, so a wrong signature or too little capacity leaves the
// block untouched. Later failures return null with the block partly written.
TmfMusic* FileManager::ReadTmfFile(std::string_view name, void* block, size_t capacity) {
    std::string path = formatio::ForceExtension(formatio::PrepareName(name), "TMF");
    if (!block) {
        ErrorCode = 4;
        return nullptr;
    }
    FILE* file = FileOpen(path, "rb");
    if (!file) return nullptr;
    const long length = formatio::FileLength(file);
    TmfMusic* music = nullptr;
    uint8_t header[kTmfHeaderSize];
    if (length < 0 || !ReadExact(file, header, sizeof header)) {
        ErrorCode = 9;
    } else if (std::memcmp(header, "TMF", 3) != 0) {
        ErrorCode = 15;
    } else if (capacity < sizeof(TmfMusic) ||
               capacity - sizeof(TmfMusic) < static_cast<unsigned long>(length)) {
        ErrorCode = 5;
    } else {
        music = PlaceMusic(block, static_cast<uint32_t>(length));
        std::memcpy(music->image, header, sizeof header);
        // The header read succeeded, so the file holds at least that much and the remaining size
        // can't wrap.
        if (!ReadExact(file, music->image + kTmfHeaderSize,
                       static_cast<size_t>(length) - kTmfHeaderSize)) {
            ErrorCode = 9;
            music = nullptr;
        } else if (!LinkSamples(music)) {
            ErrorCode = 15;
            music = nullptr;
        }
    }
    FileClose(file);
    return music;
}

// Expects the pool to stand just behind an entry's prefix and steps back to read it again. On
// success the pool stands behind the entry's data; it stays open in every case.
uint32_t FileManager::ReadPoolTmf(FILE* pool, void* block, size_t capacity) {
    if (!pool || !block) {
        ErrorCode = 4;
        return 0;
    }
    uint8_t prefix[kPoolPrefixSize];
    if (std::fseek(pool, -static_cast<long>(kPoolPrefixSize), SEEK_CUR) != 0 ||
        !ReadExact(pool, prefix, sizeof prefix)) {
        ErrorCode = 9;
        return 0;
    }
    const uint32_t length = Le32(prefix);
    // Measured after the prefix is read, so the entry's length is compared with what really
    // follows it.
    const long remaining = formatio::Remaining(pool);
    if (Le16(prefix + 4) != kTypeTmf || remaining < 0 ||
        length > static_cast<unsigned long>(remaining)) {
        ErrorCode = 15;
        return 0;
    }
    if (capacity < sizeof(TmfMusic) || capacity - sizeof(TmfMusic) < length) {
        ErrorCode = 5;
        return 0;
    }
    TmfMusic* music = PlaceMusic(block, length);
    if (!ReadExact(pool, music->image, length)) {
        ErrorCode = 9;
        return 0;
    }
    // Also rejects an entry shorter than the header or without the signature, neither of which is
    // tested before this.
    if (!LinkSamples(music)) {
        ErrorCode = 15;
        return 0;
    }
    return length;
}

// Rebuilds the file from the header, the patterns and the samples, each taken through its own
// pointer, so samples may lie outside the image. Each pointer must reach as many bytes as its
// header record states.
void FileManager::WriteTmfFile(std::string_view name, const TmfMusic* music) {
    std::string path(name);
    if (path.empty()) PromptFileName(path, 260);
    path = formatio::ForceExtension(formatio::PrepareName(path), "TMF");
    if (!music || !music->image) {
        ErrorCode = 4;
        return;
    }
    if (music->imageSize < kTmfHeaderSize) {
        ErrorCode = 15;
        return;
    }
    const uint8_t* image = music->image;
    const size_t patterns = size_t{image[kPatternCountAt]} * kPatternBytes;
    if (kTmfHeaderSize + patterns > music->imageSize) {
        ErrorCode = 15;
        return;
    }
    std::vector<uint8_t> out(image, image + kTmfHeaderSize + patterns);
    std::memcpy(out.data(), "TMF", 3);
    // The address slot only has a meaning in memory.
    std::memset(out.data() + 568, 0, 4);
    for (size_t i = 0; i < kTmfSampleCount; ++i) {
        const uint32_t length = Le32(image + kSampleRecordsAt + kSampleRecordSize * i);
        if (length == 0) continue;
        // Returns before anything is written, so an existing file keeps its contents.
        if (!music->samples[i]) {
            ErrorCode = 4;
            return;
        }
        out.insert(out.end(), music->samples[i], music->samples[i] + length);
    }
    formatio::WriteFileAtomically(path, out);
}

// Unlike ReadWholeFile, a short read still returns the bytes it got, along with error 9.
uint32_t FileManager::ReadRawFile(std::string_view name, void* buffer, uint32_t size) {
    if (!buffer) {
        ErrorCode = 4;
        return 0;
    }
    FILE* file = FileOpen(name, "rb");
    if (!file) return 0;
    size_t got = size ? std::fread(buffer, 1, size, file) : 0;
    if (got < size) ErrorCode = 9;
    FileClose(file);
    return static_cast<uint32_t>(got);
}

// Gives the whole file or 0: one larger than the capacity is refused before any byte is read.
uint32_t FileManager::ReadWholeFile(std::string_view name, void* buffer, size_t capacity) {
    if (!buffer) {
        ErrorCode = 4;
        return 0;
    }
    FILE* file = FileOpen(name, "rb");
    if (!file) return 0;
    const long length = formatio::FileLength(file);
    uint32_t size = 0;
    if (length < 0 || length > static_cast<long>(UINT32_MAX)) {
        ErrorCode = 9;
    } else if (static_cast<unsigned long>(length) > capacity) {
        ErrorCode = 5;
    } else if (!ReadExact(file, buffer, static_cast<size_t>(length))) {
        ErrorCode = 9;
    } else {
        size = static_cast<uint32_t>(length);
    }
    FileClose(file);
    return size;
}
