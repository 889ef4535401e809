// The main dialog built on a fixture database and log: the rows, the comment
// asked at start, a selection and a tick updating the pages, the buttons,
// the list's menu, and the end of a run after an internal error.

#include <gtest/gtest.h>

#include <QStyle>
#include <QStyleOptionViewItem>

#include "DatabaseList.h"
#include "DetailsPage.h"
#include "MainDialog.h"
#include "PropSheet.h"
#include "QtPrompts.h"
#include "ResultsPage.h"
#include "SettingsPage.h"
#include "SystemPage.h"
#include "TimelinePage.h"
#include "TopLevel.h"
#include "UiTestSupport.h"

namespace browser {
namespace {

using uitest::App;
using uitest::ModalAnswerer;

// Runs the main dialog on a database and a log written to a temporary folder, and works it with
// mouse clicks, keys and menu actions. Browser prepares the folder, the processor probe from
// Machine, the prompts and the answerer, then starts and shows the dialog; ThreeRunBrowser fills
// it with three runs. Clicks in the list change the session's base and reference ids, and the
// tests then compare the pages, the scores and the database with them. Answers for modal boxes are
// set before the action that opens the box, as the answerer replies while that action is still
// running.
test::FakeProbe Machine() {
    test::FakeProbe p;
    p.Set(0, {1, 0x746E6543, 0x736C7561, 0x48727561});  // "CentaurHauls"
    return p;
}

// A started main dialog on the fixture, shown on the offscreen screen.
struct Browser {
    // The members already exist when this body runs, so the fixture goes into the temporary
    // folder. The owner is set before Start(), which can itself ask for a comment or report a
    // missing log. Waiting for exposure makes sure the list is laid out before a test asks for
    // cell positions.
    explicit Browser(const std::vector<CBenchEntry>& entries, bool withLog = true) {
        uitest::WriteFixture(entries, withLog);
        dialog = std::make_unique<CMainDLG>(folder.Path(), false, &probe);
        prompts.SetOwner(dialog.get());
        dialog->Start();
        dialog->show();
        dialog->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    CDatabaseList& List() { return *dialog->DatabaseList(); }
    CPropSheet& Sheet() { return *dialog->PropSheet(); }
    CDatabase& Db() { return dialog->Session().Database(); }
    // Rows change with sorting and filtering while ids stay, so tests that sort compare ids.
    int32_t IdOfRow(int row) { return List().Model().Rows()[static_cast<size_t>(row)].id; }
    // The position is in viewport coordinates, so the clicks go to the list's viewport and not to
    // the list itself.
    QPoint CellCentre(int row, int column) {
        return List().visualRect(List().model()->index(row, column)).center();
    }
    // Asks the style where it draws the check box, because a click elsewhere in the cell selects
    // the row instead of ticking it. The option must announce a check indicator, or the style
    // reserves no place for one.
    QPoint CheckBoxOf(int row) {
        QStyleOptionViewItem option;
        option.initFrom(&List());
        option.rect = List().visualRect(List().model()->index(row, 0));
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        return List()
            .style()
            ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &List())
            .center();
    }

