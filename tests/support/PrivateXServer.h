#pragma once
// A private X server for the programs' own tests, and the starting and
// watching of a program on it: the display can be taken away under the
// program at a moment the test chooses.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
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

namespace xtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr auto kServerStartTimeout = std::chrono::seconds(20);

inline std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Sockets a process holds: an X server's listening ones and one or more per
// client, so a new one means a client has connected.
inline int OpenSockets(pid_t pid) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        const fs::path target = fs::read_symlink(entry.path(), ec);
        if (!ec && target.string().rfind("socket:", 0) == 0) ++count;
    }
    return count;
}

// Looks without reaping, so the status stays for WaitForEnd.
inline bool Running(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == 0;
}

// Waits for the process to end; its status, or none when the time ran out.
inline std::optional<int> WaitForEnd(pid_t pid, Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status;
}

inline std::string Describe(int status) {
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

    // Ends the server abruptly: the system closes its connections in the
    // middle of whatever it was doing.
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        RemoveLeftovers();
        pid_ = -1;
    }

    // Begins to end the server, as Stop or, `abrupt`, as Kill does, without
    // waiting; Ended tells when it is over.
    void BeginEnd(bool abrupt) {
        if (pid_ <= 0) return;
        ::kill(pid_, abrupt ? SIGKILL : SIGTERM);
        abrupt_ = abrupt_ || abrupt;
    }

    bool Ended() {
        if (pid_ <= 0) return true;
        if (::waitpid(pid_, nullptr, WNOHANG) != pid_) return false;
        if (abrupt_) RemoveLeftovers();
        pid_ = -1;
        return true;
    }

  private:
    // The lock and socket a killed server leaves, removed while they are
    // still its own.
    void RemoveLeftovers() {
        const std::string lock = "/tmp/.X" + std::to_string(number_) + "-lock";
        std::istringstream owner(ReadFile(lock));
        long lockPid = 0;
        if (owner >> lockPid && lockPid == pid_) {
            ::unlink(("/tmp/.X11-unix/X" + std::to_string(number_)).c_str());
            ::unlink(lock.c_str());
        }
    }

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
    bool abrupt_ = false;
    std::string failure_;
};

// Starts a program in `folder` on the display, as a user's session would:
// no headless choice, sound on SDL's silent driver. Its standard error goes
// to "stderr.txt" in the folder. It dies with the test, even one held.
inline pid_t StartOnDisplay(const char* program, const char* name, const fs::path& folder,
                            const std::string& display) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        for (const char* unset :
             {"WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "SDL_VIDEODRIVER", "TESSARION_VIDEO",
              "TESSARION_NULL_EVENTS", "TESSARION_NULL_FRAMES", "QT_QPA_PLATFORM",
              "TESSARION_BROWSER_AUTOCLOSE_MS"}) {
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
inline bool WaitForConnection(const PrivateXServer& server, int socketsBefore, pid_t program,
                              Clock::duration timeout) {
    const auto deadline = Clock::now() + timeout;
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

}  // namespace xtest
