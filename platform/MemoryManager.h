#pragma once
// Counted heap blocks of the platform layer and the loaders that size,
// allocate and fill a block from a file in one of the in-house formats.
//
// All state is process-wide and every operation is static: other modules
// call MemoryManager::MemAlloc / MemFree without an object. Constructing a
// MemoryManager resets the totals and flags; destroying one reports blocks
// that are still allocated (when warnings are on).
//
// A counted block is zero-filled and 16-byte aligned; the 32-bit word just
// in front of it holds its allocation size, n + 4 for a request of n bytes,
// and the running total adds up these sizes.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FileManager.h"
#include "ResourceFormats.h"

// Memory figures of GetMemoryStatus, in bytes, each at most 0xFFFFFFFF.
struct MemoryStatus {
    uint32_t totalPhysical;
    uint32_t availablePhysical;
    uint32_t totalPageFile;
    uint32_t availablePageFile;
    uint32_t totalVirtual;
    uint32_t availableVirtual;
};

class MemoryManager : public FileManager {
  public:
    MemoryManager();
    ~MemoryManager();

    // Counted, zero-filled block of `size` bytes. Null with ErrorCode 4 for
    // size 0, 5 when the memory (or a size whose header would overflow)
    // cannot be had.
    static void* MemAlloc(uint32_t size);
    // Releases a counted block (null allowed); returns null.
    static void* MemFree(void* block);
    static void* GlobalMemAlloc(uint32_t size);
    static void* GlobalMemFree(void* block);
    static uint32_t GetMemTotal();
    // The allocation size stored in front of a counted block (size + 4).
    static uint32_t MemBlockSize(const void* block);
    // Available physical memory; fills `status` when given.
    static uint32_t GetMemoryStatus(MemoryStatus* status = nullptr);
    static void ZeroFill(void* buffer, size_t length);
    static void SetMemLimit(uint32_t limit);
    // Also sets the file manager's trace flag ("datei.log").
    static void SetMemTraceFlag(int32_t flag);
    // Warning boxes of the memory and the file manager; also sets the file
    // manager's warning flag.
    static void SetMemLogFlag(int32_t flag);

    // ---- Loaders: each returns counted blocks, or null with ErrorCode set ----
    // PCX picture (block: bytes per line, height, rows) and, for 8-bit
    // pictures when `palette` is given, its 768-byte palette. Returns bits.
    static int16_t pcx_adr(std::string_view name, PictureHeader** image, uint8_t** palette);
    // TBF/TPF picture and, for 8-bit pictures, its palette. Returns bits.
    static int16_t image_adr(std::string_view name, PictureHeader** image, uint8_t** palette);
    static TafAnimation* taf_adr(std::string_view name);
    // Frames sequence * frameCount .. (sequence + 1) * frameCount - 1.
    static TafSequence* taf_seq_adr(std::string_view name, int32_t sequence, int32_t frameCount);
    // The font image (TffHeader, glyphs); *font is null on failure.
    static void tff_adr(std::string_view name, TffHeader** font);
    static uint8_t* voc_adr(std::string_view name);
    // uint32 file length, then the file's bytes.
    static uint8_t* void_adr(std::string_view name);
    static TmfMusic* tmf_adr(std::string_view name);
    // Raw data of a pool entry.
    static uint8_t* chunk_adr(FILE* pool, int32_t entry);
    // The string entry of a string file or pool: uint32 count, then the
    // NUL-terminated strings.
    static uint8_t* SteAdr(std::string_view name);
    static StringTable* SteIndexedADr(std::string_view name);

    // ---- Fonts ----
    // Builds a font from 8-bit glyph pictures (null-terminated list, all of
    // the first glyph's size; width rounded up to a multiple of 8; non-zero
    // source bytes are set pixels). Returns a counted block or null.
    static TffHeader* PackTffFont(const PictureHeader* const* glyphs, uint16_t firstCode);
    // Console form: prints the sizes, waits for a key, writes the font file.
    static void MakeTffFont(std::string_view name, const PictureHeader* const* glyphs,
                            uint16_t firstCode);
};
