#include "DisplayCheck.h"

#include <dlfcn.h>

bool IsInvisibleVideoDriver(std::string_view driver) {
    return driver == "offscreen" || driver == "dummy" || driver == "evdev";
}

bool NoDisplayReached(const char* current, const char* requested) {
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
    const bool answers = connection && hasError(connection) == 0;
    disconnect(connection);
    return answers;
}
