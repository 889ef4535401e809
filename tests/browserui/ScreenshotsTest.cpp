// Screenshots of the main dialog, each page and the small dialogs for the
// project's documentation. Runs only when TESSARION_SHOTS_DIR names the
// folder to save them in; with TESSARION_SHOTS_LOG naming a benchmark log,
// the main dialog and the timeline are shot once more on that log.

#include <gtest/gtest.h>

#include <QDir>
#include <QMouseEvent>
#include <cstdlib>

#include "AboutDialog.h"
#include "DatabaseList.h"
#include "MainDialog.h"
#include "PropSheet.h"
#include "QtPrompts.h"
#include "TimelinePage.h"
#include "UiTestSupport.h"

namespace browser {
namespace {

using uitest::App;

// Drives the real dialog through its public widgets and saves what QWidget::grab returns as PNG
// files. Both tests first fill a temporary folder, then start and show the dialog, wait until it
// is exposed, and pass it to ShootMainAndPages, which switches tabs and uses Hover to put the
// timeline's pointer on a frame. Save takes the target folder from the environment without
// checking it, so a test has to skip before reaching it when the variable is unset. A failed save
// fails the test but does not stop the remaining shots.
void Save(const QPixmap& pixmap, const QString& name) {
    const QString path = QDir(std::getenv("TESSARION_SHOTS_DIR")).filePath(name);
    EXPECT_TRUE(pixmap.save(path, "PNG")) << path.toStdString();
}

// FrameToX takes an offset from the first visible frame, not an absolute number: with
// m_nFirstFrame at 40, frame 100 is passed as 60. sendEvent delivers the move before it returns,
// so the page has handled it by the time of the grab, and no real pointer is needed.
void Hover(CTimelinePage& page, int frame) {
    const BrowserRect& g = page.Layout().graph;
    QPoint at(page.Model().FrameToX(g, frame - page.Model().m_nFirstFrame), (g.top + g.bottom) / 2);
    QMouseEvent move(QEvent::MouseMove, at, page.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&page, &move);
}

// The names follow the tab order of the sheet, so a reordered tab needs the same change here. Each
// tab gives two files, one of the whole dialog and one of the page alone: prefix "browser-" and i
// = 1 give browser-main-timeline.png and browser-page-timeline.png. Without pages, only the first
// shot and the timeline's two are saved.
void ShootMainAndPages(CMainDLG& dialog, const QString& prefix, bool pages) {
    CPropSheet& sheet = *dialog.PropSheet();
    const char* names[5] = {"results", "timeline", "settings", "details", "system"};
    sheet.setCurrentIndex(0);
    Save(dialog.grab(), prefix + "main.png");
    for (int i = 0; i < 5; ++i) {
        if (!pages && i != 1) continue;
        sheet.setCurrentIndex(i);
        if (i == 1) Hover(*sheet.TimelinePage(), 100);
        QApplication::processEvents();
        Save(dialog.grab(), prefix + "main-" + names[i] + ".png");
        Save(sheet.widget(i)->grab(), prefix + "page-" + names[i] + ".png");
    }
}

TEST(Screenshots, MainDialogPagesAndDialogs) {
    if (!std::getenv("TESSARION_SHOTS_DIR")) GTEST_SKIP() << "TESSARION_SHOTS_DIR not set";
    App();
    TempFolder folder;
    std::vector<CBenchEntry> runs = uitest::ThreeRuns();
    runs.push_back(uitest::Run("Delta CPU", 1400, 80.0f));
    runs.back().Settings.Screen_X_Size = 1024;
    runs.back().Settings.Screen_Y_Size = 768;
    uitest::WriteFixture(runs);
    CQtPrompts prompts;
    // Created before Start, because a modal box opened there would otherwise wait for a user.
    uitest::ModalAnswerer answer;
    answer.comment = "My first run";
    CMainDLG dialog(folder.Path(), true);
    dialog.Start();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    CDatabaseList& list = *dialog.DatabaseList();
    list.OnFilter();  // every entry
    list.selectRow(2);
    CTimelinePage& timeline = *dialog.PropSheet()->TimelinePage();
    timeline.MinMaxBox()->click();
    ShootMainAndPages(dialog, "browser-", true);

    CAboutDLG about(nullptr);
    // show() returns at once, where exec() would block the test until someone closed the dialog.
    about.show();
    Save(about.grab(), "browser-about.png");
    CCommentDLG comment(nullptr);
    comment.m_strComment = "Date: 2003-21-06";
    comment.m_bNewResult = true;
    comment.show();
    Save(comment.grab(), "browser-comment.png");
    CCpuFreqDLG clock(nullptr);
    clock.m_nFrequency = 2400;
    clock.show();
    Save(clock.grab(), "browser-cpufreq.png");
}

TEST(Screenshots, TheEnginesLog) {
    const char* log = std::getenv("TESSARION_SHOTS_LOG");
    if (!std::getenv("TESSARION_SHOTS_DIR") || !log) {
        GTEST_SKIP() << "TESSARION_SHOTS_DIR or TESSARION_SHOTS_LOG not set";
    }
    App();
    TempFolder folder;
    auto bytes = tnfs::ReadUserPickedFile(log, size_t{16} << 20);
    ASSERT_TRUE(bytes) << log;
    tnfs::MakeFolder("data");
    ASSERT_TRUE(tnfs::WriteWholeFile("data\\log.llf", *bytes));
    // The scene file is optional: if it is unset or can't be read, the shots go on without it.
    // With no scene name given, it lands in scn\demo\demo.sdf, and the folders are made parent
    // first.
    if (const char* parts = std::getenv("TESSARION_SHOTS_SDF")) {
        if (auto sdf = tnfs::ReadUserPickedFile(parts, size_t{1} << 20)) {
            const std::string name = std::getenv("TESSARION_SHOTS_SCENE")
                                         ? std::getenv("TESSARION_SHOTS_SCENE")
                                         : "demo";
            tnfs::MakeFolder("scn");
            tnfs::MakeFolder("scn\\" + name);
            tnfs::WriteWholeFile("scn\\" + name + "\\" + name + ".sdf", *sdf);
        }
    }
    CQtPrompts prompts;
    uitest::ModalAnswerer answer;
    answer.comment = "Engine run on this machine";
    CMainDLG dialog(folder.Path(), true);
    dialog.Start();
    // Stops here if the session holds no run of its own, since the shots would then not show the
    // log.
    ASSERT_TRUE(dialog.Session().m_bYourData) << "the log was not read";
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.PropSheet()->TimelinePage()->MinMaxBox()->click();
    ShootMainAndPages(dialog, "browser-engine-", false);
}

}  // namespace
}  // namespace browser
