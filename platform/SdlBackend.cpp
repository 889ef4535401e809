/*
 * Turns SDL2 into the backend's window, frame output and input source. InitVideo starts the video
 * lazily and is called by the methods that open a window or ask about the desktop. OpenWindow
 * builds window, renderer and texture in that order. Present then uploads a frame into the
 * texture, rebuilding it when size or format changes, and Redraw shows the same texture again
 * without a new frame. PollEvent translates SDL events, with mouse positions already in frame
 * coordinates. Failing SDL calls mostly go through Fail, which leaves the text for LastError.
 */
#include "SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "DisplayCheck.h"
#include "DisplayLoss.h"
#include "TextCodec.h"
#include "VirtualKeys.h"

namespace {

// The SDL names mislead: RGB24 is three bytes a pixel in the order R, G, B, while RGB888 is a
// 32-bit 0x00RRGGBB word with an unused top byte.
uint32_t SdlPixelFormat(FrameFormat format) {
    return format == FrameFormat::Rgb24 ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGB888;
}

// Bits per pixel as DisplayModeInfo counts them: SDL says 24 for the
// 0x00RRGGBB of a true-colour X desktop, which is a 32-bit one.
int ModeBits(uint32_t format) {
    // FOURCC formats (YUV and the like) do not encode a bit depth in their value, so the macros
    // below would read nonsense from them.
    if (SDL_ISPIXELFORMAT_FOURCC(format)) return 0;
    // Four bytes count as 32 even when only 24 bits carry colour; RGB565 has two bytes and gives
    // 16.
    return SDL_BYTESPERPIXEL(format) == 4 ? 32 : static_cast<int>(SDL_BITSPERPIXEL(format));
}

// The pixel count must match exactly, because SDL gets only a pointer and a row pitch of width * 4
// bytes and would read past a shorter vector. An icon that fails the test is skipped silently.
void SetIcon(SDL_Window* window, const WindowIcon& icon) {
    if (icon.Empty() || icon.width <= 0 || icon.height <= 0 ||
        icon.pixels.size() != static_cast<size_t>(icon.width) * icon.height) {
        return;
    }
    // SDL keeps a copy; the surface only lends it our pixels.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(icon.pixels.data()), icon.width, icon.height, 32, icon.width * 4,
        SDL_PIXELFORMAT_ARGB8888);
    // A missing icon is not worth failing the window for, so nothing is reported.
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

// SDL orders its mask bits left, middle, right, so each bit is translated by name rather than
// passed through. Extra buttons are dropped.
uint32_t MkButtons(uint32_t sdlMask) {
    uint32_t mk = 0;
    if (sdlMask & SDL_BUTTON_LMASK) mk |= kMkLButton;
    if (sdlMask & SDL_BUTTON_RMASK) mk |= kMkRButton;
    if (sdlMask & SDL_BUTTON_MMASK) mk |= kMkMButton;
    return mk;
}

// The KMOD masks for Alt, Shift and Ctrl cover the left and the right key, so either one sets the
// flag.
KeyModifiers FromSdlMod(uint16_t mod) {
    KeyModifiers m;
    m.alt = (mod & KMOD_ALT) != 0;
    m.shift = (mod & KMOD_SHIFT) != 0;
    m.ctrl = (mod & KMOD_CTRL) != 0;
    m.capsLock = (mod & KMOD_CAPS) != 0;
    return m;
}

// Returns false for side buttons and leaves `button` untouched; PollEvent then skips the event.
bool ToMouseButton(uint8_t sdlButton, MouseButton& button) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            button = MouseButton::Left;
            return true;
        case SDL_BUTTON_MIDDLE:
            button = MouseButton::Middle;
            return true;
        case SDL_BUTTON_RIGHT:
            button = MouseButton::Right;
            return true;
        default:
            return false;
    }
}

}  // namespace

// Watched before SDL's first connection, which may come with a message box
// before the video starts.
SdlBackend::SdlBackend() {
    WatchDisplay(std::getenv("DISPLAY"), "ERROR");
}