    QApplication& app = App();  // before the answerer's timer
    TempFolder folder;
    test::FakeProbe probe = Machine();
    CQtPrompts prompts;
    ModalAnswerer answer;
    // Declared last and therefore destroyed first, while the probe it points to, the prompts and
    // the folder still exist. It is a pointer because the fixture has to be written before the
    // dialog is built.
    std::unique_ptr<CMainDLG> dialog;
};

// The fixture's three runs and the log's result (its comment dialog left
// with Escape).
struct ThreeRunBrowser : Browser {
    ThreeRunBrowser() : Browser(uitest::ThreeRuns()) {}
};

// Builds the dialog by hand instead of through Browser, whose constructor already runs Start() and
// would leave no chance to set the comment typed into the box.
TEST(MainDialog, StartAddsTheLogResultWithTheCommentTypedAndShowsTheRows) {
    App();
    TempFolder folder;
    uitest::WriteFixture(uitest::ThreeRuns());
    test::FakeProbe probe = Machine();
    CQtPrompts prompts;
    ModalAnswerer answer;
    answer.comment = "typed by the test";
    CMainDLG dialog(folder.Path(), true, &probe);
    dialog.Start();

    ASSERT_EQ(answer.commentTitles.size(), 1u);
    EXPECT_EQ(answer.commentTitles[0], "New benchmark result found - Please enter a short comment");
    // The box opens with the comment proposed for the log's result; the typed text then replaces
    // it in the stored entry.
    EXPECT_EQ(answer.commentsShown[0], "Date: 2003-21-06");
    EXPECT_TRUE(answer.messages.empty());
    const CDatabase& db = dialog.Session().Database();
    // Three fixture runs plus the result read from the log, which is added at the end.
    ASSERT_EQ(db.Count(), 4);
    EXPECT_EQ(db.Entries()[3].Comment, "typed by the test");
    EXPECT_TRUE(db.Entries()[3].IsNew);

    // The filter is on and every fixture run has Your System's settings.
    CDatabaseList& list = *dialog.DatabaseList();
    ASSERT_EQ(list.RowCount(), 4);
    const char* expected[4][8] = {
        {"001/004 ", "demo", "Alpha CPU", "2400", "640 x   480", "", "512", "Alpha CPU run"},
        {"002/004 ", "demo", "Beta CPU", "1800", "640 x   480", "", "512", "Beta CPU run"},
        {"003/004 ", "demo", "Gamma CPU", "3600", "640 x   480", "", "512", "Gamma CPU run"},
        {"004/004 ", "demo", "", "", "640 x   480", "25.00", "", "typed by the test"}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 8; ++column) {
            // An empty string in the table means that the cell is not checked, not that it must be
            // empty.
            if (*expected[row][column] == '\0') continue;
            EXPECT_EQ(list.CellText(row, column).toStdString(), expected[row][column])
                << row << "," << column;
        }
    }
    EXPECT_EQ(list.model()->headerData(3, Qt::Horizontal).toString(), "~MHz");
    EXPECT_EQ(list.Header()->SortColumn(), 0);  // sorted by entry, ascending
    // The log's result is new but not ticked: at the start the base is Your System, which has no
    // tick in the list.
    EXPECT_FALSE(list.RowChecked(3));

    EXPECT_EQ(dialog.windowTitle(), "TNResultBrowser V3.07");
    // This is the score of the log's result; started without a log, the dialog shows 0 here. The
    // reference score is 0 because no row is selected yet.
    EXPECT_EQ(dialog.Session().ScoreText(), "7680");
    EXPECT_EQ(dialog.RefScoreText(), "0");
    EXPECT_TRUE(dialog.Button(1053)->isEnabled());
    EXPECT_TRUE(dialog.Button(1055)->isEnabled());
    EXPECT_TRUE(dialog.Session().m_bOpt1);

