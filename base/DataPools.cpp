/*
 * Opens up to three pool files (ray, gfx and menu), loads pictures out of them by entry number and
 * releases everything again. An open call finds a file, has its header checked and only then
 * stores handle and count in the shared Pools state. The loaders seek to an entry, test its sizes
 * against the file and the unpacking limit, then allocate and unpack. Failures leave a message
 * through ErrorHandler, and a failed picture load returns null. The ray pool's path comes from
 * Config.data, so the settings have to be read before that pool is opened.
 */
#include "DataPools.h"

#include <algorithm>
#include <cstring>

#include "Config.h"
#include "ErrorHandler.h"
#include "FileManager.h"
#include "FormatIo.h"
#include "MemoryManager.h"

PoolState Pools;

namespace {

constexpr int16_t kErrorDamagedFormat = 15;
constexpr int16_t kErrorReadFailed = 9;
constexpr int16_t kTbfBitsRgb565 = 16;

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p) {
    // The casts come before the shifts because a top byte of 0x80 or more, shifted by 24 as a
    // signed int, would run into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The first of the names that opens, or null.
FILE* OpenFirst(std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
        if (FILE* file = FileManager::FileOpen(name, "rb")) return file;
    }
    return nullptr;
}

// Checks the header of a freshly opened pool and, when it is accepted, makes
// it the pool's file. rejectText is the detail text of a file that is no pool
// (null: none).
int32_t AcceptPool(FILE* file, FILE*& poolFile, int32_t& poolCount, const char* rejectText) {
    ErrorCode = 0;
    uint8_t header[kPoolHeaderSize] = {};
    // With an element size of 1 the result is a byte count. Zero bytes counts as unreadable, while
    // a partial header goes on to ParsePoolHeader, which refuses it as too short.
    const size_t got = FileManager::FileRead(header, 1, sizeof header, file);
    if (got == 0) {
        ErrorHandler::SetErrorMessage(kPoolUnreadable);
        FileManager::FileClose(file);
        return 0;
    }
    const PoolHeaderInfo info = ParsePoolHeader({header, got});
    if (!info.valid) {
        if (rejectText) ErrorHandler::SetErrorMessage(rejectText);
        FileManager::FileClose(file);
        return 0;
    }
    poolCount = info.count;
    // The previous file is closed only after the new one has been accepted, so a rejected file
    // leaves the old handle and count in use.
    if (poolFile) FileManager::FileClose(poolFile);
    poolFile = file;
    return 1;
}

// What a picture entry's 16-byte TBF header promises.
struct PictureEntry {
    bool usable = false;
    uint32_t dataSize = 0;
};

PictureEntry CheckPictureHeader(const uint8_t* header) {
    PictureEntry entry;
    if (FileManager::GetHeaderKind(header) != kTypeTbf || header[3] != 0) return entry;
    const int16_t bits = static_cast<int16_t>(Le16(header + 4));
    const uint32_t dataSize = Le32(header + 8);
    const int32_t width = Le16(header + 12);
    const int32_t height = Le16(header + 14);
    if (bits != kTbfBitsRgb565) return entry;
    if (width < 1 || width > kMaxPoolPictureSide || height < 1 || height > kMaxPoolPictureSide)
        return entry;
    // The stored size must be exactly two bytes per pixel: 64 by 32 pixels needs 4096. The sides
    // are bounded above before this product is formed.
    if (dataSize != static_cast<uint32_t>(width) * static_cast<uint32_t>(height) * 2u) return entry;
    entry.usable = true;
    entry.dataSize = dataSize;
    return entry;
}

