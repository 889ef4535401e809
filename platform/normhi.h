#pragma once
// The engine's main window and its display: creates the window full screen
// (the desktop, with the frame scaled to it) or as a resizable window, builds
// the pages the engine draws into, dispatches window messages through the
// handler table, lists the display modes and shows its own failures in a
// pending-error box.
//
// The backend under it (SDL or the headless null display) is chosen by the
// setting TESSARION_VIDEO. Closing the window sets the quit flag and queues
// Esc; the pages live until this object is deleted.

#include <cstdint>
#include <string>

#include "ResourceFormats.h"
#include "svgahi.h"

// Window styles the window creation looks at.
constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsThickFrame = 0x00040000;
constexpr uint32_t kWsHScroll = 0x00100000;
constexpr uint32_t kWsVScroll = 0x00200000;
// Overlapped window with caption, system menu, sizing border, minimise and
// maximise boxes and both scroll bars.
constexpr uint32_t kWsDefaultAppStyle = 0x00FF0000;
constexpr uint32_t kWsExAppWindow = 0x00040000;

struct GpxMode {
    int16_t width = 0;
    int16_t height = 0;
    int16_t bitsPerPixel = 0;
};

constexpr int kMaxGpxModes = 100;
struct GpxModeList {
    int16_t count = 0;
    GpxMode modes[kMaxGpxModes];
};

constexpr int kMaxDevices = 5;
struct DeviceRecord {
    uint8_t guid[16] = {};
    char driverName[128] = {};
    char description[256] = {};
};

// What the display can do; our display has no hardware features to report.
struct DisplayCaps {
    uint32_t size = sizeof(DisplayCaps);
    uint32_t caps = 0;
    uint32_t videoMemoryTotal = 0;
    uint32_t videoMemoryFree = 0;
};

struct WindowClass {
    uint32_t style = 11;  // horizontal and vertical redraw, double clicks
    void* instance = nullptr;
    const PictureHeader* icon = nullptr;
    void* brush = nullptr;
    std::string className;
    std::string menuName;
};

struct ScrollState {
    int hPos = 0, hMin = 0, hMax = 0, hPage = 0;
    int vPos = 0, vMin = 0, vMax = 0, vPage = 0;
};
using ScrollHook = void (*)(int position);

// Cooperative levels as state.
constexpr int kCoopNormal = 8;
constexpr int kCoopExclusive = 19;

class NormalWin : public svgahi {
  public:
    NormalWin();
    ~NormalWin();

    static WindowHandle CreateAppWindow(void* instance, int showCommand, const char* className,
                                        const char* title, const char* menuName,
                                        const WindowRect* rect, uint32_t style, uint32_t exStyle,
                                        void* brush, const PictureHeader* icon);
    // The icon of a window is a 16-bit picture whose texels 0 are
    // transparent, up to 256 pixels a side, copied before the call returns;
    // without one the window keeps the platform's default.
    static WindowHandle CreateGameWindow(void* instance, int showCommand, const char* className,
                                         const char* title, int width, int height, int bitsPerPixel,
                                         int surfaceMode, const PictureHeader* icon);
    static WindowHandle CreatePlainWindow(void* instance, int showCommand, const char* className,
                                          const char* title, const char* menuName,
                                          const WindowRect* rect, uint32_t style, uint32_t exStyle,
                                          void* brush, const PictureHeader* icon);
    // Rebuilds the display at a frame size; windowed 0 = full screen.
    // 1 on success, 0 with ErrorCode 20 and a pending text (the draw target is
    // then null, so the engine stops drawing).
    static int SetDirectDrawMode(int width, int height, int bitsPerPixel, int windowed,
                                 int surfaceMode);
    static int InitDirectDrawMode(int width, int height, int bitsPerPixel);
    static int SetCoopNormal();
    static int SetCoopExclusive();
    static void ReleaseDirectDraw();
    // Shows the pending text with "End Program ??"; OK tears the window down
    // (the pages stay) and sets the quit flag.
    static void ShowPendingError();
    static const char* PendingError();

    static GpxModeList* GetGpxModes(int filterBitsPerPixel);
    static GpxModeList* GetGpxModes(WindowHandle window, int filterBitsPerPixel);
    static void EnumerateDD();
    static int GetDeviceCount();
    static void GetDeviceRecord(DeviceRecord* record, int n);
    static int GetSelectedDevice();
    static void SelectDevice(int n);
    static int GetDirectDrawCaps(DisplayCaps* driver, DisplayCaps* emulation);
    static int CheckDesktopPixelFormat();
    static void SetNormhiLogLevel(int level);
    static void DestroyMainWindow();
    static int TestCoopLevels(WindowHandle window);
    static WindowRecord* GetWindowRecord();
    static void SetWindowHandle(WindowHandle window);
    static void SetWindowClass(const WindowClass& windowClass);
    static int GetCoopLevel();

    static const ScrollState& GetScrollState();
    static void SetScrollHooks(ScrollHook horizontal, ScrollHook vertical);
    static void SetupScrollBars();

    // The window's message handlers.
    static intptr_t OnSize(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnHScroll(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnVScroll(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnDestroy(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnMove(WindowHandle window, uintptr_t wParam, intptr_t lParam);
};

// Writes a trace line to "Normhi.log" when its level is set.
void NormhiTrace(const char* format, ...) TN_PRINTF(1, 2);