    // The score is painted into its frame.
    dialog.show();
    QImage shot = dialog.grab().toImage();
    int dark = 0;
    const QRect score = dialog.ScoreRect();
    // bottom() and right() of a QRect name the last pixel inside it, hence the comparison with <=.
    for (int y = score.top(); y <= score.bottom(); ++y) {
        for (int x = score.left(); x <= score.right(); ++x) dark += qGray(shot.pixel(x, y)) < 60;
    }
    // Frame and background alone should have few dark pixels, so more than 40 show that digits
    // were drawn.
    EXPECT_GT(dark, 40);
}

TEST(MainDialog, SelectingAndTickingRowsUpdatesThePages) {
    ThreeRunBrowser b;
    CDatabaseList& list = b.List();
    // Copies, so the expected values do not depend on what the clicks do to the database. Row and
    // entry index agree here because the list is still sorted by entry.
    const CBenchEntry beta = b.Db().Entries()[1];
    const CBenchEntry gamma = b.Db().Entries()[2];

    // Clicking a row makes it the reference.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b.CellCentre(1, 3));
    ASSERT_EQ(b.dialog->Session().m_nRefID, beta.ID);
    EXPECT_TRUE(list.RowSelected(1));
    EXPECT_EQ(b.dialog->RefScoreText().toInt(), beta.Glintpoints);
    CResultsPage& results = *b.Sheet().ResultsPage();
    // The page shows two decimals, so the expected rate is rounded in the same way before it is
    // turned into text.
    EXPECT_EQ(results.ValueText(true, 0).toStdString(),
              FloatFieldText(RoundDecimals(beta.AvgFPS, 2)));
    // Three figures are compared for two systems, which makes six bars.
    EXPECT_EQ(results.Bars().size(), 6u);
    EXPECT_EQ(b.Sheet().SystemPage()->CellText(0, 2), "Beta CPU");
    // The page shows the exact clock, while the list shows the same 1795 rounded to 1800.
    EXPECT_EQ(b.Sheet().SystemPage()->CellText(2, 2), "1795 ");
    EXPECT_EQ(b.Sheet().SettingsPage()->CellText(1, 2), "640 x 480 x 32");
    EXPECT_EQ(b.Sheet().DetailsPage()->CellText(2, 6), "100.00");
    EXPECT_TRUE(b.Sheet().TimelinePage()->Model().m_bHasReference);

    // Ticking another row makes it the base; the reference stays.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b.CheckBoxOf(2));
    ASSERT_EQ(b.dialog->Session().m_nBaseID, gamma.ID);
    // A click on the check box must not move the selection, or base and reference could not be
    // chosen independently.
    EXPECT_EQ(b.dialog->Session().m_nRefID, beta.ID);
    EXPECT_TRUE(list.RowChecked(2));
    EXPECT_TRUE(list.RowSelected(1));
    EXPECT_EQ(results.BaseLabel(0), "Base System");
    EXPECT_EQ(b.Sheet().SettingsPage()->HeaderText(1), "Base System");
    EXPECT_EQ(b.Sheet().DetailsPage()->HeaderText(1), "Base [ms]");
    EXPECT_EQ(b.Sheet().SystemPage()->CellText(0, 1), "Gamma CPU");
    EXPECT_EQ(b.dialog->Session().ScoreText(), std::to_string(gamma.Glintpoints));

    // Ticking a third row clears the second tick.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b.CheckBoxOf(0));
    EXPECT_TRUE(list.RowChecked(0));
    EXPECT_FALSE(list.RowChecked(2));

    // Clearing the tick returns to Your System and switches the filter off,
    // with a note shown once.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b.CheckBoxOf(0));
    EXPECT_EQ(b.dialog->Session().m_nBaseID, 0);
    EXPECT_FALSE(b.Db().m_bFilter);
    ASSERT_EQ(b.answer.messages.size(), 1u);
    // rfind with start position 0 tests only whether the message begins with this text, so the
    // rest of the wording may change.
    EXPECT_EQ(b.answer.messages[0].rfind("The filter was deactivated", 0), 0u);
    EXPECT_EQ(results.BaseLabel(0), "Your System");
    // Base id 0 stands for Your System, so the score of the log's result is back.
    EXPECT_EQ(b.dialog->Session().ScoreText(), "7680");

    // Keyboard: Space ticks the current row.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Space);
    // The ticks on rows 2 and 0 did not move the current row, so Space acts on beta, the row
    // clicked first. Beta is now both base and reference.
    EXPECT_EQ(b.dialog->Session().m_nBaseID, beta.ID);

    // Column clicks re-sort; the marks follow; selection and tick stay.
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list.horizontalHeader()->sectionViewportPosition(5) + 10, 5));
    // A click on a new column sorts upwards, and a second click on the same column turns the order
    // round.
    EXPECT_EQ(list.Header()->SortColumn(), 5);
    EXPECT_FALSE(list.Header()->SortDescending());
    EXPECT_EQ(list.CellText(0, 2), "Beta CPU");  // slowest first
    QTest::mouseClick(list.horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(list.horizontalHeader()->sectionViewportPosition(5) + 10, 5));
    EXPECT_TRUE(list.Header()->SortDescending());
    EXPECT_EQ(list.CellText(0, 2), "Gamma CPU");
    // Selection and tick belong to the entry, not to the row number: beta must carry both wherever
    // the sort has put it, and no other row may carry either.
    for (int row = 0; row < list.RowCount(); ++row) {
        EXPECT_EQ(list.RowSelected(row), b.IdOfRow(row) == beta.ID);
        EXPECT_EQ(list.RowChecked(row), b.IdOfRow(row) == beta.ID);
    }

    // A click on a row's entry cell, then one on its check box: one tick.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b.CellCentre(0, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, b.CheckBoxOf(0));
    EXPECT_TRUE(list.RowChecked(0));
    // After the descending sort row 0 is gamma. The first click made it the reference, the second
    // one the base.
    EXPECT_EQ(b.dialog->Session().m_nBaseID, gamma.ID);
    EXPECT_EQ(b.dialog->Session().m_nRefID, gamma.ID);
}