// The length in the prefix in front of the entry the pool stands at, no more
// than the rest of the file; the pool is left where it was.
uint32_t StoredEntryLength(FILE* pool) {
    const long data = FileManager::FileTell(pool);
    uint8_t prefix[4];
    // The length is the first four bytes of a six-byte gap before the entry's data. On failure the
    // 0 returned here makes LoadPoolImage refuse the entry.
    if (data < 6 || FileManager::FileSeek(pool, data - 6, SEEK_SET) != 0 ||
        FileManager::FileRead(prefix, 1, sizeof prefix, pool) != sizeof prefix) {
        FileManager::FileSeek(pool, data, SEEK_SET);
        return 0;
    }
    FileManager::FileSeek(pool, 0, SEEK_END);
    const long end = FileManager::FileTell(pool);
    FileManager::FileSeek(pool, data, SEEK_SET);
    const uint64_t rest = end > data ? static_cast<uint64_t>(end - data) : 0;
    // Example: data at 106 in a file of 150 bytes leaves 44, so a prefix claiming 100 yields 44.
    return static_cast<uint32_t>(std::min<uint64_t>(Le32(prefix), rest));
}

PictureHeader* Fail(const char* text, void* block = nullptr) {
    if (block) {
        // ErrorCode is kept across MemFree, so the caller sees the code of the original failure
        // whatever the release does to it.
        const int16_t code = ErrorCode;
        MemoryManager::MemFree(block);
        ErrorCode = code;
    }
    ErrorHandler::SetErrorMessage(text);
    return nullptr;
}

void FreeTable(std::span<PictureHeader*> table) {
    for (PictureHeader*& picture : table) {
        if (picture) MemoryManager::MemFree(picture);
        picture = nullptr;
    }
}

}  // namespace

PoolHeaderInfo ParsePoolHeader(std::span<const uint8_t> header) {
    PoolHeaderInfo info;
    if (header.size() < kPoolHeaderSize) return info;
    // Version and count are filled in even when the signature is wrong, so callers must look at
    // valid before using them.
    info.version = Le16(header.data() + 4);
    info.count = Le16(header.data() + 6);
    info.valid = std::memcmp(header.data(), "KWS", 3) == 0 && info.version == kPoolFileVersion;
    return info;
}

int32_t OpenRayPool() {
    FILE* file = OpenFirst({Pools.DataPathPrefix + Config.data});
    return AcceptPool(file, Pools.RayPoolFile, Pools.RayPoolCount, nullptr);
}

int32_t OpenGfxPool() {
    // The order decides: the first name that opens is the only one examined, and if its header is
    // rejected the second is not tried.
    FILE* file =
        OpenFirst({Pools.GamePathPrefix + kGfxPoolFirstFile, Pools.DataPathPrefix + kGfxPoolFile});
    return AcceptPool(file, Pools.GfxPoolFile, Pools.GfxPoolCount, kPoolNotAPool);
}

int32_t OpenMenuPool() {
    FILE* file = OpenFirst({Pools.DataPathPrefix + kMenuPoolFile});
    return AcceptPool(file, Pools.MenuPoolFile, Pools.MenuPoolCount, kPoolNotAPool);
}

PictureHeader* LoadPoolImage(FILE* pool, int32_t n) {
    ErrorCode = 0;
    if (!pool) return Fail(kPoolImageHeader);
    if (n < 0) return Fail(kPoolEntryMissing);
    const int32_t used = FileManager::SeekPoolEntry(pool, n);
    // The seek reports the entry it really reached, and anything but n counts as missing. The
    // comparison is made in 16 bits, so an n above 32767 never matches.
    if (static_cast<int16_t>(used) != n) return Fail(kPoolEntryMissing);
    const uint32_t stored = StoredEntryLength(pool);
    uint8_t header[kTbfHeaderSize];
    if (FileManager::FileRead(header, 1, sizeof header, pool) != sizeof header)
        return Fail(kPoolImageHeader);
    // Sizes come from the file: check them before anything is allocated,
    // also against what the entry can unpack to.
    const PictureEntry entry = CheckPictureHeader(header);
    if (!entry.usable) {
        ErrorCode = kErrorDamagedFormat;
        return Fail(kPoolImageHeader);
    }
    const int16_t packing = static_cast<int16_t>(Le16(header + 6));
    // The first test also guards the subtraction in the second, which would otherwise go below
    // zero for an entry shorter than its header.
    if (stored < kTbfHeaderSize ||
        entry.dataSize > formatio::MaxUnpacked(packing, stored - kTbfHeaderSize)) {
        ErrorCode = kErrorReadFailed;
        return Fail(kPoolPicture);
    }
    // The block holds the PictureHeader as well as the pixel data, and the same capacity is handed
    // to the reader as its limit.
    const uint32_t capacity = entry.dataSize + sizeof(PictureHeader);
    void* block = MemoryManager::MemAlloc(capacity);
    if (ErrorCode != 0 || !block) return Fail(kPoolPicture, block);
    // Reading the header moved the file position, so the entry is sought again for ReadTbfFile to
    // start at its header.
    FileManager::SeekPoolEntry(pool, n);
    if (FileManager::ReadTbfFile(pool, block, capacity) == 0 || ErrorCode != 0)
        return Fail(kPoolPicture, block);
    return static_cast<PictureHeader*>(block);
}

