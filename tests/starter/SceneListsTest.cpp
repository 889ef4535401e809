/*
 * Checks how the launcher reads its scene lists and scene descriptions, from raw file bytes to the
 * text it shows. The list tests write a file into a temporary folder, read it into a table of
 * fixed-width slots and compare the stored entries. The description tests name a scene in a
 * LauncherState, have its text file read into that state and then ask for single lines. Damaged,
 * short, over-long and missing input has to give shortened or empty results.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LauncherState.h"
#include "LauncherTestSupport.h"
#include "SceneDescription.h"
#include "SceneLists.h"

using namespace starter;

namespace {

// Characters other than digits are passed over and do not end the number: "1 2" gives 12. The
// limit counts characters, not digits, so " 7 8" gives 7 because the 8 is the fourth character.
TEST(ListCount, TakesTheDigitsAmongTheFirstThreeCharacters) {
    struct Case {
        const char* line;
        int count;
    } cases[] = {
        {"12", 12}, {"012", 12}, {"1 2", 12},   {"3a", 3},  {"a3", 3},
        {"abc", 0}, {"", 0},     {"1234", 123}, {"9\r", 9}, {" 7 8", 7},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseListCount(c.line), c.count) << c.line;
}

struct ListCase {
    const char* what;
    std::string file;
    std::vector<std::string> entries;
};

class ListFile : public ::testing::Test {
  protected:
    // Writes the bytes as a list file, reads it back through the launcher's backslash path and
    // returns the entries that the reader's count covers.
    std::vector<std::string> Read(const std::string& bytes, int width = kNameWidth,
                                  int capacity = kListCapacity) {
        folder_.WriteHostFile("scn/list.ini", bytes);
        // Filled with 'x' rather than zeros, so that a terminator found in a slot must have been
        // written by the reader.
        table_.assign(static_cast<size_t>(width) * capacity, 'x');
        int n = ReadListFile("scn\\list.ini", table_.data(), width, capacity);
        std::vector<std::string> entries;
        for (int i = 0; i < n; ++i) {
            const char* entry = table_.data() + static_cast<size_t>(i) * width;
            // Every stored entry ends inside its slot.
            EXPECT_NE(std::memchr(entry, '\0', width), nullptr) << "entry " << i;
            entries.emplace_back(entry);
        }
        return entries;
    }
    TempFolder folder_;
    std::vector<char> table_;
};

TEST_F(ListFile, ReadsWhatIsReallyThere) {
    const std::string longLine(300, 'L');
    // The first line is skipped, the second gives the count, and entries follow until the count or
    // the file runs out. A long line is cut to 31 characters and its remainder dropped, so "next"
    // still lands in the second slot.
    const ListCase cases[] = {
        {"CR LF lines", "head\r\n2\r\ndemo\r\ncity\r\n", {"demo", "city"}},
        {"LF lines", "head\n2\ndemo\ncity\n", {"demo", "city"}},
        {"20 characters", "h\r\n1\r\n01234567890123456789\r\n", {"01234567890123456789"}},
        {"empty line is an empty entry", "h\r\n3\r\na\r\n\r\nb\r\n", {"a", "", "b"}},
        {"count larger than the file", "h\r\n9\r\na\r\nb\r\n", {"a", "b"}},
        {"last line without its end", "h\r\n2\r\na\r\nb", {"a", "b"}},
        {"count smaller than the file", "h\r\n1\r\na\r\nb\r\n", {"a"}},
        {"count of three letters", "h\r\nabc\r\na\r\n", {}},
        {"count of zero", "h\r\n0\r\na\r\n", {}},
        {"empty file", "", {}},
        {"only the header", "h\r\n", {}},
        {"count line without end", "h\r\n2", {}},
        {"first line is skipped whatever it holds", "3\r\n1\r\nx\r\n", {"x"}},
        {"entry cut to its slot",
         "h\r\n2\r\n" + std::string(40, 'n') + "\r\nnext\r\n",
         {std::string(31, 'n'), "next"}},
        {"over-long line does not spill",
         "h\r\n2\r\n" + longLine + "\r\nnext\r\n",
         {std::string(31, 'L'), "next"}},
        {"CR inside a line stays", "h\n1\na\rb\n", {"a\rb"}},
    };
    for (const ListCase& c : cases) EXPECT_EQ(Read(c.file), c.entries) << c.what;
}

TEST_F(ListFile, KeepsNoMoreThanItsCapacity) {
    // Both the count of 999 and the 300 lines exceed the table, so only e0 to e255 are kept.
    std::string file = "h\r\n999\r\n";
    for (int i = 0; i < 300; ++i) file += "e" + std::to_string(i) + "\r\n";
    std::vector<std::string> entries = Read(file);
    // Has to stop the test on a wrong size, because back() on an empty vector is undefined.
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries.back(), "e255");
}

TEST_F(ListFile, MissingFileReadsNothing) {
    std::vector<char> table(kNameWidth * 4, 0);
    EXPECT_EQ(ReadListFile("scn\\none.ini", table.data(), kNameWidth, 4), 0);
}

TEST(SceneLists, FillsTheFourTablesAndCountsTheScenes) {
    TempFolder folder;
    // Names and data go by the scene count; the titles list is shorter.
    folder.WriteHostFile("scn/SCENES.INI", starter_test::ListText({"demo", "city", "cave"}));
    folder.WriteHostFile("scn/datas.ini", starter_test::ListText({"ray", "city", "cave"}));
    folder.WriteHostFile("scn/scenet.ini", starter_test::ListText({"Demo"}));
    auto lists = std::make_unique<SceneLists>();
    ReadSceneLists(*lists);
    EXPECT_EQ(lists->SceneCount, 3);
    EXPECT_STREQ(lists->SceneNames[2], "cave");
    EXPECT_STREQ(lists->SceneDataNames[1], "city");
    EXPECT_EQ(lists->SceneTitleCount, 1);
    EXPECT_STREQ(lists->SceneTitles[1], "");
    EXPECT_EQ(lists->SceneOptionRowCount, 0);
}

// Starts with one scene, "demo", whose text is expected in scn/demo/demo.txt.
class Description : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLauncherState(*state_);
        std::strcpy(state_->lists.SceneNames[0], "demo");
        state_->lists.SceneCount = 1;
    }
    TempFolder folder_;
    std::unique_ptr<LauncherState> state_ = std::make_unique<LauncherState>();
};

TEST_F(Description, ShowsAtMost61CharactersOfEachRecord) {
    std::string records = std::string(64, 'a') + std::string(64, 'b');
    folder_.WriteHostFile("scn/demo/demo.txt", records);
    ReadSceneDescription(*state_);
    EXPECT_EQ(DescriptionLine(*state_, 0), std::string(61, 'a'));
    EXPECT_EQ(DescriptionLine(*state_, 1), std::string(61, 'b'));
    EXPECT_EQ(DescriptionLine(*state_, 2), "");
}

TEST_F(Description, LinesStopAtNulCrOrLf) {
    auto record = [](const std::string& text) {
        std::string r = text;
        // Pads to the full record length, so that the next record starts on a multiple of 64 even
        // though this text ends early.
        r.resize(64, ' ');
        return r;
    };
    // The explicit length keeps the bytes after the NUL, where the plain constructor would stop at
    // "one".
    std::string nul("one\0two", 7);
    folder_.WriteHostFile("scn/demo/demo.txt", record("first\r\nrest") + record(nul) +
                                                   record("third\nx") + record("%s%n%s") + "short");
    ReadSceneDescription(*state_);
    EXPECT_EQ(DescriptionLine(*state_, 0), "first");
    EXPECT_EQ(DescriptionLine(*state_, 1), "one");
    EXPECT_EQ(DescriptionLine(*state_, 2), "third");
    // Compares only the six characters of the text, as the padding blanks follow them in the
    // record.
    EXPECT_EQ(DescriptionLine(*state_, 3).substr(0, 6), "%s%n%s");
    // A record cut by the end of the file keeps what was there.
    EXPECT_EQ(DescriptionLine(*state_, 4), "short");
    EXPECT_EQ(DescriptionLine(*state_, 5), "");
}

TEST_F(Description, MissingFileOrUnusableNameLeavesItEmpty) {
    folder_.WriteHostFile("scn/demo/demo.txt", std::string(64, 'd'));
    // Old content that must be gone after a failed read; otherwise the previous scene's
    // description would stay on show.
    std::memset(state_->SceneDescription, 'z', sizeof state_->SceneDescription);
    std::strcpy(state_->lists.SceneNames[0], "none");
    ReadSceneDescription(*state_);
    for (int k = 0; k < kDescriptionLines; ++k) EXPECT_EQ(DescriptionLine(*state_, k), "");

    // A name that is no valid scene name never becomes a path.
    folder_.WriteHostFile("scn/x.y/x.y.txt", std::string(64, 'd'));
    // The file for this name does exist, so the empty line shows that the name was refused, not
    // that a file was missing.
    std::strcpy(state_->lists.SceneNames[0], "x.y");
    ReadSceneDescription(*state_);
    EXPECT_EQ(DescriptionLine(*state_, 0), "");
}

TEST_F(Description, TitleLineNumbersTheSceneAndNeverFormatsItsText) {
    // The line is made of the scene's number counted from 1, the scene count and the title, here
    // still empty.
    EXPECT_EQ(TitleLine(*state_), "1/1: ");
    std::strcpy(state_->lists.SceneTitles[0], "%s %n 100%\r\nrest");
    // The percent signs come through unchanged, and the title ends at its CR.
    EXPECT_EQ(TitleLine(*state_), "1/1: %s %n 100%");

    // Without "scn\scenes.ini" the count is 0 and the title empty.
    ResetLauncherState(*state_);
    EXPECT_EQ(TitleLine(*state_), "1/0: ");
}

}  // namespace