// The window objects must go before the video subsystem that owns them, and the display watch ends
// only after the last SDL calls here. SDL counts subsystem starts, so the quit is made only if
// InitVideo succeeded.
SdlBackend::~SdlBackend() {
    CloseWindow();
    if (videoReady_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    StopWatchingDisplay();
}

std::string SdlBackend::Description() const {
    const char* driver = videoReady_ ? SDL_GetCurrentVideoDriver() : nullptr;
    return std::string("SDL video") + (driver ? std::string(" (") + driver + ")" : "");
}

// Call it straight after the failing SDL call, since a later one may replace SDL_GetError's text.
// It returns false so that callers can write `return Fail(...)`.
bool SdlBackend::Fail(const char* what) {
    lastError_ = std::string(what) + ": " + SDL_GetError();
    return false;
}

// Cheap to call repeatedly. After a failure videoReady_ stays false, so the next call tries again
// from the start.
bool SdlBackend::InitVideo() {
    if (videoReady_) return true;
    // The display time is part of the benchmark: never wait for the blank.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // SDL reads this hint when a texture is created, so it has to be set before the first
    // EnsureTexture.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Fail("SDL video");
    KeepWatchingOnX11Only(SDL_GetCurrentVideoDriver());
    if (NoDisplayReached(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        // SDL did start here, but videoReady_ stays false and the destructor would not undo it, so
        // the start is balanced now.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        lastError_ = kNoDisplayText;
        return false;
    }
    videoReady_ = true;
    return true;
}

// Replaces a window that is already open. On failure the parts built so far are torn down, so
// HasWindow is false whenever this returns false.
bool SdlBackend::OpenWindow(const WindowSpec& spec) {
    CloseWindow();
    if (!InitVideo()) return false;
    uint32_t flags = spec.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : SDL_WINDOW_RESIZABLE;
    std::string title = Cp1252ToUtf8(spec.title);
    int x = spec.x, y = spec.y, width = std::max(1, spec.width), height = std::max(1, spec.height);
    if (spec.fullscreen) {
        // Made at the desktop's size, so it covers the screen even where no
        // window manager turns it into a full-screen window.
        x = y = 0;
        DesktopSize(width, height);
    }
    window_ = SDL_CreateWindow(title.c_str(), x, y, width, height, flags);
    if (!window_) return Fail("SDL window");
    SetIcon(window_, spec.icon);
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    // Index -1 lets SDL pick the first driver that fits; if none can be created, its software
    // renderer is tried.
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        // The error text is taken first, because CloseWindow makes further SDL calls.
        Fail("SDL renderer");
        CloseWindow();
        return false;
    }
    fullscreen_ = spec.fullscreen;
    // The texture takes the requested size, not the window's: a 640x480 request in full screen
    // keeps a 640x480 texture that is scaled up to the desktop.
    if (!EnsureTexture(spec.width, spec.height, FrameFormat::Xrgb8888)) {
        CloseWindow();
        return false;
    }
    // This colour is what SDL_RenderClear paints, and so what shows in the bars beside a frame
    // whose proportions differ from the window's.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    Redraw();
    return true;
}

// Destroys the texture and renderer before the window they depend on. Nulling the pointers makes a
// second call harmless, which OpenWindow and the destructor rely on.
void SdlBackend::CloseWindow() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    textureWidth_ = textureHeight_ = 0;
}

// Does nothing when size and format already match, so Present can call it for every frame. Sizes
// below 1 are raised to 1 before the comparison. Needs a renderer.
bool SdlBackend::EnsureTexture(int width, int height, FrameFormat format) {
    width = std::max(1, width);
    height = std::max(1, height);
    if (texture_ && width == textureWidth_ && height == textureHeight_ &&
        format == textureFormat_) {
        return true;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SdlPixelFormat(format), SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) return Fail("SDL texture");
    textureWidth_ = width;
    textureHeight_ = height;
    textureFormat_ = format;
    // The logical size scales output to the window with its proportions kept, and makes SDL
    // convert mouse events back: with a 640x480 frame in a 1280x960 window, a click at (200, 100)
    // arrives as (100, 50).
    if (SDL_RenderSetLogicalSize(renderer_, width, height) != 0) return Fail("SDL scaling");
    return true;
}

