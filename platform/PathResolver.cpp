#include "PathResolver.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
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

bool PathIsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The entries of a folder, sorted; `error` tells why a folder could not be
// listed.
std::vector<std::string> ReadFolder(const std::string& folder, int* error = nullptr) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        if (error) *error = errno;
        return names;
    }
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
// Without a match `error` says why.
std::optional<std::string> MatchEntry(const std::string& folder, const std::string& component,
                                      int& error) {
    struct stat st;
    if (::lstat(Join(folder, component).c_str(), &st) == 0) return component;
    if (errno != ENOENT) {
        error = errno;
        return std::nullopt;
    }
    int listing = ENOENT;
    for (const std::string& entry : ReadFolder(folder, &listing)) {
        if (IEqual(entry, component)) return entry;
    }
    error = listing;
    return std::nullopt;
}

// Resolves all components but the last; returns the host folder.
std::optional<std::string> ResolveFolder(const std::vector<std::string>& parts, size_t count,
                                         int& error) {
    std::string folder = RootFolder();
    for (size_t i = 0; i < count; ++i) {
        auto match = MatchEntry(folder, parts[i], error);
        if (!match) return std::nullopt;
        folder = Join(folder, *match);
        struct stat st;
        if (::stat(folder.c_str(), &st) != 0) {
            error = errno;
            return std::nullopt;
        }
        if (!S_ISDIR(st.st_mode)) {
            error = ENOTDIR;
            return std::nullopt;
        }
    }
    return folder;
}

// Stands for a name that the rules above refuse (a drive letter, ".." above
// the working folder): no system call failed.
constexpr int kNameRefused = -1;

// Maps a system name to a host path; without one `error` says why.
std::optional<std::string> ResolveName(std::string_view name, Access access, int& error) {
    auto parts = SplitName(name);
    if (!parts) {
        error = kNameRefused;
        return std::nullopt;
    }
    if (parts->empty()) {
        if (access == Access::Read) return RootFolder();
        error = EISDIR;
        return std::nullopt;
    }
    auto folder = ResolveFolder(*parts, parts->size() - 1, error);
    if (!folder) return std::nullopt;
    const std::string& last = parts->back();
    auto match = MatchEntry(*folder, last, error);
    if (match) return Join(*folder, *match);
    if (access == Access::Read) return std::nullopt;
    return Join(*folder, last);
}

// Why a file could not be used: a system error number, or the type of a file
// that is refused for not being a regular file.
struct Failure {
    int error = 0;
    mode_t type = 0;

    std::string Text() const;
    // For callers that look at errno: a refused type has no number of its own.
    int Errno() const { return type != 0 || error == kNameRefused ? EINVAL : error; }
};

const char* TypeName(mode_t type) {
    if (S_ISFIFO(type)) return "a named pipe";
    if (S_ISSOCK(type)) return "a socket";
    if (S_ISCHR(type)) return "a character device";
    if (S_ISBLK(type)) return "a block device";
    return nullptr;
}

std::string Failure::Text() const {
    if (type != 0) {
        const char* kind = TypeName(type);
        return kind ? std::string("not a regular file (") + kind + ")" : "not a regular file";
    }
    if (error == kNameRefused) return "the name is not allowed";
    return SystemErrorText(error != 0 ? error : EIO);
}

// Only regular files are read or written: opening a named pipe waits for its
// other end, and a device does whatever its driver does on open. A folder
// keeps its own reason.
bool IsRegular(const struct stat& st, Failure& failure) {
    if (S_ISREG(st.st_mode)) return true;
    if (S_ISDIR(st.st_mode)) {
        failure.error = EISDIR;
    } else {
        failure.type = st.st_mode & S_IFMT;
    }
    return false;
}

