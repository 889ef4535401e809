// Pool tool: builds KWS pools of 16-bit TBF pictures from a list of PPM/BMP
// files and generated pictures, checks a pool against its list, lists a
// pool's entries and extracts its pictures to PPM files.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HostPath.h"
#include "MemoryManager.h"
#include "PathResolver.h"
#include "PoolList.h"
#include "RgbImage.h"
#include "TestPictures.h"
#include "ToolReport.h"

namespace {

constexpr const char* kTool = "tnpool";
// 4 MiB, the limit passed when a list file is read.
constexpr size_t kMaxListText = 4 << 20;
// List indexes this with the packing number stored in an entry, so the order must follow those
// numbers.
const char* const kPackingNames[] = {"raw", "bytes", "words"};

// Exit code 2 marks a wrong command line, while commands that fail return 1.
int Usage() {
    std::fprintf(stderr,
                 "usage: %s build <pool> <list> [--font <tff>] [--depfile <file>]\n"
                 "       %s verify <pool> <list> [--font <tff>]\n"
                 "       %s list <pool>\n"
                 "       %s extract <pool> <folder>\n",
                 kTool, kTool, kTool, kTool);
    return 2;
}

struct Options {
    std::string font;
    std::string depfile;
};

// Each option needs a value, so a trailing "--font" fails. When an option is repeated, the last
// value wins.
bool ParseOptions(int argc, char** argv, int first, Options& options) {
    for (int i = first; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return false;
        if (option == "--font") {
            options.font = argv[++i];
        } else if (option == "--depfile") {
            options.depfile = argv[++i];
        } else {
            return false;
        }
    }
    return true;
}

// A counted font block, released when the holder goes.
struct FontHolder {
    TffHeader* font = nullptr;
    // Holders are locals of Build and Verify, so the font is released while main's MemoryManager
    // still exists.
    ~FontHolder() { MemoryManager::MemFree(font); }
};

bool LoadFont(const std::string& path, FontHolder& holder) {
    // The font is optional: with no path the holder stays null and this counts as success.
    if (path.empty()) return true;
    MemoryManager::tff_adr(tooling::HostName(path), &holder.font);
    return !tooling::ReportFailure(kTool, "loading the font " + path);
}

// The pictures of a list as 16-bit picture blocks.
bool MakePictures(const std::vector<pooltool::PoolListEntry>& entries, const TffHeader* font,
                  const std::string& listPath, std::vector<std::vector<uint8_t>>& pictures) {
    // On success pictures[i] belongs to entries[i]. Build takes the packing and Verify the line
    // number by that shared index, so no entry may be skipped here.
    for (const auto& entry : entries) {
        pooltool::RgbImage image;
        std::string error;
        const bool made = entry.generated
                              ? pooltool::GeneratePicture(entry.source, font, image, error)
                              : pooltool::ReadImageFile(entry.source, image, error);
        if (!made) {
            std::fprintf(stderr, "%s: %s line %d: %s\n", kTool, listPath.c_str(), entry.line,
                         error.c_str());
            return false;
        }
        // Checked before the conversion to a picture block; a width of 32768 is already refused.
        if (image.width > INT16_MAX || image.height > INT16_MAX) {
            std::fprintf(stderr, "%s: %s line %d: picture too large\n", kTool, listPath.c_str(),
                         entry.line);
            return false;
        }
        pictures.push_back(pooltool::ToPicture(image));
    }
    return true;
}

// Common first half of Build and Verify: reads the list, parses it, loads the font and makes the
// pictures in memory. Failures are reported along the way, so callers only return. The caller owns
// the font holder.
bool ReadList(const std::string& listPath, const Options& options, FontHolder& font,
              std::vector<pooltool::PoolListEntry>& entries,
              std::vector<std::vector<uint8_t>>& pictures) {
    auto text = tnfs::ReadWholeFile(tooling::HostName(listPath), kMaxListText);
    if (!text) {
        std::fprintf(stderr, "%s: cannot read %s\n", kTool, listPath.c_str());
        return false;
    }
    std::string error;
    if (!pooltool::ParsePoolList(*text, tooling::HostFolderOf(listPath), entries, error)) {
        std::fprintf(stderr, "%s: %s: %s\n", kTool, listPath.c_str(), error.c_str());
        return false;
    }
    // The order matters: the font must be loaded before MakePictures, which hands it to the
    // picture generator. If loading fails, no picture is made.
    return LoadFont(options.font, font) && MakePictures(entries, font.font, listPath, pictures);
}

std::string DepfilePath(const std::string& path) {
    std::string escaped;
    for (char c : std::filesystem::absolute(path).lexically_normal().string()) {
        if (c == ' ' || c == '#') escaped += '\\';
        if (c == '$') escaped += '$';
        escaped += c;
    }
    return escaped;
}

// Writes one make rule with the pool as target and the list, the font and the image files as
// prerequisites. Generated pictures have no file behind them and are left out.
bool WriteDepfile(const std::string& depfile, const std::string& pool, const std::string& list,
                  const Options& options, const std::vector<pooltool::PoolListEntry>& entries) {
    std::string text = DepfilePath(pool) + ": " + DepfilePath(list);
    if (!options.font.empty()) text += " " + DepfilePath(options.font);
    for (const auto& entry : entries) {
        if (!entry.generated) text += " \\\n  " + DepfilePath(entry.source);
    }
    text += "\n";
    return tnfs::WriteWholeFile(tooling::HostName(depfile), text);
}

// Every picture is made before the writer is created, so a bad list or image ends the build before
// any output is started.
int Build(const std::string& pool, const std::string& list, const Options& options) {
    FontHolder font;
    std::vector<pooltool::PoolListEntry> entries;
    std::vector<std::vector<uint8_t>> pictures;
    if (!ReadList(list, options, font, entries, pictures)) return 1;
    tnfs::AtomicWriter writer(tooling::HostName(pool));
    if (!writer.File()) {
        std::fprintf(stderr, "%s: cannot create %s\n", kTool, pool.c_str());
        return 1;
    }
    // ErrorCode is shared state. A value left from earlier work would end the loop below before
    // its first picture.
    ErrorCode = 0;
    FileManager::WritePoolHeader(writer.File());
    for (size_t i = 0; i < pictures.size() && ErrorCode == 0; ++i) {
        FileManager::WritePoolTbf(writer.File(),
                                  reinterpret_cast<const PictureHeader*>(pictures[i].data()),
                                  nullptr, entries[i].packing, 16);
    }
    // The table comes after the entries, and failure is checked once header, entries and table are
    // done. On failure the function returns without Commit.
    FileManager::WritePoolTable(writer.File());
    if (tooling::ReportFailure(kTool, "writing " + pool)) return 1;
    if (!writer.Commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool, pool.c_str());
        return 1;
    }
    // The depfile is written only after the pool is committed. If it fails, the command returns 1
    // although the pool has been committed.
    if (!options.depfile.empty() && !WriteDepfile(options.depfile, pool, list, options, entries)) {
        std::fprintf(stderr, "%s: cannot write %s\n", kTool, options.depfile.c_str());
        return 1;
    }
    std::printf("%s: %zu pictures\n", pool.c_str(), pictures.size());
    return 0;
}

