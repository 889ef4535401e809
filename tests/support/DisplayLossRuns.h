#pragma once
// Programs whose private X server goes away during their start-up, at a
// spread of moments, ended in order or killed. Before a program's first
// connection the loss is no display at all ("no display found", exit code
// 1); from then on it is "the display was lost", on standard error and in
// "error.log", and exit code 4.
//
// A moment is a point of the program's own work, not of the clock: the
// processor time it has used since its first connection. On a busy machine
// the program gets less of the processor and its start-up stretches over
// more seconds, yet the moments still fall on the same steps of it. At the
// moment the program is held (SIGSTOP) until its server has ended, so the
// loss meets it exactly there however slowly the server goes. Many runs go
// side by side; only a program that does not end at all fails for time.

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXServer.h"

namespace xtest {

// A program that used less than a twentieth of a processor over a second
// waits for something (a click, a reply): its server goes then. On a
// machine loaded three times over a working one still gets a quarter.
constexpr auto kIdleSpan = std::chrono::seconds(1);
constexpr int kIdleShare = 20;
// The latest loss of a program that neither connects nor waits.
constexpr auto kLatestLoss = std::chrono::seconds(60);
// An orderly end that takes longer is made abrupt.
constexpr auto kServerEndTimeout = std::chrono::seconds(20);

struct LossRun {
    // Set by the test.
    const char* program = nullptr;
    const char* name = nullptr;
    // Makes the run's working folder; empty when it cannot.
    std::function<fs::path()> makeFolder;
    // What the test wants kept of the folder, read before it is removed.
    std::function<std::string(const fs::path&)> keep;
    // When the server goes: once the program has used this much processor
    // time since its first connection to it or, with `fromStart`, at once.
    Clock::duration moment{};
    bool fromStart = false;
    bool abrupt = false;

