#pragma once
// Helpers shared by the file manager's format readers and writers; not part
// of the platform's public interface.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ResourceFormats.h"

namespace formatio {

// Process-wide state of the file manager that the format code consults.
struct FileState {
    std::string searchFolder;
    int32_t traceFlag = 0;
    int32_t warnFlag = 1;
    int32_t convert555 = 0;
    int (*retryHandler)(const char*, const char*) = nullptr;
    std::vector<FILE*> openFiles;
};
FileState& Files();

inline bool WarningsOn() {
    return Files().warnFlag != 0;
}

// True while the memory manager traces its loaders into "memory.log".
bool MemoryTraceOn();

inline uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int16_t LeS16(const uint8_t* p) {
    return static_cast<int16_t>(Le16(p));
}
inline uint32_t Le32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void AppendLe16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads exactly `size` bytes; false on a short read or a null stream.
bool ReadExact(FILE* file, void* buffer, size_t size);
// Writes all bytes; false on failure.
bool WriteAll(FILE* file, const void* data, size_t size);
// Length of an open file (its position is kept), -1 on failure.
long FileLength(FILE* file);
// Bytes between the current position and the end of the file, -1 on failure.
long Remaining(FILE* file);

// Copies a name and normalises its separators as NormalizeFileName does.
std::string PrepareName(std::string_view name);
// Replaces the extension of the last path component (everything after its
// first ".") by `extension`, or appends "." and `extension`. An extension
// that already equals it in another letter case is kept as spelled, so the
// file is created the way the caller wrote it.
std::string ForceExtension(std::string_view name, std::string_view extension);
// Appends "." and `extension` when the last path component has no ".".
std::string DefaultExtension(std::string_view name, std::string_view extension);
// Index of the first "." of the last path component, or npos.
size_t ExtensionDot(std::string_view name);

// Reads one key from the console without echo; -1 at end of input.
int ReadConsoleKey();

// Writes a whole file so that the old one survives any failure; sets
// ErrorCode 8 when it cannot be created and 10 when writing fails.
bool WriteFileAtomically(std::string_view name, const std::vector<uint8_t>& bytes);

// Unpacking bounded by the destination.
uint32_t UnpackByteRuns(FILE* file, uint32_t size, uint8_t* destination, size_t stride,
                        uint64_t* wanted);
uint32_t UnpackWordRuns(FILE* file, uint32_t size, uint8_t* destination, uint64_t* wanted);
// Packing into a byte vector.
void PackByteRuns(const uint8_t* data, size_t count, size_t stride, size_t maxRun,
                  std::vector<uint8_t>& out);
void PackWordRuns(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out);
void PackImage(int16_t packing, uint32_t size, const uint8_t* data, std::vector<uint8_t>& out);

// Most bytes the run-length data of a PCX file of `fileLength` bytes can
// decode to (a run of 63 from every two bytes).
inline uint64_t PcxMaxDecoded(uint64_t fileLength) {
    return fileLength > 128 ? (fileLength - 128) * 32 : 0;
}

// Most bytes that `stored` bytes of TBF/TPF/TAF image data can unpack to:
// raw data one to one, byte runs 255 bytes from every pair, word runs
// 32,767 words from every count and value. A header that announces more than
// its file can hold is refused before anything is allocated.
inline uint64_t MaxUnpacked(int16_t packing, uint64_t stored) {
    if (packing == 1) return stored / 2 * 255;
    if (packing == 2) return stored / 4 * 65534;
    return stored;
}

// A plain TFF font's header describes exactly the glyphs it carries.
bool FontHeaderConsistent(const TffHeader& font);

// Bytes per pixel of a TBF/TPF/TAF bits value (19 counts as 8); 0 if unknown.
inline uint32_t BytesPerPixel(int16_t bits) {
    if (bits == 8 || bits == 19) return 1;
    if (bits == 16) return 2;
    return 0;
}

// Loader trace frame of "memory.log".
void TraceLoadStart(const char* operation, std::string_view name);
void TraceLoadEnd();

}  // namespace formatio

namespace formatio {

// TBF/TPF header fields.
struct TbfInfo {
    int16_t kind = -1;
    int16_t bits = 0;
    int16_t packing = 0;
    uint32_t dataSize = 0;
    uint16_t width = 0;
    uint16_t height = 0;
};
TbfInfo ParseTbfHeader(const uint8_t* header);
// The data size must equal width * height * bytes per pixel, the sides fit
// a signed 16-bit picture record and TPF data come in whole 4-byte groups.
bool TbfHeaderConsistent(const TbfInfo& info);
// Header, palette and packed data of a TBF ("TBF") or TPF ("TPF") image;
// empty with ErrorCode set when the picture cannot be written.
std::vector<uint8_t> BuildTbfImage(const PictureHeader* picture, const uint8_t* palette,
                                   int16_t packing, int16_t bits, int16_t kind);

// TAF animations, also found behind a font header at `base`.
struct TafFrameInfo {
    int16_t packing = 0;
    int16_t width = 0;
    int16_t height = 0;
    uint32_t next = 0;
    uint32_t data = 0;
};
struct TafInfo {
    long base = 0;
    long length = 0;
    int16_t bits = 0;
    uint16_t frameCount = 0;
    uint32_t dataSum = 0;
    uint8_t palette[768] = {};
    uint32_t firstRecord = 0;
    uint16_t tables = 0;
};
// Reads and checks the header at `base`; ErrorCode 9 or 15 on failure.
bool ReadTafHeader(FILE* file, long base, TafInfo& info);
// Finds every frame record (through the record table when the file has one,
// else along the chain), each checked against the file.
bool CollectTafFrames(FILE* file, const TafInfo& info, std::vector<TafFrameInfo>& frames);
// Unpacks one frame into a picture block of `capacity` bytes.
bool UnpackTafFrame(FILE* file, const TafInfo& info, const TafFrameInfo& frame,
                    PictureHeader* block, size_t capacity);
// Size of the TafAnimation record of the animation at `base`, 0 on error.
uint32_t TafRecordSize(FILE* file, long base);
TafAnimation* BuildTafRecord(FILE* file, long base, void* block, size_t capacity);

}  // namespace formatio
