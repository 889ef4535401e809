// The program started whole in a temporary working folder, as the launcher
// starts it, with and without "-opt1". TESSARION_BROWSER_AUTOCLOSE_MS answers
// its boxes and closes its dialog.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <string>

#include "UiTestSupport.h"

namespace browser {
namespace {

struct Outcome {
    int exitCode = -1;
    bool normalExit = false;
    std::string errors;
};

// On a busy machine the clock measurement may find the reference clock
// unsteady, and the browser rightly says so; that notice is no failure of
// what these tests check.
std::string WithoutClockNotice(std::string errors) {
    const std::string notice = "Reference clock instable";
    for (size_t at = errors.find(notice); at != std::string::npos; at = errors.find(notice)) {
        const size_t start = errors.rfind("TNResultBrowser: ", at);
        const size_t end = errors.find('!', at);
        errors.erase(start == std::string::npos ? at : start,
                     (end == std::string::npos ? errors.size() : end + 1) -
                         (start == std::string::npos ? at : start));
    }
    return errors;
}

Outcome RunProgram(const std::string& folder, const QStringList& arguments) {
    QProcess program;
    program.setProgram(TN_BROWSER_PROGRAM);
    program.setArguments(arguments);
    program.setWorkingDirectory(QString::fromStdString(folder));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TESSARION_BROWSER_AUTOCLOSE_MS", "100");
    program.setProcessEnvironment(env);
    program.start();
    Outcome outcome;
    if (!program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        return outcome;
    }
    outcome.exitCode = program.exitCode();
    outcome.normalExit = program.exitStatus() == QProcess::NormalExit;
    outcome.errors = program.readAllStandardError().toStdString();
    return outcome;
}

TEST(Program, ExitsCleanlyWithAndWithoutOpt1) {
    uitest::App();
    TempFolder folder;
    folder.WriteHostFile("data/log.llf", test::WriteLog(uitest::LogRun()));

    Outcome first = RunProgram(folder.Path(), {"-opt1"});
    ASSERT_TRUE(first.normalExit) << first.errors;
    EXPECT_EQ(first.exitCode, 0) << first.errors;
    EXPECT_NE(first.errors.find("TNResultBrowser: Couldn't read:"), std::string::npos);
    EXPECT_EQ(first.errors.find("Internal error"), std::string::npos);

    Outcome second = RunProgram(folder.Path(), {});
    ASSERT_TRUE(second.normalExit) << second.errors;
    EXPECT_EQ(second.exitCode, 0) << second.errors;
    EXPECT_EQ(WithoutClockNotice(second.errors).find("TNResultBrowser: "), std::string::npos)
        << second.errors;

    // The run was added once, with the comment the dialog was given.
    CDatabase database;
    database.Load();
    ASSERT_EQ(database.Count(), 1);
    EXPECT_EQ(database.Entries()[0].Comment, "Date: 2003-21-06");
    EXPECT_EQ(database.Entries()[0].Glintpoints, 7680);
}

size_t Occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// A folder where the database should be: the box at start and the one at the
// exit save say the path and the system's reason, and standard error keeps
// each once.
TEST(Program, FileFailuresReachStandardErrorWithTheReason) {
    uitest::App();
    TempFolder folder;
    std::filesystem::create_directories(folder.HostPath("data/Database.tdb"));

    Outcome run = RunProgram(folder.Path(), {});
    ASSERT_TRUE(run.normalExit) << run.errors;
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    const std::string path = folder.Path() + "/data/Database.tdb";
    EXPECT_EQ(Occurrences(run.errors,
                          "TNResultBrowser: Couldn't read: " + path + " (Is a directory) !\n"),
              1u)
        << run.errors;
    EXPECT_EQ(Occurrences(run.errors,
                          "TNResultBrowser: Couldn't write: " + path + " (Is a directory) !\n"),
              1u)
        << run.errors;
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

}  // namespace
}  // namespace browser
