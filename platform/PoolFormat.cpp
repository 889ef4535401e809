// KWS pool files: entry lookup, raw entries and the pool writer.

#include <algorithm>
#include <cstring>
#include <optional>

#include "FileManager.h"
#include "FormatIo.h"

using formatio::Le16;
using formatio::Le32;
using formatio::ReadExact;

namespace {

// Only the three letters count, in upper case; the version behind them is not compared.
bool IsPoolMagic(const uint8_t* header) {
    return std::memcmp(header, "KWS", 3) == 0;
}

// Reads the prefix in front of the entry data the pool stands at; the
// position afterwards is the entry data again. False with ErrorCode set.
bool ReadEntryPrefix(FILE* pool, uint32_t& length, uint16_t& type) {
    uint8_t prefix[kPoolPrefixSize];
    // The prefix lies directly in front of the data, so the pool must already stand at entry data,
    // as SeekPoolEntry leaves it.
    if (std::fseek(pool, -static_cast<long>(kPoolPrefixSize), SEEK_CUR) != 0 ||
        !ReadExact(pool, prefix, sizeof prefix)) {
        ErrorCode = 9;
        return false;
    }
    length = Le32(prefix);
    type = Le16(prefix + 4);
    // The length comes from the file, so it is held against the bytes that are really left before
    // a caller uses it to read or to size a buffer.
    long remaining = formatio::Remaining(pool);
    if (remaining < 0 || length > static_cast<unsigned long>(remaining)) {
        ErrorCode = 15;
        return false;
    }
    return true;
}

// Adds one entry at the end and raises the count in the header. The pool must be open for both
// reading and writing, not in append mode, or the count could not be rewritten in place. Entries
// must all be added before WritePoolTable, since a later one would land behind the table.
bool AppendEntry(FILE* pool, const std::vector<uint8_t>& prefix, const void* data,
                 uint32_t length) {
    uint8_t header[kPoolHeaderSize];
    if (!pool || std::fseek(pool, 0, SEEK_SET) != 0 || !ReadExact(pool, header, sizeof header) ||
        !IsPoolMagic(header)) {
        ErrorCode = 15;
        return false;
    }
    const uint16_t count = Le16(header + 6);
    // The count has 16 bits; one more than 65535 would wrap to 0 and hide all entries.
    if (count == UINT16_MAX) {
        ErrorCode = 10;
        return false;
    }
    uint8_t newCount[2];
    formatio::PutLe16(newCount, static_cast<uint16_t>(count + 1));
    // The chain stops at the first failure, so the count is raised only after the whole entry has
    // been written. The seek to the end is also what C requires between reading from a stream and
    // writing to it.
    bool ok = std::fseek(pool, 0, SEEK_END) == 0 &&
              formatio::WriteAll(pool, prefix.data(), prefix.size()) &&
              formatio::WriteAll(pool, data, length) && std::fseek(pool, 6, SEEK_SET) == 0 &&
              formatio::WriteAll(pool, newCount, 2) && std::fflush(pool) == 0;
    std::fseek(pool, 0, SEEK_END);
    if (!ok) ErrorCode = 10;
    return ok;
}

// A string entry has two extra zero bytes in its prefix, and WritePoolTable must use the same rule
// to find the data. The length counts the data only, without the prefix.
std::vector<uint8_t> EntryPrefix(uint32_t length, int16_t type) {
    std::vector<uint8_t> prefix;
    formatio::AppendLe32(prefix, length);
    formatio::AppendLe16(prefix, static_cast<uint16_t>(type));
    if (type == kTypeStrings) formatio::AppendLe16(prefix, 0);
    return prefix;
}

}  // namespace

// Reads just three bytes and ignores their case, so "tbf" counts as "TBF". The letters are raised
// by hand, which keeps the result independent of the locale. Null or an unknown tag gives -1.
int16_t FileManager::GetHeaderKind(const void* header) {
    if (!header) return -1;
    const auto* h = static_cast<const unsigned char*>(header);
    char tag[3];
    for (int i = 0; i < 3; ++i) {
        tag[i] = static_cast<char>((h[i] >= 'a' && h[i] <= 'z') ? h[i] - 'a' + 'A' : h[i]);
    }
    if (std::memcmp(tag, "TBF", 3) == 0) return kTypeTbf;
    if (std::memcmp(tag, "TPF", 3) == 0) return kTypeTpf;
    if (std::memcmp(tag, "TAF", 3) == 0) return kTypeTaf;
    if (std::memcmp(tag, "TFF", 3) == 0) return kTypeTff;
    return -1;
}

