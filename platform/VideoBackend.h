#pragma once
// The one seam between the window, display and input code and the machine:
// a window that shows finished frames, the display modes, input events,
// message boxes and the pointer. Two implementations: SDL (default) and
// null (headless, in memory, scriptable). The setting TESSARION_VIDEO
// ("sdl" or "null") picks one; nothing falls back silently.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ErrorHandler.h"

// Setting that selects the backend.
constexpr const char* kVideoSetting = "TESSARION_VIDEO";

enum class FrameFormat {
    Xrgb8888,  // 32-bit pixels 0x00RRGGBB
    Rgb24,     // packed bytes red, green, blue
};

// A finished frame handed to the display.
struct FrameView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
    FrameFormat format = FrameFormat::Xrgb8888;
};

int BytesPerPixel(FrameFormat format);
// FNV-1a (over 8-byte words) of the visible bytes of every row; padding
// behind a row is not part of the frame.
uint64_t FrameChecksum(const FrameView& frame);

struct DisplayModeInfo {
    int width = 0;
    int height = 0;
    // 32 for every four-byte pixel; else the bits that carry colour (15 for
    // 5:5:5, 16 for 5:6:5, 8 for a palette); 0 for a format nobody knows.
    int bitsPerPixel = 0;
    bool operator==(const DisplayModeInfo&) const = default;
};

// Mouse and key-state bits as the window messages carry them.
enum : uint32_t {
    kMkLButton = 0x0001,
    kMkRButton = 0x0002,
    kMkShift = 0x0004,
    kMkControl = 0x0008,
    kMkMButton = 0x0010,
};

struct KeyModifiers {
    bool alt = false;
    bool shift = false;
    bool ctrl = false;
    bool capsLock = false;
};

enum class InputKind {
    MouseMove,     // x, y, buttons
    ButtonDown,    // x, y, button, clicks (2 = double click)
    ButtonUp,      // x, y, button
    KeyDown,       // virtualKey, modifiers
    KeyUp,         // virtualKey, modifiers
    CloseRequest,  // the user closed the window
    Resized,       // width, height of the window (frame units)
    Moved,         // x, y of the client area on the screen
};

enum class MouseButton { Left = 1, Middle = 2, Right = 3 };

struct InputEvent {
    InputKind kind = InputKind::MouseMove;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    uint32_t buttons = 0;  // kMk* bits held
    MouseButton button = MouseButton::Left;
    int clicks = 1;
    int virtualKey = 0;
    KeyModifiers modifiers;
};

enum class BoxButtons { Ok, OkCancel };
// Result of a box answered with Cancel (OK is kBoxOk).
constexpr int kBoxCancel = 2;

// A window's icon: pixels 0xAARRGGBB row after row; none when empty.
struct WindowIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    bool Empty() const { return pixels.empty(); }
};

struct WindowSpec {
    std::string title;  // Windows-1252, as the system's texts are stored
    int x = 0;
    int y = 0;
    int width = 640;
    int height = 480;
    bool fullscreen = false;
    WindowIcon icon;  // none: the platform's default
};

class VideoBackend {
  public:
    virtual ~VideoBackend() = default;

    virtual const char* Name() const = 0;
    virtual std::string Description() const = 0;
    // Why the last failing call failed.
    virtual std::string LastError() const = 0;

    virtual bool OpenWindow(const WindowSpec& spec) = 0;
    virtual void CloseWindow() = 0;
    virtual bool HasWindow() const = 0;
    // Frame size and presentation: full screen is the desktop with the frame
    // scaled to it (no real mode switch); windowed is a resizable window.
    virtual bool SetMode(int width, int height, bool fullscreen) = 0;
    // Shows one frame now, without waiting for the vertical blank.
    virtual bool Present(const FrameView& frame) = 0;

    virtual bool PollEvent(InputEvent& event) = 0;
    virtual std::vector<DisplayModeInfo> DisplayModes() = 0;
    virtual void DesktopSize(int& width, int& height) = 0;
    // The desktop's current mode; false when it cannot be read.
    virtual bool DesktopMode(DisplayModeInfo& mode) = 0;
    virtual void ClientOrigin(int& x, int& y) = 0;

    // text is Windows-1252; returns kBoxOk or kBoxCancel, never blocks
    // without a display.
    virtual int ShowMessageBox(const char* text, const char* caption, BoxIcon icon,
                               BoxButtons buttons) = 0;

    virtual void ShowCursor(bool shown) = 0;
    // Moves the pointer to a point of the frame.
    virtual void WarpMouse(int x, int y) = 0;
    virtual uint32_t HeldButtons() = 0;  // kMkLButton, kMkRButton, kMkMButton
    virtual KeyModifiers HeldModifiers() = 0;
};

// The backend of the process, made on first use from TESSARION_VIDEO.
VideoBackend& Video();
// Replaces the backend (tests; a program that wants to choose in code).
void SetVideoBackend(std::unique_ptr<VideoBackend> backend);
// "sdl" (also when empty), "null"; an unknown name gives a backend whose
// every window fails with a message that names the setting.
std::unique_ptr<VideoBackend> MakeVideoBackend(std::string_view name);

class NullBackend;
// The current backend when it is the null one, else null.
NullBackend* NullVideo();
