#include "PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tnfs {
namespace {

std::string g_workingFolder;

bool IEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb - 'A' + 'a');
        if (ca != cb) return false;
    }
    return true;
}

bool HasDriveLetter(std::string_view name) {
    return name.size() >= 2 && name[1] == ':' &&
           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
}

// Windows ignores trailing blanks and dots of a component.
std::string_view TrimComponent(std::string_view c) {
    if (c == "." || c == "..") return c;
    while (!c.empty() && (c.back() == ' ' || c.back() == '.')) c.remove_suffix(1);
    return c;
}

// Splits a system name into components, resolving "." and ".." lexically.
std::optional<std::vector<std::string>> SplitName(std::string_view name) {
    if (HasDriveLetter(name)) return std::nullopt;
    if (name.find('\0') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("\\/", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view c = TrimComponent(name.substr(start, end - start));
        if (c == "..") {
            if (parts.empty()) return std::nullopt;
            parts.pop_back();
        } else if (!c.empty() && c != ".") {
            parts.emplace_back(c);
        }
        start = end + 1;
    }
    return parts;
}

std::string Join(const std::string& folder, const std::string& entry) {
    if (folder.empty()) return entry;
    if (folder.back() == '/') return folder + entry;
    return folder + "/" + entry;
}

std::string RootFolder() { return g_workingFolder.empty() ? std::string(".") : g_workingFolder; }

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool PathIsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> ReadFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return names;
    while (dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Finds the entry of a folder that matches a component: the exact spelling
// first, else the first case variant in sorted order, so the choice is stable.
std::optional<std::string> MatchEntry(const std::string& folder, const std::string& component) {
    if (PathExists(Join(folder, component))) return component;
    for (const std::string& entry : ReadFolder(folder)) {
        if (IEqual(entry, component)) return entry;
    }
    return std::nullopt;
}

// Resolves all components but the last; returns the host folder.
std::optional<std::string> ResolveFolder(const std::vector<std::string>& parts, size_t count) {
    std::string folder = RootFolder();
    for (size_t i = 0; i < count; ++i) {
        auto match = MatchEntry(folder, parts[i]);
        if (!match) return std::nullopt;
        folder = Join(folder, *match);
        if (!PathIsFolder(folder)) return std::nullopt;
    }
    return folder;
}

bool IsReadMode(const char* mode) { return mode && mode[0] == 'r'; }

}  // namespace

void SetWorkingFolder(std::string hostFolder) { g_workingFolder = std::move(hostFolder); }

const std::string& WorkingFolder() { return g_workingFolder; }

std::optional<std::string> Resolve(std::string_view name, Access access) {
    auto parts = SplitName(name);
    if (!parts) return std::nullopt;
    if (parts->empty()) {
        if (access == Access::Write) return std::nullopt;
        return RootFolder();
    }
    auto folder = ResolveFolder(*parts, parts->size() - 1);
    if (!folder) return std::nullopt;
    const std::string& last = parts->back();
    auto match = MatchEntry(*folder, last);
    if (match) return Join(*folder, *match);
    if (access == Access::Read) return std::nullopt;
    return Join(*folder, last);
}

FILE* Open(std::string_view name, const char* mode) {
    if (!mode) return nullptr;
    auto path = Resolve(name, IsReadMode(mode) ? Access::Read : Access::Write);
    if (!path || PathIsFolder(*path)) return nullptr;
    return std::fopen(path->c_str(), mode);
}

std::ifstream OpenIn(std::string_view name, std::ios::openmode mode) {
    std::ifstream in;
    auto path = Resolve(name, Access::Read);
    if (path && !PathIsFolder(*path)) in.open(*path, mode | std::ios::in);
    return in;
}

std::ofstream OpenOut(std::string_view name, std::ios::openmode mode) {
    std::ofstream out;
    auto path = Resolve(name, Access::Write);
    if (path && !PathIsFolder(*path)) out.open(*path, mode | std::ios::out);
    return out;
}

bool Exists(std::string_view name) { return Resolve(name, Access::Read).has_value(); }

bool IsFolder(std::string_view name) {
    auto path = Resolve(name, Access::Read);
    return path && PathIsFolder(*path);
}

int Remove(std::string_view name) {
    auto parts = SplitName(name);
    if (!parts || parts->empty()) return 0;
    auto folder = ResolveFolder(*parts, parts->size() - 1);
    if (!folder) return 0;
    int removed = 0;
    for (const std::string& entry : ReadFolder(*folder)) {
        if (!IEqual(entry, parts->back())) continue;
        std::string path = Join(*folder, entry);
        if (PathIsFolder(path)) continue;
        if (::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

bool Rename(std::string_view from, std::string_view to) {
    auto source = Resolve(from, Access::Read);
    auto target = Resolve(to, Access::Write);
    if (!source || !target) return false;
    return std::rename(source->c_str(), target->c_str()) == 0;
}

bool MakeFolder(std::string_view name) {
    if (IsFolder(name)) return true;
    auto path = Resolve(name, Access::Write);
    return path && ::mkdir(path->c_str(), 0777) == 0;
}

std::vector<std::string> ListFolder(std::string_view folder) {
    auto path = Resolve(folder, Access::Read);
    if (!path || !PathIsFolder(*path)) return {};
    return ReadFolder(*path);
}

std::string SystemErrorText(int error) {
    static const locale_t english = ::newlocale(LC_ALL_MASK, "C", locale_t{});
    if (english) return ::strerror_l(error, english);
    return std::strerror(error);
}

namespace {

// Opens a file for reading; `error` says why not.
FILE* OpenHostFileForReading(const std::optional<std::string>& path, int& error) {
    if (!path) {
        error = ENOENT;
        return nullptr;
    }
    if (PathIsFolder(*path)) {
        error = EISDIR;
        return nullptr;
    }
    FILE* f = std::fopen(path->c_str(), "rb");
    if (!f) error = errno;
    return f;
}

std::optional<std::string> ReadAll(FILE* f, size_t maxBytes, int& error) {
    if (!f) return std::nullopt;
    errno = 0;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (bytes.size() + n > maxBytes) {
            error = EFBIG;
            break;
        }
        bytes.append(buffer, n);
    }
    if (error == 0 && std::ferror(f)) error = errno != 0 ? errno : EIO;
    std::fclose(f);
    if (error != 0) return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadHostFile(const std::optional<std::string>& path, size_t maxBytes,
                                        std::string& reason) {
    int error = 0;
    auto bytes = ReadAll(OpenHostFileForReading(path, error), maxBytes, error);
    if (!bytes) reason = SystemErrorText(error != 0 ? error : EIO);
    return bytes;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes) {
    std::string reason;
    return ReadWholeFile(name, maxBytes, reason);
}

std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes,
                                         std::string& reason) {
    return ReadHostFile(Resolve(name, Access::Read), maxBytes, reason);
}

std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes) {
    std::string reason;
    return ReadUserPickedFile(hostPath, maxBytes, reason);
}

std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes,
                                              std::string& reason) {
    if (hostPath.empty()) return ReadHostFile(std::nullopt, maxBytes, reason);
    return ReadHostFile(hostPath, maxBytes, reason);
}

namespace {

// A temporary file is the target's name, this suffix and six characters of
// mkstemp's alphabet.
constexpr std::string_view kTemporarySuffix = ".tmp";
constexpr size_t kTemporaryTagLength = 6;

bool IsTemporaryTag(std::string_view tag) {
    return tag.size() == kTemporaryTagLength && std::all_of(tag.begin(), tag.end(), [](char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
           });
}

// Temporary files of saves of the same target that were interrupted (the
// process was killed): ours by name and owner, and no live writer holds their
// lock. Each writer keeps its lock until its file is renamed or removed.
void RemoveStaleTemporaryFiles(const std::string& targetPath) {
    const size_t slash = targetPath.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : targetPath.substr(0, slash);
    const std::string prefix =
        (slash == std::string::npos ? targetPath : targetPath.substr(slash + 1)) +
        std::string(kTemporarySuffix);
    for (const std::string& entry : ReadFolder(folder)) {
        if (entry.compare(0, prefix.size(), prefix) != 0) continue;
        if (!IsTemporaryTag(std::string_view(entry).substr(prefix.size()))) continue;
        const std::string path = Join(folder, entry);
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
}

// The writer's stream runs over these calls, so that the first failing one
// leaves its errno with the writer.
void Remember(AtomicWriter::Stream& stream, int error) {
    if (stream.error == 0) stream.error = error != 0 ? error : EIO;
}

ssize_t StreamRead(void* cookie, char* buffer, size_t size) {
    auto& stream = *static_cast<AtomicWriter::Stream*>(cookie);
    for (;;) {
        const ssize_t got = ::read(stream.fd, buffer, size);
        if (got >= 0) return got;
        if (errno != EINTR) {
            Remember(stream, errno);
            return -1;
        }
    }
}

// Returns how many bytes went out; fewer than asked marks the stream failed.
ssize_t StreamWrite(void* cookie, const char* buffer, size_t size) {
    auto& stream = *static_cast<AtomicWriter::Stream*>(cookie);
    size_t written = 0;
    while (written < size) {
        const ssize_t put = ::write(stream.fd, buffer + written, size - written);
        if (put > 0) {
            written += static_cast<size_t>(put);
        } else if (put < 0 && errno == EINTR) {
            continue;
        } else {
            Remember(stream, put < 0 ? errno : EIO);
            break;
        }
    }
    return static_cast<ssize_t>(written);
}

int StreamSeek(void* cookie, off64_t* offset, int whence) {
    auto& stream = *static_cast<AtomicWriter::Stream*>(cookie);
    const off64_t at = ::lseek64(stream.fd, *offset, whence);
    if (at < 0) {
        Remember(stream, errno);
        return -1;
    }
    *offset = at;
    return 0;
}

int StreamClose(void* cookie) {
    auto& stream = *static_cast<AtomicWriter::Stream*>(cookie);
    const int result = ::close(stream.fd);
    stream.fd = -1;
    return result;
}

}  // namespace

AtomicWriter::AtomicWriter(std::string_view name) {
    auto target = Resolve(name, Access::Write);
    if (!target) {
        reason_ = "its folder is missing or the name is not allowed";
        return;
    }
    if (PathIsFolder(*target)) {
        reason_ = "a folder of that name is in the way";
        return;
    }
    targetPath_ = *target;
    RemoveStaleTemporaryFiles(targetPath_);
    std::string pattern = targetPath_ + std::string(kTemporarySuffix) + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        std::copy(pattern.begin(), pattern.end(), buffer.begin());
        fd = ::mkstemp(buffer.data());
        if (fd < 0) break;
        // Held while the file is written, so that a later save of the same
        // file tells a live writer's temporary file from a dead one's.
        ::flock(fd, LOCK_EX);
        struct stat info {};
        if (::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            // Removed as stale in the instant before the lock: make another.
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        Failed(errno);
        return;
    }
    tempPath_ = buffer.data();
    // mkstemp creates the file 0600; a replaced file keeps the usual umask mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    stream_.fd = fd;
    file_ = ::fopencookie(
        &stream_, "w+",
        {.read = StreamRead, .write = StreamWrite, .seek = StreamSeek, .close = StreamClose});
    if (!file_) {
        stream_.fd = -1;
        Failed(errno);
        ::close(fd);
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
    }
}

AtomicWriter::~AtomicWriter() {
    if (file_) std::fclose(file_);
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void AtomicWriter::Failed(int error) {
    failed_ = true;
    if (reason_.empty()) reason_ = SystemErrorText(error != 0 ? error : EIO);
}

int AtomicWriter::StreamError() const {
    return stream_.error != 0 ? stream_.error : EIO;
}

bool AtomicWriter::Write(std::string_view bytes) {
    if (!file_) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        Failed(StreamError());
    }
    return !failed_;
}

bool AtomicWriter::Commit() {
    if (!file_) return false;
    bool ok = !failed_;
    // The stream may have failed before, in a write or seek made on File():
    // its recorded error is the reason, not whatever errno holds now.
    if (ok && (std::fflush(file_) != 0 || std::ferror(file_) != 0)) {
        Failed(StreamError());
        ok = false;
    }
    if (ok && ::fsync(stream_.fd) != 0) {
        Failed(errno);
        ok = false;
    }
    // Renamed while still open and locked, so no other save takes the file
    // for a dead writer's in between.
    if (ok && std::rename(tempPath_.c_str(), targetPath_.c_str()) != 0) {
        Failed(errno);
        ok = false;
    }
    std::fclose(file_);
    file_ = nullptr;
    if (ok) tempPath_.clear();
    return ok;
}

bool WriteWholeFile(std::string_view name, std::string_view bytes) {
    std::string reason;
    return WriteWholeFile(name, bytes, reason);
}

bool WriteWholeFile(std::string_view name, std::string_view bytes, std::string& reason) {
    AtomicWriter writer(name);
    if (writer.Write(bytes) && writer.Commit()) return true;
    reason = writer.FailureReason().empty() ? "write failed" : writer.FailureReason();
    return false;
}

}  // namespace tnfs
