// The program started whole in a temporary working folder, as the launcher
// starts it, with and without "-opt1". TESSARION_BROWSER_AUTOCLOSE_MS answers
// its boxes and closes its dialog.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DisplayLossRuns.h"
#include "PrivateXServer.h"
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

// Unattended: no display is needed, and the boxes answer themselves.
QProcessEnvironment UnattendedEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TESSARION_BROWSER_AUTOCLOSE_MS", "100");
    return env;
}

Outcome RunProgram(const std::string& folder, const QStringList& arguments,
                   const QProcessEnvironment& env = UnattendedEnvironment()) {
    QProcess program;
    program.setProgram(TN_BROWSER_PROGRAM);
    program.setArguments(arguments);
    program.setWorkingDirectory(QString::fromStdString(folder));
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

// An X display number that nothing serves here.
QString UnservedDisplay() {
    for (int n = 60000;; ++n) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (!std::filesystem::exists(socket) && !std::filesystem::exists(lock))
            return QString(":%1").arg(n);
    }
}

// Started as over ssh, with no display or one that does not answer, and no
// Qt platform chosen, or one whose display is missing: Qt would abort the
// program. It says what is missing and how to run unattended, and ends with
// 1. A platform without a display, named as Qt takes it (one dash or two,
// the last one counting), is taken as meant.
TEST(Program, WithoutADisplaySaysSoAndEndsWithOne) {
    uitest::App();
    TempFolder folder;
    const struct {
        const char* what;
        QString display;  // empty: none
        QStringList arguments;
        int exitCode;
        QStringList environment = {};  // NAME=value
    } cases[] = {
        {"no display", "", {}, 1},
        {"a display nothing serves", UnservedDisplay(), {"-opt1"}, 1},
        {"the offscreen platform asked for", "", {"-platform", "offscreen"}, 0},
        {"the offscreen platform with two dashes", "", {"--platform", "offscreen"}, 0},
        {"-platform=offscreen, no option of Qt's", "", {"-platform=offscreen"}, 1},
        {"--platform=offscreen, no option of Qt's", "", {"--platform=offscreen"}, 1},
        {"the last platform counts", "", {"-platform", "offscreen", "-platform", "xcb"}, 1},
        {"platforms ending offscreen", "", {}, 0, {"QT_QPA_PLATFORM=wayland;offscreen"}},
        {"a Wayland display nothing serves", "", {}, 1, {"WAYLAND_DISPLAY=none"}},
        {"a Wayland session without a display", "", {}, 1, {"XDG_SESSION_TYPE=wayland"}},
        {"the X platform asked for", "", {}, 1, {"QT_QPA_PLATFORM=xcb"}},
        {"the X platform, its display unserved", UnservedDisplay(), {}, 1, {"QT_QPA_PLATFORM=xcb"}},
        {"the X platform on the command line", "", {"-platform", "xcb"}, 1},
        {"the Wayland platform asked for", "", {}, 1, {"QT_QPA_PLATFORM=wayland"}},
        {"the Wayland platform named", "", {"--platform", "wayland"}, 1, {"WAYLAND_DISPLAY=none"}},
        {"a Wayland platform by another name", "", {}, 1, {"QT_QPA_PLATFORM=wayland-egl"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                                 "XDG_SESSION_TYPE"}) {
            env.remove(name);
        }
        // A Wayland display is looked for here: an empty folder.
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.Path()));
        if (!c.display.isEmpty()) env.insert("DISPLAY", c.display);
        for (const QString& setting : c.environment) {
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        }
        env.insert("TESSARION_BROWSER_AUTOCLOSE_MS", "100");
        const Outcome out = RunProgram(folder.Path(), c.arguments, env);
        EXPECT_TRUE(out.normalExit) << out.errors;
        EXPECT_EQ(out.exitCode, c.exitCode) << out.errors;
        const bool said = out.errors.find("TNResultBrowser: no display found") != std::string::npos;
        EXPECT_EQ(said, c.exitCode == 1) << out.errors;
        if (c.exitCode == 1) {
            EXPECT_NE(out.errors.find("QT_QPA_PLATFORM=offscreen"), std::string::npos);
            EXPECT_NE(out.errors.find("TESSARION_BROWSER_AUTOCLOSE_MS"), std::string::npos);
        }
    }
}