// The darkest grey inside a box's border: the ink of its figure.
int DarkestInk(QWidget& box) {
    // Three pixels are skipped on each side so that a dark border is not taken for ink. The search
    // starts at white, so a box too small to have an inside gives 255.
    const QImage shot = box.grab().toImage();
    int darkest = 255;
    for (int y = 3; y < shot.height() - 3; ++y) {
        for (int x = 3; x < shot.width() - 3; ++x)
            darkest = std::min(darkest, qGray(shot.pixel(x, y)));
    }
    return darkest;
}

// The figures beside the bars and the reference's score read in the normal
// text colour, and typing into them changes nothing.
TEST(MainDialog, ValueBoxesReadInTheTextColourAndTakeNoTyping) {
    ThreeRunBrowser b;
    // A reference has to be selected first; otherwise its boxes would have no figure of a run to
    // look at.
    QTest::mouseClick(b.List().viewport(), Qt::LeftButton, {}, b.CellCentre(1, 3));
    CResultsPage& results = *b.Sheet().ResultsPage();
    std::vector<std::pair<std::string, QLineEdit*>> boxes = {{"1021", b.dialog->RefScoreBox()}};
    for (int k = 0; k < 3; ++k) {
        boxes.emplace_back("base " + std::to_string(k), results.ValueBox(false, k));
        boxes.emplace_back("reference " + std::to_string(k), results.ValueBox(true, k));
    }
    for (auto& [name, box] : boxes) {
        // The boxes must be read-only but not disabled, since Qt normally paints the text of a
        // disabled field paler and the ink test below would fail.
        EXPECT_TRUE(box->isEnabled()) << name;
        EXPECT_TRUE(box->isReadOnly()) << name;
        EXPECT_LT(DarkestInk(*box), 80) << name;
        const QString figure = box->text();
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClicks(box, "12");
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), figure) << name;
    }
}

