/*
 * Exercises the static FileManager calls: opening with a search folder and a retry handler,
 * counting and closing streams, tracing, name handling, backups and string pools. Failures are
 * reported through the global ErrorCode, which a later success does not clear, so tests zero it
 * before they expect a clean result. The manager_ object of the fixture owns the clean-up of
 * streams left open, and message boxes are collected in Boxes(). The pool tests write texts.dat
 * with the FileManager writers and read it back with its readers.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "FileManager.h"
#include "PathResolver.h"
#include "PlatformTestSupport.h"

namespace {

using FileManagerTest = PlatformTest;

// Formats a stream's address the way the file log prints it, so that the trace test can build the
// expected line for a pointer it learns at run time.
std::string Hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

TEST_F(FileManagerTest, OpensAreCountedAndFailuresSetCode8) {
    dir_.WriteHostFile("data/a.bin", "abc");
    EXPECT_EQ(FileManager::FileOpen("data\\missing.bin", "rb"), nullptr);
    EXPECT_EQ(ErrorCode, 8);
    // Opening for writing creates a file but not its folder, and a failed open must not raise the
    // count.
    EXPECT_EQ(FileManager::FileOpen("nofolder\\new.bin", "wb"), nullptr);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);

    FILE* a = FileManager::FileOpen("DATA\\A.BIN", "rb");
    FILE* b = FileManager::FileOpen("data\\b.bin", "wb");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(ErrorCode, 8);  // success never clears the report
    EXPECT_EQ(FileManager::GetOpenFileCount(), 2);
    EXPECT_EQ(FileManager::FileGetc(a), 'a');
    EXPECT_EQ(FileManager::FileTell(a), 1);
    // Origin 2 is the end of the file, so the position becomes 3, the length of "abc", and the
    // next read meets the end.
    EXPECT_EQ(FileManager::FileSeek(a, 0, 2), 0);
    EXPECT_EQ(FileManager::FileTell(a), 3);
    EXPECT_EQ(FileManager::FileGetc(a), EOF);
    EXPECT_EQ(FileManager::FilePutc('x', b), 'x');
    EXPECT_EQ(FileManager::FileWrite("yz", 1, 2, b), 2u);
    EXPECT_EQ(FileManager::FileClose(b), 0);
    // Read after the close, since written bytes may sit in the stream's buffer until then.
    EXPECT_EQ(dir_.ReadHostFile("data/b.bin"), "xyz");

    // A repeated or unknown close is ignored; only our own streams count.
    EXPECT_EQ(FileManager::FileClose(b), 0);
    // Opened behind FileManager's back, so FileClose leaves it open and the count stays at 1 for
    // the stream a. The test has to close it itself.
    FILE* foreign = tnfs::Open("data\\a.bin", "rb");
    EXPECT_EQ(FileManager::FileClose(foreign), 0);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 1);
    std::fclose(foreign);
    FileManager::FileClose(a);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
}

TEST_F(FileManagerTest, NullStreamsDoNothing) {
    char buffer[4];
    EXPECT_EQ(FileManager::FileClose(nullptr), 0);
    EXPECT_EQ(FileManager::FileTell(nullptr), 0);
    EXPECT_EQ(FileManager::FileRead(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(FileManager::FileWrite(buffer, 1, 4, nullptr), 0u);
    EXPECT_EQ(FileManager::FileGetc(nullptr), EOF);
    EXPECT_EQ(FileManager::FilePutc('a', nullptr), EOF);
    // Zero would mean a successful seek, so a null stream has to give something else.
    EXPECT_NE(FileManager::FileSeek(nullptr, 0, 0), 0);
}

TEST_F(FileManagerTest, DestructorClosesWhatItOpenedAndReports) {
    dir_.WriteHostFile("a.bin", "x");
    FILE* first = FileManager::FileOpen("a.bin", "rb");
    FILE* second = FileManager::FileOpen("a.bin", "rb");
    FileManager::FileClose(second);
    ASSERT_NE(first, nullptr);
    // Destroying the manager closes the stream still open. The second one was closed before, so
    // the box speaks of 1 file, not 2.
    manager_.reset();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "There are still 1 files open! They will be closed.");
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
    // Closing it again afterwards is harmless.
    FileManager::FileClose(first);
    manager_ = std::make_unique<MemoryManager>();
}

TEST_F(FileManagerTest, SearchFolderServesReadOnlyOpens) {
    dir_.WriteHostFile("data/pic.tbf", "picture");
    FileManager::SetSearchPath("data");
    EXPECT_EQ(FileManager::GetSearchPath(), "data\\");

    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    };
    // None of these names exists outside the search folder. Leading blanks and backslashes are
    // dropped before the folder is put in front, so "  \\\\pic.tbf" still becomes data\pic.tbf.
    // Modes "rb" and "rb+" look there; "r" does not.
    const Case cases[] = {
        {"pic.tbf", "rb", true},       {"PIC.TBF", "rb+", true}, {"\\pic.tbf", "rb", true},
        {"  \\\\pic.tbf", "rb", true}, {"pic.tbf", "r", false},  {"none.tbf", "rb", false},
    };
    for (const auto& c : cases) {
        ErrorCode = 0;
        FILE* f = FileManager::FileOpen(c.name, c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
        EXPECT_EQ(ErrorCode, c.opens ? 0 : 8) << c.name;
        FileManager::FileClose(f);
    }
    // Writing never looks into the search folder.
    FILE* w = FileManager::FileOpen("pic.tbf", "wb");
    FileManager::FileClose(w);
    EXPECT_TRUE(dir_.HostExists("pic.tbf"));
    EXPECT_EQ(dir_.ReadHostFile("data/pic.tbf"), "picture");

    EXPECT_TRUE(Boxes().empty());
    ErrorCode = 0;
    // The folder "data\" adds 5 characters to these 252, which makes 257 and exceeds the limit.
    // The open then fails with a box as well as code 8.
    EXPECT_EQ(FileManager::FileOpen(std::string(252, 'n'), "rb"), nullptr);
    EXPECT_EQ(ErrorCode, 8);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "SearchPath+FileName exceeds MAXPATH!");
}

TEST_F(FileManagerTest, SearchPathIsCutAndBounded) {
    struct Case {
        std::string folder;
        std::string stored;
        size_t boxes;
    };
    // The folder is cut at the first line break and gets a closing backslash unless it has one.
    // 255 characters still fit, giving 256 with the backslash; 256 are refused with a box and
    // leave the search path empty.
    const Case cases[] = {
        {"data", "data\\", 0},
        {"data\\", "data\\", 0},
        {"scn\\demo\r\nrest", "scn\\demo\\", 0},
        {"", "", 0},
        {std::string(255, 'f'), std::string(255, 'f') + "\\", 0},
        {std::string(256, 'f'), "", 1},
    };
    for (const auto& c : cases) {
        Boxes().clear();
        // Sets a known folder first, so that an empty result proves the old path was dropped and
        // not merely never set.
        FileManager::SetSearchPath("old");
        FileManager::SetSearchPath(c.folder);
        EXPECT_EQ(FileManager::GetSearchPath(), c.stored) << c.folder.size();
        EXPECT_EQ(Boxes().size(), c.boxes);
    }
    FileManager::SetSearchPath("data");
    std::string out = "untouched";
    EXPECT_TRUE(FileManager::BuildSearchName(out, " \\\\x.bin"));
    EXPECT_EQ(out, "data\\x.bin");
    out = "untouched";
    // 251 characters and the 5 of "data\" make 256, which is already too long for a joined name
    // although a search path alone may reach it. On failure the output string keeps its value.
    EXPECT_FALSE(FileManager::BuildSearchName(out, std::string(251, 'x')));
    EXPECT_EQ(out, "untouched");
}

int g_retries = 0;
// Returning 1 asks FileOpen to try again, 0 to give up. The first call creates the missing file so
// the next attempt succeeds; later calls give up at once.
int CreateOnFirstRetry(const char* name, const char* mode) {
    EXPECT_STREQ(mode, "rb");
    if (g_retries++ > 0) return 0;
    FILE* f = tnfs::Open(name, "wb");
    if (f) std::fclose(f);
    return 1;
}

TEST_F(FileManagerTest, RetryHandlerIsAskedAfterAFailedOpen) {
    g_retries = 0;
    FileManager::SetOpenRetryHandler(CreateOnFirstRetry);
    FILE* f = FileManager::FileOpen("late.bin", "rb");
    EXPECT_NE(f, nullptr);
    EXPECT_EQ(g_retries, 1);
    // An open rescued by a retry counts as a success and leaves no error behind.
    EXPECT_EQ(ErrorCode, 0);
    FileManager::FileClose(f);
    // Starting at 1 makes the handler refuse straight away, so a final count of 2 means it was
    // asked exactly once.
    g_retries = 1;
    EXPECT_EQ(FileManager::FileOpen("never.bin", "rb"), nullptr);
    EXPECT_EQ(g_retries, 2);
    EXPECT_EQ(ErrorCode, 8);
    FileManager::SetOpenRetryHandler(nullptr);
}

TEST_F(FileManagerTest, TraceWritesTheFileLogByteForByte) {
    dir_.WriteHostFile("datei.log", "old");
    dir_.WriteHostFile("DATEI.LOG", "old");
    // Replacing the manager must remove an old file log in both spellings, because the host's file
    // names can differ by case alone.
    manager_ = std::make_unique<MemoryManager>();
    EXPECT_FALSE(dir_.HostExists("datei.log"));
    EXPECT_FALSE(dir_.HostExists("DATEI.LOG"));

    dir_.WriteHostFile("a.bin", "x");
    // Tracing is on for just these calls, so the log holds nothing else and can be compared as a
    // whole. The failed open returns null and leaves nothing to close.
    MemoryManager::SetMemTraceFlag(1);
    FILE* f = FileManager::FileOpen("a.bin", "rb");
    FileManager::FileClose(f);
    FileManager::FileOpen("b.bin", "rb");
    MemoryManager::SetMemTraceFlag(0);
    EXPECT_EQ(dir_.ReadHostFile("datei.log"),
              "Attempt to open file a.bin ..... OK  (" + Hex(f) + ") \n Close File (" + Hex(f) +
                  ") \n Attempt to open file b.bin ..... ERROR \n ");
}

TEST_F(FileManagerTest, NormalizeTurnsSlashesBeforeTheFirstDot) {
    struct Case {
        const char* in;
        const char* out;
        size_t dot;
    };
    // The result is the index of the first dot, or the length if there is none: in "a/b/c.x/y" the
    // dot is at 5, and the slash after it stays. "data/chars" has no dot and gives 10.
    const Case cases[] = {
        {"a/b/c.x/y", "a\\b\\c.x/y", 5},
        {"data/chars", "data\\chars", 10},
        {"plain.txt", "plain.txt", 5},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        std::string name = c.in;
        EXPECT_EQ(FileManager::NormalizeFileName(name), c.dot) << c.in;
        EXPECT_EQ(name, c.out);
    }
}

TEST_F(FileManagerTest, BackupPutsAnAtIntoTheExtension) {
    struct Case {
        const char* name;
        const char* backup;  // null: nothing is copied
    };
    // The @ takes the third place of the extension, or the next free one if it is shorter: "txt"
    // becomes "tx@", "c" becomes "c@", and "text" loses its last two letters to become "te@".
    const Case cases[] = {
        {"a.txt", "a.tx@"},
        {"a.c", "a.c@"},
        {"a.", "a.@"},
        {"report.text", "report.te@"},
        {"abc", nullptr},
        // Only the last component has an extension.
        {"dir.v2/notes", nullptr},
    };
    for (const auto& c : cases) {
        // The file for "a." is created as "a", so the backup has to find it through the name with
        // the trailing dot.
        dir_.WriteHostFile(std::string(c.name) == "a." ? "a" : c.name, "content");
        ErrorCode = 0;
        FileManager::BackupFile(c.name);
        EXPECT_EQ(ErrorCode, 0) << c.name;
        if (c.backup) {
            EXPECT_EQ(dir_.ReadHostFile(c.backup), "content") << c.name;
        }
    }
    // Just notes may be in the folder: the dot in "dir.v2" must not be taken for the start of an
    // extension.
    EXPECT_EQ(tnfs::ListFolder("dir.v2").size(), 1u);

    // A failed copy keeps the old backup.
    dir_.WriteHostFile("keep.tx@", "old backup");
    // There is no keep.txt, so the copy fails at its source. The existing backup survives only if
    // it is not emptied before the source is known to open.
    FileManager::BackupFile("keep.txt");
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(dir_.ReadHostFile("keep.tx@"), "old backup");
}

TEST_F(FileManagerTest, CopyFileBytesReportsMissingEnds) {
    dir_.WriteHostFile("src.bin", std::string(200000, 'q'));
    EXPECT_EQ(FileManager::CopyFileBytes("copy.bin", "src.bin"), 0);
    EXPECT_EQ(dir_.ReadHostFile("copy.bin"), std::string(200000, 'q'));
    EXPECT_EQ(ErrorCode, 0);
    FileManager::CopyFileBytes("copy.bin", "none.bin");
    EXPECT_EQ(ErrorCode, 8);
    ErrorCode = 0;
    FileManager::CopyFileBytes("nofolder\\copy.bin", "src.bin");
    EXPECT_EQ(ErrorCode, 8);
    // Each failed copy above had one usable end; whatever was opened for it has to be closed
    // again.
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
}

TEST_F(FileManagerTest, PromptReadsANameAndTreatsEndOfInputAsEscape) {
    struct Case {
        std::string input;
        size_t maximum;
        std::string name;
    };
    // Letters are turned to upper case, backspace removes the last character and does nothing on
    // an empty name, and "-" is dropped. So "ab\bc\r" goes AB, A, AC. Reaching the maximum ends
    // the input without a line break, which is why "abcdef" with 3 gives ABC while "abc" with 64
    // runs into the end of input and gives nothing.
    const Case cases[] = {
        {"data\\pic1.tbf\n", 64, "DATA\\PIC1.TBF"},
        {"ab\bc\r", 64, "AC"},
        {"\b\bx-y\n", 64, "XY"},
        {"abcdef", 3, "ABC"},
        {"abc", 64, ""},
        {"ab\x1b", 64, ""},
        {"", 64, ""},
    };
    for (const auto& c : cases) {
        dir_.WriteHostFile("keys.txt", c.input);
        ASSERT_NE(std::freopen(dir_.HostPath("keys.txt").c_str(), "r", stdin), nullptr);
        // A leftover value shows that a cancelled prompt empties the name instead of keeping it.
        std::string name = "previous";
        EXPECT_EQ(FileManager::PromptFileName(name, c.maximum), c.name.size()) << c.input;
        EXPECT_EQ(name, c.name) << c.input;
    }
    // Points stdin away from the file in the temporary folder, so a later read meets the end of
    // input at once.
    ASSERT_NE(std::freopen("/dev/null", "r", stdin), nullptr);
}

class StringEntryTest : public PlatformTest {
  protected:
    // Writes the header first and the table last, after the entries it covers; the file is in
    // place once Commit succeeds. With the picture chunk the strings become the second entry,
    // without it they are the sole one. A failed ASSERT leaves just this helper, not the calling
    // test.
    void WritePool(const std::vector<std::string>& strings, bool withPicture) {
        tnfs::AtomicWriter writer("texts.dat");
        FILE* pool = writer.File();
        FileManager::WritePoolHeader(pool);
        if (withPicture) {
            const uint8_t chunk[3] = {1, 2, 3};
            FileManager::WritePoolChunk(pool, kTypeVoc, chunk, 3);
        }
        FileManager::WritePoolStrings(pool, strings);
        FileManager::WritePoolTable(pool);
        ASSERT_EQ(ErrorCode, 0);
        ASSERT_TRUE(writer.Commit());
    }
};

TEST_F(StringEntryTest, ReadsTheNthStringCutToTheBuffer) {
    WritePool({"first", "second string", "", "last"}, true);
    struct Case {
        uint32_t n;
        size_t length;
        const char* text;
    };
    // Index 2 is a real empty string, while index 4 lies past the end and also gives an empty text
    // without an error. A length of 7 leaves room for "second" and its terminator.
    const Case cases[] = {
        {0, 32, "first"}, {1, 32, "second string"}, {2, 32, ""}, {3, 32, "last"},
        {4, 32, ""},      {1, 7, "second"},
    };
    for (const auto& c : cases) {
        char buffer[40];
        // The buffer is larger than any length passed and filled with X, so a write beyond
        // c.length shows up in the byte just after it.
        std::memset(buffer, 'X', sizeof buffer);
        ErrorCode = 0;
        FileManager::ReadStringEntryFile("texts.dat", c.n, buffer, c.length);
        EXPECT_EQ(ErrorCode, 0) << c.n;
        EXPECT_STREQ(buffer, c.text) << c.n;
        EXPECT_EQ(buffer[c.length], 'X') << "wrote past the buffer for " << c.n;
    }
    uint8_t entry[64];
    // Returns the number of strings and copies the whole entry: a count of 4 bytes, then the
    // strings one after another with their terminators. That is why the first text starts at
    // offset 4.
    EXPECT_EQ(FileManager::ReadSteEntry("texts.dat", entry, sizeof entry), 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(entry) + 4), "first");
    // The count and the first two strings alone take 4 + 6 + 14 = 24 bytes, so 10 are too few. The
    // entry is refused, not cut.
    EXPECT_EQ(FileManager::ReadSteEntry("texts.dat", entry, 10), 0u);
    EXPECT_EQ(ErrorCode, 5);
}

TEST_F(StringEntryTest, SingleEntryPoolsUseEntryZero) {
    WritePool({"only"}, false);
    char buffer[16];
    FileManager::ReadStringEntryFile("texts.dat", 0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "only");
    FileManager::ReadStringEntryFile("missing.dat", 0, buffer, sizeof buffer);
    EXPECT_EQ(ErrorCode, 8);
}

TEST_F(StringEntryTest, DamagedStringEntriesFail) {
    // A count that promises more strings than the file holds.
    std::string bytes = "KWS";
    bytes += '\0';
    // The explicit lengths matter: a plain literal would end at its first zero byte and shorten
    // the file.
    bytes += std::string("\x15\x00\x01\x00", 4);
    std::string data = std::string("\x05\x00\x00\x00", 4) + "ab";  // count 5, no NUL
    bytes += std::string("\x06\x00\x00\x00\x08\x00\x00\x00", 8) + data;
    bytes += std::string("\x10\x00\x00\x00", 4);
    dir_.WriteHostFile("bad.dat", bytes);
    char buffer[16];
    // Index 3 is below the claimed count of 5, so the count alone does not stop the search; it has
    // to notice that the data run out after "ab".
    FileManager::ReadStringEntryFile("bad.dat", 3, buffer, sizeof buffer);
    EXPECT_EQ(ErrorCode, 9);
    ErrorCode = 0;
    uint8_t entry[64];
    // The length in front of the data claims more than is left.
    bytes[8] = 0x7F;
    dir_.WriteHostFile("bad.dat", bytes);
    FileManager::ReadSteEntry("bad.dat", entry, sizeof entry);
    EXPECT_EQ(ErrorCode, 15);
}

}  // namespace
