#pragma once
// Shared pieces of the dialog tests: the Qt application, a fixture working
// folder (database, log and scene parts made by the core's writers), and an
// answerer that deals with every modal box or dialog the way a user would.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "BrowserTestSupport.h"
#include "CommentDialog.h"
#include "CpuFreqDialog.h"
#include "Database.h"
#include "TempFolder.h"

namespace browser::uitest {

inline QApplication& App() {
    static int argc = 1;
    static char name[] = "browserui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// A run of `frames` frames around `meanTime` ms with a slow wave and a dip,
// made into a complete result.
inline CBenchEntry Run(const std::string& cpu, int mhz, float meanTime, int frames = 250,
                       float wave = 0.25f) {
    CBenchEntry e = test::SampleEntry(meanTime, 4);
    e.FramesRendered = frames;
    e.FrameTimes.Clear();
    double sum = 0;
    for (int i = 0; i < frames; ++i) {
        double t = meanTime * (1.0 + wave * std::sin(i * 0.05) + (i % 97 == 13 ? 0.4 : 0.0));
        e.FrameTimes[static_cast<size_t>(i)] = static_cast<float>(t);
        sum += t;
    }
    e.AllFrameTime = static_cast<float>(sum);
    e.AllVGATime = static_cast<float>(sum * 0.05);
    e.CalcFrameRates();
    e.Settings = {0, 32, 0, 1, 1, 0, 640, 480, 0, "demo"};  // as the fixture log's settings
    e.Glintpoints = CalcGlintpoints(640, 480, e.AvgFPS);
    e.SystemInfo.CpuName = cpu;
    e.SystemInfo.ClockMHz = mhz;
    e.Comment = cpu + " run";
    return e;
}

// The fixture log's values: 640 × 480, shadows and reflections, scene "demo",
// 250 frames of about 40 ms (score 7680).
inline test::LogValues LogRun() {
    test::LogValues v;
    v.timeline.clear();
    for (int i = 0; i < 250; ++i) {
        int wave = static_cast<int>(600 * std::sin(i * 0.08));
        v.timeline.push_back(static_cast<uint32_t>(4000 + wave));
    }
    v.allFrameTime = 10000;
    return v;
}

// Writes the database with the given entries through the core, the log
// (unless `withLog` is false) and the scene parts of "demo".
inline void WriteFixture(const std::vector<CBenchEntry>& entries, bool withLog = true) {
    CDatabase database;
    for (const CBenchEntry& e : entries) database.AddEntry(e);
    if (!database.Save()) throw std::runtime_error("fixture database not written");
    if (withLog) tnfs::WriteWholeFile("data\\log.llf", test::WriteLog(LogRun()));
    tnfs::MakeFolder("scn");
    tnfs::MakeFolder("scn\\demo");
    tnfs::WriteWholeFile("scn\\demo\\demo.sdf",
                         "[ScenePart]\r\nFirstFrame=0\r\nLastFrame=59\r\nName=Entrance\r\n"
                         "[ScenePart]\r\nFirstFrame=60\r\nLastFrame=149\r\nName=Mirror hall\r\n"
                         "[ScenePart]\r\nFirstFrame=150\r\nLastFrame=249\r\nName=Glass dome\r\n");
}

inline std::vector<CBenchEntry> ThreeRuns() {
    return {Run("Alpha CPU", 2400, 30.0f), Run("Beta CPU", 1795, 55.0f),
            Run("Gamma CPU", 3600, 20.0f)};
}

// Answers every modal box or dialog as it appears, and remembers what it saw.
class ModalAnswerer {
  public:
    ModalAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
        timer_.start();
    }

    // Questions are answered yes while this is set.
    bool yes = true;
    // Typed into the comment dialog before OK; nothing: Escape.
    std::optional<QString> comment;
    // Typed into the clock dialog, one per appearance, each confirmed with
    // OK; none left: Escape.
    std::deque<QString> frequencies;
    // Chosen in the file dialog; empty: cancel.
    QString file;

    std::vector<std::string> messages;
    std::vector<QString> commentTitles;
    std::vector<QString> commentsShown;
    int dialogsRejected = 0;

  private:
    // The answer is given from the event loop, not from the timer: an answer
    // can open another box, whose loop must see the timer again.
    void Tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || pending_) return;
        pending_ = true;
        QTimer::singleShot(0, [this, target = QPointer<QWidget>(modal)] {
            pending_ = false;
            if (target && target == QApplication::activeModalWidget()) Answer(target);
        });
    }

    void Answer(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages.push_back(box->text().toStdString());
            QAbstractButton* button = box->button(yes ? QMessageBox::Yes : QMessageBox::No);
            if (!button) button = box->button(QMessageBox::Ok);
            button->click();
        } else if (auto* dialog = qobject_cast<CCommentDLG*>(modal)) {
            commentTitles.push_back(dialog->windowTitle());
            commentsShown.push_back(dialog->CommentEdit()->text());
            if (comment) {
                dialog->CommentEdit()->selectAll();
                QTest::keyClicks(dialog->CommentEdit(), *comment);
                QTest::keyClick(dialog->CommentEdit(), Qt::Key_Return);
            } else {
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        } else if (auto* dialog = qobject_cast<CCpuFreqDLG*>(modal)) {
            if (frequencies.empty()) {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else {
                dialog->FrequencyEdit()->selectAll();
                QTest::keyClicks(dialog->FrequencyEdit(), frequencies.front());
                frequencies.pop_front();
                QTest::keyClick(dialog->FrequencyEdit(), Qt::Key_Return);
            }
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                // Typed into the name field, as a user would.
                auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
                if (name) name->setText(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            ++dialogsRejected;
            dialog->reject();
        }
    }

    QTimer timer_;
    bool pending_ = false;
};

}  // namespace browser::uitest
