// The engine and the launcher started as over ssh: no X or Wayland display
// and no headless choice. Both must say so and end with exit code 1 instead
// of running unseen.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "TempFolder.h"

namespace {

// Starts a real program in a child process whose environment names no display, waits for it to
// end, and judges it by exit code and error output. The child works in a temporary folder and
// writes its errors to a file there, which the parent reads once the child has ended.
struct Outcome {
    int code = -1;  // -1: did not end by itself in time
    std::string errors;
};

Outcome RunWithoutDisplay(const char* program, const std::string& folder) {
    const std::string errorsFile = folder + "/stderr.txt";
    const pid_t child = ::fork();
    if (child == 0) {
        // _exit skips the exit handlers and buffered output copied from the test process; 126 and
        // 127 cannot be mistaken for the expected 1.
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        // Unset in the child, so the test process keeps its own environment.
        for (const char* name :
             {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TESSARION_VIDEO"}) {
            ::unsetenv(name);
        }
        const int fd = ::open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) ::dup2(fd, 2);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    Outcome out;
    if (child < 0) return out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    // 0 means still running. A child past the deadline is killed and then waited for, so that no
    // zombie stays behind.
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return out;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal keeps the -1.
    if (WIFEXITED(status)) out.code = WEXITSTATUS(status);
    std::ifstream in(errorsFile, std::ios::binary);
    out.errors.assign(std::istreambuf_iterator<char>(in), {});
    return out;
}

}  // namespace

TEST(NoDisplay, EngineAndLauncherSayItAndEndWithOne) {
    const struct {
        const char* program;
        const char* said;
    } cases[] = {
        {TESSARION_ENGINE_PROGRAM, "no display found"},
        {TESSARION_STARTER_PROGRAM, "Window Creation FAILED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        TempFolder folder;
        const Outcome out = RunWithoutDisplay(c.program, folder.Path());
        EXPECT_EQ(out.code, 1);
        EXPECT_NE(out.errors.find(c.said), std::string::npos) << out.errors;
    }
}
