/*
 * Checks how an error travels from the global ErrorCode and an optional detail text to a message
 * box or a log file. The fixture swaps the real box for RecordBox, which stores what would have
 * been shown in g_boxes, and the tests read the texts, captions and icons from there. Log output
 * lands in a temporary folder and is read back byte for byte. Constructing an ErrorHandler resets
 * the report, so tests set ErrorCode after they have their handler.
 */
#include "ErrorHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

struct Box {
    std::string text;
    std::string caption;
    BoxIcon icon;
};

std::vector<Box> g_boxes;

// Copies the texts, so a test can still read them after the caller's buffers are gone. A null
// caption is stored as "<default>" to tell it from an empty one, and the answer is the one a user
// gives by pressing OK.
int RecordBox(void*, const char* text, const char* caption, BoxIcon icon) {
    g_boxes.push_back({text ? text : "", caption ? caption : "<default>", icon});
    return kBoxOk;
}

class ErrorHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_boxes.clear();
        SetMessageBoxHandler(RecordBox);
    }
    // The box handler and the log folder outlive a single ErrorHandler, so both are put back here;
    // a temporary handler is enough to clear the folder for everyone.
    void TearDown() override {
        SetMessageBoxHandler(nullptr);
        ErrorHandler().SetLogFolder(nullptr, 0);
    }
    TempFolder dir_;
};

TEST_F(ErrorHandlerTest, TextsByCodeAndLanguage) {
    struct Case {
        int16_t code;
        int16_t language;
        const char* text;
        int16_t codeAfter;
    };
    // Code 25 has no text of its own: it reads as unused and ErrorCode itself changes to 19.
    // Language 3 gets the English text. The German literals are split because a hex escape takes
    // in every hex digit that follows, so \xE1 would swallow the "e" of "en" and \xF6 the "f" of
    // "ffnet".
    const Case cases[] = {
        {0, 0, "", 0},
        {20, 0, "Allgemeiner Fehler", 20},
        {25, 0, "Ungenutzter Fehlercode", 19},
        {8, 1, "Couldn't open file ", 8},
        {16, 1, "File is not  >>.VOC<<", 16},
        {11, 0, "Fehler beim Schlie\xE1"
                "en der Datei",
         11},
        {8, 0, "Datei konnte nicht ge\xF6"
               "ffnet werden",
         8},
        {20, 3, "User error", 20},
    };
    for (const auto& c : cases) {
        ErrorHandler handler;
        handler.SetLanguage(c.language);
        ErrorCode = c.code;
        EXPECT_STREQ(handler.ErrorText(), c.text) << c.code;
        EXPECT_EQ(ErrorCode, c.codeAfter);
    }
}

TEST_F(ErrorHandlerTest, ConstructorResetsTheReport) {
    ErrorHandler first;
    first.SetLanguage(1);
    ErrorCode = 9;
    first.SetErrorMessage("detail");
    ErrorHandler second;
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(second.GetErrorMessage(), nullptr);
    // The comma expression sets the code before ErrorText reads it. The German answer shows that
    // the English chosen on the first handler does not carry over to the second.
    EXPECT_STREQ((ErrorCode = 8, second.ErrorText()), "Datei konnte nicht ge\xF6"
                                                      "ffnet werden");
}

TEST_F(ErrorHandlerTest, DetailTextIsAnOwnedCopy) {
    ErrorHandler handler;
    std::string text = "pool missing";
    const char* stored = handler.SetErrorMessage(text.c_str());
    // The new text is exactly as long as the old one, 12 characters, so the string reuses its
    // buffer and a handler that kept the bare pointer would now show "overwritten!".
    text.assign("overwritten!");
    EXPECT_STREQ(stored, "pool missing");
    EXPECT_STREQ(handler.GetErrorMessage(), "pool missing");
    EXPECT_EQ(handler.SetErrorMessage(nullptr), nullptr);
}

TEST_F(ErrorHandlerTest, ErrorBoxShowsTextAndDetailThenClears) {
    ErrorHandler handler;
    handler.SetLanguage(1);
    ErrorCode = 8;
    handler.SetErrorMessage("data\\ray.dat");
    EXPECT_EQ(handler.ShowErrorBox(nullptr), kBoxOk);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "Couldn't open file \ndata\\ray.dat");
    EXPECT_EQ(g_boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(handler.GetErrorMessage(), nullptr);

    ErrorCode = 9;
    handler.SetErrorMessage(std::string(600, 'd').c_str());
    handler.ShowErrorBox(nullptr);
    // The first box is still in the list, so this one has index 1. Code text, line break and
    // detail together are cut to 511 characters, 512 bytes with the terminator.
    EXPECT_EQ(g_boxes[1].text.size(), 511u);
}