TEST(MainDialog, ButtonCommands) {
    const std::vector<CBenchEntry> runs = uitest::ThreeRuns();
    // The first run appears twice, so removing duplicates has exactly one entry to take: 4 become
    // 3.
    Browser b({runs[0], runs[1], runs[0]});
    ASSERT_EQ(b.Db().Count(), 4);  // with the log's result

    QTest::mouseClick(b.dialog->Button(1053), Qt::LeftButton);
    EXPECT_EQ(b.answer.messages.back(), "1 Entry(s) removed !");
    EXPECT_EQ(b.Db().Count(), 3);
    EXPECT_EQ(b.List().RowCount(), 3);

    QTest::mouseClick(b.dialog->Button(1049), Qt::LeftButton);
    EXPECT_EQ(b.answer.messages.back(), "No update page has been set up for this version.");

    // Import through the file dialog, without and with duplicates.
    {
        CDatabase other;
        // One run that the database still holds and one that it lacks. The first import therefore
        // adds one entry, 3 to 4; with duplicates allowed the second adds both, 4 to 6.
        other.AddEntry(runs[0]);
        other.AddEntry(runs[2]);
        tnfs::MakeFolder("elsewhere");
        ASSERT_TRUE(tnfs::WriteWholeFile("elsewhere\\other.tdb", other.Serialize()));
    }
    // The file was written under a path with a backslash, but the file dialog returns a path of
    // the host system, so the answer is converted.
    b.answer.file = QString::fromStdString(b.folder.HostPath("elsewhere/other.tdb"));
    QTest::mouseClick(b.dialog->Button(1052), Qt::LeftButton);
    EXPECT_EQ(b.answer.messages.back(), "1 Entry(s) imported !");
    EXPECT_EQ(b.List().RowCount(), 4);
    QTest::mouseClick(b.dialog->ImportDuplicateBox(), Qt::LeftButton);
    EXPECT_TRUE(b.dialog->Session().m_bImportDuplicate);
    QTest::mouseClick(b.dialog->Button(1052), Qt::LeftButton);
    EXPECT_EQ(b.answer.messages.back(), "2 Entry(s) imported !");
    EXPECT_EQ(b.Db().Count(), 6);
    // The number of messages is kept because the last text alone would not show whether another
    // box had appeared.
    const size_t shown = b.answer.messages.size();
    b.answer.file.clear();  // cancelled: no box
    QTest::mouseClick(b.dialog->Button(1052), Qt::LeftButton);
    EXPECT_EQ(b.answer.messages.size(), shown);

    // Clear Database asks first; afterwards both database buttons are off.
    b.answer.yes = false;
    QTest::mouseClick(b.dialog->Button(1055), Qt::LeftButton);
    EXPECT_EQ(b.answer.messages.back(), "Are you sure ?");
    EXPECT_EQ(b.Db().Count(), 6);
    b.answer.yes = true;
    // The button gets the focus and is then switched off by its own command, so the focus has to
    // move on; it is expected on Exit.
    b.dialog->Button(1055)->setFocus();
    QTest::mouseClick(b.dialog->Button(1055), Qt::LeftButton);
    EXPECT_EQ(b.Db().Count(), 0);
    EXPECT_EQ(b.List().RowCount(), 0);
    EXPECT_FALSE(b.dialog->Button(1053)->isEnabled());
    EXPECT_FALSE(b.dialog->Button(1055)->isEnabled());
    EXPECT_EQ(b.dialog->focusWidget(), b.dialog->Button(1));

    // About runs its dialog; Exit saves.
    QTest::mouseClick(b.dialog->Button(1047), Qt::LeftButton);
    EXPECT_EQ(b.answer.dialogsRejected, 1);
    QTest::mouseClick(b.dialog->Button(1), Qt::LeftButton);
    EXPECT_FALSE(b.dialog->isVisible());
    // A second database object reads the file back, so the check covers what Exit wrote and not
    // what is in memory.
    CDatabase saved;
    saved.Load();
    EXPECT_EQ(saved.Count(), 0);
    // A count of zero alone would not show that an empty database was written, so the file itself
    // must be there too.
    EXPECT_TRUE(b.folder.HostExists("Data/Database.tdb"));
}

