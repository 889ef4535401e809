/*
 * Validates a web address, hands it to a separate opener process and later collects that process's
 * exit status. OpenUpdatePage first reaps openers that have ended, then checks the address, spawns
 * the program and stores its pid in g_openers. ReapUpdatePageOpeners polls that list, which has no
 * lock, so calls must not overlap. CheckForUpdates wraps the opening and turns its two failure
 * results into messages.
 */
#include "UpdatePage.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <string>
#include <vector>

#include "BrowserErrors.h"
#include "BrowserStrings.h"

extern char** environ;

namespace browser {
namespace {

constexpr size_t kMaxAddressLength = 2048;

std::vector<pid_t> g_openers;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsWebAddress(std::string_view url) {
    if (url.size() > kMaxAddressLength) return false;
    size_t rest;
    if (StartsWith(url, "https://")) {
        rest = 8;
    } else if (StartsWith(url, "http://")) {
        rest = 7;
    } else {
        return false;
    }
    if (url.size() == rest) return false;
    for (char c : url) {
        // Where char is signed, a UTF-8 byte such as 0xC3 would compare as -61 and be refused as a
        // control character.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F) return false;
    }
    return true;
}

UpdatePageResult OpenUpdatePage(std::string_view url, const char* opener) {
    ReapUpdatePageOpeners();
    if (!IsWebAddress(url)) return UpdatePageResult::NoPage;

    posix_spawnattr_t attr;
    if (::posix_spawnattr_init(&attr) != 0) return UpdatePageResult::NoBrowser;
    // Signals the browser ignores or blocks must not stay so in the opener.
    sigset_t none, reset;
    sigemptyset(&none);
    sigemptyset(&reset);
    for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&reset, sig);
    bool ok =
        ::posix_spawnattr_setsigmask(&attr, &none) == 0 &&
        ::posix_spawnattr_setsigdefault(&attr, &reset) == 0 &&
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;

    std::string program(opener ? opener : "");
    // argv needs writable, null-terminated text, which a string_view does not promise.
    std::string address(url);
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = -1;
    ok = ok && !program.empty() &&
         ::posix_spawnp(&pid, program.c_str(), nullptr, &attr, argv, environ) == 0;
    ::posix_spawnattr_destroy(&attr);
    if (!ok) return UpdatePageResult::NoBrowser;
    g_openers.push_back(pid);
    return UpdatePageResult::Started;
}

UpdatePageResult CheckForUpdates(std::string_view url, const char* opener) {
    UpdatePageResult result = OpenUpdatePage(url, opener);
    if (result == UpdatePageResult::NoPage) {
        Prompts().ShowMessage(LoadString(kStrNoUpdatePage), PromptIcon::Information);
    } else if (result == UpdatePageResult::NoBrowser) {
        Prompts().ShowMessage(LoadString(kStrNoWebBrowser), PromptIcon::Stop);
    }
    return result;
}

int ReapUpdatePageOpeners() {
    int reaped = 0;
    for (size_t i = 0; i < g_openers.size();) {
        int status = 0;
        pid_t r = ::waitpid(g_openers[i], &status, WNOHANG);
        // Still running, or interrupted: keep the pid for the next call. Any other error drops it
        // too, and counts it.
        if (r == 0 || (r < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        // The next pid moves into slot i, so i stays.
        g_openers.erase(g_openers.begin() + static_cast<std::ptrdiff_t>(i));
        ++reaped;
    }
    return reaped;
}

}  // namespace browser
