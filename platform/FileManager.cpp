/*
 * Opens, copies and closes files and reads entries of pool files. The list of open files, the
 * search folder, the flags and the retry handler are reached through Files() and are not members
 * of the object. FileOpen puts each stream on the list and FileClose closes only listed ones, so
 * the two belong together. The constructor resets the settings but not the list; the destructor
 * closes whatever is still listed. Functions that open a file themselves close it again on each
 * path and report failures through ErrorCode.
 */
#include "FileManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FormatIo.h"
#include "PathResolver.h"

using formatio::Files;

namespace {

// Counts the terminator, so the longest accepted path has 255 characters.
constexpr size_t kMaxPath = 256;
constexpr int kKeyEscape = 27;
constexpr int kKeyBackspace = 8;
constexpr int kKeyDelete = 127;

// Decides whether the search folder is tried. Both modes need an existing file and create none;
// other spellings such as "r" or "r+b" do not count, but letter case is ignored.
bool IsReadOnlyMode(const char* mode) {
    return strcasecmp(mode, "rb") == 0 || strcasecmp(mode, "rb+") == 0;
}

unsigned long Address(const void* p) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

// Only the value 1 turns the trace on; other non-zero flags write nothing.
void TraceFile(const char* format, unsigned long value = 0) {
    if (Files().traceFlag == 1) ErrorHandler::WriteLog("datei.log", format, value);
}

// The one place that adds to the open list. A stream opened past it would be ignored by FileClose
// and by the destructor.
FILE* TryOpen(const std::string& name, const char* mode) {
    FILE* file = tnfs::Open(name, mode);
    if (!file) return nullptr;
    Files().openFiles.push_back(file);
    TraceFile("OK  (%lx) \n ", Address(file));
    return file;
}

// One attempt of FileOpen: the name itself, then for read-only modes the
// search folder.
FILE* OpenAttempt(const std::string& name, const char* mode) {
    if (Files().traceFlag == 1) {
        ErrorHandler::WriteLog("datei.log", "Attempt to open file %s ..... ", name.c_str());
    }
    if (FILE* file = TryOpen(name, mode)) return file;
    if (IsReadOnlyMode(mode) && !Files().searchFolder.empty()) {
        std::string full;
        if (!FileManager::BuildSearchName(full, name)) {
            if (formatio::WarningsOn()) {
                ErrorHandler::WinInfoMsg("%s", "SearchPath+FileName exceeds MAXPATH!");
            }
        } else if (FILE* file = TryOpen(full, mode)) {
            return file;
        }
    }
    TraceFile("ERROR \n ");
    return nullptr;
}

// The backup name puts "@" into the extension: "report.txt" -> "report.tx@",
// "a.c" -> "a.c@", "a." -> "a.@"; empty when the name has no extension.
std::string BackupName(std::string_view name) {
    size_t dot = formatio::ExtensionDot(name);
    if (dot == std::string_view::npos) return {};
    std::string extension(name.substr(dot + 1));
    // Keeps the new extension at three characters or fewer, the "@" included.
    if (extension.size() > 2) extension.resize(2);
    return std::string(name.substr(0, dot + 1)) + extension + "@";
}

}  // namespace

FileManager::FileManager() {
    if (std::getenv(kPlatformTraceSetting)) std::printf("Tessarion file manager trace on\n");
    auto& state = Files();
    state.convert555 = 0;
    std::string logFolder = GetLogFolder();
    tnfs::Remove(logFolder + "datei.log");
    state.searchFolder.clear();
    state.traceFlag = 0;
    tnfs::Remove(logFolder + "DATEI.LOG");
    state.warnFlag = 1;
    state.retryHandler = nullptr;
}

FileManager::~FileManager() {
    auto& state = Files();
    state.traceFlag = 0;
    if (!state.openFiles.empty() && state.warnFlag) {
        WinInfoMsg("There are still %lu files open! They will be closed.",
                   static_cast<unsigned long>(state.openFiles.size()));
    }
    // Calls fclose directly because FileClose erases from the very list this loop walks.
    for (FILE* file : state.openFiles) std::fclose(file);
    state.openFiles.clear();
    state.searchFolder.clear();
    state.warnFlag = 1;
    state.retryHandler = nullptr;
}

FILE* FileManager::FileOpen(std::string_view name, const char* mode) {
    if (!mode) {
        ErrorCode = 8;
        return nullptr;
    }
    const std::string text(name);
    // There is no limit on attempts: the handler ends the loop by returning 0. Each retry tries
    // the plain name and, for read-only modes, the search folder again.
    for (;;) {
        if (FILE* file = OpenAttempt(text, mode)) return file;
        auto retry = Files().retryHandler;
        if (!retry || retry(text.c_str(), mode) == 0) break;
    }
    ErrorCode = 8;
    return nullptr;
}