bool InGroup(gid_t group) {
    if (group == ::getegid()) return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0 &&
           std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Whether the file's mode lets us write it: the write bit of the class we fall
// into, as the kernel picks it. The superuser, whom no bit binds, is held to
// the file having a write bit at all, as the kernel holds it to an execute
// bit: a file its owner made read-only is not written, whoever runs.
bool MayWrite(const struct stat& st, Failure& failure) {
    const uid_t user = ::geteuid();
    bool may = false;
    if (user == 0) {
        may = (st.st_mode & 0222) != 0;
    } else if (st.st_uid == user) {
        may = (st.st_mode & S_IWUSR) != 0;
    } else if (InGroup(st.st_gid)) {
        may = (st.st_mode & S_IWGRP) != 0;
    } else {
        may = (st.st_mode & S_IWOTH) != 0;
    }
    if (!may) failure.error = EACCES;
    return may;
}

// The open(2) flags of an fopen mode; nothing for a mode fopen refuses.
std::optional<int> OpenFlags(const char* mode) {
    if (!mode) return std::nullopt;
    const bool update = std::strchr(mode, '+') != nullptr;
    int flags = 0;
    switch (mode[0]) {
        case 'r':
            flags = update ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            flags = (update ? O_RDWR : O_WRONLY) | O_CREAT;
            break;
        case 'a':
            flags = (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            return std::nullopt;
    }
    if (std::strchr(mode, 'x')) flags |= O_EXCL;
    if (std::strchr(mode, 'e')) flags |= O_CLOEXEC;
    return flags;
}

bool Writes(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY;
}

// Opens a host file that must be a regular file, without waiting on it
// whatever it is; -1 with the reason otherwise. `truncate` empties it once it
// is known to be a regular file that may be written.
int OpenRegular(const std::string& path, int flags, bool truncate, Failure& failure) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
        if (!IsRegular(st, failure)) return -1;
        if (Writes(flags) && !MayWrite(st, failure)) return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY, 0666);
    if (fd < 0) {
        failure.error = errno;
        return -1;
    }
    // Checked again on what was opened: the name may have changed hands.
    if (::fstat(fd, &st) != 0 || !IsRegular(st, failure) || (truncate && ::ftruncate(fd, 0) != 0)) {
        if (failure.error == 0 && failure.type == 0) failure.error = errno;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Resolves a system name and opens it as OpenRegular does; `hostPath` gets
// the path opened.
int OpenName(std::string_view name, Access access, int flags, bool truncate, Failure& failure,
             std::string* hostPath = nullptr) {
    auto path = ResolveName(name, access, failure.error);
    if (!path) return -1;
    if (hostPath) *hostPath = *path;
    return OpenRegular(*path, flags, truncate, failure);
}

}  // namespace

void SetWorkingFolder(std::string hostFolder) { g_workingFolder = std::move(hostFolder); }

const std::string& WorkingFolder() { return g_workingFolder; }

std::optional<std::string> Resolve(std::string_view name, Access access) {
    int error = 0;
    return ResolveName(name, access, error);
}

FILE* Open(std::string_view name, const char* mode) {
    std::string reason;
    return Open(name, mode, reason);
}

FILE* Open(std::string_view name, const char* mode, std::string& reason) {
    const std::optional<int> flags = OpenFlags(mode);
    Failure failure;
    if (!flags) {
        failure.error = EINVAL;
    } else {
        const int fd = OpenName(name, mode[0] == 'r' ? Access::Read : Access::Write, *flags,
                                mode[0] == 'w', failure);
        if (fd >= 0) {
            if (FILE* file = ::fdopen(fd, mode)) return file;
            failure.error = errno;
            ::close(fd);
        }
    }
    reason = failure.Text();
    errno = failure.Errno();
    return nullptr;
}

std::ifstream OpenIn(std::string_view name, std::ios::openmode mode) {
    std::string reason;
    return OpenIn(name, mode, reason);
}

// The stream opens the path again: the descriptor held meanwhile has shown
// it a regular file.
std::ifstream OpenIn(std::string_view name, std::ios::openmode mode, std::string& reason) {
    std::ifstream in;
    Failure failure;
    std::string path;
    const int fd = OpenName(name, Access::Read, O_RDONLY, false, failure, &path);
    if (fd < 0) {
        reason = failure.Text();
        return in;
    }
    in.open(path, mode | std::ios::in);
    if (!in.is_open()) reason = SystemErrorText(errno != 0 ? errno : EIO);
    ::close(fd);
    return in;
}

std::ofstream OpenOut(std::string_view name, std::ios::openmode mode) {
    std::ofstream out;
    Failure failure;
    std::string path;
    const int fd = OpenName(name, Access::Write, O_WRONLY | O_CREAT, false, failure, &path);
    if (fd < 0) return out;
    out.open(path, mode | std::ios::out);
    ::close(fd);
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
    int error = 0;
    auto folder = ResolveFolder(*parts, parts->size() - 1, error);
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
    std::string reason;
    return MakeFolder(name, reason);
}

bool MakeFolder(std::string_view name, std::string& reason) {
    if (IsFolder(name)) return true;
    Failure failure;
    auto path = ResolveName(name, Access::Write, failure.error);
    if (path && ::mkdir(path->c_str(), 0777) == 0) return true;
    if (path) failure.error = errno;
    reason = failure.Text();
    return false;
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

std::optional<std::string> ReadAll(int fd, size_t maxBytes, Failure& failure) {
    FILE* f = ::fdopen(fd, "rb");
    if (!f) {
        failure.error = errno;
        ::close(fd);
        return std::nullopt;
    }
    errno = 0;
    std::string bytes;
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (bytes.size() + n > maxBytes) {
            failure.error = EFBIG;
            break;
        }
        bytes.append(buffer, n);
    }
    if (failure.error == 0 && std::ferror(f)) failure.error = errno != 0 ? errno : EIO;
    std::fclose(f);
    if (failure.error != 0) return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadOpened(int fd, size_t maxBytes, Failure& failure,
                                      std::string& reason) {
    std::optional<std::string> bytes;
    if (fd >= 0) bytes = ReadAll(fd, maxBytes, failure);
    if (!bytes) reason = failure.Text();
    return bytes;
}

}  // namespace

std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes) {
    std::string reason;
    return ReadWholeFile(name, maxBytes, reason);
}