// A platform chosen on purpose that finds no display is named in what the
// browser says, not the display variables: here X answers and Wayland does
// not. Without a choice, the variables are named as before.
TEST(Program, AChosenPlatformThatFindsNoDisplayIsNamed) {
    if (!xtest::OnPath("Xvfb")) {
        GTEST_SKIP() << "no X display to offer: Xvfb is not installed (Debian package xvfb)";
    }
    uitest::App();
    TempFolder folder;
    xtest::PrivateXServer server;
    ASSERT_EQ(server.Failure(), "");
    const QString unserved = UnservedDisplay();
    const struct {
        QStringList environment;  // NAME=value
        QStringList arguments;
        const char* said;
    } cases[] = {
        {{"QT_QPA_PLATFORM=wayland"},
         {},
         "the Qt platform wayland, chosen by QT_QPA_PLATFORM, finds no Wayland display"},
        {{"QT_QPA_PLATFORM=wayland-egl"},
         {"-opt1"},
         "the Qt platform wayland-egl, chosen by QT_QPA_PLATFORM, finds no Wayland display"},
        {{},
         {"--platform", "Wayland"},
         "the Qt platform wayland, chosen by -platform, finds no Wayland display"},
        {{"QT_QPA_PLATFORM=xcb", "DISPLAY=" + unserved},
         {},
         "the Qt platform xcb, chosen by QT_QPA_PLATFORM, finds no X display"},
        {{"QT_QPA_PLATFORM=wayland;xcb:foo", "DISPLAY=" + unserved},
         {},
         "the Qt platforms wayland and xcb, chosen by QT_QPA_PLATFORM, find no display"},
        {{"DISPLAY=" + unserved}, {}, "neither DISPLAY nor WAYLAND_DISPLAY reaches one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.join(' ').toStdString() + " " +
                     c.arguments.join(' ').toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name :
             {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"}) {
            env.remove(name);
        }
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(folder.Path()));
        env.insert("DISPLAY", QString::fromStdString(server.Display()));
        for (const QString& setting : c.environment) {
            env.insert(setting.section('=', 0, 0), setting.section('=', 1));
        }
        env.insert("TESSARION_BROWSER_AUTOCLOSE_MS", "100");
        const Outcome out = RunProgram(folder.Path(), c.arguments, env);
        EXPECT_TRUE(out.normalExit) << out.errors;
        EXPECT_EQ(out.exitCode, 1) << out.errors;
        EXPECT_EQ(out.errors, std::string("TNResultBrowser: no display found (") + c.said +
                                  "); for an unattended run set QT_QPA_PLATFORM=offscreen and "
                                  "TESSARION_BROWSER_AUTOCLOSE_MS=<milliseconds>\n");
    }
}

// A folder where the browser has added the log's run already: started again
// it has nothing to ask and shows its dialog until it is closed.
std::string AddTheLogsRun(const TempFolder& folder) {
    folder.WriteHostFile("data/log.llf", test::WriteLog(uitest::LogRun()));
    const Outcome added = RunProgram(folder.Path(), {});
    EXPECT_EQ(added.exitCode, 0) << added.errors;
    return folder.ReadHostFile("data/Database.tdb");
}

std::string LostText(const std::string& display) {
    return "TNResultBrowser: the display was lost (connection to X display " + display + " broken)";
}

constexpr auto kConnectTimeout = std::chrono::seconds(30);
// The processor clock is measured before the dialog shows.
constexpr auto kDialogSettle = std::chrono::milliseconds(3000);
constexpr auto kEndTimeout = std::chrono::seconds(30);