int FileManager::FileClose(FILE* file) {
    auto& open = Files().openFiles;
    auto it = std::find(open.begin(), open.end(), file);
    // Null and unlisted streams are left alone, and the answer is 0 in that case too.
    if (!file || it == open.end()) return 0;
    TraceFile("Close File (%lx) \n ", Address(file));
    open.erase(it);
    std::fclose(file);
    return 0;
}

int32_t FileManager::GetOpenFileCount() {
    return static_cast<int32_t>(Files().openFiles.size());
}

long FileManager::FileTell(FILE* file) {
    return file ? std::ftell(file) : 0;
}

int FileManager::FileSeek(FILE* file, long offset, int origin) {
    if (!file) return -1;
    // Origins 0, 1 and 2 mean start, current position and end; other values are refused with -1
    // before the table is indexed.
    static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < 0 || origin > 2) return -1;
    return std::fseek(file, offset, kOrigins[origin]);
}

size_t FileManager::FileRead(void* buffer, size_t size, size_t count, FILE* file) {
    if (!file || !buffer) return 0;
    // Answers complete items, not bytes: with 10 bytes left and a size of 4 the result is 2.
    return std::fread(buffer, size, count, file);
}

size_t FileManager::FileWrite(const void* data, size_t size, size_t count, FILE* file) {
    if (!file || !data) return 0;
    return std::fwrite(data, size, count, file);
}

int FileManager::FileGetc(FILE* file) {
    return file ? std::fgetc(file) : EOF;
}

int FileManager::FilePutc(int character, FILE* file) {
    return file ? std::fputc(character, file) : EOF;
}

void FileManager::SetSearchPath(std::string_view folder) {
    auto& search = Files().searchFolder;
    if (folder.size() > kMaxPath - 1) {
        if (formatio::WarningsOn()) WinInfoMsg("%s", "SearchPath exceeds maximum PATH-LEN!");
        search.clear();
        return;
    }
    // Cuts at the first line break, so a line read from a text file can be passed as it is: "art"
    // with a line end becomes "art\". The length check above still counts the part that is cut.
    search.assign(folder.substr(0, folder.find_first_of("\r\n")));
    // An empty folder means no search folder, not the working folder.
    if (!search.empty() && search.back() != '\\') search += '\\';
}

const std::string& FileManager::GetSearchPath() {
    return Files().searchFolder;
}

bool FileManager::BuildSearchName(std::string& out, std::string_view name) {
    const std::string& folder = Files().searchFolder;
    // Measured before leading blanks and backslashes are dropped. On false, `out` keeps its old
    // content.
    if (folder.size() + name.size() >= kMaxPath) return false;
    size_t skip = name.find_first_not_of(" \\");
    // With the folder "art\", the name " \pic.tbf" gives "art\pic.tbf"; a name of nothing but
    // blanks and backslashes gives the folder alone.
    out = folder + std::string(skip == std::string_view::npos ? "" : name.substr(skip));
    return true;
}

// Changes separators only in front of the first dot and answers that dot's position, or the full
// length without one: "art/pic.tbf" becomes "art\pic.tbf" and gives 7.
size_t FileManager::NormalizeFileName(std::string& name) {
    size_t dot = name.find('.');
    size_t end = dot == std::string::npos ? name.size() : dot;
    std::replace(name.begin(), name.begin() + static_cast<long>(end), '/', '\\');
    return end;
}

size_t FileManager::PromptFileName(std::string& out, size_t maxLength) {
    std::fputs("Dateiname: ", stdout);
    out.clear();
    bool escaped = false;
    // Reaching maxLength ends the input without Enter.
    while (out.size() < maxLength) {
        int key = formatio::ReadConsoleKey();
        // No terminal behind the prompt: end of input counts as Esc.
        if (key < 0 || key == kKeyEscape) {
            escaped = true;
            break;
        }
        if (key == '\r' || key == '\n') break;
        if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z')) {
            char upper = static_cast<char>(key >= 'a' ? key - 'a' + 'A' : key);
            out += upper;
            std::putchar(upper);
        } else if ((key >= '0' && key <= '9') || key == '.' || key == ':' || key == '\\') {
            out += static_cast<char>(key);
            std::putchar(key);
        } else if (key == kKeyBackspace || key == kKeyDelete) {
            std::fputs("\b \b", stdout);
            if (!out.empty()) out.pop_back();
        } else {
            std::putchar(7);
        }
    }
    std::putchar('\n');
    std::fflush(stdout);
    // Esc drops what was typed, so the caller sees the same 0 as for Enter on an empty line.
    if (escaped) {
        out.clear();
        return 0;
    }
    return out.size();
}

void FileManager::BackupFile(std::string_view name) {
    std::string backup = BackupName(name);
    if (backup.empty()) return;
    // CopyFileBytes replaces the old backup only once the copy is complete.
    CopyFileBytes(backup, name);
}

