/*
 * Checks how tnfs turns Windows-style names into host files below a working folder, and how its
 * file operations use that lookup. Host files are laid out through TempFolder with an exact
 * spelling, then reached through tnfs under another spelling. The tests rely on the most recently
 * built TempFolder being the working folder, so its construction must come before the first tnfs
 * call. They also need a host file system that tells upper from lower case, since some files
 * differ in nothing else.
 */
#include "PathResolver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFolder.h"

namespace {

struct ReadCase {
    const char* name;
    const char* expected;  // relative host path, or null when refused
};

TEST(PathResolver, ReadsMapWindowsNamesToHostFiles) {
    TempFolder dir;
    dir.WriteHostFile("data/log.llf", "log");
    dir.WriteHostFile("scn/demo/demo.lws", "scene");
    dir.WriteHostFile("Data2/Database.tdb", "db");
    dir.WriteHostFile("case/abc.TXT", "upper");
    dir.WriteHostFile("case/abc.txt", "lower");

    // Separators may be doubled or of either kind, a leading one means the working folder, and
    // dots and spaces at the end of a component are dropped. Drive letters and climbs above the
    // working folder are refused. So is a path that goes on below a file, as in the last row.
    const ReadCase cases[] = {
        {"data\\log.llf", "data/log.llf"},
        {"\\Data\\log.llf", "data/log.llf"},
        {"\\DATA\\LOG.LLF", "data/log.llf"},
        {"data/log.llf", "data/log.llf"},
        {"scn\\demo\\demo.lws", "scn/demo/demo.lws"},
        {"SCN\\Demo\\DEMO.LWS", "scn/demo/demo.lws"},
        {"\\data2\\database.tdb", "Data2/Database.tdb"},
        {"data\\log.llf. ", "data/log.llf"},
        {"data. \\log.llf", "data/log.llf"},
        {"data\\\\log.llf", "data/log.llf"},
        {".\\data\\.\\log.llf", "data/log.llf"},
        {"scn\\demo\\..\\..\\data\\log.llf", "data/log.llf"},
        // The exact spelling wins over a case variant.
        {"case\\abc.txt", "case/abc.txt"},
        {"case\\abc.TXT", "case/abc.TXT"},
        // Refused or missing.
        {"C:\\data\\log.llf", nullptr},
        {"c:data\\log.llf", nullptr},
        {"..\\outside", nullptr},
        {"data\\..\\..\\x", nullptr},
        {"data\\missing.llf", nullptr},
        {"nodir\\log.llf", nullptr},
        {"data\\log.llf\\x", nullptr},
    };
    for (const auto& c : cases) {
        auto path = tnfs::Resolve(c.name, tnfs::Access::Read);
        if (!c.expected) {
            EXPECT_FALSE(path) << c.name;
        } else {
            ASSERT_TRUE(path) << c.name;
            EXPECT_EQ(*path, dir.HostPath(c.expected)) << c.name;
        }
    }
}

TEST(PathResolver, CaseVariantChoiceIsStableWithoutExactMatch) {
    TempFolder dir;
    dir.WriteHostFile("f/Abc", "1");
    dir.WriteHostFile("f/aBC", "2");
    // Neither file matches exactly. 'A' (0x41) sorts before 'a' (0x61), so Abc wins whatever order
    // the host lists the folder in.
    auto path = tnfs::Resolve("f\\abc", tnfs::Access::Read);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.HostPath("f/Abc"));  // first in byte order
}

