#include "DisplayLoss.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "ErrorHandler.h"
#include "PathResolver.h"

namespace {

// Xlib as SDL and Qt load it: the library is found by the name they load,
// never linked, and its display stays opaque.
using XDisplay = void;
using IoErrorHandler = int (*)(XDisplay*);
using SetIoErrorHandlerFunction = IoErrorHandler (*)(IoErrorHandler);
using DisplayStringFunction = char* (*)(XDisplay*);

constexpr const char* kXlibName = "libX11.so.6";
constexpr const char* kErrorLog = "error.log";

// The server's end of a local connection is named after the display
// ("/tmp/.X11-unix/X1", also in the abstract namespace); a TCP one listens
// on 6000 + the display number.
constexpr const char kLocalServerName[] = "/.X11-unix/X";
constexpr long kFirstTcpPort = 6000;
// Where the display's name gives no number, the usual ones are taken.
constexpr long kLastUsualTcpPort = kFirstTcpPort + 63;
constexpr long kNoDisplayNumber = -1;

// Looked through one by one where the system cannot list the open ones.
constexpr int kDescriptorsToTry = 1024;

// A write to the dead connection ends the process with SIGPIPE before Xlib
// can see the error.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGPIPE};
constexpr size_t kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

DisplayStringFunction g_displayString = nullptr;

// The sockets open when the watch began, inherited ones among them, known by
// what they are rather than by their numbers, which may be closed and given
// to the program's own connections later. Whatever they lead to, they are
// not the program's connections to its display.
struct SocketIdentity {
    dev_t device;
    ino_t inode;
};
SocketIdentity g_earlierSockets[kDescriptorsToTry];
size_t g_earlierSocketCount = 0;

long g_displayNumber = kNoDisplayNumber;

// What a signal handler may use: fixed buffers filled when the watch begins.
struct LossReport {
    char caption[64] = "ERROR";
    char terminalLine[512] = "";
    char logPiece[512] = "";
    char logPath[4096] = "";
};
LossReport g_report;

struct sigaction g_previous[kFatalSignalCount];
bool g_guarding = false;

void CopyText(char* target, size_t size, const std::string& text) {
    const size_t length = std::min(text.size(), size - 1);
    std::memcpy(target, text.data(), length);
    target[length] = '\0';
}

// The number the digits at the start of `text` spell, read up to `length`
// bytes and no further than past 65535; `used` counts the digits read.
long ReadDigits(const char* text, size_t length, size_t& used) {
    long number = 0;
    for (used = 0; used < length && text[used] >= '0' && text[used] <= '9' && number <= 65535;
         ++used) {
        number = number * 10 + (text[used] - '0');
    }
    return number;
}

// The display number of a name such as ":1", "unix:1.0" or "host:10.0".
long DisplayNumber(const char* displayName) {
    const char* colon = displayName ? std::strrchr(displayName, ':') : nullptr;
    if (!colon) return kNoDisplayNumber;
    size_t used = 0;
    // The name's terminator ends the digits.
    const long number = ReadDigits(colon + 1, SIZE_MAX, used);
    const char end = colon[1 + used];
    return used > 0 && (end == '\0' || end == '.') && number <= 65535 ? number : kNoDisplayNumber;
}

// The digits after the server's name, up to the address's end.
bool NamesDisplay(const char* digits, size_t length, long display) {
    size_t at = 0;
    const long number = ReadDigits(digits, length, at);
    if (at == 0 || (at < length && digits[at] != '\0')) return false;
    return display == kNoDisplayNumber || number == display;
}

bool IsLocalServerOf(const sockaddr_un& local, size_t pathLength, long display) {
    const size_t nameLength = sizeof kLocalServerName - 1;
    for (size_t at = 0; at + nameLength <= pathLength; ++at) {
        if (std::memcmp(local.sun_path + at, kLocalServerName, nameLength) == 0) {
            return NamesDisplay(local.sun_path + at + nameLength, pathLength - at - nameLength,
                                display);
        }
    }
    return false;
}

bool IsTcpServerOf(long port, long display) {
    if (display == kNoDisplayNumber) return port >= kFirstTcpPort && port <= kLastUsualTcpPort;
    return port == kFirstTcpPort + display;
}

// Whether `address` is where the server of the watched display listens.
bool IsDisplayServerAddress(const sockaddr_storage& address, socklen_t length) {
    switch (address.ss_family) {
        case AF_UNIX: {
            const size_t offset = offsetof(sockaddr_un, sun_path);
            if (length <= offset) return false;
            return IsLocalServerOf(reinterpret_cast<const sockaddr_un&>(address), length - offset,
                                   g_displayNumber);
        }
        case AF_INET:
            return IsTcpServerOf(ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port),
                                 g_displayNumber);
        case AF_INET6:
            return IsTcpServerOf(ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port),
                                 g_displayNumber);
        default:
            return false;
    }
}

