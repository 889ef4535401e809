#pragma once
// Runs a piece of a test in a forked child and hands back the text it
// returned, so that a call that would wait for ever (opening a named pipe
// waits for its other end) fails the test instead of stopping the suite.
// The child shares nothing with the test afterwards: whatever it changes in
// memory is gone, what it changes on disk stays.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

// The text `work` returned, or nothing when the child had not ended after
// `seconds` (it is then killed) or did not end normally.
inline std::optional<std::string> RunInChild(const std::function<std::string()>& work,
                                             int seconds = 30) {
    int fds[2];
    if (::pipe(fds) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        const std::string text = work();
        for (size_t at = 0; at < text.size();) {
            const ssize_t put = ::write(fds[1], text.data() + at, text.size() - at);
            if (put <= 0) ::_exit(1);
            at += static_cast<size_t>(put);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string text;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            ended = true;  // the child's end of the pipe closed: it has exited
        }
    }
    ::close(fds[0]);
    if (!ended) ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return text;
}
