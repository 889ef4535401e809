// The About, comment and processor-clock dialogs.

#include <gtest/gtest.h>

#include <QSet>

#include "AboutDialog.h"
#include "BrowserArt.h"
#include "QtPrompts.h"
#include "UiTestSupport.h"

namespace browser {
namespace {

using uitest::App;
using uitest::ModalAnswerer;

// Drives the comment, frequency and About dialogs with real key events and inspects the small
// pictures drawn for the list. The dialogs exchange data through public members: a test sets them,
// calls show() to fill the fields, and reads them back after Return or Escape. Each test calls
// App() first because Qt widgets and pixmaps need an application object. ColourCount counts
// distinct pixel values, which tells the full-colour pictures from the reduced ones.
int ColourCount(const QPixmap& pixmap) {
    QImage image = pixmap.toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    return colours.size();
}

TEST(CommentDialog, CaptionByModeAndEscapeKeepsTheText) {
    App();
    CCommentDLG dialog(nullptr);
    dialog.m_strComment = "Date: 2003-21-06";
    // The flag has to be set before show(), where the caption is chosen; changing it later on the
    // same object gives the other caption.
    dialog.m_bNewResult = true;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "New benchmark result found - Please enter a short comment");
    EXPECT_EQ(dialog.CommentEdit()->text(), "Date: 2003-21-06");
    QTest::keyClicks(dialog.CommentEdit(), "ignored");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Typing changes the edit field only. The member is written when the dialog is accepted, so
    // Escape leaves the old text in place.
    EXPECT_EQ(dialog.m_strComment, "Date: 2003-21-06");

    // The same object in edit mode; OK takes the typed text.
    dialog.m_bNewResult = false;
    dialog.m_strComment = "old";
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Please enter a short comment");
    dialog.CommentEdit()->selectAll();
    QTest::keyClicks(dialog.CommentEdit(), "Caf");
    dialog.CommentEdit()->insert(
        QString::fromUtf8("\u00e9"));  // no key for it in the test's keyboard
    QTest::keyClicks(dialog.CommentEdit(), " run");
    QTest::keyClick(dialog.CommentEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The one character U+00E9 becomes the single byte E9. The space after it also ends the hex
    // escape in this literal.
    EXPECT_EQ(dialog.m_strComment, "Caf\xE9 run");  // stored as Windows-1252
}

TEST(CommentDialog, TypingStopsWhereTheFieldEnds) {
    App();
    CCommentDLG dialog(nullptr);
    dialog.m_strComment = "";
    dialog.show();
    QTest::keyClicks(dialog.CommentEdit(), QString(300, 'W'));
    const QString typed = dialog.CommentEdit()->text();
    // The limit is a pixel width, not a number of characters, so the test brackets the length and
    // then measures the text with the field's own font. The lower bound catches a field that
    // refuses nearly everything.
    EXPECT_GT(typed.size(), 10);
    EXPECT_LT(typed.size(), 300);
    EXPECT_LE(dialog.CommentEdit()->fontMetrics().horizontalAdvance(typed),
              dialog.CommentEdit()->contentsRect().width());
    // A longer text given by the program is shown whole and can be shortened.
    dialog.CommentEdit()->setText(QString(300, 'x'));
    // The limit applies to added text, so a deletion is accepted even when the text was set far
    // beyond the width.
    QTest::keyClick(dialog.CommentEdit(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.CommentEdit()->text().size(), 299);
}

TEST(CpuFreqDialog, RefusesLettersAndEscapeKeepsTheValue) {
    App();
    CQtPrompts prompts;
    // The refusal opens a modal box inside the key click. The answerer closes it and keeps its
    // text; without it the test would wait there.
    ModalAnswerer answer;
    CCpuFreqDLG dialog(nullptr);
    dialog.m_nFrequency = 1794;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Enter CPU-Frequency [MHz]");
    EXPECT_EQ(dialog.FrequencyEdit()->text(), "1794");
    dialog.FrequencyEdit()->selectAll();
    QTest::keyClicks(dialog.FrequencyEdit(), "12x");
    QTest::keyClick(dialog.FrequencyEdit(), Qt::Key_Return);
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages[0], "Please enter a whole number.");
    EXPECT_TRUE(dialog.isVisible());
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.m_nFrequency, 1794);

    dialog.show();
    dialog.FrequencyEdit()->selectAll();
    // Blanks around the number are accepted, unlike the letter in "12x".
    QTest::keyClicks(dialog.FrequencyEdit(), " 2005 ");
    QTest::keyClick(dialog.FrequencyEdit(), Qt::Key_Return);
    EXPECT_EQ(dialog.m_nFrequency, 2005);
}

TEST(AboutDialog, PicturesByColourDepth) {
    App();
    CAboutDLG dialog(nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "About Tessarion Benchmark V3.00");
    struct Case {
        int bits;
        int maxColours;  // 0: full colour
    };
    // The depth selects the picture set: 32 bits full colour, 16 bits at most 256 colours, 4 bits
    // at most 16.
    for (Case c : {Case{32, 0}, Case{16, 256}, Case{4, 16}}) {
        dialog.SetPictures(c.bits);
        for (int id : {1091, 1092, 1093}) {
            const QPixmap pixmap = dialog.Picture(id)->pixmap();
            ASSERT_FALSE(pixmap.isNull()) << c.bits << " " << id;
            EXPECT_EQ(pixmap.size(), id == 1093 ? QSize(112, 64) : QSize(64, 64));
            if (c.maxColours) {
                EXPECT_LE(ColourCount(pixmap), c.maxColours) << c.bits;
            }
        }
        if (!c.maxColours) {
            // The lower bound is checked on the wide picture 1093 only, so the other two may have
            // fewer colours at full depth.
            EXPECT_GT(ColourCount(dialog.Picture(1093)->pixmap()), 256);
        }
    }
    // At one bit the pictures are cleared, so none from the previous depth may remain.
    dialog.SetPictures(1);
    for (int id : {1091, 1092, 1093}) EXPECT_TRUE(dialog.Picture(id)->pixmap().isNull());
}

TEST(BrowserArt, ListImages) {
    App();
    auto redPixels = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                QRgb p = image.pixel(x, y);
                // The comparison adds 1 for a clearly red, not fully transparent pixel. Limits
                // instead of an exact colour allow for smoothed edges.
                n += qAlpha(p) > 0 && qRed(p) > 200 && qGreen(p) < 40 && qBlue(p) < 40;
            }
        return n;
    };
    EXPECT_EQ(redPixels(EntryIcon(false).pixmap(16, 16).toImage()), 0);
    EXPECT_GT(redPixels(EntryIcon(true).pixmap(16, 16).toImage()), 8);  // the red "N"
    // The two marks are upside-down copies in shape, so one point near the wide side and one
    // beside the tip are enough to tell them apart.
    const QImage up = SortMark(false).toImage(), down = SortMark(true).toImage();
    EXPECT_EQ(qAlpha(up.pixel(0, 0)), 0);
    EXPECT_GT(qAlpha(up.pixel(8, 10)), 0);  // wide at the bottom
    EXPECT_EQ(qAlpha(up.pixel(5, 7)), 0);   // narrow at the top
    EXPECT_GT(qAlpha(down.pixel(8, 7)), 0);
    EXPECT_EQ(qAlpha(down.pixel(5, 10)), 0);
}

}  // namespace
}  // namespace browser