TEST(MainDialog, ListMenuCommands) {
    ThreeRunBrowser b;
    CDatabaseList& list = b.List();
    {
        QMenu menu;
        list.PopulateMenu(menu);
        auto actions = menu.actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), "Filter by settings of Your/Base system");
        EXPECT_TRUE(actions[0]->isChecked());
        EXPECT_EQ(actions[1]->text(), "Edit comment of selected entry");
        EXPECT_EQ(actions[2]->text(), "Edit CPU-Frequency");
        EXPECT_EQ(actions[3]->text(), "Remove selected entry");
        // Without a selection the three commands for an entry are off; the filter, which needs no
        // entry, stays available.
        for (int i = 1; i < 4; ++i) EXPECT_FALSE(actions[i]->isEnabled()) << i;
    }
    list.selectRow(0);
    const int32_t id = b.IdOfRow(0);
    ASSERT_EQ(b.dialog->Session().m_nRefID, id);
    // The state of the actions is fixed when the menu is filled, so a new menu is needed after the
    // selection.
    QMenu menu;
    list.PopulateMenu(menu);
    auto actions = menu.actions();
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(actions[i]->isEnabled()) << i;

    b.answer.comment = "edited";
    actions[1]->trigger();
    EXPECT_EQ(b.answer.commentTitles.back(), "Please enter a short comment");
    EXPECT_EQ(b.answer.commentsShown.back(), "Alpha CPU run");
    // One edit has to reach three places: the row shown, the entry in the database and the
    // session's own reference entry.
    EXPECT_EQ(list.CellText(0, 7), "edited");
    EXPECT_EQ(b.Db().GetEntryPtrByID(id)->Comment, "edited");
    EXPECT_EQ(b.dialog->Session().m_RefEntry.Comment, "edited");

    // Letters are refused and the dialog stays open for a number.
    b.answer.frequencies = {"fast", "2005"};
    actions[2]->trigger();
    EXPECT_EQ(b.answer.messages.back(), "Please enter a whole number.");
    // The list rounds to tens, so 2005 reads 2010, while the system page keeps the exact number.
    EXPECT_EQ(list.CellText(0, 3), "2010");
    EXPECT_EQ(b.Sheet().SystemPage()->CellText(2, 2), "2005 ");

    actions[0]->trigger();
    EXPECT_FALSE(b.Db().m_bFilter);

    const int before = b.Db().Count();
    actions[3]->trigger();
    EXPECT_EQ(b.answer.messages.back(), "Are you sure ?");
    EXPECT_EQ(b.Db().Count(), before - 1);
    // The removed entry was also the reference, so list and session must both drop its id; -1
    // means that there is none.
    EXPECT_EQ(list.Model().m_nSelID, -1);
    EXPECT_EQ(b.dialog->Session().m_nRefID, -1);
    EXPECT_EQ(b.dialog->RefScoreText(), "0");
}

TEST(MainDialog, StartedWithoutALogShowsNoBaseData) {
    std::vector<CBenchEntry> one = {uitest::ThreeRuns()[0]};
    Browser b(one, false);
    EXPECT_TRUE(b.answer.commentTitles.empty());
    ASSERT_EQ(b.answer.messages.size(), 1u);
    // The message names the log by its full path on the host system.
    EXPECT_EQ(b.answer.messages[0], "Couldn't read: " + b.folder.HostPath("Data/log.llf") + " !");
    EXPECT_EQ(b.dialog->Session().ScoreText(), "0");
    EXPECT_TRUE(b.Sheet().ResultsPage()->Bars().empty());
    EXPECT_EQ(b.Sheet().SettingsPage()->CellText(2, 1), "N/A");
    EXPECT_EQ(b.Sheet().SystemPage()->CellText(7, 1), "N/A");
    // A single entry is enough for Clear Database, while the button that removes duplicates stays
    // off here.
    EXPECT_FALSE(b.dialog->Button(1053)->isEnabled());
    EXPECT_TRUE(b.dialog->Button(1055)->isEnabled());
}

TEST(MainDialog, AnInternalErrorEndsTheRunWithoutSaving) {
    ThreeRunBrowser b;
    bool ended = false;
    // The replacement only sets a flag, so the test can go on after the error. It refers to a
    // local variable and is therefore taken out again right after the call.
    SetEndRunAction([&] { ended = true; });
    // The id 4242 leads to an internal error in SetBenchData. RunGuarded keeps it as the pending
    // error and calls the end action instead of passing it on to the test.
    RunGuarded([&] { b.dialog->OnSelectionChanged(0, 4242); });
    SetEndRunAction(nullptr);
    EXPECT_TRUE(ended);
    ASSERT_TRUE(FatalErrorPending());
    // The fixture's own file is removed first; only then does its absence after accept() prove
    // that nothing was saved.
    std::filesystem::remove(b.folder.HostPath("Data/Database.tdb"));
    b.dialog->accept();  // no save while the run ends
    EXPECT_FALSE(b.folder.HostExists("Data/Database.tdb"));
    // Taking the error also clears the pending state, which would otherwise remain for tests that
    // run later in the same process.
    std::optional<CError> error = TakeFatalError();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Message(), "Internal error: CMainDLG::SetBenchData #02 !");
    EXPECT_FALSE(FatalErrorPending());
}

}  // namespace
}  // namespace browser