// Its X server goes away while the dialog waits, as when the session ends:
// Qt would say "The X11 connection broke" and end with 1, or abort. The
// browser says that the display was lost, naming it, on standard error and
// in "error.log", and ends with 4; the database is as it was.
TEST(Program, LosingItsDisplaySaysSoAndEndsWithFour) {
    if (!xtest::OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server to lose: Xvfb is not installed (Debian package xvfb)";
    }
    uitest::App();
    TempFolder folder;
    const std::string database = AddTheLogsRun(folder);
    ASSERT_FALSE(database.empty());
    for (bool abrupt : {false, true}) {
        SCOPED_TRACE(abrupt ? "server killed" : "server ended");
        std::filesystem::remove(folder.HostPath("error.log"));
        xtest::PrivateXServer server;
        ASSERT_EQ(server.Failure(), "");
        const int socketsBefore = xtest::OpenSockets(server.Pid());
        const pid_t program = xtest::StartOnDisplay(TN_BROWSER_PROGRAM, "TNResultBrowser.exe",
                                                    folder.Path(), server.Display());
        ASSERT_GT(program, 0);
        const bool connected =
            xtest::WaitForConnection(server, socketsBefore, program, kConnectTimeout);
        std::this_thread::sleep_for(kDialogSettle);
        const bool stillRunning = xtest::Running(program);
        if (abrupt) {
            server.Kill();
        } else {
            server.Stop();
        }
        const std::optional<int> status = xtest::WaitForEnd(program, kEndTimeout);
        if (!status) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        const std::string errors = folder.ReadHostFile("stderr.txt");
        ASSERT_TRUE(connected && stillRunning)
            << "the browser did not get to its dialog on " << server.Display() << ":\n"
            << errors;
        ASSERT_TRUE(status) << "still running after its display was lost:\n" << errors;
        EXPECT_EQ(xtest::Describe(*status), "exit code 4") << errors;
        EXPECT_NE(errors.find(LostText(server.Display()) + "\n"), std::string::npos) << errors;
        const std::string errorLog = folder.ReadHostFile("error.log");
        EXPECT_NE(errorLog.find(LostText(server.Display()) + " \n "), std::string::npos)
            << errorLog;
        EXPECT_EQ(folder.ReadHostFile("data/Database.tdb"), database);
    }
}

// The display lost at any moment of the browser's start-up: before its first
// connection "no display found" and 1, from then on "the display was lost"
// and 4, never an abort; the database is never touched.
TEST(Program, DisplayLostDuringStartUpEndsWithOneOrFour) {
    if (!xtest::OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server to lose: Xvfb is not installed (Debian package xvfb)";
    }
    uitest::App();
    TempFolder prepared;
    const std::string database = AddTheLogsRun(prepared);
    ASSERT_FALSE(database.empty());
    const auto copyPrepared = [&prepared]() -> std::filesystem::path {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tessarion-browser-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) return {};
        std::error_code ec;
        std::filesystem::copy(prepared.Path(), pattern, std::filesystem::copy_options::recursive,
                              ec);
        return ec ? std::filesystem::path() : std::filesystem::path(pattern);
    };
    std::vector<xtest::LossRun> runs =
        xtest::SpreadOfLosses(TN_BROWSER_PROGRAM, "TNResultBrowser.exe", copyPrepared,
                              std::chrono::milliseconds(400), std::chrono::milliseconds(20));
    for (xtest::LossRun& run : runs) {
        run.keep = [](const std::filesystem::path& folder) {
            return xtest::ReadFile(folder / "data" / "Database.tdb");
        };
    }
    // Only a browser that hangs takes this long, however busy the machine.
    xtest::RunLosses(runs, 6, std::chrono::seconds(120));
    int wrong = 0;
    const std::string summary = xtest::LossSummary(runs, "TNResultBrowser", wrong);
    EXPECT_EQ(wrong, 0) << summary;
    EXPECT_EQ(std::count_if(runs.begin(), runs.end(),
                            [&](const xtest::LossRun& run) { return run.kept != database; }),
              0);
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
