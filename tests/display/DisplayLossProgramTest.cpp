// The engine and the launcher on a private X server that goes away under
// them, as when an X session ends or the connection to a remote display
// breaks. Each must say that the display was lost, in the terminal and in
// "error.log", and end with exit code 4 within seconds: never a crash, never
// a loop that does not end. An engine run that did not reach its last frame
// leaves no log.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "DisplayLossRuns.h"
#include "FakeXServer.h"
#include "PrivateXServer.h"
#include "ProgramFolder.h"

namespace fs = std::filesystem;
using namespace xtest;

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(30);
// After its first connection a program needs a moment for its window.
constexpr auto kWindowSettle = std::chrono::milliseconds(2500);
// The engine's five-second warm-up does not look at the window, so the loss
// is seen only after it.
constexpr auto kEndTimeout = std::chrono::seconds(45);

// A windowed run of the demo at its full length: it is still in its warm-up
// when the display goes.
constexpr const char* kWindowedConfig = "scrmode=0\r\nwindow=1\r\n";

// The two programs that open their window through SDL, with the folders of
// the working folder each needs besides the engine's.
struct WindowProgram {
    const char* program;
    const char* name;
    std::vector<std::string> moreTrees;
};
const WindowProgram kWindowPrograms[] = {
    {TESSARION_ENGINE_PROGRAM, "Tessarion.dat", {}},
    {TESSARION_STARTER_PROGRAM, "Starter", {"IMAGES", "WAVES"}},
};

TEST(DisplayLoss, EngineAndLauncherSayItAndEndWithFour) {
    if (!OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server to lose: Xvfb is not installed (Debian package xvfb)";
    }
    for (const WindowProgram& c : kWindowPrograms) {
        SCOPED_TRACE(c.name);
        const fs::path folder = MakeProgramFolder(TESSARION_RUN_FOLDER, c.moreTrees);
        ASSERT_FALSE(folder.empty());
        const RemovedAtEnd removed{folder};
        std::ofstream(folder / "config.cfg", std::ios::binary) << kWindowedConfig;

        PrivateXServer server;
        ASSERT_EQ(server.Failure(), "");
        const int socketsBefore = OpenSockets(server.Pid());
        const pid_t program = StartOnDisplay(c.program, c.name, folder, server.Display());
        ASSERT_GT(program, 0);
        const bool connected = WaitForConnection(server, socketsBefore, program, kConnectTimeout);
        std::this_thread::sleep_for(kWindowSettle);
        const bool stillRunning = Running(program);
        server.Stop();

        const std::optional<int> status = WaitForEnd(program, kEndTimeout);
        if (!status) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        const std::string errors = ReadFile(folder / "stderr.txt");
        const std::string errorLog = ReadFile(folder / "error.log");
        ASSERT_TRUE(connected && stillRunning)
            << "the program did not get to its window on " << server.Display() << ":\n"
            << errors;
        ASSERT_TRUE(status) << "still running " << kEndTimeout.count()
                            << " s after its display was lost:\n"
                            << errors;
        EXPECT_EQ(Describe(*status), "exit code 4") << errors;
        const std::string said =
            "the display was lost (connection to X display " + server.Display() + " broken)";
        EXPECT_NE(errors.find("ERROR: " + said + "\n"), std::string::npos) << errors;
        EXPECT_NE(errorLog.find("ERROR: " + said + " \n "), std::string::npos) << errorLog;
        EXPECT_FALSE(fs::exists(folder / "data" / "log.llf"));
    }
}