bool OpenEarlier(const struct stat& status) {
    for (size_t i = 0; i < g_earlierSocketCount; ++i) {
        if (g_earlierSockets[i].device == status.st_dev &&
            g_earlierSockets[i].inode == status.st_ino) {
            return true;
        }
    }
    return false;
}

bool ClosedDisplayConnection(int fd) {
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) || OpenEarlier(status)) {
        return false;
    }
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return false;
    if (!IsDisplayServerAddress(peer, length)) return false;
    pollfd state{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR | POLLRDHUP)) != 0;
}

bool RememberIfSocket(int fd) {
    struct stat status;
    if (g_earlierSocketCount < kDescriptorsToTry && ::fstat(fd, &status) == 0 &&
        S_ISSOCK(status.st_mode)) {
        g_earlierSockets[g_earlierSocketCount] = {status.st_dev, status.st_ino};
        ++g_earlierSocketCount;
    }
    return false;
}

// Calls `visit` with every open descriptor until it answers true; whether
// one did. The kernel lists them (readdir would allocate); where it cannot,
// the first numbers are tried one by one.
bool AnyOpenDescriptor(bool (*visit)(int fd)) {
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        for (int fd = 0; fd < kDescriptorsToTry; ++fd) {
            if (::fcntl(fd, F_GETFD) != -1 && visit(fd)) return true;
        }
        return false;
    }
    bool found = false;
    alignas(8) char buffer[4096];
    long got = 0;
    while (!found && (got = ::syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
        for (long at = 0; at < got && !found;) {
            // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
            unsigned short recordLength = 0;
            std::memcpy(&recordLength, buffer + at + 16, sizeof recordLength);
            const char* name = buffer + at + 19;
            int fd = 0;
            bool number = *name != '\0';
            for (const char* c = name; *c && number; ++c) {
                number = *c >= '0' && *c <= '9';
                fd = fd * 10 + (*c - '0');
            }
            if (number && fd != folder) found = visit(fd);
            at += recordLength;
        }
    }
    ::close(folder);
    return found;
}

void RememberEarlierSockets() {
    g_earlierSocketCount = 0;
    AnyOpenDescriptor(RememberIfSocket);
}