// Moves to the data of entry n and returns the number of the entry reached, or -1 if the pool has
// none to offer. A null file, an unreadable header or a file without the pool tag gives n back
// unchanged, so that result alone does not prove there is a pool.
int32_t FileManager::SeekPoolEntry(FILE* pool, int32_t n) {
    if (!pool) return n;
    uint8_t header[kPoolHeaderSize];
    if (std::fseek(pool, 0, SEEK_SET) != 0 || !ReadExact(pool, header, sizeof header)) {
        ErrorCode = 9;
        std::fseek(pool, 0, SEEK_SET);
        return n;
    }
    if (!IsPoolMagic(header)) return n;
    const int32_t count = Le16(header + 6);
    const long length = formatio::FileLength(pool);
    // The table is the last thing in the file, with 4 bytes per entry. A pool of 1000 bytes with 3
    // entries has it at 988, and the word for entry 1 is at 992.
    const long tableStart = length - 4L * count;
    // An empty pool, a table that overlaps the header or an entry number
    // below 0 has no entry to go to.
    if (count == 0 || n < 0 || tableStart < static_cast<long>(kPoolHeaderSize)) {
        ErrorCode = 15;
        return -1;
    }
    // A number past the end goes to the last entry: 10 in a pool of 3 gives 2. Callers that need
    // exactly n must compare the result.
    const int32_t used = std::min(n, count - 1);
    uint8_t word[4];
    if (std::fseek(pool, tableStart + 4L * used, SEEK_SET) != 0 || !ReadExact(pool, word, 4)) {
        ErrorCode = 9;
        return -1;
    }
    const uint32_t offset = Le32(word);
    // Offsets point at the data behind the prefix, so the lowest valid one leaves room for the
    // header and one prefix. An offset equal to tableStart is allowed, as an empty last entry has
    // its data there.
    if (offset < kPoolHeaderSize + kPoolPrefixSize ||
        offset > static_cast<unsigned long>(tableStart)) {
        ErrorCode = 15;
        return -1;
    }
    std::fseek(pool, static_cast<long>(offset), SEEK_SET);
    return used;
}

// Looks at the entries from first up to but not including first + count, cut to those that exist.
// With 10 entries, first 8 and count 5 cover 8 and 9. Any error makes the result 0, even if some
// lengths were already read.
uint32_t FileManager::GetPoolMaxEntrySize(std::string_view name, int32_t first, int32_t count) {
    FILE* pool = FileOpen(name, "rb");
    if (!pool) return 0;
    uint32_t largest = 0;
    uint8_t header[kPoolHeaderSize];
    if (!ReadExact(pool, header, sizeof header)) {
        ErrorCode = 9;
    } else if (!IsPoolMagic(header)) {
        ErrorCode = 15;
    } else {
        const int32_t entries = Le16(header + 6);
        // The sum is made in 64 bits so that a very large count, meant as "to the end", cannot
        // overflow.
        const int32_t end =
            static_cast<int32_t>(std::min<int64_t>(int64_t{first} + count, entries));
        for (int32_t e = std::max(first, 0); e < end && ErrorCode == 0; ++e) {
            uint32_t length = 0;
            uint16_t type = 0;
            if (SeekPoolEntry(pool, e) != e || !ReadEntryPrefix(pool, length, type)) break;
            largest = std::max(largest, length);
        }
    }
    FileClose(pool);
    return ErrorCode == 0 ? largest : 0;
}

namespace {

// Reads the entry at the pool's position into `buffer`; with a required type,
// an entry of another type is refused before anything is read.
uint32_t ReadPoolEntry(FILE* pool, void* buffer, size_t capacity,
                       std::optional<uint16_t> requiredType) {
    if (!pool || !buffer) {
        ErrorCode = 4;
        return 0;
    }
    uint32_t length = 0;
    uint16_t type = 0;
    if (!ReadEntryPrefix(pool, length, type)) return 0;
    // Both refusals below leave the pool at the start of the entry data, so the caller can try
    // again with another reader or a larger buffer.
    if (requiredType && type != *requiredType) {
        ErrorCode = 16;
        return 0;
    }
    if (length > capacity) {
        ErrorCode = 5;
        return 0;
    }
    if (!ReadExact(pool, buffer, length)) {
        ErrorCode = 9;
        return 0;
    }
    return length;
}

}  // namespace

