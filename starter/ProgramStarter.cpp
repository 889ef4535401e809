#include "ProgramStarter.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "PathResolver.h"

extern char** environ;

namespace starter {
namespace {

std::vector<pid_t> g_running;

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < commandLine.size()) {
        size_t end = commandLine.find(' ', start);
        if (end == std::string_view::npos) end = commandLine.size();
        if (end > start) words.emplace_back(commandLine.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// Absolute host path of a regular file in the working folder.
std::string ProgramPath(const std::string& name) {
    auto resolved = tnfs::Resolve(name, tnfs::Access::Read);
    if (!resolved) return {};
    char full[PATH_MAX];
    if (!::realpath(resolved->c_str(), full)) return {};
    struct stat st;
    if (::stat(full, &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return full;
}

// Everything the child gets besides its arguments, released on every road out.
class SpawnSetup {
  public:
    SpawnSetup() {
        ok_ = ::posix_spawn_file_actions_init(&actions_) == 0;
        ok_ = ::posix_spawnattr_init(&attr_) == 0 && ok_;
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child runs in the launcher's working folder, which tests may point
    // elsewhere than the process's current folder.
    bool RunIn(const std::string& folder) {
        if (folder.empty()) return ok_;
        char full[PATH_MAX];
        if (!::realpath(folder.c_str(), full)) return false;
        return ok_ && ::posix_spawn_file_actions_addchdir_np(&actions_, full) == 0;
    }
    // Only the standard streams are handed down; the window's connection and
    // the launcher's other files stay with the launcher.
    bool CloseInheritedFiles() {
        return ok_ && ::posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0;
    }
    // A signal the launcher ignores would stay ignored in the child.
    bool DefaultSignals() {
        sigset_t none, reset;
        sigemptyset(&none);
        sigemptyset(&reset);
        for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&reset, sig);
        return ok_ && ::posix_spawnattr_setsigmask(&attr_, &none) == 0 &&
               ::posix_spawnattr_setsigdefault(&attr_, &reset) == 0 &&
               ::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) ==
                   0;
    }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attr() const { return &attr_; }

  private:
    bool ok_ = false;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

pid_t StartProgram(std::string_view commandLine) {
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty()) return -1;
    std::string path = ProgramPath(words[0]);
    if (path.empty()) return -1;

    SpawnSetup setup;
    if (!setup.RunIn(tnfs::WorkingFolder()) || !setup.CloseInheritedFiles() ||
        !setup.DefaultSignals()) {
        return -1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    if (::posix_spawn(&pid, path.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ) !=
        0) {
        return -1;
    }
    g_running.push_back(pid);
    return pid;
}

int ReapFinishedPrograms() {
    int reaped = 0;
    for (size_t i = 0; i < g_running.size();) {
        int status = 0;
        pid_t r = ::waitpid(g_running[i], &status, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        // Ended, or no longer ours to wait for.
        g_running.erase(g_running.begin() + static_cast<std::ptrdiff_t>(i));
        ++reaped;
    }
    return reaped;
}

int RunningProgramCount() {
    return static_cast<int>(g_running.size());
}

}  // namespace starter