// The return value is 0 in every case; the outcome is in ErrorCode: 8 for a file that cannot be
// opened, 9 for a read error, 10 for a write or commit error. The source is opened first, so a
// missing one leaves the target alone.
int FileManager::CopyFileBytes(std::string_view target, std::string_view source) {
    FILE* in = FileOpen(source, "rb");
    if (!in) return 0;
    tnfs::AtomicWriter out(target);
    if (!out.File()) {
        ErrorCode = 8;
        FileClose(in);
        return 0;
    }
    std::vector<char> buffer(1 << 16);
    size_t got;
    bool ok = true;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) {
        if (!out.Write(std::string_view(buffer.data(), got))) {
            ok = false;
            break;
        }
    }
    // fread gives 0 at a read error as well as at the end of the file. Testing this before Commit
    // keeps a shortened copy from replacing the target.
    if (std::ferror(in)) {
        ErrorCode = 9;
    } else if (!ok || !out.Commit()) {
        ErrorCode = 10;
    }
    FileClose(in);
    return 0;
}

void FileManager::SetFileTraceFlag(int32_t flag) {
    Files().traceFlag = flag;
}
void FileManager::SetFileWarnFlag(int32_t flag) {
    Files().warnFlag = flag;
}
void FileManager::SetOpenRetryHandler(OpenRetryHandler handler) {
    Files().retryHandler = handler;
}
void FileManager::SetConvert555Flag(int32_t flag) {
    Files().convert555 = flag;
}

// Finds string `n`, counted from 0, by reading through all strings before it, since they have no
// index. A string too long for the buffer is cut: "HELLO" with length 4 gives "HEL".
void FileManager::ReadStringEntry(FILE* pool, uint32_t n, char* buffer, size_t length) {
    if (!pool || !buffer || length == 0) {
        ErrorCode = 4;
        return;
    }
    if (SeekPoolEntry(pool, 1) < 0 || ErrorCode != 0) return;
    uint8_t word[4];
    if (!formatio::ReadExact(pool, word, 4)) {
        ErrorCode = 9;
        return;
    }
    std::memset(buffer, 0, length);
    const uint32_t count = formatio::Le32(word);
    // Not an error: the buffer is all zeros and ErrorCode stays unset.
    if (n >= count) return;
    for (uint32_t i = 0; i <= n; ++i) {
        // Cleared for each string, so that the tail of a longer earlier one does not remain behind
        // a shorter one.
        std::memset(buffer, 0, length);
        size_t stored = 0;
        for (;;) {
            int c = std::fgetc(pool);
            if (c == EOF) {
                ErrorCode = 9;
                return;
            }
            if (c == 0) break;
            // Characters beyond the buffer are read and dropped.
            if (stored < length - 1) buffer[stored++] = static_cast<char>(c);
        }
    }
}

void FileManager::ReadStringEntryFile(std::string_view name, uint32_t n, char* buffer,
                                      size_t length) {
    FILE* file = FileOpen(name, "rb");
    if (!file) return;
    ReadStringEntry(file, n, buffer, length);
    FileClose(file);
}

// Copies the whole entry into `buffer` and answers its first four bytes as a number. 0 can also be
// the real value or an entry shorter than four bytes, so ErrorCode has to be checked.
uint32_t FileManager::ReadSteEntry(std::string_view name, void* buffer, size_t capacity) {
    if (!buffer) return 0;
    FILE* file = FileOpen(name, "rb");
    if (!file) return 0;
    uint32_t first = 0;
    if (SeekPoolEntry(file, 1) >= 0 && ErrorCode == 0) {
        uint8_t prefix[kStringPrefixSize];
        // Steps back from the entry's data to the prefix in front of it, which starts with the
        // length.
        if (std::fseek(file, -static_cast<long>(kStringPrefixSize), SEEK_CUR) != 0 ||
            !formatio::ReadExact(file, prefix, sizeof prefix)) {
            ErrorCode = 9;
        } else {
            const uint32_t length = formatio::Le32(prefix);
            const long remaining = formatio::Remaining(file);
            // A negative `remaining` is ruled out before the cast, which would turn it into a huge
            // number. Both length checks come before the read, so a bad length writes nothing: 100
            // bytes claimed with 60 left gives code 15, whatever the capacity.
            if (remaining < 0 || length > static_cast<unsigned long>(remaining)) {
                ErrorCode = 15;
            } else if (length > capacity) {
                ErrorCode = 5;
            } else if (!formatio::ReadExact(file, buffer, length)) {
                ErrorCode = 9;
            } else if (length >= 4) {
                first = formatio::Le32(static_cast<const uint8_t*>(buffer));
            }
        }
    }
    FileClose(file);
    return first;
}
