#include "EngineStartup.h"

#include <vector>

#include "Config.h"
#include "DataPools.h"
#include "EngineGlobals.h"
#include "MemoryManager.h"
#include "MouseInput.h"
#include "ScreenModes.h"
#include "TextFont.h"
#include "Timer.h"
#include "normhi.h"

namespace {

// The objects of the platform layer the engine owns. The file dialog and
// the sound system are not part of this build; they stay null as objects
// whose construction yields nothing.
struct PlatformObjects {
    NormalWin* window = nullptr;
    MemoryManager* memory = nullptr;
    MouseInput* mouse = nullptr;
    ErrorHandler* errors = nullptr;
};

PlatformObjects CreatePlatformObjects() {
    PlatformObjects p;
    p.window = new NormalWin;
    p.memory = new MemoryManager;
    p.mouse = new MouseInput;
    p.errors = new ErrorHandler;
    return p;
}

void DeletePlatformObjects(PlatformObjects& p, EngineExit& exit) {
    delete p.errors;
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

WindowHandle OpenWindow() {
    const int width = Startup.ScreenWidth;
    const int height = Startup.ScreenHeight;
    if (Config.window == 0) {
        return NormalWin::CreateGameWindow(nullptr, 1, kEngineTitle, kEngineTitle, width, height,
                                           16, 2, nullptr);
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

}  // namespace

EngineExit RunEngine() {
    EngineExit exit;
    Startup.StartDate = CurrentDate();
    PlatformObjects objects = CreatePlatformObjects();
    MemoryManager::SetMemLogFlag(0);
    ReadConfig();
    ApplyScreenMode();

    const WindowHandle window = OpenWindow();
    if (!window) {
        exit.code = kExitNoWindow;
    } else {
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
    FreeTextFont();
    DeletePlatformObjects(objects, exit);
    return exit;
}