void WriteAll(int fd, const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

// Into a regular file only, and without waiting: a named pipe nobody reads
// would hold the ending process for ever.
void AppendToLogFromSignal() {
    struct stat status;
    if (!g_report.logPath[0]) return;
    if (::stat(g_report.logPath, &status) == 0 && !S_ISREG(status.st_mode)) return;
    const int log = ::open(g_report.logPath,
                           O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
    if (log < 0) return;
    if (::fstat(log, &status) == 0 && S_ISREG(status.st_mode)) WriteAll(log, g_report.logPiece);
    ::close(log);
}

// The platform's error box without a display, by system calls alone.
[[noreturn]] void SayLostFromSignal() {
    WriteAll(STDERR_FILENO, g_report.terminalLine);
    AppendToLogFromSignal();
    ::_exit(kExitDisplayLost);
}

size_t SignalIndex(int signal) {
    for (size_t i = 0; i < kFatalSignalCount; ++i) {
        if (kFatalSignals[i] == signal) return i;
    }
    return kFatalSignalCount;
}

void OnFatalSignal(int signal, siginfo_t* info, void*) {
    if (XConnectionClosedByServer()) SayLostFromSignal();
    // Not the display: the crash goes on as if nobody had looked. A fault
    // recurs under the previous action when the instruction runs again; a
    // signal that was sent is sent again and arrives once this returns.
    const size_t index = SignalIndex(signal);
    if (index < kFatalSignalCount) ::sigaction(signal, &g_previous[index], nullptr);
    if (!info || info->si_code <= 0) ::raise(signal);
}

void GuardFatalSignals() {
    if (g_guarding) return;
    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignalCount; ++i) {
        ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
    g_guarding = true;
}

// Xlib calls this when a connection is gone; it must not return, or Xlib
// calls exit() itself. The program's own tear-down (the engine's end of a
// run) cannot be reached either: closing the window, the renderer and SDL
// all talk to the dead connection, and Xlib then loops or crashes. What a
// program keeps is already safe: the engine's log exists only for a
// completed run and every save replaces its file whole, so ending here
// leaves nothing half-written.
int OnXlibIoError(XDisplay* display) {
    EndOnDisplayLoss(g_displayString && display ? g_displayString(display) : nullptr,
                     g_report.caption);
}

// Set before Xlib's first connection, it is never replaced: Xlib puts in its
// own only where none is set.
void HandleXlibIoErrors() {
    void* xlib = ::dlopen(kXlibName, RTLD_NOW | RTLD_LOCAL);
    if (!xlib) return;
    auto setHandler =
        reinterpret_cast<SetIoErrorHandlerFunction>(::dlsym(xlib, "XSetIOErrorHandler"));
    g_displayString = reinterpret_cast<DisplayStringFunction>(::dlsym(xlib, "XDisplayString"));
    if (setHandler) setHandler(OnXlibIoError);
    // The reference is kept: the handler must outlive every connection.
}

void PrepareReport(const char* displayName, const char* caption) {
    CopyText(g_report.caption, sizeof g_report.caption, caption ? caption : "ERROR");
    const std::string text = DisplayLostText(displayName);
    CopyText(g_report.terminalLine, sizeof g_report.terminalLine,
             std::string(g_report.caption) + ": " + text + "\n");
    CopyText(g_report.logPiece, sizeof g_report.logPiece,
             std::string(g_report.caption) + ": " + text + " \n ");
    const std::optional<std::string> log =
        tnfs::Resolve(std::string(ErrorHandler::GetLogFolder()) + kErrorLog, tnfs::Access::Write);
    CopyText(g_report.logPath, sizeof g_report.logPath, log ? *log : "");
}

}  // namespace

std::string DisplayLostText(const char* displayName) {
    if (!displayName || !*displayName) {
        return "the display was lost (connection to the X server broken)";
    }
    return std::string("the display was lost (connection to X display ") + displayName + " broken)";
}

void EndOnDisplayLoss(const char* displayName, const char* caption) {
    const std::string text = DisplayLostText(displayName);
    // The platform's box without a display: standard error and "error.log".
    // The installed box handler would try to open a box on the lost display.
    DefaultMessageBox(nullptr, text.c_str(), caption, BoxIcon::Error);
    std::fflush(nullptr);
    // _exit skips the destructors and exit hooks that would reach X again.
    ::_exit(kExitDisplayLost);
}

bool XConnectionClosedByServer() {
    return AnyOpenDescriptor(ClosedDisplayConnection);
}

void WatchDisplay(const char* displayName, const char* caption) {
    if (!displayName || !*displayName) return;
    PrepareReport(displayName, caption);
    g_displayNumber = DisplayNumber(displayName);
    if (!g_guarding) RememberEarlierSockets();
    HandleXlibIoErrors();
    GuardFatalSignals();
}

void StopWatchingDisplay() {
    if (!g_guarding) return;
    for (size_t i = 0; i < kFatalSignalCount; ++i) {
        ::sigaction(kFatalSignals[i], &g_previous[i], nullptr);
    }
    g_guarding = false;
}

void KeepWatchingOnX11Only(const char* videoDriver) {
    if (!videoDriver || std::strcmp(videoDriver, "x11") != 0) StopWatchingDisplay();
}
