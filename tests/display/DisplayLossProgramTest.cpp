// The engine and the launcher on a private X server that goes away under
// them, as when an X session ends or the connection to a remote display
// breaks. Each must say that the display was lost, in the terminal and in
// "error.log", and end with exit code 4 within seconds: never a crash, never
// a loop that does not end. An engine run that did not reach its last frame
// leaves no log.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ProgramFolder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kServerStartTimeout = std::chrono::seconds(20);
constexpr auto kConnectTimeout = std::chrono::seconds(30);
// After its first connection a program needs a moment for its window.
constexpr auto kWindowSettle = std::chrono::milliseconds(2500);
// The engine's five-second warm-up does not look at the window, so the loss
// is seen only after it.
constexpr auto kEndTimeout = std::chrono::seconds(45);

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Sockets a process holds: an X server's listening ones and one or more per
// client, so a new one means a client has connected.
int OpenSockets(pid_t pid) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.string().rfind("socket:", 0) == 0) ++count;
    }
    return count;
}

// Looks without reaping, so the status stays for WaitForEnd.
bool Running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Waits for the process to end; its status, or none when the time ran out.
std::optional<int> WaitForEnd(pid_t pid, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Xvfb on a display number it finds free itself (-displayfd), so tests
// running side by side never meet on one display.
class PrivateXServer {
  public:
    PrivateXServer() {
        int ready[2];
        if (::pipe(ready) != 0) {
            failure_ = "no pipe";
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            const std::string fd = std::to_string(ready[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                     "-nolisten", "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(ready[1]);
        if (pid_ < 0) {
            failure_ = "no fork";
        } else {
            ReadDisplayNumber(ready[0]);
        }
        ::close(ready[0]);
    }
    ~PrivateXServer() { Stop(); }
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // Empty when the server runs.
    const std::string& Failure() const { return failure_; }
    pid_t Pid() const { return pid_; }
    std::string Display() const { return ":" + std::to_string(number_); }

    // Ends the server as a dying session does: every client's connection
    // is gone at once.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        if (!WaitForEnd(pid_, std::chrono::seconds(5))) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

  private:
    // The server writes its display number and a line end once it listens.
    void ReadDisplayNumber(int fd) {
        std::string said;
        const auto deadline = Clock::now() + kServerStartTimeout;
        while (said.find('\n') == std::string::npos && Clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buffer[32];
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got <= 0) break;
            said.append(buffer, static_cast<size_t>(got));
        }
        if (said.find('\n') == std::string::npos) {
            failure_ = "Xvfb did not start (it said \"" + said + "\")";
            Stop();
            return;
        }
        number_ = std::stoi(said);
    }

    pid_t pid_ = -1;
    int number_ = -1;
    std::string failure_;
};

// Starts a program in `folder` on the display, as a user's session would:
// no headless choice, sound on SDL's silent driver.
pid_t StartOnDisplay(const char* program, const char* name, const fs::path& folder,
                     const std::string& display) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const char* unset : {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TESSARION_VIDEO",
                                  "TESSARION_NULL_EVENTS", "TESSARION_NULL_FRAMES"}) {
            ::unsetenv(unset);
        }
        const int errors = ::open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (errors >= 0) ::dup2(errors, 2);
        ::execl(program, name, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return child;
}

// Waits until the program has connected to the server; false when it ended
// or did not connect in time.
bool WaitForConnection(const PrivateXServer& server, int socketsBefore, pid_t program) {
    const auto deadline = Clock::now() + kConnectTimeout;
    while (Clock::now() < deadline && Running(program)) {
        if (OpenSockets(server.Pid()) > socketsBefore) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

struct RemovedAtEnd {
    fs::path folder;
    ~RemovedAtEnd() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

// A windowed run of the demo at its full length: it is still in its warm-up
// when the display goes.
constexpr const char* kWindowedConfig = "scrmode=0\r\nwindow=1\r\n";

TEST(DisplayLoss, EngineAndLauncherSayItAndEndWithFour) {
    if (!OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server to lose: Xvfb is not installed (Debian package xvfb)";
    }
    const struct {
        const char* program;
        const char* name;
        std::vector<std::string> moreTrees;
    } cases[] = {
        {TESSARION_ENGINE_PROGRAM, "Tessarion.dat", {}},
        {TESSARION_STARTER_PROGRAM, "Starter", {"IMAGES", "WAVES"}},
    };
    for (const auto& c : cases) {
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
        const bool connected = WaitForConnection(server, socketsBefore, program);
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

}  // namespace
