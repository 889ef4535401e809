#include "PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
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

namespace {

std::optional<std::string> ReadAll(FILE* f, size_t maxBytes) {
    if (!f) return std::nullopt;
    std::string bytes;
    char buffer[65536];
    bool tooLarge = false;
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (bytes.size() + n > maxBytes) {
            tooLarge = true;
            break;
        }
        bytes.append(buffer, n);
    }
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge || readError) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes) {
    return ReadAll(Open(name, "rb"), maxBytes);
}

std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes) {
    if (hostPath.empty() || PathIsFolder(hostPath)) return std::nullopt;
    return ReadAll(std::fopen(hostPath.c_str(), "rb"), maxBytes);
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
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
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
    if (reason_.empty()) reason_ = std::strerror(error != 0 ? error : EIO);
}

bool AtomicWriter::Write(std::string_view bytes) {
    if (!file_) return false;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
        Failed(errno);
    }
    return !failed_;
}

bool AtomicWriter::Commit() {
    if (!file_) return false;
    bool ok = !failed_;
    if (ok && (std::fflush(file_) != 0 || std::ferror(file_) != 0)) ok = false;
    if (ok && ::fsync(::fileno(file_)) != 0) ok = false;
    if (!ok) Failed(errno);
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
