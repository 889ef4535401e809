// A read or save that fails says why, in the system's words, whichever call
// of the many behind it met the failure.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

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
    const struct {
        const char* name;
        const char* reason;
        bool needsPermissions;
    } cases[] = {
        {"data\\missing.bin", "No such file or directory", false},
        {"data\\folder.bin", "Is a directory", false},
        {"data\\big.bin", "File too large", false},
        {"data\\locked.bin", "Permission denied", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsPermissions && ::geteuid() == 0) {
            // Permissions do not bind the superuser: the file reads.
            continue;
        }
        std::string reason;
        EXPECT_FALSE(tnfs::ReadWholeFile(c.name, 100, reason));
        EXPECT_EQ(reason, c.reason);
        std::string picked;
        std::string host = folder.HostPath(c.name);
        std::replace(host.begin(), host.end(), '\\', '/');
        EXPECT_FALSE(tnfs::ReadUserPickedFile(host, 100, picked));
        EXPECT_EQ(picked, c.reason);
    }
    std::string reason = "untouched";
    EXPECT_EQ(tnfs::ReadWholeFile("data\\big.bin", 200, reason), std::string(200, 'x'));
    EXPECT_EQ(reason, "untouched");
}
