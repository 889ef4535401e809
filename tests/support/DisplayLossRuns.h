#pragma once
// Programs whose private X server goes away during their start-up, at a
// spread of moments, ended in order or killed: the loss races with what the
// program does with its display then, so many runs go side by side. Before a
// program's first connection the loss is no display at all ("no display
// found", exit code 1); from then on it is "the display was lost", on
// standard error and in "error.log", and exit code 4.

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "PrivateXServer.h"

namespace xtest {

struct LossRun {
    // Set by the test.
    const char* program = nullptr;
    const char* name = nullptr;
    // Makes the run's working folder; empty when it cannot.
    std::function<fs::path()> makeFolder;
    // What the test wants kept of the folder, read before it is removed.
    std::function<std::string(const fs::path&)> keep;
    // When the server goes: this long after the program's first connection
    // to it, or, with `fromStart`, after the program was started.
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
    std::optional<Clock::time_point> connected;
    Clock::duration lostAfter{};
    bool serverGone = false;
    Clock::time_point goneAt;
    std::optional<int> status;  // none: did not end in time
    std::string errors;
    std::string errorLog;
    std::string kept;
    std::string failure;  // the run could not be set up
};

// The runs of one program, each with the server ended and killed: one at
// the program's start, before it can have connected, and then from its first
// connection on every `step` up to `last`, while it makes its window.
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
    for (bool abrupt : {false, true}) {
        add(abrupt, true, Clock::duration::zero());
        for (auto moment = Clock::duration::zero(); moment <= last; moment += step) {
            add(abrupt, false, moment);
        }
    }
    return runs;
}

namespace detail {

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
    run.started = Clock::now();
    run.pid = StartOnDisplay(run.program, run.name, run.folder, run.display);
    if (run.pid <= 0) run.failure = "no fork";
}

inline void TakeServerAway(LossRun& run) {
    run.lostAfter = Clock::now() - run.connected.value_or(run.started);
    if (run.abrupt) {
        run.server->Kill();
    } else {
        run.server->Stop();
    }
    run.serverGone = true;
    run.goneAt = Clock::now();
}

inline void RemoveFolder(LossRun& run) {
    std::error_code ec;
    if (!run.folder.empty()) fs::remove_all(run.folder, ec);
}

// One look at a run; true once it is over.
inline bool LookAt(LossRun& run, Clock::duration endTimeout) {
    if (!run.failure.empty()) {
        RemoveFolder(run);
        return true;
    }
    int status = 0;
    const bool ended = ::waitpid(run.pid, &status, WNOHANG) == run.pid;
    if (!run.serverGone && !run.connected && OpenSockets(run.server->Pid()) > run.serverSockets) {
        run.connected = Clock::now();
    }
    const auto from = run.fromStart ? std::optional(run.started) : run.connected;
    if (!run.serverGone && (ended || (from && Clock::now() - *from >= run.moment))) {
        TakeServerAway(run);
    }
    if (ended) {
        run.status = status;
    } else if (!run.serverGone || Clock::now() - run.goneAt <= endTimeout) {
        return false;
    } else {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
    }
    run.errors = ReadFile(run.folder / "stderr.txt");
    run.errorLog = ReadFile(run.folder / "error.log");
    if (run.keep) run.kept = run.keep(run.folder);
    RemoveFolder(run);
    return true;
}

inline void Abandon(LossRun& run) {
    if (run.pid > 0 && !run.status) {
        ::kill(run.pid, SIGKILL);
        ::waitpid(run.pid, nullptr, 0);
    }
    run.server.reset();
    RemoveFolder(run);
}

}  // namespace detail

// Runs them all, `sideBySide` at a time; a run that has not ended
// `endTimeout` after its server went is killed. False when the whole took
// longer than `deadline` (the runs still going are then killed).
inline bool RunLosses(std::vector<LossRun>& runs, size_t sideBySide, Clock::duration endTimeout,
                      Clock::duration deadline) {
    const auto end = Clock::now() + deadline;
    std::vector<LossRun*> active;
    size_t next = 0;
    while (next < runs.size() || !active.empty()) {
        if (Clock::now() > end) {
            for (LossRun* run : active) detail::Abandon(*run);
            return false;
        }
        while (active.size() < sideBySide && next < runs.size()) {
            detail::BeginRun(runs[next]);
            active.push_back(&runs[next++]);
        }
        std::erase_if(active, [&](LossRun* run) { return detail::LookAt(*run, endTimeout); });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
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
                 << std::chrono::duration_cast<std::chrono::milliseconds>(run.lostAfter).count()
                 << " ms after the " << (run.connected ? "first connection" : "start") << ": "
                 << verdict << "\n  stderr: " << run.errors << "\n  error.log: " << run.errorLog
                 << "\n";
    }
    std::ostringstream summary;
    summary << wrong << " of " << runs.size() << " runs ended otherwise:\n";
    for (const auto& [outcome, count] : outcomes) {
        summary << "  " << outcome << ": " << count << "\n";
    }
    return summary.str() + examples.str();
}

}  // namespace xtest
