// A read or save that fails says why, in the system's words, whichever call
// of the many behind it met the failure.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "ChildWithDeadline.h"
#include "FileSizeLimit.h"
#include "PathResolver.h"
#include "TempFolder.h"

namespace {

constexpr rlim_t kLimit = 100;

std::string FolderEntries(const TempFolder& folder, const std::string& relative) {
    std::string names;
    for (const auto& e : std::filesystem::directory_iterator(folder.HostPath(relative))) {
        names += e.path().filename().string() + " ";
    }
    return names;
}

// A socket file at `path`; the socket itself is closed again, its file stays.
bool MakeSocket(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

TEST(FailureReasons, AFailedSaveKeepsTheReasonOfTheCallThatFailed) {
    const std::string big(100000, 'b');
    const struct {
        const char* what;
        void (*write)(tnfs::AtomicWriter&, const std::string&);
    } cases[] = {
        {"bytes that fit the buffer fail in the flush at commit",
         [](tnfs::AtomicWriter& w, const std::string&) { w.Write(std::string(2 * kLimit, 's')); }},
        {"bytes beyond the buffer fail in the write itself",
         [](tnfs::AtomicWriter& w, const std::string& bytes) { w.Write(bytes); }},
        {"the stream written directly, other calls before the commit",
         [](tnfs::AtomicWriter& w, const std::string& bytes) {
             std::fwrite(bytes.data(), 1, bytes.size(), w.File());
             tnfs::Exists("no such file");  // leaves errno at ENOENT
         }},
        {"a header patched after a body that did not fit",
         [](tnfs::AtomicWriter& w, const std::string& bytes) {
             std::fwrite(bytes.data(), 1, bytes.size(), w.File());
             std::fseek(w.File(), 0, SEEK_SET);
             std::fwrite("HEAD", 1, 4, w.File());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.WriteHostFile("data/log.llf", "old");
        bool committed = true;
        std::string reason;
        {
            tnfs::AtomicWriter writer("data\\log.llf");
            ASSERT_NE(writer.File(), nullptr);
            FileSizeLimit limit(kLimit);
            ASSERT_TRUE(limit.Active());
            c.write(writer, big);
            committed = writer.Commit();
            reason = writer.FailureReason();
        }
        EXPECT_FALSE(committed);
        EXPECT_EQ(reason, "File too large");
        EXPECT_EQ(folder.ReadHostFile("data/log.llf"), "old");
        EXPECT_EQ(FolderEntries(folder, "data"), "log.llf ");
    }
}

TEST(FailureReasons, AFailedReadSaysWhy) {
    TempFolder folder;
    folder.WriteHostFile("data/big.bin", std::string(200, 'x'));
    folder.WriteHostFile("data/locked.bin", "x");
    ::chmod(folder.HostPath("data/locked.bin").c_str(), 0);
    std::filesystem::create_directories(folder.HostPath("data/folder.bin"));
    std::filesystem::create_symlink("loop.bin", folder.HostPath("data/loop.bin"));
    std::filesystem::create_symlink("loop", folder.HostPath("loop"));
    ASSERT_EQ(::mkfifo(folder.HostPath("data/pipe.bin").c_str(), 0644), 0);
    ASSERT_TRUE(MakeSocket(folder.HostPath("data/socket.bin")));
    std::filesystem::create_symlink("/dev/null", folder.HostPath("data/null.bin"));
    const struct {
        const char* name;
        const char* reason;
        bool needsPermissions;
    } cases[] = {
        {"data\\missing.bin", "No such file or directory", false},
        {"data\\folder.bin", "Is a directory", false},
        {"data\\big.bin", "File too large", false},
        {"data\\locked.bin", "Permission denied", true},
        // Reasons that bind the superuser too.
        {"data\\big.bin\\inner.bin", "Not a directory", false},
        {"data\\loop.bin", "Too many levels of symbolic links", false},
        {"loop\\inner.bin", "Too many levels of symbolic links", false},
        {"data\\pipe.bin", "not a regular file (a named pipe)", false},
        {"data\\socket.bin", "not a regular file (a socket)", false},
        {"data\\null.bin", "not a regular file (a character device)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && ::geteuid() == 0) {
            // Permissions do not bind the superuser: the file reads.
            continue;
        }
        // In a child: before anything refused it, a named pipe waited for a
        // writer for ever.
        const auto reasons = RunInChild([&] {
            std::string reason;
            if (tnfs::ReadWholeFile(c.name, 100, reason)) reason = "read";
            std::string picked;
            std::string host = folder.HostPath(c.name);
            std::replace(host.begin(), host.end(), '\\', '/');
            if (tnfs::ReadUserPickedFile(host, 100, picked)) picked = "read";
            return reason + " | " + picked;
        });
        ASSERT_TRUE(reasons) << "the read did not end";
        EXPECT_EQ(*reasons, std::string(c.reason) + " | " + c.reason);
    }
    std::string reason = "untouched";
    EXPECT_EQ(tnfs::ReadWholeFile("data\\big.bin", 200, reason), std::string(200, 'x'));
    EXPECT_EQ(reason, "untouched");
}

// A named pipe, a device or a socket in place of a file is refused by every
// road that opens a file by name, at once: opening a pipe would wait for the
// other end, and a save would put a regular file in its place.
TEST(FailureReasons, EveryRoadRefusesAFileThatIsNotRegular) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.HostPath("pipe.bin").c_str(), 0644), 0);
    const auto roads = RunInChild([] {
        std::string said;
        auto note = [&](const char* road, bool refused, const std::string& reason = {}) {
            said += std::string(road) + (refused ? " refused" : " opened");
            if (!reason.empty()) said += " (" + reason + ")";
            said += "\n";
        };
        for (const char* mode : {"rb", "rb+", "wb", "ab"}) {
            FILE* f = tnfs::Open("PIPE.BIN", mode);
            note(mode, f == nullptr);
            if (f) std::fclose(f);
        }
        note("in", !tnfs::OpenIn("pipe.bin").is_open());
        note("out", !tnfs::OpenOut("pipe.bin").is_open());
        std::string reason;
        note("read", !tnfs::ReadWholeFile("pipe.bin", 100, reason), reason);
        reason.clear();
        note("save", !tnfs::WriteWholeFile("pipe.bin", "bytes", reason), reason);
        return said;
    });
    ASSERT_TRUE(roads) << "a road waited on the pipe";
    EXPECT_EQ(*roads,
              "rb refused\nrb+ refused\nwb refused\nab refused\nin refused\nout refused\n"
              "read refused (not a regular file (a named pipe))\n"
              "save refused (not a regular file (a named pipe))\n");
    struct stat info {};
    ASSERT_EQ(::lstat(folder.HostPath("pipe.bin").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    EXPECT_EQ(FolderEntries(folder, "."), "pipe.bin ");
}

// A save replaces its file by a rename, which asks only the folder's
// permission: the file's own mode is what its owner set, and it holds for the
// superuser too. The owner is held to the owner's write bit; the superuser,
// whom no class binds, to any write bit, so a file that only its group or
// others may write is written by the superuser and refused to its owner.
TEST(FailureReasons, ASaveKeepsTheModeOfTheFileItReplacesAndSparesAReadOnlyOne) {
    const struct {
        mode_t mode;
        bool byOwner;
        bool bySuperuser;
    } cases[] = {
        {0644, true, true},   {0640, true, true},   {0600, true, true},   {0660, true, true},
        {0200, true, true},   {0460, false, true},  {0420, false, true},  {0402, false, true},
        {0020, false, true},  {0444, false, false}, {0440, false, false}, {0555, false, false},
        {0000, false, false},
    };
    const bool superuser = ::geteuid() == 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode 0" << std::oct << c.mode);
        const bool replaced = superuser ? c.bySuperuser : c.byOwner;
        TempFolder folder;
        folder.WriteHostFile("data/log.llf", "old");
        ASSERT_EQ(::chmod(folder.HostPath("data/log.llf").c_str(), c.mode), 0);
        std::string reason;
        EXPECT_EQ(tnfs::WriteWholeFile("data\\log.llf", "new", reason), replaced);
        EXPECT_EQ(reason, replaced ? "" : "Permission denied");
        // An open for writing in place is held to the same bits.
        FILE* inPlace = tnfs::Open("data\\log.llf", "ab");
        EXPECT_EQ(inPlace != nullptr, replaced);
        if (inPlace) std::fclose(inPlace);
        struct stat info {};
        ASSERT_EQ(::stat(folder.HostPath("data/log.llf").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        ::chmod(folder.HostPath("data/log.llf").c_str(), 0644);
        EXPECT_EQ(folder.ReadHostFile("data/log.llf"), replaced ? "new" : "old");
        EXPECT_EQ(FolderEntries(folder, "data"), "log.llf ");
    }
}

TEST(FailureReasons, ASaveKeepsTheOwnerOfTheFileItReplaces) {
    if (::geteuid() != 0) {
        // Only the superuser can give a file away, to set the case up or to
        // keep its owner.
        GTEST_SKIP();
    }
    TempFolder folder;
    folder.WriteHostFile("config.cfg", "old");
    ASSERT_EQ(::chown(folder.HostPath("config.cfg").c_str(), 65534, 65534), 0);
    ASSERT_TRUE(tnfs::WriteWholeFile("config.cfg", "new"));
    struct stat info {};
    ASSERT_EQ(::stat(folder.HostPath("config.cfg").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(folder.ReadHostFile("config.cfg"), "new");

    // A new file is the writer's own, with the usual mode.
    ASSERT_TRUE(tnfs::WriteWholeFile("fresh.cfg", "new"));
    ASSERT_EQ(::stat(folder.HostPath("fresh.cfg").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}