// Started by a script, a shell or a test harness, a program may hold sockets
// it was handed, one of them to an X server that has gone away. Its own
// display is alive: a crash stays the crash it is, not a lost display.
TEST(DisplayLoss, ACrashWithItsDisplayAliveStaysACrash) {
    if (!OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server: Xvfb is not installed (Debian package xvfb)";
    }
    for (const WindowProgram& c : kWindowPrograms) {
        SCOPED_TRACE(c.name);
        const fs::path folder = MakeProgramFolder(TESSARION_RUN_FOLDER, c.moreTrees);
        ASSERT_FALSE(folder.empty());
        const RemovedAtEnd removed{folder};
        std::ofstream(folder / "config.cfg", std::ios::binary) << kWindowedConfig;

        PrivateXServer server;
        ASSERT_EQ(server.Failure(), "");
        FakeXServer gone = FakeXServer::Local(UnusedDisplayNumber());
        const int handedOver = gone.Connect(/*inherited=*/true);
        ASSERT_GE(handedOver, 0);
        const int socketsBefore = OpenSockets(server.Pid());
        const pid_t program = StartOnDisplay(c.program, c.name, folder, server.Display());
        ASSERT_GT(program, 0);
        ::close(handedOver);
        gone.Ends();
        const bool connected = WaitForConnection(server, socketsBefore, program, kConnectTimeout);
        std::this_thread::sleep_for(kWindowSettle);
        const bool stillRunning = Running(program);
        ::kill(program, SIGSEGV);

        const std::optional<int> status = WaitForEnd(program, kEndTimeout);
        if (!status) {
            ::kill(program, SIGKILL);
            ::waitpid(program, nullptr, 0);
        }
        const std::string errors = ReadFile(folder / "stderr.txt");
        ASSERT_TRUE(connected && stillRunning)
            << "the program did not get to its window on " << server.Display() << ":\n"
            << errors;
        ASSERT_TRUE(status) << "still running " << kEndTimeout.count() << " s after SIGSEGV";
        EXPECT_EQ(Describe(*status), "signal " + std::to_string(SIGSEGV)) << errors;
        EXPECT_EQ(errors.find("the display was lost"), std::string::npos) << errors;
        EXPECT_EQ(ReadFile(folder / "error.log").find("the display was lost"), std::string::npos);
    }
}

// The display lost at any moment of start-up: "no display found" and 1
// before the program's first connection, "the display was lost" and 4 from
// then on; never a crash, never Xlib's own words. The engine's and the
// launcher's window and its renderer are made in this time: without the
// watch their GL driver crashes on the dead connection when the loss comes
// some 40 to 120 ms of processor time after the first connection.
constexpr auto kLastMoment = std::chrono::milliseconds(400);
constexpr auto kMomentStep = std::chrono::milliseconds(20);
constexpr size_t kSideBySide = 6;
// Only a program that hangs takes this long, however busy the machine.
constexpr auto kHangTimeout = std::chrono::seconds(120);

fs::path WindowedProgramFolder(const std::vector<std::string>& moreTrees) {
    const fs::path folder = MakeProgramFolder(TESSARION_RUN_FOLDER, moreTrees);
    if (!folder.empty()) std::ofstream(folder / "config.cfg", std::ios::binary) << kWindowedConfig;
    return folder;
}

TEST(DisplayLoss, LostDuringStartUpEndsWithOneOrFour) {
    if (!OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server to lose: Xvfb is not installed (Debian package xvfb)";
    }
    const auto engineFolder = [] { return WindowedProgramFolder({}); };
    const auto launcherFolder = [] { return WindowedProgramFolder({"IMAGES", "WAVES"}); };
    std::vector<LossRun> runs = SpreadOfLosses(TESSARION_ENGINE_PROGRAM, "Tessarion.dat",
                                               engineFolder, kLastMoment, kMomentStep);
    std::vector<LossRun> launcherRuns = SpreadOfLosses(TESSARION_STARTER_PROGRAM, "Starter",
                                                       launcherFolder, kLastMoment, kMomentStep);
    std::move(launcherRuns.begin(), launcherRuns.end(), std::back_inserter(runs));

    RunLosses(runs, kSideBySide, kHangTimeout);
    int wrong = 0;
    const std::string summary = LossSummary(runs, "ERROR", wrong);
    EXPECT_EQ(wrong, 0) << summary;
}

}  // namespace
