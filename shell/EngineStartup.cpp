#include "EngineStartup.h"

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "DataPools.h"
#include "EngineGlobals.h"
#include "FileDialog.h"
#include "MemoryManager.h"
#include "MouseInput.h"
#include "PathResolver.h"
#include "ScreenModes.h"
#include "SoundSystem.h"
#include "TextFont.h"
#include "Timer.h"
#include "normhi.h"

namespace {

// The objects of the platform layer the engine owns. Sound is never
// started: the sound system only comes and goes.
struct PlatformObjects {
    NormalWin* window = nullptr;
    MemoryManager* memory = nullptr;
    MouseInput* mouse = nullptr;
    FileDialog* fileDialog = nullptr;
    ErrorHandler* errors = nullptr;
    SoundSystem* sound = nullptr;
};

PlatformObjects CreatePlatformObjects() {
    PlatformObjects p;
    p.window = new NormalWin;
    p.memory = new MemoryManager;
    p.mouse = new MouseInput;
    p.fileDialog = new FileDialog(p.memory);
    p.errors = new ErrorHandler;
    p.sound = new SoundSystem;
    return p;
}

void DeletePlatformObjects(PlatformObjects& p, EngineExit& exit) {
    delete p.sound;
    delete p.errors;
    delete p.fileDialog;
    delete p.mouse;
    svgahi::FlipToGdi();
    exit.memoryTotal = MemoryManager::GetMemTotal();
    exit.openFiles = FileManager::GetOpenFileCount();
    delete p.memory;
    delete p.window;
    p = PlatformObjects{};
}

void ApplyScreenMode() {
    const StartupMode mode = MapScreenMode(Config.scrmode);
    Startup.ScreenMode = mode.screenMode;
    Startup.ScreenWidth = mode.size.width;
    Startup.ScreenHeight = mode.size.height;
}

// The icon, or null. Without a file the window simply keeps the platform's
// icon; a file that cannot be used is noted in error.log, and the platform's
// error report stays as it was: an icon is never worth a failure.
PictureHeader* LoadEngineIcon() {
    if (!tnfs::Exists(kEngineIconFile)) return nullptr;
    const int16_t code = ErrorCode;
    const char* detail = ErrorHandler::GetErrorMessage();
    const std::optional<std::string> kept =
        detail ? std::optional<std::string>(detail) : std::nullopt;
    PictureHeader* icon = LoadPoolFilePicture(kEngineIconFile, 0);
    if (!icon) {
        const char* why = ErrorHandler::GetErrorMessage();
        ErrorHandler::WriteLog("error.log", "Icon %s not used: %s \n ", kEngineIconFile,
                               why ? why : ErrorHandler::ErrorText());
    }
    ErrorCode = code;
    ErrorHandler::SetErrorMessage(kept ? kept->c_str() : nullptr);
    return icon;
}

WindowHandle OpenWindow() {
    const int width = Startup.ScreenWidth;
    const int height = Startup.ScreenHeight;
    if (Config.window == 0) {
        PictureHeader* icon = LoadEngineIcon();
        const WindowHandle window = NormalWin::CreateGameWindow(
            nullptr, 1, kEngineTitle, kEngineTitle, width, height, 16, 2, icon);
        MemoryManager::MemFree(icon);
        return window;
    }
    const WindowRect rect{0, 0, width, height};
    return NormalWin::CreateAppWindow(nullptr, 1, kEngineTitle, kEngineTitle, "", &rect,
                                      kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
}

void CheckScreenModes(WindowHandle window) {
    const GpxModeList* list = NormalWin::GetGpxModes(window, 16);
    std::vector<DisplayModeEntry> modes;
    for (int i = 0; list && i < list->count; ++i) {
        const GpxMode& m = list->modes[i];
        modes.push_back({m.width, m.height, m.bitsPerPixel});
    }
    Startup.ScreenModeFlags = ScreenModeFlagsFor(modes);
}

void ReadDisplayFacts() {
    int width = 0, height = 0, pitch = 0;
    svgahi::GetScreenSize(&width, &height, &pitch);
    Startup.DisplayWidth = width;
    Startup.DisplayHeight = height;
    Startup.DisplayPitch = static_cast<int16_t>(pitch) / 2;
    Startup.DisplayPixelFormat = svgahi::GetScreenPixelFormat();
}

// Empties the message queue and the input records before the run.
void SettleInput(WindowHandle window) {
    PumpEngineMessages(window);
    KeyRecord keys;
    MouseState mouse;
    MouseInput::GetKeyRecord(&keys);
    MouseInput::GetMouseState(&mouse);
}

// Configuration, window and the run, between the platform objects' creation
// and their deletion.
void RunWithPlatform(EngineExit& exit) {
    ReadConfig();
    ApplyScreenMode();

    const WindowHandle window = OpenWindow();
    if (!window) {
        exit.code = kExitNoWindow;
        return;
    }
    exit.windowOpened = true;
    Pools.DataPathPrefix.clear();
    Pools.GamePathPrefix.clear();
    ReadSceneConfig();
    LoadTextFont();
    CheckScreenModes(window);
    ReadDisplayFacts();
    FixTimerUnit();
    SettleInput(window);
    exit.end = RunLoop(window);
    exit.code = ExitCodeFor(exit.end);
}

}  // namespace

EngineExit RunEngine() {
    EngineExit exit;
    Startup.StartDate = CurrentDate();
    PlatformObjects objects = CreatePlatformObjects();
    MemoryManager::SetMemLogFlag(0);
    try {
        RunWithPlatform(exit);
    } catch (const std::bad_alloc&) {
        // Any allocation of the start-up or the run may find the memory gone.
        // The engine stops where it stood, says so while its window still
        // exists, and gives the display back below; the files it would have
        // written keep what they held.
        ErrorHandler::ReportFailure("There was not enough memory to go on; the engine ended.");
        exit.end = RunEnd::OutOfMemory;
        exit.code = ExitCodeFor(exit.end);
    }
    FreeTextFont();
    DeletePlatformObjects(objects, exit);
    return exit;
}
