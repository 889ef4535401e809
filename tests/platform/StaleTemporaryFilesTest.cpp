// A save that was killed leaves its temporary file beside the target; the
// next save of the same file removes it, and only it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "PathResolver.h"
#include "TempFolder.h"

namespace {

bool Exists(const TempFolder& folder, const std::string& name) {
    return std::filesystem::exists(std::filesystem::symlink_status(folder.HostPath(name)));
}

}  // namespace

TEST(StaleTemporaryFiles, TheNextSaveOfTheSameFileRemovesOnlyDeadSavesOfIt) {
    TempFolder folder;
    folder.WriteHostFile("scn/demo/demo.glo", "old");
    const struct {
        const char* name;
        bool removed;
    } cases[] = {
        {"scn/demo/demo.glo.tmpAb3xZ9", true},  // a killed save of this file
        {"scn/demo/demo.glo.tmp000000", true},
        {"scn/demo/demo.glo.tmpAb3xZ", false},  // not the pattern
        {"scn/demo/demo.glo.tmpAb3xZ9.bak", false},
        {"scn/demo/demo.glo.tmpAb-xZ9", false},
        {"scn/demo/demo.tex.tmpAb3xZ9", false},  // another file's
        {"scn/demo/demo.gl.tmpAb3xZ9", false},
    };
    for (const auto& c : cases) folder.WriteHostFile(c.name, "left over");
    // A link named like one is not followed nor removed.
    std::filesystem::create_symlink(folder.HostPath("scn/demo/demo.glo"),
                                    folder.HostPath("scn/demo/demo.glo.tmpLINK01"));

    ASSERT_TRUE(tnfs::WriteWholeFile("scn\\demo\\demo.glo", "new"));
    EXPECT_EQ(folder.ReadHostFile("scn/demo/demo.glo"), "new");
    for (const auto& c : cases) EXPECT_EQ(Exists(folder, c.name), !c.removed) << c.name;
    EXPECT_TRUE(Exists(folder, "scn/demo/demo.glo.tmpLINK01"));
}

// Through a link the temporary files lie beside the file the link names: a
// killed save left its file there, and the next save clears it there.
TEST(StaleTemporaryFiles, ASaveThroughALinkClearsThemBesideTheFileItNames) {
    TempFolder folder;
    folder.WriteHostFile("store/demo.glo", "old");
    folder.WriteHostFile("store/demo.glo.tmpAb3xZ9", "left over");
    std::filesystem::create_directories(folder.HostPath("scn/demo"));
    std::filesystem::create_symlink("../../store/demo.glo", folder.HostPath("scn/demo/demo.glo"));

    ASSERT_TRUE(tnfs::WriteWholeFile("scn\\demo\\demo.glo", "new"));
    EXPECT_EQ(folder.ReadHostFile("store/demo.glo"), "new");
    EXPECT_FALSE(Exists(folder, "store/demo.glo.tmpAb3xZ9"));
}

TEST(StaleTemporaryFiles, ASaveInProgressKeepsItsTemporaryFile) {
    TempFolder folder;
    folder.WriteHostFile("data/Database.tdb", "old");
    tnfs::AtomicWriter running("data\\Database.tdb");
    ASSERT_NE(running.File(), nullptr);
    ASSERT_TRUE(running.Write("from the first save"));

    // A second save of the same file meanwhile finds a live writer's file.
    ASSERT_TRUE(tnfs::WriteWholeFile("data\\Database.tdb", "second"));
    EXPECT_TRUE(running.Commit());
    EXPECT_EQ(folder.ReadHostFile("data/Database.tdb"), "from the first save");
    int left = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder.HostPath("data"))) {
        left += e.path().filename().string() != "Database.tdb";
    }
    EXPECT_EQ(left, 0);
}

TEST(StaleTemporaryFiles, AFailedSaveSaysWhy) {
    TempFolder folder;
    std::string reason;
    EXPECT_FALSE(tnfs::WriteWholeFile("missing\\file.bin", "x", reason));
    EXPECT_EQ(reason, "No such file or directory");
    folder.WriteHostFile("data/file.bin", "a file, no folder");
    EXPECT_FALSE(tnfs::WriteWholeFile("data\\file.bin\\inner.bin", "x", reason));
    EXPECT_EQ(reason, "Not a directory");
    EXPECT_FALSE(tnfs::WriteWholeFile("C:\\file.bin", "x", reason));
    EXPECT_EQ(reason, "the name is not allowed");
    std::filesystem::create_directories(folder.HostPath("data/log.llf"));
    EXPECT_FALSE(tnfs::WriteWholeFile("data\\log.llf", "x", reason));
    EXPECT_EQ(reason, "a folder of that name is in the way");
}