TEST(PathResolver, WritingReusesCaseVariantOrCreatesAsSpelled) {
    TempFolder dir;
    dir.WriteHostFile("Data/Log.LLF", "old");
    // The file exists as Data/Log.LLF, so writing must land there instead of creating a second
    // file that differs only in case.
    FILE* f = tnfs::Open("data\\log.llf", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(dir.ReadHostFile("Data/Log.LLF"), "new");
    EXPECT_FALSE(dir.HostExists("Data/log.llf"));

    // The folder resolves to the existing Data, while the new file keeps the spelling the caller
    // gave.
    f = tnfs::Open("\\DATA\\Fresh.txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(dir.HostExists("Data/Fresh.txt"));

    // Folders must exist; they are never created implicitly.
    EXPECT_EQ(tnfs::Open("nofolder\\x.txt", "wb"), nullptr);
    // A lone separator names the working folder itself, which leaves no file to write.
    EXPECT_FALSE(tnfs::Resolve("\\", tnfs::Access::Write));
}

TEST(PathResolver, RemoveDeletesEveryCaseVariant) {
    TempFolder dir;
    dir.WriteHostFile("NORMHI.LOG", "a");
    dir.WriteHostFile("Normhi.log", "b");
    dir.WriteHostFile("normhi.log.bak", "c");
    // The result is the number of files deleted. The whole name has to match apart from case, so
    // the .bak file stays.
    EXPECT_EQ(tnfs::Remove("Normhi.log"), 2);
    EXPECT_FALSE(dir.HostExists("NORMHI.LOG"));
    EXPECT_FALSE(dir.HostExists("Normhi.log"));
    EXPECT_TRUE(dir.HostExists("normhi.log.bak"));
    EXPECT_EQ(tnfs::Remove("Normhi.log"), 0);
}

TEST(PathResolver, EngineAndBrowserNamesMeetInOneFile) {
    TempFolder dir;
    ::mkdir(dir.HostPath("data").c_str(), 0777);
    ASSERT_TRUE(tnfs::WriteWholeFile("data\\log.llf", "[log]"));
    auto read = tnfs::ReadWholeFile("\\Data\\log.llf", 1 << 20);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, "[log]");
}

TEST(PathResolver, AtomicWriterKeepsOldFileUntilCommit) {
    TempFolder dir;
    dir.WriteHostFile("config.cfg", "old");
    {
        // Opened under another case on purpose: Commit has to replace config.cfg, not add
        // CONFIG.CFG beside it.
        tnfs::AtomicWriter writer("CONFIG.CFG");
        ASSERT_NE(writer.File(), nullptr);
        writer.Write("half");
        EXPECT_EQ(dir.ReadHostFile("config.cfg"), "old");
        // Dropped without Commit: the old file stays, no temporary is left.
    }
    EXPECT_EQ(dir.ReadHostFile("config.cfg"), "old");
    // One entry means that the dropped writer left no temporary file behind.
    EXPECT_EQ(tnfs::ListFolder("\\").size(), 1u);

    tnfs::AtomicWriter writer("CONFIG.CFG");
    writer.Write("new");
    EXPECT_TRUE(writer.Commit());
    EXPECT_EQ(dir.ReadHostFile("config.cfg"), "new");
    EXPECT_EQ(tnfs::ListFolder("\\").size(), 1u);

    // Without its folder the writer has no file, and Commit reports failure instead of creating
    // the folder.
    tnfs::AtomicWriter missing("nofolder\\x.cfg");
    EXPECT_EQ(missing.File(), nullptr);
    EXPECT_FALSE(missing.Commit());
}

TEST(PathResolver, ReadWholeFileRefusesOversizedFiles) {
    TempFolder dir;
    dir.WriteHostFile("big.bin", std::string(100, 'x'));
    // The limit is inclusive: 100 bytes pass a limit of 100 and fail one of 99. A missing file
    // gives the same empty result as an oversized one.
    EXPECT_TRUE(tnfs::ReadWholeFile("big.bin", 100));
    EXPECT_FALSE(tnfs::ReadWholeFile("big.bin", 99));
    EXPECT_FALSE(tnfs::ReadWholeFile("none.bin", 99));
}

TEST(PathResolver, UserPickedFilesAreReadByHostPath) {
    TempFolder outside;
    outside.WriteHostFile("picked.tdb", "bytes");
    // Must be built after the other folder, so that the picked file is outside the working folder
    // and only its host path reaches it.
    TempFolder dir;  // the working folder lies elsewhere
    EXPECT_EQ(tnfs::ReadUserPickedFile(outside.HostPath("picked.tdb"), 100), "bytes");
    // The file holds five bytes, one more than allowed.
    EXPECT_FALSE(tnfs::ReadUserPickedFile(outside.HostPath("picked.tdb"), 4));
    EXPECT_FALSE(tnfs::ReadUserPickedFile(outside.Path(), 100));
    EXPECT_FALSE(tnfs::ReadUserPickedFile("", 100));
}

TEST(PathResolver, FoldersAndRenames) {
    TempFolder dir;
    EXPECT_TRUE(tnfs::MakeFolder("shots"));
    EXPECT_TRUE(tnfs::IsFolder("SHOTS"));
    EXPECT_TRUE(tnfs::MakeFolder("Shots"));  // already there under another case
    dir.WriteHostFile("shots/a.tmp", "x");
    dir.WriteHostFile("shots/Pic.bmp", "old");
    // Replaces the existing target and keeps its spelling, Pic.bmp; the listing below proves that
    // no second variant appeared and the source is gone.
    EXPECT_TRUE(tnfs::Rename("shots\\a.tmp", "SHOTS\\pic.bmp"));
    EXPECT_EQ(dir.ReadHostFile("shots/Pic.bmp"), "x");
    EXPECT_FALSE(tnfs::Rename("shots\\none", "shots\\b"));
    EXPECT_EQ(tnfs::ListFolder("shots"), std::vector<std::string>{"Pic.bmp"});
    // A folder is not opened as a file.
    EXPECT_EQ(tnfs::Open("shots", "rb"), nullptr);
}

}  // namespace
