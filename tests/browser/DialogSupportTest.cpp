// What the dialogs ask of the core: which pictures a display shows, the
// clock field's number, the comment help text and the update page command.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "BrowserTestSupport.h"
#include "DialogPictures.h"
#include "NumberText.h"
#include "ProjectAddresses.h"
#include "UpdatePage.h"

namespace browser {
namespace {

using test::RecordingPrompts;

// Checks the helpers behind the dialogs without opening a window. Picture choice, number reading,
// help text and address check are judged by their return values alone. The update page command
// also reports through the prompts and may start a separate process, which ReapUpdatePageOpeners
// has to collect afterwards.
TEST(DialogPictures, ChosenByColourDepth) {
    struct Case {
        int bits, logo, side;
    };
    // The rows sit around the steps: 32 and above picks logo 24, 24 down to 8 picks 8, 7 and 4
    // pick 4, and 1 gives 0. A depth of 24 thus belongs to the lower group.
    for (Case c :
         {Case{32, 24, 208}, Case{48, 24, 208}, Case{24, 8, 196}, Case{16, 8, 196},
          Case{15, 8, 196}, Case{8, 8, 196}, Case{7, 4, 197}, Case{4, 4, 197}, Case{1, 0, 0}}) {
        EXPECT_EQ(LogoPictureFor(c.bits), c.logo) << c.bits;
        AboutPictures about = AboutPicturesFor(c.bits);
        EXPECT_EQ(about.side, c.side) << c.bits;
        EXPECT_EQ(about.middle, c.logo) << c.bits;
    }
}

TEST(ClockField, TakesOnlyWholeNumbers) {
    EXPECT_EQ(ParseWholeNumber("1794"), 1794);
    EXPECT_EQ(ParseWholeNumber("  -1 "), -1);
    EXPECT_EQ(ParseWholeNumber("+2000"), 2000);
    EXPECT_EQ(ParseWholeNumber("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 does not fit an int before the minus is applied.
    EXPECT_EQ(ParseWholeNumber("-2147483648"), -2147483647 - 1);
    // One past either end of the int range is refused, not clamped, so a caller can tell a bad
    // entry from a real number.
    for (const char* bad : {"", "  ", "-", "abc", "12a", "1 2", "1.5", "2147483648", "-2147483649",
                            "99999999999999999999"}) {
        EXPECT_EQ(ParseWholeNumber(bad), std::nullopt) << bad;
    }
}

TEST(CommentHelp, NamesTheAddressOrSaysThereIsNone) {
    std::string none = CommentHelpText("");
    EXPECT_NE(none.find("(no address has been set up for this version)"), std::string::npos);
    std::string with = CommentHelpText("results@example.org");
    EXPECT_EQ(with,
              "Help us to build a large Database and send us your results.\n"
              "You just need to send the file '\\Data\\database.tdb' to:\n"
              "results@example.org\n\nThank you in advance for your help.");
}

TEST(UpdatePage, OnlyPlainWebAddressesAreOpened) {
    EXPECT_TRUE(IsWebAddress("https://example.org/updates"));
    EXPECT_TRUE(IsWebAddress("http://example.org/?a=$(b)&c=`d`"));  // no shell sees it
    // A scheme with nothing after it, another scheme, a blank or a line break inside, or anything
    // ahead of the scheme is refused.
    for (const char* bad : {"", "https://", "ftp://example.org", "file:///etc/passwd", "-https://x",
                            "https://a b", "https://a\nb", "javascript:x"}) {
        EXPECT_FALSE(IsWebAddress(bad)) << bad;
    }
    // These 3008 characters are all plain, so it is the length that is refused.
    EXPECT_FALSE(IsWebAddress("https://" + std::string(3000, 'a')));
}

TEST(UpdatePage, CommandSaysWhatHappened) {
    RecordingPrompts prompts;
    // This project has no update page: the command says so and starts nothing.
    EXPECT_EQ(CheckForUpdates(), UpdatePageResult::NoPage);
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0], "No update page has been set up for this version.");

    // The second argument names the program to start. One that cannot be found is reported at once
    // through the result and a Stop prompt.
    EXPECT_EQ(CheckForUpdates("https://example.invalid/", "tessarion-no-such-opener"),
              UpdatePageResult::NoBrowser);
    EXPECT_EQ(prompts.messages.back(), "Can't access your default browser!");
    EXPECT_EQ(prompts.icons.back(), PromptIcon::Stop);

    prompts.messages.clear();
    // The standard "true" command ignores its arguments and exits with success, so no browser
    // opens.
    EXPECT_EQ(CheckForUpdates("https://example.invalid/", "true"), UpdatePageResult::Started);
    EXPECT_TRUE(prompts.messages.empty());
    // The opener is collected once it has ended.
    int reaped = 0;
    // The process ends in its own time, so this polls up to 200 times with 5 ms pauses, about a
    // second, and stops at the first one collected.
    for (int i = 0; i < 200 && reaped == 0; ++i) {
        reaped = ReapUpdatePageOpeners();
        if (reaped == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(reaped, 1);
}

}  // namespace
}  // namespace browser