PictureHeader* LoadPoolFilePicture(std::string_view name, int32_t n) {
    FILE* pool = nullptr;
    int32_t count = 0;
    // The local handle starts as null, so AcceptPool has nothing to close and the pools in Pools
    // stay untouched. The picture is entered in no list, which leaves the caller to free it.
    if (!AcceptPool(OpenFirst({std::string(name)}), pool, count, kPoolNotAPool)) return nullptr;
    PictureHeader* picture = LoadPoolImage(pool, n);
    FileManager::FileClose(pool);
    return picture;
}

PictureHeader* LoadRayPoolImage(int32_t n) {
    PictureHeader* picture = LoadPoolImage(Pools.RayPoolFile, n);
    // The list owns the picture from here on: it goes through ReleaseRayPoolImage or
    // FreeRayPoolImages, and a direct MemFree would leave a dangling entry to be freed again.
    if (picture) Pools.RayPoolImages.push_back(picture);
    return picture;
}

void ReleaseRayPoolImage(PictureHeader* picture) {
    auto& images = Pools.RayPoolImages;
    auto it = std::find(images.begin(), images.end(), picture);
    // A pointer that is not in the list, null included, is ignored.
    if (it == images.end()) return;
    images.erase(it);
    MemoryManager::MemFree(picture);
}

int32_t LoadPoolPictures(FILE* pool, int32_t count, std::span<PictureHeader*> table) {
    // A count larger than the table is cut to its size; with a smaller one the slots beyond it
    // keep their pictures.
    const int32_t slots = std::min(count, static_cast<int32_t>(table.size()));
    int32_t loaded = 0;
    for (int32_t n = 0; n < slots; ++n) {
        if (table[n]) MemoryManager::MemFree(table[n]);
        // A failed load leaves null in the slot and the loop goes on. LoadPoolImage resets
        // ErrorCode at its start, so afterwards the code tells only about the last entry tried.
        table[n] = LoadPoolImage(pool, n);
        if (table[n]) ++loaded;
    }
    return loaded;
}

const PictureHeader* GfxPicture(int32_t slot) {
    if (slot < 0 || slot >= kPictureSlots) return nullptr;
    // Null also comes back for a valid slot that holds no picture, so callers have to test the
    // result.
    return Pools.PictureTable[static_cast<size_t>(slot)];
}

void FreeRayPoolImages() {
    for (PictureHeader* picture : Pools.RayPoolImages) MemoryManager::MemFree(picture);
    Pools.RayPoolImages.clear();
}

void FreePoolPictures() {
    FreeTable(Pools.PictureTable);
    FreeTable(Pools.MenuPictureTable);
}

void ClosePools() {
    // The loop runs over the addresses of the handles so that it can null them, which lets a
    // repeated call pass over pools already closed.
    for (FILE** file : {&Pools.RayPoolFile, &Pools.GfxPoolFile, &Pools.MenuPoolFile}) {
        if (*file) FileManager::FileClose(*file);
        *file = nullptr;
    }
    Pools.RayPoolCount = Pools.GfxPoolCount = Pools.MenuPoolCount = 0;
}

void ReleasePools() {
    FreeRayPoolImages();
    FreePoolPictures();
    ClosePools();
}
