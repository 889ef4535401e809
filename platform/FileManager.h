#pragma once
// Counted, traceable file access of the platform layer and the readers and
// writers of the in-house resource formats (pools, TBF/TPF pictures, TFF
// fonts, TAF animations, TMF music, string entries) and of PCX and VOC.
//
// All state is process-wide and every operation is static: other modules
// call FileManager::FileOpen, FileManager::SeekPoolEntry, ... without an
// object. Constructing a FileManager (or a MemoryManager) resets the state
// and deletes "datei.log"; destroying one closes what it opened.
//
// Names are the system's Windows-style names and go through tnfs. Failures
// set ErrorCode: 4 null buffer, 5 too small a buffer or no memory, 8 open,
// 9 read, 10 write, 13 unsupported PCX, 14 palette marker missing, 15 wrong
// or damaged format, 16 not a VOC file. Readers treat a code that is already
// set as a failure of their own steps, so callers clear ErrorCode first.
// Every reader that fills a caller's buffer takes its capacity in bytes and
// never writes past it.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorHandler.h"
#include "ResourceFormats.h"

class FileManager : public ErrorHandler {
  public:
    // Asked after a failed open with the name and the mode; non-zero tries again.
    using OpenRetryHandler = int (*)(const char* name, const char* mode);

    FileManager();
    ~FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // ---- Files ----
    // fopen through the resolver; read-only modes ("rb", "rb+") fall back to
    // the search folder. Null and ErrorCode 8 on failure; success leaves
    // ErrorCode alone.
    static FILE* FileOpen(std::string_view name, const char* mode);
    // Closes a stream FileOpen returned; null, unknown or already closed
    // streams are ignored. Returns 0.
    static int FileClose(FILE* file);
    static int32_t GetOpenFileCount();
    static long FileTell(FILE* file);
    // origin 0 start, 1 current, 2 end.
    static int FileSeek(FILE* file, long offset, int origin);
    static size_t FileRead(void* buffer, size_t size, size_t count, FILE* file);
    static size_t FileWrite(const void* data, size_t size, size_t count, FILE* file);
    static int FileGetc(FILE* file);
    static int FilePutc(int character, FILE* file);

    // ---- Names ----
    static void SetSearchPath(std::string_view folder);
    static const std::string& GetSearchPath();
    // Search folder + name (leading blanks and backslashes of the name
    // skipped); false and `out` untouched when the two reach 256 characters.
    static bool BuildSearchName(std::string& out, std::string_view name);
    // Turns every "/" before the first "." into "\"; returns the index of
    // that "." (or the length).
    static size_t NormalizeFileName(std::string& name);
    // Reads a file name from the console; 0 after Esc or at end of input.
    static size_t PromptFileName(std::string& out, size_t maxLength);
    // Copies the file to its backup name ("report.txt" -> "report.tx@"),
    // replacing the old backup only when the copy succeeded.
    static void BackupFile(std::string_view name);
    static int CopyFileBytes(std::string_view target, std::string_view source);

    static void SetFileTraceFlag(int32_t flag);
    static void SetFileWarnFlag(int32_t flag);
    static void SetOpenRetryHandler(OpenRetryHandler handler);
    static void SetConvert555Flag(int32_t flag);

    // ---- String entries ----
    static void ReadStringEntry(FILE* pool, uint32_t n, char* buffer, size_t length);
    static void ReadStringEntryFile(std::string_view name, uint32_t n, char* buffer, size_t length);
    // Reads the string entry into `buffer`; returns its first 32-bit word.
    static uint32_t ReadSteEntry(std::string_view name, void* buffer, size_t capacity);

    // ---- Pools and pictures (used by the engine) ----
    // 1 "TBF", 5 "TPF", 2 "TAF", 3 "TFF" (first three characters, any case), else -1.
    static int16_t GetHeaderKind(const void* header);
    // Positions the pool at entry n's data (the last entry when n is past the
    // end) and returns the entry used; -1 with ErrorCode 15 for a pool with
    // no entries or a damaged offset table. A file that is not a pool is left
    // behind its 8-byte header and n is returned.
    static int32_t SeekPoolEntry(FILE* pool, int32_t n);
    // Reads a TBF/TPF picture at the current position into a picture block
    // of `capacity` bytes (width, height, pixels); a palette buffer of 768
    // bytes receives the palette of 8-bit pictures. Returns the bits per
    // pixel (8 or 16), 0 on error.
    static int16_t ReadTbfFile(FILE* file, void* block, size_t capacity,
                               uint8_t* palette = nullptr);
    // Unpacks `size` bytes of picture data at the current position; returns
    // the bytes written (never more than size).
    static uint32_t read_tbf_image(FILE* file, int16_t packing, uint32_t size, void* destination);
    // Reads a whole TFF font (header and glyphs) into `buffer`.
    static void ReadTffFile(std::string_view name, void* buffer, size_t capacity);
    // Bytes a file of the given type needs in memory; 0 on error.
    static uint32_t GetLoadSize(std::string_view name, int16_t type);
    static void Convert565To555(uint16_t* pixels, size_t byteCount);

