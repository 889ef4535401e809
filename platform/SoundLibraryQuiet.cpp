#include "SoundLibraryQuiet.h"

#include <dlfcn.h>

#include "ErrorHandler.h"

namespace {

// The library's error handler type: file, line, function, error, format, ...
using SoundLibraryErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetHandlerFunction = int (*)(SoundLibraryErrorHandler);

void Silent(const char*, int, const char*, int, const char*, ...) {}

bool g_noted = false;

}  // namespace

void QuietSoundLibrary() {
    // SDL opens the same library later and shares this handle's state.
    void* library = ::dlopen("libasound.so.2", RTLD_LAZY | RTLD_GLOBAL);
    if (!library) return;
    auto set = reinterpret_cast<SetHandlerFunction>(::dlsym(library, "snd_lib_error_set_handler"));
    if (set) set(&Silent);
    // The handle stays open: the handler must outlive every later use.
}

bool NoteNoSoundDevice(const char* reason) {
    if (g_noted) return false;
    g_noted = true;
    ErrorHandler::WriteLog("error.log", "No sound device found (%s); playing without sound \n ",
                           reason && *reason ? reason : "no audio driver");
    return true;
}
