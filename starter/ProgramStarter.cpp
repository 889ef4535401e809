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

// Absolute host path of a regular file in the working folder; empty, with
// the reason in `failure`, when there is none.
std::string ProgramPath(const std::string& name, std::string& failure) {
    auto resolved = tnfs::Resolve(name, tnfs::Access::Read);
    if (!resolved) {
        failure = "not found in the working folder";
        return {};
    }
    char full[PATH_MAX];
    struct stat st;
    if (!::realpath(resolved->c_str(), full) || ::stat(full, &st) != 0) {
        failure = tnfs::SystemErrorText(errno);
        return {};
    }
    if (!S_ISREG(st.st_mode)) {
        failure = S_ISDIR(st.st_mode) ? tnfs::SystemErrorText(EISDIR) : "not a regular file";
        return {};
    }
    return full;
}

// Everything the child gets besides its arguments, released on every road out.
// The first step that fails keeps its error number; the later ones do nothing.
class SpawnSetup {
  public:
    SpawnSetup() {
        Step(::posix_spawn_file_actions_init(&actions_));
        Step(::posix_spawnattr_init(&attr_));
    }
    ~SpawnSetup() {
        ::posix_spawn_file_actions_destroy(&actions_);
        ::posix_spawnattr_destroy(&attr_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    // The child runs in the launcher's working folder, which tests may point
    // elsewhere than the process's current folder.
    void RunIn(const std::string& folder) {
        if (folder.empty() || error_ != 0) return;
        char full[PATH_MAX];
        if (!::realpath(folder.c_str(), full)) {
            error_ = errno;
            return;
        }
        Step(::posix_spawn_file_actions_addchdir_np(&actions_, full));
    }
    // Only the standard streams are handed down; the window's connection and
    // the launcher's other files stay with the launcher.
    void CloseInheritedFiles() {
        if (error_ == 0) Step(::posix_spawn_file_actions_addclosefrom_np(&actions_, 3));
    }
    // A signal the launcher ignores would stay ignored in the child.
    void DefaultSignals() {
        if (error_ != 0) return;
        sigset_t none, reset;
        sigemptyset(&none);
        sigemptyset(&reset);
        for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&reset, sig);
        Step(::posix_spawnattr_setsigmask(&attr_, &none));
        Step(::posix_spawnattr_setsigdefault(&attr_, &reset));
        Step(::posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    }
    // 0 while every step succeeded.
    int Error() const { return error_; }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }
    const posix_spawnattr_t* Attr() const { return &attr_; }

  private:
    void Step(int error) {
        if (error_ == 0) error_ = error;
    }

    int error_ = 0;
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

}  // namespace

pid_t StartProgram(std::string_view commandLine, std::string* failure) {
    std::string reason;
    std::string& why = failure ? *failure : reason;
    std::vector<std::string> words = SplitCommandLine(commandLine);
    if (words.empty()) {
        why = "no program named";
        return -1;
    }
    std::string path = ProgramPath(words[0], why);
    if (path.empty()) return -1;

    SpawnSetup setup;
    setup.RunIn(tnfs::WorkingFolder());
    setup.CloseInheritedFiles();
    setup.DefaultSignals();
    if (setup.Error() != 0) {
        why = tnfs::SystemErrorText(setup.Error());
        return -1;
    }
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    // The child's own failure to run the program (not executable, no program
    // at all) comes back here as the error of the start.
    const int error =
        ::posix_spawn(&pid, path.c_str(), setup.Actions(), setup.Attr(), argv.data(), environ);
    if (error != 0) {
        why = tnfs::SystemErrorText(error);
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
