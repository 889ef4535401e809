/*
 * Judges whether windows can reach a screen, either by the name of the video driver in use or by a
 * trial connection to an X or Wayland display, closed again at once. The functions share no state
 * and need no order. A probe that cannot look leans its own way: X then says yes, Wayland no.
 */
#include "DisplayCheck.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

bool IsInvisibleVideoDriver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool NoDisplayReached(const char* current, const char* requested) {
    // A driver asked for by name counts even if invisible: "dummy" gives false when requested,
    // true when requested is null or "".
    if (requested && *requested) return false;
    return current && IsInvisibleVideoDriver(current);
}

bool XDisplayAnswers(const char* name) {
    using Connect = void* (*)(const char* name, int* screen);
    using HasError = int (*)(void* connection);
    using Disconnect = void (*)(void* connection);
    // Left loaded: the program's own X platform loads it again anyway.
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb) return true;
    auto connect = reinterpret_cast<Connect>(::dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(::dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(::dlsym(xcb, "xcb_disconnect"));
    if (!connect || !hasError || !disconnect) return true;
    void* connection = connect(name, nullptr);
    // xcb_connect reports failure through an error state on the connection, not by null, and even
    // a failed connection must be disconnected to free it.
    const bool answers = connection && hasError(connection) == 0;
    disconnect(connection);
    return answers;
}

bool WaylandDisplayAnswers(const char* name) {
    const char* handedOver = std::getenv("WAYLAND_SOCKET");
    if (handedOver && *handedOver) return true;
    const std::string socketName = name && *name ? name : "wayland-0";
    std::string path = socketName;
    // The "wayland-0" fallback keeps the name non-empty, as front() requires.
    if (socketName.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) return false;
        path = std::string(runtime) + "/" + socketName;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Leaves room for the final NUL: a 108-byte sun_path takes 107 characters.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket file can outlive its compositor, so only an accepted connection counts.
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}