    // Filled by the run.
    std::unique_ptr<PrivateXServer> server;
    std::string display;
    fs::path folder;
    pid_t pid = -1;
    int serverSockets = 0;
    Clock::time_point started;
    std::optional<Clock::duration> connectedAt;  // processor time then
    Clock::duration usedTime{};
    Clock::time_point spanStart;
    Clock::duration spanStartTime{};
    bool serverGoing = false;
    bool held = false;
    Clock::time_point goingSince;
    bool serverGone = false;
    Clock::time_point goneAt;
    int heldName = -1;         // the display's socket name, once the test holds it
    Clock::duration lostAt{};  // processor time after the first connection
    const char* lostWhen = "";
    std::optional<int> status;  // none: did not end in time
    std::string errors;
    std::string errorLog;
    std::string kept;
    std::string failure;  // the run could not be set up
};

// The runs of one program: one loss at its start, before it can have
// connected, and then one at every `step` of processor time from its first
// connection up to `last`, the server ended and killed in turn.
inline std::vector<LossRun> SpreadOfLosses(const char* program, const char* name,
                                           const std::function<fs::path()>& makeFolder,
                                           Clock::duration last, Clock::duration step) {
    std::vector<LossRun> runs;
    const auto add = [&](bool abrupt, bool fromStart, Clock::duration moment) {
        LossRun& run = runs.emplace_back();
        run.program = program;
        run.name = name;
        run.makeFolder = makeFolder;
        run.abrupt = abrupt;
        run.fromStart = fromStart;
        run.moment = moment;
    };
    for (bool abrupt : {false, true}) add(abrupt, true, Clock::duration::zero());
    bool abrupt = false;
    for (auto moment = Clock::duration::zero(); moment <= last; moment += step) {
        add(abrupt, false, moment);
        abrupt = !abrupt;
    }
    return runs;
}

namespace detail {

// The processor time the process has used, all its threads together.
inline std::optional<Clock::duration> ProcessorTime(pid_t pid) {
    clockid_t clock;
    timespec used{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &used) != 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec);
}

inline void BeginRun(LossRun& run) {
    run.folder = run.makeFolder();
    if (run.folder.empty()) {
        run.failure = "no working folder";
        return;
    }
    run.server = std::make_unique<PrivateXServer>();
    if (!run.server->Failure().empty()) {
        run.failure = run.server->Failure();
        return;
    }
    run.display = run.server->Display();
    run.serverSockets = OpenSockets(run.server->Pid());
    run.started = run.spanStart = Clock::now();
    run.pid = StartOnDisplay(run.program, run.name, run.folder, run.display);
    if (run.pid <= 0) run.failure = "no fork";
}

// Whether the program used almost no processor time over the last span.
inline bool Waits(LossRun& run, Clock::time_point now) {
    if (now - run.spanStart < kIdleSpan) return false;
    const bool waits = (run.usedTime - run.spanStartTime) * kIdleShare < now - run.spanStart;
    run.spanStart = now;
    run.spanStartTime = run.usedTime;
    return waits;
}

// Whether the server is to go now; `lostWhen` says why.
inline bool LossDue(LossRun& run, bool ended) {
    const auto now = Clock::now();
    run.usedTime = ProcessorTime(run.pid).value_or(run.usedTime);
    if (!run.connectedAt && OpenSockets(run.server->Pid()) > run.serverSockets) {
        run.connectedAt = run.usedTime;
    }
    run.lostAt = run.connectedAt ? run.usedTime - *run.connectedAt : Clock::duration::zero();
    if (ended) {
        run.lostWhen = "after the program ended";
    } else if (run.fromStart) {
        run.lostWhen = "at its start";
    } else if (run.connectedAt && run.lostAt >= run.moment) {
        run.lostWhen = "at its moment";
    } else if (Waits(run, now)) {
        run.lostWhen = "while it waited";
    } else if (now - run.started >= kLatestLoss) {
        run.lostWhen = "at the latest";
    } else {
        return false;
    }
    return true;
}

// Holds the program and begins to end its server; it goes on once the
// server is gone.
inline void TakeServerAway(LossRun& run, bool ended) {
    run.held = !ended && ::kill(run.pid, SIGSTOP) == 0;
    run.server->BeginEnd(run.abrupt);
    run.serverGoing = true;
    run.goingSince = Clock::now();
}

// Keeps the display number of the gone server from the next server started
// on the machine (this test's or another's), which the program would find
// and take for its own: a server passes over a number whose socket name is
// taken. Bound but not listening, the name refuses the program.
inline void HoldDisplayNumber(LossRun& run) {
    const std::string name = "/tmp/.X11-unix/X" + run.display.substr(1);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    run.heldName = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (run.heldName >= 0 &&
        ::bind(run.heldName, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        ::close(run.heldName);
        run.heldName = -1;
    }
}

inline void FinishLoss(LossRun& run) {
    if (!run.server->Ended()) {
        if (Clock::now() - run.goingSince > kServerEndTimeout) run.server->BeginEnd(true);
        return;
    }
    HoldDisplayNumber(run);
    if (run.held) ::kill(run.pid, SIGCONT);
    run.held = false;
    run.serverGone = true;
    run.goneAt = Clock::now();
}

inline void ReleaseRun(LossRun& run) {
    std::error_code ec;
    if (!run.folder.empty()) fs::remove_all(run.folder, ec);
    if (run.heldName >= 0) ::close(run.heldName);
    run.heldName = -1;
}

// One look at a run; true once the program has ended or been killed as
// hanging. Quick: no file is read or removed here.
inline bool LookAt(LossRun& run, Clock::duration endTimeout) {
    if (!run.failure.empty()) return true;
    int status = 0;
    const bool ended = !run.held && ::waitpid(run.pid, &status, WNOHANG) == run.pid;
    if (ended) run.status = status;
    if (!run.serverGoing && LossDue(run, ended)) TakeServerAway(run, ended);
    if (run.serverGoing && !run.serverGone) FinishLoss(run);
    if (!run.serverGone || (!run.status && Clock::now() - run.goneAt <= endTimeout)) {
        return false;
    }
    if (!run.status) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
    }
    return true;
}

inline void Collect(LossRun& run) {
    if (run.failure.empty()) {
        run.errors = ReadFile(run.folder / "stderr.txt");
        run.errorLog = ReadFile(run.folder / "error.log");
        if (run.keep) run.kept = run.keep(run.folder);
    }
    ReleaseRun(run);
}

}  // namespace detail