// Changes the existing window in place, keeping the renderer and the pixel format. In full screen,
// width and height set only the frame size, while the window takes the desktop's size.
bool SdlBackend::SetMode(int width, int height, bool fullscreen) {
    if (!window_) {
        lastError_ = "no window";
        return false;
    }
    uint32_t flags = fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
    if (SDL_SetWindowFullscreen(window_, flags) != 0) return Fail("SDL full screen");
    if (fullscreen) {
        int desktopWidth = 0, desktopHeight = 0;
        DesktopSize(desktopWidth, desktopHeight);
        SDL_SetWindowPosition(window_, 0, 0);
        SDL_SetWindowSize(window_, desktopWidth, desktopHeight);
    } else {
        SDL_SetWindowSize(window_, std::max(1, width), std::max(1, height));
    }
    fullscreen_ = fullscreen;
    return EnsureTexture(width, height, textureFormat_);
}

bool SdlBackend::Present(const FrameView& frame) {
    if (!renderer_) {
        lastError_ = "no window";
        return false;
    }
    if (!frame.pixels || !EnsureTexture(frame.width, frame.height, frame.format)) return false;
    // The null rectangle updates the whole texture; the pitch is the byte distance between rows,
    // so padded rows work.
    if (SDL_UpdateTexture(texture_, nullptr, frame.pixels, frame.pitch) != 0) {
        return Fail("SDL upload");
    }
    // The back buffer's content is undefined after a present, and the copy does not cover the
    // bars, so it is cleared each time.
    SDL_RenderClear(renderer_);
    if (SDL_RenderCopy(renderer_, texture_, nullptr, nullptr) != 0) return Fail("SDL copy");
    SDL_RenderPresent(renderer_);
    return true;
}

void SdlBackend::Redraw() {
    if (!renderer_) return;
    SDL_RenderClear(renderer_);
    if (texture_) SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// Consumes events until one translates and returns it; false means that the queue is empty or
// video has not started. A `break` inside the switch leaves only the switch, so an ignored event
// leads on to the next one.
bool SdlBackend::PollEvent(InputEvent& event) {
    if (!videoReady_) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Reset for each event, so nothing written for a skipped one leaks into the next.
        event = InputEvent{};
        switch (e.type) {
            case SDL_QUIT:
                event.kind = InputKind::CloseRequest;
                return true;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    event.kind = InputKind::CloseRequest;
                    return true;
                }
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    event.kind = InputKind::Resized;
                    // Reports the frame size, not the window's new size, since resizing only
                    // changes the scaling.
                    event.width = textureWidth_;
                    event.height = textureHeight_;
                    return true;
                }
                if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                    event.kind = InputKind::Moved;
                    // Full screen counts as origin (0, 0), in agreement with ClientOrigin.
                    event.x = fullscreen_ ? 0 : e.window.data1;
                    event.y = fullscreen_ ? 0 : e.window.data2;
                    return true;
                }
                // Handled here by showing the last frame again; the caller sees no event.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED) Redraw();
                break;
            case SDL_MOUSEMOTION:
                event.kind = InputKind::MouseMove;
                event.x = e.motion.x;
                event.y = e.motion.y;
                event.buttons = MkButtons(e.motion.state);
                // SDL's motion event carries no modifier keys, so their current state is asked
                // for.
                event.modifiers = FromSdlMod(static_cast<uint16_t>(SDL_GetModState()));
                if (event.modifiers.shift) event.buttons |= kMkShift;
                if (event.modifiers.ctrl) event.buttons |= kMkControl;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (!ToMouseButton(e.button.button, event.button)) break;
                event.kind =
                    e.type == SDL_MOUSEBUTTONDOWN ? InputKind::ButtonDown : InputKind::ButtonUp;
                event.x = e.button.x;
                event.y = e.button.y;
                event.clicks = e.button.clicks;
                return true;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                event.virtualKey = VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym);
                // Keys without a virtual-key code are skipped.
                if (event.virtualKey == 0) break;
                event.kind = e.type == SDL_KEYDOWN ? InputKind::KeyDown : InputKind::KeyUp;
                event.modifiers = FromSdlMod(e.key.keysym.mod);
                return true;
            default:
                break;
        }
    }
    return false;
}