uint32_t FileManager::ReadPoolChunk(FILE* pool, void* buffer, size_t capacity) {
    return ReadPoolEntry(pool, buffer, capacity, std::nullopt);
}

uint32_t FileManager::ReadPoolVoc(FILE* pool, void* buffer, size_t capacity) {
    return ReadPoolEntry(pool, buffer, capacity, kTypeVoc);
}

// Has to come first when a pool is written, because AppendEntry checks the tag and counts up from
// the 0 stored here.
void FileManager::WritePoolHeader(FILE* pool) {
    uint8_t header[kPoolHeaderSize] = {'K', 'W', 'S', 0};
    formatio::PutLe16(header + 4, kPoolVersion);
    formatio::PutLe16(header + 6, 0);
    if (!pool || std::fseek(pool, 0, SEEK_SET) != 0 ||
        !formatio::WriteAll(pool, header, sizeof header)) {
        ErrorCode = 10;
    }
}

// The entry holds a complete TBF picture with its own header, so ReadTbfFile can read it from the
// entry data. If the picture is refused, ErrorCode is already set and the pool is not touched.
void FileManager::WritePoolTbf(FILE* pool, const PictureHeader* picture, const uint8_t* palette,
                               int16_t packing, int16_t bits) {
    std::vector<uint8_t> image = formatio::BuildTbfImage(picture, palette, packing, bits, kTypeTbf);
    if (image.empty()) return;
    WritePoolChunk(pool, kTypeTbf, image.data(), static_cast<uint32_t>(image.size()));
}

void FileManager::WritePoolChunk(FILE* pool, int16_t type, const void* data, uint32_t length) {
    if (!data && length) {
        ErrorCode = 4;
        return;
    }
    AppendEntry(pool, EntryPrefix(length, type), data, length);
}

// The data is a 4-byte count followed by the strings, each closed by a zero byte: "ab" and "c"
// make 4 + 3 + 2 = 9 bytes. A string should not contain a zero byte itself, as it would look like
// the end.
void FileManager::WritePoolStrings(FILE* pool, const std::vector<std::string>& strings) {
    std::vector<uint8_t> data;
    formatio::AppendLe32(data, static_cast<uint32_t>(strings.size()));
    for (const std::string& s : strings) {
        data.insert(data.end(), s.begin(), s.end());
        data.push_back(0);
    }
    AppendEntry(pool, EntryPrefix(static_cast<uint32_t>(data.size()), kTypeStrings), data.data(),
                static_cast<uint32_t>(data.size()));
}

// The last step of writing a pool. It walks from prefix to prefix, adding up lengths, and notes
// where the data of each entry starts; SeekPoolEntry relies on these offsets.
void FileManager::WritePoolTable(FILE* pool) {
    uint8_t header[kPoolHeaderSize];
    if (!pool || std::fseek(pool, 0, SEEK_SET) != 0 || !ReadExact(pool, header, sizeof header) ||
        !IsPoolMagic(header)) {
        ErrorCode = 15;
        return;
    }
    const uint16_t count = Le16(header + 6);
    const long length = formatio::FileLength(pool);
    std::vector<uint8_t> table;
    long position = kPoolHeaderSize;
    for (uint16_t e = 0; e < count; ++e) {
        uint8_t prefix[kPoolPrefixSize];
        if (std::fseek(pool, position, SEEK_SET) != 0 || !ReadExact(pool, prefix, sizeof prefix)) {
            ErrorCode = 15;
            return;
        }
        const long prefixSize =
            Le16(prefix + 4) == kTypeStrings ? kStringPrefixSize : kPoolPrefixSize;
        const long data = position + prefixSize;
        position = data + static_cast<long>(Le32(prefix));
        if (position > length) {
            ErrorCode = 15;
            return;
        }
        // The table is collected in memory and written only after all entries have been checked,
        // so a damaged pool gets no partial table.
        formatio::AppendLe32(table, static_cast<uint32_t>(data));
    }
    // Anything behind the last entry means the pool already has its table.
    if (position != length) {
        ErrorCode = 15;
        return;
    }
    if (std::fseek(pool, 0, SEEK_END) != 0 ||
        !formatio::WriteAll(pool, table.data(), table.size()) || std::fflush(pool) != 0) {
        ErrorCode = 10;
    }
}