    // ---- Further readers ----
    static int16_t LoadTbf(std::string_view name, void* block, size_t capacity, uint8_t* palette);
    static int16_t ReadTbfRaw(FILE* file, void* block, size_t capacity, uint8_t* palette);
    static uint32_t ReadTpfImage(FILE* file, int16_t packing, uint32_t size, void* destination);
    static int16_t LoadTafFrame(std::string_view name, void* block, size_t capacity, int32_t frame);
    // Bytes the TafAnimation record of ReadTafFrames needs; 0 on error.
    static uint32_t GetTafRecordSize(std::string_view name);
    // Builds the whole animation as a TafAnimation record in `block`;
    // returns the record or null.
    static TafAnimation* ReadTafFrames(std::string_view name, void* block, size_t capacity);
    // Unpacks frames first .. end-1 into blocks[0 ..]; returns the frames read.
    static int32_t LoadTafFrameRange(std::string_view name, PictureHeader* const* blocks,
                                     const size_t* capacities, int32_t first, int32_t end);
    static void ReadTafFrameValues(std::string_view name, uint32_t* values, size_t count);
    static void ReadTafRecordTable(std::string_view name, uint32_t* offsets, size_t count);
    // Bytes the TafSequence record of ReadTafSequence needs; 0 on error.
    static uint32_t GetTafSequenceSize(FILE* file, int32_t first, int32_t count);
    static TafSequence* ReadTafSequence(FILE* file, int32_t first, int32_t count, void* block,
                                        size_t capacity);
    static uint32_t ReadFramePixels(FILE* file, int16_t packing, uint32_t size, void* destination);
    // `header` (786 bytes or null) receives the TAF header.
    static uint32_t GetTafSize(std::string_view name, uint8_t* header);
    static void GetTafFrameSizes(std::string_view name, uint32_t* sizes, size_t arrayBytes);
    static uint32_t GetPoolMaxEntrySize(std::string_view name, int32_t first, int32_t count);
    // type 0 PCX, 1/5 TBF/TPF, 2 TAF; 768 bytes.
    static void ReadPalette(std::string_view name, uint8_t* buffer, int16_t type);
    static void ReadPaletteFromFile(FILE* file, uint8_t* buffer);
    // Block: int16 bytes per line, int16 height, then the decoded rows
    // (planes one after the other in each row). Returns planes * 8.
    static int16_t LoadPcx(std::string_view name, void* block, size_t capacity);
    static uint32_t ReadVocFile(std::string_view name, void* buffer, size_t capacity);
    static void ReadVocHeader(std::string_view name, uint8_t* header);
    static uint32_t ReadPoolVoc(FILE* pool, void* buffer, size_t capacity);
    // Builds a TmfMusic record (followed by the image) in `block`; returns
    // the entry's length.
    static uint32_t ReadPoolTmf(FILE* pool, void* block, size_t capacity);
    static uint32_t ReadPoolChunk(FILE* pool, void* buffer, size_t capacity);
    // Builds a TmfMusic record followed by the file image in `block`.
    static TmfMusic* ReadTmfFile(std::string_view name, void* block, size_t capacity);
    static uint32_t ReadRawFile(std::string_view name, void* buffer, uint32_t size);
    static uint32_t ReadWholeFile(std::string_view name, void* buffer, size_t capacity);

    // ---- Writers ----
    // Whole-file writers replace the file only once it is completely written.
    // bits: 8 or 16; an 8-bit picture with a palette is written as 19.
    static void WriteTbf(std::string_view name, const PictureHeader* picture,
                         const uint8_t* palette, int16_t packing, int16_t bits);
    static void WriteTpf(std::string_view name, const PictureHeader* picture,
                         const uint8_t* palette, int16_t packing, int16_t bits);
    // bits 8 (one plane and the palette, values 0-63) or 24 (three planes,
    // each row holding the planes one after the other).
    static void WritePcx(std::string_view name, const PictureHeader* picture,
                         const uint8_t* palette, int16_t bits);
    // `pictures` ends with null; `values` (one per frame) may be null.
    static void WriteTaf(std::string_view name, const PictureHeader* const* pictures,
                         const uint8_t* palette, int16_t packing, int16_t bits,
                         const uint32_t* values);
    static void WriteTffFile(std::string_view name, const TffHeader* font);
    static void WriteTmfFile(std::string_view name, const TmfMusic* music);
    static void PackImageData(FILE* file, int16_t packing, uint32_t size, const void* data);
    static void WriteTpfPlanes(FILE* file, int16_t packing, uint32_t size, const void* data);

    // A pool is built on a stream open for reading and writing: the header,
    // then entries appended one by one, then the offset table.
    static void WritePoolHeader(FILE* pool);
    static void WritePoolTbf(FILE* pool, const PictureHeader* picture, const uint8_t* palette,
                             int16_t packing, int16_t bits);
    static void WritePoolChunk(FILE* pool, int16_t type, const void* data, uint32_t length);
    static void WritePoolStrings(FILE* pool, const std::vector<std::string>& strings);
    static void WritePoolTable(FILE* pool);
};