TEST_F(ErrorHandlerTest, FormattedErrorBoxShowsTwoBoxes) {
    ErrorHandler handler;
    handler.SetLanguage(1);
    ErrorCode = 9;
    handler.ShowErrorBoxFormatted("entry %d of %s", 3, "gfx.dat");
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, "Error while reading the file\n");
    EXPECT_EQ(g_boxes[1].text, "entry 3 of gfx.dat");
    EXPECT_EQ(ErrorCode, 0);

    g_boxes.clear();
    handler.ShowErrorBoxFormatted("%s", std::string(600, 'x').c_str());
    // A formatted text that does not fit puts a warning box in front of the usual two, so the cut
    // text moves from index 1 to index 2.
    ASSERT_EQ(g_boxes.size(), 3u);
    EXPECT_EQ(g_boxes[0].text, "Message Too long DATA MAYBE CORRUPTED");
    EXPECT_EQ(g_boxes[2].text.size(), 511u);
}

TEST_F(ErrorHandlerTest, InfoMessagesAreCutWithAWarningFirst) {
    ErrorHandler handler;
    handler.WinInfoMsg("There are still %lu byte of memory allocated!", 14UL);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, "There are still 14 byte of memory allocated!");
    EXPECT_EQ(g_boxes[0].caption, "INFO");
    EXPECT_EQ(g_boxes[0].icon, BoxIcon::Warning);

    g_boxes.clear();
    std::string longText(300, 'a');
    handler.WinInfoMsg("%s", longText.c_str());
    // Info messages have a lower limit than error boxes: of 300 characters 255 are shown, after a
    // separate box that announces the cut.
    ASSERT_EQ(g_boxes.size(), 2u);
    EXPECT_EQ(g_boxes[0].text, "WinInfoMsg: StringTooLarge");
    EXPECT_EQ(g_boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(g_boxes[1].text, longText.substr(0, 255));
}

TEST_F(ErrorHandlerTest, WriteLogAppendsPiecesByteForByte) {
    ErrorHandler::WriteLog("error.log", "%s", "START \n ");
    ErrorHandler::WriteLog("error.log", "OK  (%x) \n ", 0x1f);
    EXPECT_EQ(dir_.ReadHostFile("error.log"), "START \n OK  (1f) \n ");
    // A log in a missing folder is skipped silently.
    ErrorHandler::WriteLog("nowhere\\error.log", "x");
    EXPECT_FALSE(dir_.HostExists("nowhere"));
}

TEST_F(ErrorHandlerTest, LogFolderGetsOneBackslashAndCanBeCleared) {
    ErrorHandler handler;
    dir_.WriteHostFile("logs/old.log", "x");
    dir_.WriteHostFile("logs/OTHER.LOG", "x");
    dir_.WriteHostFile("logs/keep.txt", "x");
    handler.SetLogFolder("logs", 0);
    EXPECT_STREQ(handler.GetLogFolder(), "logs\\");
    // A folder that already ends in a backslash gets no second one. The 1 asks for old logs to be
    // deleted, which matches the .log extension in either case and spares other files.
    handler.SetLogFolder("logs\\", 1);
    EXPECT_STREQ(handler.GetLogFolder(), "logs\\");
    EXPECT_FALSE(dir_.HostExists("logs/old.log"));
    EXPECT_FALSE(dir_.HostExists("logs/OTHER.LOG"));
    EXPECT_TRUE(dir_.HostExists("logs/keep.txt"));
    // An empty name leaves the folder as it was; null is what clears it.
    handler.SetLogFolder("", 0);
    EXPECT_STREQ(handler.GetLogFolder(), "logs\\");
    ErrorHandler::WriteLog("memory.log", "a");
    EXPECT_EQ(dir_.ReadHostFile("logs/memory.log"), "a");
    handler.SetLogFolder(nullptr, 0);
    EXPECT_STREQ(handler.GetLogFolder(), "");
}

TEST_F(ErrorHandlerTest, DefaultBoxAnswersOkAndLogs) {
    SetMessageBoxHandler(nullptr);
    EXPECT_EQ(GetMessageBoxHandler(), &DefaultMessageBox);
    ErrorCode = 5;
    EXPECT_EQ(DefaultMessageBox(nullptr, "no memory", "INFO", BoxIcon::Warning), kBoxOk);
    EXPECT_EQ(ErrorCode, 5);  // logging a box leaves the report alone
    EXPECT_EQ(dir_.ReadHostFile("error.log"), "INFO: no memory \n ");
}

}  // namespace