struct PoolHeader {
    uint16_t version = 0;
    uint16_t count = 0;
};

// Returns the open file, which the caller must close, or null after reporting the reason. Only the
// first bytes are checked here; the version is passed on for the caller to judge.
FILE* OpenPool(const std::string& pool, PoolHeader& header) {
    ErrorCode = 0;
    FILE* file = FileManager::FileOpen(tooling::HostName(pool), "rb");
    if (tooling::ReportFailure(kTool, "opening " + pool)) return nullptr;
    uint8_t bytes[kPoolHeaderSize];
    if (FileManager::FileRead(bytes, 1, sizeof bytes, file) != sizeof bytes ||
        std::memcmp(bytes, "KWS", 3) != 0) {
        std::fprintf(stderr, "%s: %s is not a pool\n", kTool, pool.c_str());
        FileManager::FileClose(file);
        return nullptr;
    }
    // Both numbers are stored low byte first: bytes 0x2C 0x01 give 0x012C, which is 300.
    header.version = static_cast<uint16_t>(bytes[4] | (bytes[5] << 8));
    header.count = static_cast<uint16_t>(bytes[6] | (bytes[7] << 8));
    return file;
}

// Entry n as the engine loads it: seek, header, counted block, picture.
PictureHeader* LoadPicture(FILE* pool, int32_t n, int16_t& bits, uint8_t* palette) {
    // Cleared for each entry so that one damaged entry does not make the following ones fail.
    ErrorCode = 0;
    if (FileManager::SeekPoolEntry(pool, n) != n || ErrorCode != 0) return nullptr;
    uint8_t header[kTbfHeaderSize];
    if (FileManager::FileRead(header, 1, sizeof header, pool) != sizeof header) return nullptr;
    uint32_t size;
    // Copied with memcpy because a byte array need not be aligned for a 32-bit read.
    std::memcpy(&size, header + 8, 4);
    // Without this test size + 4 could wrap: 0xFFFFFFFD would ask for a block of 1 byte.
    if (size > UINT32_MAX - 4) return nullptr;
    auto* block = static_cast<PictureHeader*>(MemoryManager::MemAlloc(size + 4));
    if (!block) return nullptr;
    // Reading the header moved the file position, so go back to the start of the entry before
    // ReadTbfFile.
    FileManager::SeekPoolEntry(pool, n);
    bits = FileManager::ReadTbfFile(pool, block, size + 4, palette);
    // Callers take null as failure, so this relies on MemFree returning null. On success the
    // caller owns the block and must free it with MemFree.
    if (ErrorCode != 0) return static_cast<PictureHeader*>(MemoryManager::MemFree(block));
    return block;
}