std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes,
                                         std::string& reason) {
    Failure failure;
    const int fd = OpenName(name, Access::Read, O_RDONLY, false, failure);
    return ReadOpened(fd, maxBytes, failure, reason);
}

std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes) {
    std::string reason;
    return ReadUserPickedFile(hostPath, maxBytes, reason);
}

std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes,
                                              std::string& reason) {
    Failure failure;
    if (hostPath.empty()) failure.error = ENOENT;
    const int fd = hostPath.empty() ? -1 : OpenRegular(hostPath, O_RDONLY, false, failure);
    return ReadOpened(fd, maxBytes, failure, reason);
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

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string EntryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinksFollowed = 40;

// The file that a save of `path` must replace: a symbolic link is followed,
// link by link, to the file it names, so that the link stays and the user's
// file gets the bytes. A link's text is relative to the link's own folder. A
// link to nothing yet names the file to make, as an editor would make it
// there; its folder must exist.
std::optional<std::string> FollowLinks(std::string path, int& error) {
    for (int followed = 0;; ++followed) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            if (errno == ENOENT) return path;
            error = errno;
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode)) return path;
        if (followed == kMaxLinksFollowed) {
            error = ELOOP;
            return std::nullopt;
        }
        std::vector<char> text(PATH_MAX + 1);
        const ssize_t length = ::readlink(path.c_str(), text.data(), text.size());
        if (length < 0 || static_cast<size_t>(length) >= text.size()) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return std::nullopt;
        }
        const std::string to(text.data(), static_cast<size_t>(length));
        path = !to.empty() && to.front() == '/' ? to : Join(FolderOf(path), to);
    }
}

// Temporary files of saves of the same target that were interrupted (the
// process was killed): ours by name and owner, and no live writer holds their
// lock. Each writer keeps its lock until its file is renamed or removed.
void RemoveStaleTemporaryFiles(const std::string& targetPath) {
    const std::string folder = FolderOf(targetPath);
    const std::string prefix = EntryOf(targetPath) + std::string(kTemporarySuffix);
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
    Failure failure;
    auto target = ResolveName(name, Access::Write, failure.error);
    if (!target) {
        FailedWith(failure.Text());
        return;
    }
    target = FollowLinks(*target, failure.error);
    if (!target) {
        FailedWith(failure.Text());
        return;
    }
    if (PathIsFolder(*target)) {
        reason_ = "a folder of that name is in the way";
        return;
    }
    // Refused before anything is written: a temporary file has no business
    // beside a device that a link names, in /dev.
    struct stat st;
    if (::stat(target->c_str(), &st) == 0 && !IsRegular(st, failure)) {
        FailedWith(failure.Text());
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
    FailedWith(SystemErrorText(error != 0 ? error : EIO));
}

void AtomicWriter::FailedWith(const std::string& reason) {
    failed_ = true;
    if (reason_.empty()) reason_ = reason;
}

// A rename asks only the folder's permission: what the replaced file's owner
// set is kept here. A file without write permission for us, or no regular
// file, is not replaced; otherwise the new file gets its mode and, where we
// may give it away, its owner and group. A new file keeps the writer's mode.
bool AtomicWriter::TakeOverTarget() {
    struct stat st;
    if (::stat(targetPath_.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        Failed(errno);
        return false;
    }
    Failure failure;
    if (!IsRegular(st, failure) || !MayWrite(st, failure)) {
        FailedWith(failure.Text());
        return false;
    }
    if (::fchown(stream_.fd, st.st_uid, st.st_gid) != 0) {
        (void)!::fchown(stream_.fd, static_cast<uid_t>(-1), st.st_gid);
    }
    if (::fchmod(stream_.fd, st.st_mode & 0777) != 0) {
        Failed(errno);
        return false;
    }
    return true;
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
    if (ok && !TakeOverTarget()) ok = false;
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
