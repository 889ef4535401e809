// The watch over a program's X display, with a stand-in for the server: a
// socket where a server of the display listens, whose connections the test
// closes as a dying server does. A crash on the dead connection ends the
// program with the message and exit code 4; any other crash stays the crash
// it was.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "DisplayLoss.h"
#include "FakeXServer.h"
#include "TempFolder.h"

namespace {

using xtest::FakeXServer;

void Fault() {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
}

// What a program does with a connection that kills it once the server is
// gone: a write (SIGPIPE), or anything after a library took a failed reply
// for a good one.
void WriteTo(int connection) {
    const char request = 0;
    (void)!::write(connection, &request, 1);
}

const int kDisplay = xtest::UnusedDisplayNumber();
const std::string kDisplayName = ":" + std::to_string(kDisplay);

std::string LostLine(const std::string& display) {
    return "ERROR: the display was lost (connection to X display " + display + " broken)";
}

// The line as a death test's pattern (its parentheses and dots escaped).
std::string Pattern(const std::string& text) {
    std::string pattern;
    for (char c : text) {
        if (std::strchr("().*+?[]{}|^$\\", c)) pattern += '\\';
        pattern += c;
    }
    return pattern;
}

TEST(DisplayLoss, AClosedConnectionIsFoundOnlyWhenItLedToAnXServer) {
    const struct {
        const char* what;
        bool otherService;
        bool serverEnds;
        bool closed;
    } cases[] = {
        {"an X server that went away", false, true, true},
        {"an X server that runs", false, false, false},
        {"another service that went away", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeXServer server = FakeXServer::Local(kDisplay, c.otherService);
        const int connection = server.Connect();
        ASSERT_GE(connection, 0);
        if (c.serverEnds) server.Ends();
        EXPECT_EQ(XConnectionClosedByServer(), c.closed);
        ::close(connection);
    }
}

TEST(DisplayLoss, ACrashOnTheDeadConnectionSaysSoAndEndsWithFour) {
    TempFolder folder;
    const struct {
        const char* what;
        void (*crash)(int connection);
    } cases[] = {
        {"a fault", [](int) { Fault(); }},
        {"an abort", [](int) { std::abort(); }},
        {"a write to it", WriteTo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(folder.HostPath("error.log").c_str());
        EXPECT_EXIT(
            {
                FakeXServer server = FakeXServer::Local(kDisplay);
                WatchDisplay(kDisplayName.c_str(), "ERROR");
                const int connection = server.Connect();
                server.Ends();
                c.crash(connection);
            },
            ::testing::ExitedWithCode(kExitDisplayLost), Pattern(LostLine(kDisplayName)) + "\n");
        EXPECT_EQ(folder.ReadHostFile("error.log"), LostLine(kDisplayName) + " \n ");
    }
}

// Only what the program itself connected to its own display counts: a
// descriptor it was handed when it started (by a script, a shell, a test
// harness) may lead to any server, alive or not.
TEST(DisplayLoss, OnlyTheProgramsOwnConnectionsToItsDisplayCount) {
    TempFolder folder;
    const struct {
        const char* what;
        int serverDisplay;
        bool openBeforeTheWatch;
        bool lost;
    } cases[] = {
        {"its display, connected after the watch began", kDisplay, false, true},
        {"its display, a connection open before the watch began", kDisplay, true, false},
        {"another display that went away, connected by the program", kDisplay + 1, false, false},
        {"another display that went away, open before the watch began", kDisplay + 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::function<bool(int)> ends =
            c.lost ? std::function<bool(int)>(::testing::ExitedWithCode(kExitDisplayLost))
                   : std::function<bool(int)>(::testing::KilledBySignal(SIGSEGV));
        EXPECT_EXIT(
            {
                FakeXServer server = FakeXServer::Local(c.serverDisplay);
                if (c.openBeforeTheWatch) server.Connect();
                WatchDisplay(kDisplayName.c_str(), "ERROR");
                if (!c.openBeforeTheWatch) server.Connect();
                server.Ends();
                Fault();
            },
            ends, c.lost ? Pattern(LostLine(kDisplayName)) : "");
    }
    // A descriptor open at the start, closed, and its number taken by the
    // program's own connection: the number no longer says where it leads.
    EXPECT_EXIT(
        {
            FakeXServer other = FakeXServer::Local(kDisplay + 1);
            FakeXServer own = FakeXServer::Local(kDisplay);
            const int inherited = other.Connect();
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            ::close(inherited);
            const int connection = own.Connect();
            if (connection != inherited && ::dup2(connection, inherited) == inherited) {
                ::close(connection);
            }
            own.Ends();
            Fault();
        },
        ::testing::ExitedWithCode(kExitDisplayLost), Pattern(LostLine(kDisplayName)));
}

// A loopback of the test's own where it may make one (as root): port 6000 is
// then free whatever runs on the machine. Elsewhere the machine's own.
void TakeOwnLoopback() {
    if (::unshare(CLONE_NEWNET) != 0) return;
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strcpy(request.ifr_name, "lo");
    if (::ioctl(control, SIOCGIFFLAGS, &request) == 0) {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        ::ioctl(control, SIOCSIFFLAGS, &request);
    }
    ::close(control);
}

bool CanListenOnPort(int port) {
    const pid_t child = ::fork();
    if (child == 0) {
        TakeOwnLoopback();
        ::_exit(FakeXServer::Tcp(port).Listening() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

// Display :0 over TCP is served at port 6000, display :1 at 6001 and so on.
TEST(DisplayLoss, ADisplayOverTcpIsKnownByItsPort) {
    TempFolder folder;
    const struct {
        const char* display;
        int port;
    } cases[] = {
        {"127.0.0.1:0", 6000},
        {"localhost:12.0", 6012},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        if (!CanListenOnPort(c.port)) {
            GTEST_SKIP() << "port " << c.port
                         << " is taken and no network namespace of the test's own can be made";
        }
        EXPECT_EXIT(
            {
                TakeOwnLoopback();
                FakeXServer server = FakeXServer::Tcp(c.port);
                WatchDisplay(c.display, "ERROR");
                server.Connect();
                server.Ends();
                Fault();
            },
            ::testing::ExitedWithCode(kExitDisplayLost), Pattern(LostLine(c.display)));
    }
}

// Runs `body` in a child whose standard error goes to `errors`; its wait
// status, or none when it had not ended after `seconds` (it is then killed).
std::optional<int> RunWithDeadline(const std::function<void()>& body, const std::string& errors,
                                   int seconds) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        body();
        ::_exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status;
}

// A named pipe as "error.log" has nobody reading it; opening it to write
// would wait for a reader for ever. The message is said on standard error
// alone, and the program ends.
TEST(DisplayLoss, AnErrorLogThatIsANamedPipeDoesNotHoldTheEnd) {
    TempFolder folder;
    ASSERT_EQ(::mkfifo(folder.HostPath("error.log").c_str(), 0644), 0);
    const std::optional<int> status = RunWithDeadline(
        [] {
            FakeXServer server = FakeXServer::Local(kDisplay);
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            server.Connect();
            server.Ends();
            Fault();
        },
        folder.HostPath("stderr.txt"), 60);
    ASSERT_TRUE(status) << "still waiting 60 s after the crash";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == kExitDisplayLost) << *status;
    EXPECT_EQ(folder.ReadHostFile("stderr.txt"), LostLine(kDisplayName) + "\n");
    struct stat log {};
    EXPECT_TRUE(::stat(folder.HostPath("error.log").c_str(), &log) == 0 && S_ISFIFO(log.st_mode));
}

TEST(DisplayLoss, AnyOtherCrashStaysACrash) {
    TempFolder folder;
    EXPECT_EXIT(
        {
            FakeXServer server = FakeXServer::Local(kDisplay);
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            server.Connect();
            Fault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EXIT(
        {
            FakeXServer server = FakeXServer::Local(kDisplay);
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            server.Connect();
            std::abort();
        },
        ::testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(
        {
            FakeXServer server = FakeXServer::Local(kDisplay);
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            server.Connect();
            int pipeEnds[2];
            if (::pipe(pipeEnds) != 0) ::_exit(99);
            ::close(pipeEnds[0]);
            WriteTo(pipeEnds[1]);
        },
        ::testing::KilledBySignal(SIGPIPE), "");
    // The watch has ended: even a dead connection no longer speaks.
    EXPECT_EXIT(
        {
            FakeXServer server = FakeXServer::Local(kDisplay);
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            server.Connect();
            StopWatchingDisplay();
            server.Ends();
            Fault();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    // A handler the program had before still gets its crashes.
    EXPECT_EXIT(
        {
            ::signal(SIGSEGV, [](int) { ::_exit(42); });
            FakeXServer server = FakeXServer::Local(kDisplay);
            WatchDisplay(kDisplayName.c_str(), "ERROR");
            server.Connect();
            Fault();
        },
        ::testing::ExitedWithCode(42), "");
    EXPECT_FALSE(folder.HostExists("error.log"));
}

}  // namespace