// Lists the first display only. A 1920x1080 mode at 60 and at 75 Hz gives one entry; without video
// the list is empty.
std::vector<DisplayModeInfo> SdlBackend::DisplayModes() {
    std::vector<DisplayModeInfo> modes;
    if (!InitVideo()) return modes;
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode m;
        if (SDL_GetDisplayMode(0, i, &m) != 0) continue;
        DisplayModeInfo mode{m.w, m.h, ModeBits(m.format)};
        // Refresh-rate variants of one size come as separate modes.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end()) modes.push_back(mode);
    }
    return modes;
}

// Has no failure result: 640x480 is set first and stays if the desktop cannot be read.
void SdlBackend::DesktopSize(int& width, int& height) {
    width = 640;
    height = 480;
    SDL_DisplayMode m;
    if (InitVideo() && SDL_GetDesktopDisplayMode(0, &m) == 0) {
        width = m.w;
        height = m.h;
    }
}

bool SdlBackend::DesktopMode(DisplayModeInfo& mode) {
    if (!InitVideo()) return false;
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(0, &m) != 0) return Fail("SDL desktop mode");
    mode = {m.w, m.h, ModeBits(m.format)};
    return true;
}

void SdlBackend::ClientOrigin(int& x, int& y) {
    x = y = 0;
    if (window_ && !fullscreen_) SDL_GetWindowPosition(window_, &x, &y);
}

// Does not start the video itself, as SDL can show a box without it; a null window_ gives a box
// without a parent.
int SdlBackend::ShowMessageBox(const char* text, const char* caption, BoxIcon icon,
                               BoxButtons buttons) {
    std::string message = Cp1252ToUtf8(text ? text : "");
    std::string title = Cp1252ToUtf8(caption ? caption : "Tessarion");
    SDL_MessageBoxButtonData data[2] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, kBoxOk, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kBoxCancel, "Cancel"},
    };
    // With a single button, Escape has to answer as OK too.
    if (buttons == BoxButtons::Ok) data[0].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    uint32_t flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                     : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                : SDL_MESSAGEBOX_INFORMATION;
    // The count of 1 makes SDL read only data[0], so OK must stay the first entry.
    SDL_MessageBoxData box{
        flags, window_, title.c_str(), message.c_str(), buttons == BoxButtons::Ok ? 1 : 2,
        data,  nullptr};
    int pressed = kBoxOk;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) {
        // No display to ask: report where a person will find it, and go on.
        return DefaultMessageBox(window_, text, caption, icon);
    }
    // The terminal keeps a note of what the box said.
    std::fprintf(stderr, "%s: %s\n", title.c_str(), message.c_str());
    return pressed == kBoxCancel ? kBoxCancel : kBoxOk;
}

void SdlBackend::ShowCursor(bool shown) {
    if (videoReady_) SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

// Takes frame coordinates and reverses the scaling: (100, 50) of a 640x480 frame in a 1280x960
// window becomes (200, 100).
void SdlBackend::WarpMouse(int x, int y) {
    if (!window_ || !renderer_) return;
    int wx = x, wy = y;
    SDL_RenderLogicalToWindow(renderer_, static_cast<float>(x), static_cast<float>(y), &wx, &wy);
    SDL_WarpMouseInWindow(window_, wx, wy);
}

// SDL answers from the events it has processed so far, so the result changes only as events are
// pumped, as PollEvent does.
uint32_t SdlBackend::HeldButtons() {
    return videoReady_ ? MkButtons(SDL_GetMouseState(nullptr, nullptr)) : 0;
}

KeyModifiers SdlBackend::HeldModifiers() {
    return videoReady_ ? FromSdlMod(static_cast<uint16_t>(SDL_GetModState())) : KeyModifiers{};
}