// Makes the pictures again from the list and compares them with the loaded blocks, not with the
// bytes in the file. The packing named in the list therefore plays no part in the comparison.
int Verify(const std::string& pool, const std::string& list, const Options& options) {
    FontHolder font;
    std::vector<pooltool::PoolListEntry> entries;
    std::vector<std::vector<uint8_t>> pictures;
    if (!ReadList(list, options, font, entries, pictures)) return 1;
    PoolHeader header;
    FILE* file = OpenPool(pool, header);
    if (!file) return 1;
    int failures = 0;
    // A wrong version or count is one failure but does not end the check. With 3 entries in the
    // pool and 5 in the list, entries 0 to 2 are still compared.
    if (header.version != kPoolVersion || header.count != pictures.size()) {
        std::fprintf(stderr, "%s: %s has version %u and %u entries, expected %u and %zu\n", kTool,
                     pool.c_str(), header.version, header.count, kPoolVersion, pictures.size());
        ++failures;
    }
    for (size_t i = 0; i < pictures.size() && i < header.count; ++i) {
        int16_t bits = 0;
        PictureHeader* loaded = LoadPicture(file, static_cast<int32_t>(i), bits, nullptr);
        if (!loaded || bits != 16 ||
            std::memcmp(loaded, pictures[i].data(), pictures[i].size()) != 0) {
            std::fprintf(stderr, "%s: %s entry %zu differs from %s line %d\n", kTool, pool.c_str(),
                         i, list.c_str(), entries[i].line);
            ++failures;
        }
        MemoryManager::MemFree(loaded);
    }
    FileManager::FileClose(file);
    if (failures == 0)
        std::printf("%s: %zu pictures match %s\n", pool.c_str(), pictures.size(), list.c_str());
    return failures == 0 ? 0 : 1;
}

