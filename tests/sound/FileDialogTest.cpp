// The file dialog: its filter buffer and settings, and the dialog itself on
// the headless window, driven by scripted keys and clicks.

#include <gtest/gtest.h>

#include <string>

#include "FileChooser.h"
#include "FileDialog.h"
#include "MemoryManager.h"
#include "SoundTestSupport.h"
#include "VirtualKeys.h"

namespace {

using soundtest::SoundFixture;

// The length is passed on because the buffer holds zero bytes between its strings; without it the
// copy would end after the first description.
std::string FilterBytes() {
    return std::string(FileDialog::FilterBuffer(), FileDialog::FilterLength());
}

TEST(FileDialogFilters, GroupsHoldTheirRowsAndEndWithAnEmptyString) {
    FileDialog::BuildFileFilter(4);
    // Each pair takes 26 + 1 bytes for the description and 5 + 1 for the pattern, 33 in all. Two
    // pairs and the closing zero byte make 67.
    EXPECT_EQ(FilterBytes(), std::string("Kestrelwinding Font File  \0*.TFF\0"
                                         "Kestrelwinding ALL Pool   \0*.TAP\0\0",
                                         67));
    // Every group's pairs: descriptions of 26 characters, then the pattern.
    const int rowsOfGroup[kFilterGroups] = {6, 4, 4, 3, 2, 11, 2, 3, 4, 1, 1, 1, 1};
    for (int group = 0; group < kFilterGroups; ++group) {
        FileDialog::BuildFileFilter(group);
        const std::string bytes = FilterBytes();
        int pairs = 0;
        // An empty description marks the end of the list. Each round steps over a description and
        // its pattern, both with their zero byte, so in group 4 the positions are 0, 33 and 66,
        // where the closing byte stands.
        for (size_t at = 0; bytes[at] != '\0'; ++pairs) {
            const std::string description(bytes.c_str() + at);
            EXPECT_EQ(description.size(), 26u) << "group " << group;
            at += description.size() + 1;
            at += std::string(bytes.c_str() + at).size() + 1;
        }
        EXPECT_EQ(pairs, rowsOfGroup[group]) << "group " << group;
    }
}

TEST(FileDialogFilters, UnknownGroupsLeaveTheBufferEmpty) {
    for (int group : {13, -1, 1000}) {
        // A known group is built first so that leftovers would show. The whole buffer is compared,
        // not just the one byte in use, so an unknown group has to clear everything the earlier
        // one wrote.
        FileDialog::BuildFileFilter(2);
        FileDialog::BuildFileFilter(group);
        EXPECT_EQ(FileDialog::FilterLength(), 1u);
        const char* buffer = FileDialog::FilterBuffer();
        EXPECT_EQ(std::string(buffer, buffer + kFilterBufferSize),
                  std::string(kFilterBufferSize, '\0'));
    }
}

TEST(FileDialogFilters, ListsArePairedAndAnOverlongListIsCutAtAWholePair) {
    // The count decides how many pairs are taken, so the third entry of both lists stays out. The
    // result is 9 + 12 + 6 + 6 bytes of strings plus the closing zero, 34 in all.
    FileDialog::BuildFilterFromLists("Pictures\0Texts\0Never\0", "*.TBF;*.PCX\0*.TXT\0*.X\0", 2);
    EXPECT_EQ(FilterBytes(), std::string("Pictures\0*.TBF;*.PCX\0Texts\0*.TXT\0\0", 34));

    std::string descriptions, patterns;
    // The 400 pairs come to 11780 bytes before the closing zero, with the zero byte of each string
    // counted.
    for (int i = 0; i < 400; ++i) {
        descriptions += "Description number " + std::to_string(i) + '\0';
        patterns += "*.P" + std::to_string(i) + '\0';
    }
    FileDialog::BuildFilterFromLists(descriptions.c_str(), patterns.c_str(), 400);
    EXPECT_LE(FileDialog::FilterLength(), kFilterBufferSize);
    const std::string bytes = FilterBytes();
    ASSERT_GE(bytes.size(), 2u);
    // One zero byte ends the last string and the other ends the list. A reader of the buffer
    // relies on both to find its end, so they must survive the cut.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), std::string("\0\0", 2));
}

TEST(FileDialogSettings, StartValuesAndTheDefaultExtensionLimit) {
    MemoryManager memory;
    FileDialog dialog(&memory);
    EXPECT_EQ(dialog.GetMemoryManager(), &memory);
    EXPECT_STREQ(dialog.GetDefaultExt(), "*.*");
    EXPECT_EQ(dialog.GetOpenFlags(), 0x00201800u);
    EXPECT_EQ(dialog.GetSaveFlags(), 0x00200002u);
    const std::string sixty(60, 'e');
    dialog.SetDefaultExt(sixty.c_str());
    // An extension that is too long is cut and not refused: of the 60 characters the first 49
    // remain.
    EXPECT_EQ(std::string(dialog.GetDefaultExt()), sixty.substr(0, 49));
}

TEST(FileChooserNames, PatternsMatchRegardlessOfCase) {
    struct Case {
        const char* name;
        const char* patterns;
        bool match;
    };
    // The pattern has to cover the whole name, so a.tbfx fails *.TBF, and ? stands for exactly one
    // character, so b.c fails ?b.c. README shows that *.* also takes names without a dot, and
    // pool.tap that a blank after the semicolon is skipped.
    const Case cases[] = {
        {"a.tbf", "*.TBF", true},           {"a.tbfx", "*.TBF", false}, {"README", "*.*", true},
        {"x.txt", "*.TBF;*.txt", true},     {"ab.c", "?b.c", true},     {"b.c", "?b.c", false},
        {"pool.tap", "*.TGP; *.TAP", true}, {"", "*.TBF", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesFilePattern(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
    }
}

TEST(FileChooserNames, TypedNamesStayBelowTheWorkingFolder) {
    struct Case {
        std::vector<std::string> folder;
        const char* typed;
        std::optional<std::string> joined;
    };
    // A leading backslash starts again at the working folder, and .. removes one folder. From
    // data, ..\x.txt is therefore still allowed, but a second .. would climb above the working
    // folder and gives no name. Drive letters and control characters give none either, while
    // forward slashes come out as backslashes.
    const Case cases[] = {
        {{}, "a.txt", "a.txt"},
        {{"data"}, "pic.tbf", "data\\pic.tbf"},
        {{"data"}, "..\\x.txt", "x.txt"},
        {{"data"}, "\\x.txt", "x.txt"},
        {{"a"}, "b/./c", "a\\b\\c"},
        {{}, "..", std::nullopt},
        {{"data"}, "../../etc/passwd", std::nullopt},
        {{}, "c:\\x", std::nullopt},
        {{}, "bad\x01name", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(JoinChooserName(c.folder, c.typed), c.joined) << c.typed;
}

TEST(FileChooserNames, KeysTypeNameCharacters) {
    EXPECT_EQ(ChooserKeyChar(kVkA + 2, false, false), 'c');
    EXPECT_EQ(ChooserKeyChar(kVkA + 2, true, false), 'C');
    // Shift and the third flag cancel each other out for letters, as with Caps Lock.
    EXPECT_EQ(ChooserKeyChar(kVkA + 2, true, true), 'c');
    EXPECT_EQ(ChooserKeyChar(kVk0 + 7, false, false), '7');
    EXPECT_EQ(ChooserKeyChar(kVkOemMinus, true, false), '_');
    EXPECT_EQ(ChooserKeyChar(kVkOemPeriod, false, false), '.');
    // Zero means that the key types no character.
    EXPECT_EQ(ChooserKeyChar(kVkF1, false, false), 0);
}

// Sets up the files that the dialog lists and the input that drives it. Keys and clicks are queued
// before the dialog is called, because the call returns only when the dialog has ended. memory_ is
// declared before dialog_, which takes its address, so it is built first and destroyed last.
class FileDialogScreen : public SoundFixture {
  protected:
    FileDialogScreen() : dialog_(&memory_) {
        folder_.WriteHostFile("data/other.pcx", "x");
        folder_.WriteHostFile("data/pic.tbf", "x");
        folder_.WriteHostFile("a.tbf", "x");
        folder_.WriteHostFile("readme.txt", "x");
        FileDialog::BuildFileFilter(0);  // PCX first, then TBF, TPF, LBM, TGP, TAP
    }
    // Queues key codes and not characters, so the case of a letter is lost. The text may hold only
    // letters, digits, dots and backslashes; the last branch takes whatever is left for a letter.
    void Type(const std::string& text) {
        for (char c : text) {
            if (c == '.') {
                PushKey(kVkOemPeriod);
            } else if (c == '\\') {
                PushKey(kVkOem5);
            } else if (c >= '0' && c <= '9') {
                PushKey(kVk0 + (c - '0'));
            } else {
                PushKey(kVkA + (std::tolower(c) - 'a'));
            }
        }
    }
    // A std::string must not be built from a null pointer, so a cancelled dialog is turned into
    // text that a failed comparison can print.
    static std::string Result(const char* chosen) { return chosen ? chosen : "<cancelled>"; }

    MemoryManager memory_;
    NormalWin window_;
    FileDialog dialog_;
};

TEST_F(FileDialogScreen, OpenWalksIntoAFolderAndTakesTheFileThatMatchesTheFirstType) {
    ASSERT_NE(OpenWindow(), nullptr);
    PushKey(kVkReturn);  // the list starts on [data]
    PushKey(kVkDown);    // past [..] to other.pcx
    PushKey(kVkReturn);
    EXPECT_EQ(Result(dialog_.OpenFileDialog(nullptr)), "data\\other.pcx");
    EXPECT_STREQ(dialog_.FileName(), "data\\other.pcx");
    EXPECT_EQ(ErrorCode, 0);
}

TEST_F(FileDialogScreen, TabChangesTheTypeAndATypedNameIsTaken) {
    ASSERT_NE(OpenWindow(), nullptr);
    PushKey(kVkTab);  // *.TBF
    // The file lies in the working folder itself, so the name comes back without a folder in
    // front.
    Type("a.tbf");
    PushKey(kVkReturn);
    EXPECT_EQ(Result(dialog_.OpenFileDialog(nullptr)), "a.tbf");
}

TEST_F(FileDialogScreen, ADoubleClickOnAnEntryOpensOrTakesIt) {
    ASSERT_NE(OpenWindow(), nullptr);
    // The panel fills the 200 rows; its list starts 40 rows down, 10 a row.
    PushClick(60, 45, 2);  // [data]
    // The first click has already opened data, so this row belongs to the new list: (55 - 40) / 10
    // gives row 1, below [..] in row 0.
    PushClick(60, 55, 2);  // the second row: other.pcx
    EXPECT_EQ(Result(dialog_.OpenFileDialog(nullptr)), "data\\other.pcx");
}

TEST_F(FileDialogScreen, CancelMissingFilesAndEscapesLeaveNoName) {
    ASSERT_NE(OpenWindow(), nullptr);
    Type("missing.pcx");
    PushKey(kVkReturn);  // the file must exist: the dialog stays
    // The refused name stays in the input, so its 11 characters are deleted one by one before the
    // next name is typed.
    for (int i = 0; i < 11; ++i) PushKey(kVkBack);
    Type("..\\..\\x.pcx");
    PushKey(kVkReturn);  // outside the working folder: stays
    PushKey(kVkEscape);
    EXPECT_EQ(dialog_.OpenFileDialog(nullptr), nullptr);
    EXPECT_STREQ(dialog_.FileName(), "");
    // Cancelling is not an error: the result is null and the name empty, but the error code stays
    // 0.
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(null_->PendingEvents(), 0u);
}

TEST_F(FileDialogScreen, HeadlessWithoutInputTheDialogEndsAsCancelled) {
    ASSERT_NE(OpenWindow(), nullptr);
    // With no events queued both dialogs have to end by themselves; waiting for input would hang
    // the test.
    EXPECT_EQ(dialog_.OpenFileDialog(nullptr), nullptr);
    EXPECT_EQ(dialog_.SaveFileDialog(nullptr), nullptr);
}

TEST_F(FileDialogScreen, WithoutAWindowTheDialogFails) {
    // The queued key shows that input makes no difference here. Unlike a cancelled dialog, which
    // also returns null, this case sets an error code.
    PushKey(kVkReturn);
    EXPECT_EQ(dialog_.OpenFileDialog(nullptr), nullptr);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "No window for the file dialog");
}

TEST_F(FileDialogScreen, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    ASSERT_NE(OpenWindow(), nullptr);
    dialog_.SetDefaultExt("*.TXT");
    // The answers are used in order, one for each question, so the first Return meets Cancel and
    // the second OK.
    null_->ScriptBoxAnswers({kBoxCancel, kBoxOk});
    Type("readme");
    PushKey(kVkReturn);  // exists: asked, and Cancel keeps the dialog open
    PushKey(kVkReturn);  // asked again: OK
    // The extension comes from the pattern without its star. The file on disk is readme.txt, so
    // the question also shows that the search for an existing file ignores case.
    EXPECT_EQ(Result(dialog_.SaveFileDialog(nullptr)), "readme.TXT");
    ASSERT_EQ(null_->Boxes().size(), 2u);
    EXPECT_EQ(null_->Boxes()[0].caption, "Save As");
    EXPECT_EQ(null_->Boxes()[0].buttons, BoxButtons::OkCancel);
    // Saving keeps the default extension; opening resets it.
    EXPECT_STREQ(dialog_.GetDefaultExt(), "*.TXT");
    // No input is left, so this dialog ends as cancelled, and the extension is reset even then.
    dialog_.OpenFileDialog(nullptr);
    EXPECT_STREQ(dialog_.GetDefaultExt(), "*.*");
}

TEST_F(FileDialogScreen, ANewNameIsSavedWithoutAQuestion) {
    ASSERT_NE(OpenWindow(), nullptr);
    PushKey(kVkReturn);  // into data
    Type("new.tbf");
    PushKey(kVkReturn);
    // The typed name brings its own extension and is kept as it is, with the opened folder in
    // front.
    EXPECT_EQ(Result(dialog_.SaveFileDialog(nullptr)), "data\\new.tbf");
    EXPECT_TRUE(null_->Boxes().empty());
}

TEST_F(FileDialogScreen, TheDialogIsDrawnOverTheFrameAndTheFrameComesBack) {
    ASSERT_NE(OpenWindow(), nullptr);
    svgahi::ClearScreen(0x00336699);
    // The plain frame is presented once first, so that its checksum is there to compare with
    // later.
    svgahi::PresentWindowed();
    const uint64_t before = null_->LastChecksum();
    const uint64_t shown = null_->PresentCount();
    PushKey(kVkDown);
    PushKey(kVkEscape);
    dialog_.OpenFileDialog(nullptr);
    // At least two more presents are needed, one that shows the dialog and one that restores the
    // frame. The checks below read them as the last two checksums.
    ASSERT_GT(null_->PresentCount(), shown + 1);
    const auto& sums = null_->Checksums();
    EXPECT_NE(sums[sums.size() - 2], before);  // the dialog was shown
    EXPECT_EQ(null_->LastChecksum(), before);  // and went away again
}

}  // namespace