// Runs them all, `sideBySide` at a time; a program that has not ended
// `endTimeout` after its server went is taken to hang and is killed. The
// runs are watched on a thread of their own, so that setting up the next
// one (its server's start takes a while) never makes a moment late.
inline void RunLosses(std::vector<LossRun>& runs, size_t sideBySide, Clock::duration endTimeout) {
    std::mutex guard;
    std::vector<LossRun*> watched;
    std::vector<LossRun*> over;
    bool allBegun = false;
    std::thread watcher([&] {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(guard);
                std::erase_if(watched, [&](LossRun* run) {
                    const bool done = detail::LookAt(*run, endTimeout);
                    if (done) over.push_back(run);
                    return done;
                });
                if (allBegun && watched.empty()) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    size_t begun = 0;
    size_t running = 0;
    while (begun < runs.size() || running > 0) {
        std::vector<LossRun*> finished;
        {
            const std::lock_guard<std::mutex> lock(guard);
            finished.swap(over);
        }
        for (LossRun* run : finished) detail::Collect(*run);
        running -= finished.size();
        if (running < sideBySide && begun < runs.size()) {
            LossRun& run = runs[begun++];
            detail::BeginRun(run);
            const std::lock_guard<std::mutex> lock(guard);
            // Looked at at once: a loss at the start comes before anything else.
            if (detail::LookAt(run, endTimeout)) {
                over.push_back(&run);
            } else {
                watched.push_back(&run);
            }
            ++running;
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    {
        const std::lock_guard<std::mutex> lock(guard);
        allBegun = true;
    }
    watcher.join();
}

// Empty for an accepted end, else what was wrong. `caption` leads the
// program's error lines ("ERROR", or the browser's name).
inline std::string LossVerdict(const LossRun& run, const std::string& caption) {
    if (!run.failure.empty()) return "not started: " + run.failure;
    if (!run.status) return "did not end";
    const std::string how = Describe(*run.status);
    if (how == "exit code 1" && run.errors.find("no display found") != std::string::npos) {
        return "";
    }
    const std::string said =
        caption + ": the display was lost (connection to X display " + run.display + " broken)";
    if (how == "exit code 4" && run.errors.find(said + "\n") != std::string::npos &&
        run.errorLog.find(said + " \n ") != std::string::npos) {
        return "";
    }
    return how;
}

// How the runs ended, by program and exit, and the first few wrong ones in
// full; `wrong` is set to their number.
inline std::string LossSummary(const std::vector<LossRun>& runs, const std::string& caption,
                               int& wrong) {
    std::map<std::string, int> outcomes;
    std::ostringstream examples;
    wrong = 0;
    for (const LossRun& run : runs) {
        const std::string verdict = LossVerdict(run, caption);
        const std::string how = run.status ? Describe(*run.status) : "not ended";
        ++outcomes[std::string(run.name) + ": " + how + (verdict.empty() ? "" : " (wrong)")];
        if (verdict.empty() || ++wrong > 8) continue;
        examples << run.name << ", server " << (run.abrupt ? "killed" : "ended") << " "
                 << run.lostWhen << ", ";
        if (run.connectedAt) {
            examples << std::chrono::duration_cast<std::chrono::milliseconds>(run.lostAt).count()
                     << " ms of processor time after the first connection";
        } else {
            examples << "before any connection";
        }
        examples << ": " << verdict << "\n  stderr: " << run.errors
                 << "\n  error.log: " << run.errorLog << "\n";
    }
    std::ostringstream summary;
    summary << wrong << " of " << runs.size() << " runs ended otherwise:\n";
    for (const auto& [outcome, count] : outcomes) {
        summary << "  " << outcome << ": " << count << "\n";
    }
    return summary.str() + examples.str();
}

}  // namespace xtest