// Prints one row for each entry from its prefix and header, without unpacking pictures. A damaged
// entry gets a row of its own and makes the exit code 1, and the listing goes on.
int List(const std::string& pool) {
    PoolHeader header;
    FILE* file = OpenPool(pool, header);
    if (!file) return 1;
    std::printf("%s: pool version %u, %u entries\n", pool.c_str(), header.version, header.count);
    std::printf("entry   offset    length type  bits packing    size\n");
    int result = 0;
    for (int32_t n = 0; n < header.count; ++n) {
        ErrorCode = 0;
        uint8_t prefix[kPoolPrefixSize];
        // SeekPoolEntry stops after the entry's prefix, so step back by the prefix size from the
        // current position (1 is SEEK_CUR) to read it.
        if (FileManager::SeekPoolEntry(file, n) != n || ErrorCode != 0 ||
            FileManager::FileSeek(file, -static_cast<long>(kPoolPrefixSize), 1) != 0 ||
            FileManager::FileRead(prefix, 1, sizeof prefix, file) != sizeof prefix) {
            std::printf("%5d   damaged entry\n", n);
            result = 1;
            continue;
        }
        // Having read the prefix, the file is back at the entry's data, and that is the offset
        // shown.
        const long offset = FileManager::FileTell(file);
        uint32_t length;
        // The prefix starts with a 4-byte length, followed by a 2-byte type.
        std::memcpy(&length, prefix, 4);
        const int type = prefix[4] | (prefix[5] << 8);
        std::printf("%5d %8ld %9u %4d", n, offset, length, type);
        uint8_t tbf[kTbfHeaderSize];
        // The type is tested first, so the header is read only for the two picture types; other
        // rows end after the type column.
        if ((type == kTypeTbf || type == kTypeTpf) &&
            FileManager::FileRead(tbf, 1, sizeof tbf, file) == sizeof tbf) {
            int16_t bits, packing;
            uint16_t width, height;
            std::memcpy(&bits, tbf + 4, 2);
            std::memcpy(&packing, tbf + 6, 2);
            std::memcpy(&width, tbf + 12, 2);
            std::memcpy(&height, tbf + 14, 2);
            // The packing comes from the file and may lie outside the name table, hence the range
            // test. "%.3s" stops after three characters because the header bytes have no
            // terminator.
            std::printf("  %4d %-7s %4ux%-4u %.3s", bits,
                        packing >= 0 && packing <= 2 ? kPackingNames[packing] : "?", width, height,
                        reinterpret_cast<const char*>(tbf));
        }
        std::printf("\n");
    }
    FileManager::FileClose(file);
    return result;
}

// Entries that cannot be loaded or written are reported and passed over. The rest are still
// extracted, but the command then returns 1.
int Extract(const std::string& pool, const std::string& folder) {
    PoolHeader header;
    FILE* file = OpenPool(pool, header);
    if (!file) return 1;
    const std::string hostFolder = tooling::HostName(folder);
    std::string reason;
    if (!tnfs::IsFolder(hostFolder) && !tnfs::MakeFolder(hostFolder, reason)) {
        std::fprintf(stderr, "%s: cannot make the folder %s: %s\n", kTool, folder.c_str(),
                     reason.c_str());
        FileManager::FileClose(file);
        return 1;
    }
    int written = 0;
    int result = 0;
    for (int32_t n = 0; n < header.count; ++n) {
        int16_t bits = 0;
        uint8_t palette[kPaletteSize];
        // Cleared for each entry so that no colours remain from the one before.
        std::memset(palette, 0, sizeof palette);
        PictureHeader* picture = LoadPicture(file, n, bits, palette);
        if (!picture) {
            std::fprintf(stderr, "%s: entry %d is not a readable picture\n", kTool, n);
            result = 1;
            continue;
        }
        char name[32];
        // Numbers have at least three digits: entry 7 becomes "entry007.ppm" and entry 1234
        // "entry1234.ppm".
        std::snprintf(name, sizeof name, "entry%03d.ppm", n);
        const std::string path = (std::filesystem::path(folder) / name).string();
        // The palette is passed on only for 8-bit pictures.
        if (!pooltool::WritePpm(
                path, pooltool::FromPicture(picture, bits, bits == 8 ? palette : nullptr))) {
            std::fprintf(stderr, "%s: cannot write %s\n", kTool, path.c_str());
            result = 1;
        } else {
            ++written;
        }
        MemoryManager::MemFree(picture);
    }
    FileManager::FileClose(file);
    std::printf("%s: %d pictures written to %s\n", pool.c_str(), written, folder.c_str());
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // The manager starts in the process's own folder; only then do names
    // become host paths.
    MemoryManager memory;
    tooling::UseHostPaths();
    tooling::UseConsoleBoxes();
    const std::string command = argc > 1 ? argv[1] : "";
    Options options;
    // Options start at argument 4, after command, pool and list. The count is tested before
    // ParseOptions, and a bad option falls through to Usage.
    if ((command == "build" || command == "verify") && argc >= 4 &&
        ParseOptions(argc, argv, 4, options)) {
        return command == "build" ? Build(argv[2], argv[3], options)
                                  : Verify(argv[2], argv[3], options);
    }
    if (command == "list" && argc == 3) return List(argv[2]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    return Usage();
}
