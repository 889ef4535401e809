#pragma once
// The one road from the system's Windows-style file names ("data\log.llf",
// "\Data\Database.tdb") to host files. Every file the three programs open,
// create, rename or delete goes through here.
//
// Rules:
//  - "\" and "/" separate components; a leading separator means the working
//    folder, never the file-system root; a drive letter ("C:") is refused.
//  - Each component matches regardless of ASCII letter case, the exact
//    spelling first; trailing blanks and dots of a component are dropped.
//  - ".." may not climb above the working folder.
//  - Reading needs an existing file. Writing reuses an existing case variant
//    of the name, else creates it as spelled; its folders must exist.
//  - Removing deletes every case variant of the name.

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tnfs {

enum class Access { Read, Write };

// Host folder that names are resolved against; empty means the process's
// current folder.
void SetWorkingFolder(std::string hostFolder);
const std::string& WorkingFolder();

// Maps a system name to a host path, or nothing when it cannot be resolved.
std::optional<std::string> Resolve(std::string_view name, Access access);

// fopen through the resolver: modes starting with "r" read an existing file,
// "w" and "a" write. Only regular files open, at once whatever the name
// holds: a named pipe, a device or a socket is refused ("not a regular file
// (a named pipe)"), and so is writing a file whose mode gives us no write
// permission ("Permission denied"), even to the superuser. `reason` tells why
// nothing opened; errno is set too (EINVAL for a file that is not regular).
FILE* Open(std::string_view name, const char* mode);
FILE* Open(std::string_view name, const char* mode, std::string& reason);
std::ifstream OpenIn(std::string_view name, std::ios::openmode mode = std::ios::binary);
std::ifstream OpenIn(std::string_view name, std::ios::openmode mode, std::string& reason);
std::ofstream OpenOut(std::string_view name, std::ios::openmode mode = std::ios::binary);

bool Exists(std::string_view name);
bool IsFolder(std::string_view name);
// Deletes every case variant; returns how many were removed.
int Remove(std::string_view name);
// Renames, replacing the target (or its existing case variant).
bool Rename(std::string_view from, std::string_view to);
bool MakeFolder(std::string_view name);
// The same, telling why it failed in `reason`.
bool MakeFolder(std::string_view name, std::string& reason);
// Names of the entries in a folder, sorted; empty when the folder is missing.
std::vector<std::string> ListFolder(std::string_view folder);

// The system's description of an error number ("No space left on device"),
// in English whatever locale the program runs in: the programs' texts are
// English, and a translated text could come in another encoding.
std::string SystemErrorText(int error);

// Reads a whole file of at most maxBytes; nothing when missing, unreadable,
// larger or not a regular file.
std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes);
// The same, telling why it failed in `reason` ("Is a directory", "File too
// large" for a file above maxBytes, "not a regular file (a named pipe)").
std::optional<std::string> ReadWholeFile(std::string_view name, size_t maxBytes,
                                         std::string& reason);

// Reads a file that the user picked in a file dialog, named by a host path
// (it may lie outside the working folder); same limits as ReadWholeFile.
// System names never come here.
std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes);
std::optional<std::string> ReadUserPickedFile(const std::string& hostPath, size_t maxBytes,
                                              std::string& reason);

// Writes a file so that the old contents survive any failure: the bytes go to
// a temporary file in the same folder, which replaces the target only on
// Commit. An uncommitted writer removes its temporary file. A target that is
// no regular file, or whose mode gives us no write permission (judged by the
// mode bits, so the superuser too), is not replaced; a replaced file's mode,
// owner and group pass to the new one as far as we may set them. A name that
// is a symbolic link (or a chain of them) saves the file the link names: the
// temporary file and the rename are beside that file, and the link stays. A
// link to a file not yet there makes that file, if its folder exists.
class AtomicWriter {
public:
    explicit AtomicWriter(std::string_view name);
    ~AtomicWriter();
    AtomicWriter(const AtomicWriter&) = delete;
    AtomicWriter& operator=(const AtomicWriter&) = delete;

    // The stream to write to (it can also be read back, e.g. to patch a
    // header); null when the target folder is missing or the temporary file
    // could not be created. Whatever fails on it, also inside a later flush,
    // is remembered with the system's reason.
    FILE* File() const { return file_; }
    bool Write(std::string_view bytes);
    // Flushes, closes and renames over the target; false on any failure
    // (the target is then unchanged).
    bool Commit();
    // Why the last step failed, as the system says it ("No space left on
    // device"); empty while nothing failed.
    const std::string& FailureReason() const { return reason_; }

    // The temporary file's descriptor and the first error a call on it met.
    // The stream's own buffering hides which call failed and errno is gone by
    // the time the failure shows, so the stream records it as it happens.
    struct Stream {
        int fd = -1;
        int error = 0;
    };

  private:
    void Failed(int error);
    void FailedWith(const std::string& reason);
    bool TakeOverTarget();
    int StreamError() const;

    FILE* file_ = nullptr;
    Stream stream_;
    std::string reason_;
    std::string tempPath_;
    std::string targetPath_;
    bool failed_ = false;
};

bool WriteWholeFile(std::string_view name, std::string_view bytes);
// The same, telling why it failed in `reason`.
bool WriteWholeFile(std::string_view name, std::string_view bytes, std::string& reason);

}  // namespace tnfs
