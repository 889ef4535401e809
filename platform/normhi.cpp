/*
 * Opens the one window through the video backend, gives it the pages that are drawn into and takes
 * both down again; all of it works on the single state object n. Creation stores the class, opens
 * the host window, sets the cooperative level, then fills the surface slots and hands the window
 * record to svgahi. That order matters: the level needs a window, and pages are released only
 * while the directDraw flag it sets is up. A failing step leaves a text and ErrorCode 20 behind,
 * which ShowPendingError later turns into a box. Released pages go back to a store that keeps
 * their memory for the next mode of the same size.
 */
#include "normhi.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BuiltinFont.h"
#include "PathResolver.h"

namespace {

// Page memory, kept until NormalWin is deleted so that no page the engine
// may still hold goes away under it; released pages are reused by size.
struct OwnedSurface {
    PageSurface surface;
    OwnedSurface() = default;
    // Not copyable, because the destructor frees the memory and a copy would free it a second
    // time.
    OwnedSurface(const OwnedSurface&) = delete;
    OwnedSurface& operator=(const OwnedSurface&) = delete;
    ~OwnedSurface() { std::free(surface.memory); }
};

// The largest page, 16384 x 16384 at 4 bytes, takes 2^30 bytes, so sizes and pitches stay within
// 32 bits.
constexpr int kMaxSide = 16384;
// Counts the terminator too: a pending text is cut to 255 characters.
constexpr size_t kPendingSize = 256;
constexpr int kMaxIconSide = 256;

// State behind the static methods. It outlives each NormalWin object, so the constructor sets most
// of it back by hand. The address of the record is given to svgahi, so the record must not move.
struct NormhiState {
    WindowRecord record;
    // The address of this object is the window handle; record.window points to it once the host
    // window is open.
    NativeWindow native{1};
    WindowClass windowClass;
    WindowIcon classIcon;  // the class's icon picture, taken when registered
    std::string title;
    std::string pending;
    DeviceRecord devices[kMaxDevices];
    int deviceCount = 0;
    int selectedDevice = 0;
    GpxModeList modes;
    int modeFilter = 0;
    ScrollState scroll;
    ScrollHook hHook = nullptr;
    ScrollHook vHook = nullptr;
    int logLevel = 0;
    int coopLevel = 0;
    DisplayCaps caps[2];
    // Held by pointer so that a PageSurface stays where it is when the vector grows; the record
    // keeps plain pointers to these surfaces.
    std::vector<std::unique_ptr<OwnedSurface>> store;
    // The handler found by the constructor, put back by the destructor.
    MessageBoxHandler previousBox = nullptr;
};

NormhiState n;

// Notes a failure for ShowPendingError. There is one slot, so a later failure replaces an earlier
// text that was not shown yet.
void SetPending(const std::string& text) {
    ErrorCode = 20;
    n.pending = text.substr(0, kPendingSize - 1);
    // Passed through "%s" because host error texts may contain percent signs.
    NormhiTrace("%s", n.pending.c_str());
}

// Null becomes the default name, an empty name stays empty, and longer names are cut to 79
// characters.
std::string Named(const char* name) {
    std::string text = name ? name : "Default Window";
    return text.substr(0, 79);
}

void EqualsRow(int count) {
    if (n.logLevel < 1) return;
    NormhiTrace("%s \n ", std::string(count, '=').c_str());
}

// Installed by the constructor as the handler for message boxes. The box has an OK button alone,
// so callers get no choice back from it.
int DisplayBox(void* owner, const char* text, const char* caption, BoxIcon icon) {
    (void)owner;
    return Video().ShowMessageBox(text, caption, icon, BoxButtons::Ok);
}

// Takes a released page of exactly this size, or allocates one. Null means a side outside 1 to
// 16384 or no memory. A reused page keeps its old pixels; a new one starts zeroed.
PageSurface* AcquireSurface(int width, int height) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return nullptr;
    for (auto& owned : n.store) {
        PageSurface& s = owned->surface;
        if (!s.inUse && s.width == width && s.height == height) {
            s.inUse = true;
            return &s;
        }
    }
    // The cast comes first so that the product is computed in size_t and not in int.
    size_t bytes = static_cast<size_t>(width) * height * 4;
    // aligned_alloc wants a size that is a multiple of the alignment. A 10 x 10 page needs 400
    // bytes: (400 + 63) / 64 = 7, so 448 are taken.
    size_t rounded = (bytes + 63) / 64 * 64;
    auto owned = std::make_unique<OwnedSurface>();
    owned->surface.memory = static_cast<uint8_t*>(std::aligned_alloc(64, rounded));
    if (!owned->surface.memory) return nullptr;
    std::memset(owned->surface.memory, 0, rounded);
    owned->surface.width = width;
    owned->surface.height = height;
    owned->surface.pitch = width * 4;
    owned->surface.inUse = true;
    n.store.push_back(std::move(owned));
    return &n.store.back()->surface;
}

// Writes the frame size into all page records, also those whose slot has no surface. The scroll
// code reads its range from pages[0].
void SetPageSizes(int width, int height) {
    for (auto& page : n.record.pages) {
        page.width = width;
        page.height = height;
    }
}

// Builds the windowed layout of three surfaces. On a failure the surfaces already taken stay in
// their slots, and the next ReleaseDirectDraw gives them back.
bool InitAppSurfaces(int width, int height) {
    WindowRecord& r = n.record;
    r.windowed = 1;
    r.surfaceMode = 1;
    PageSurface* primary = AcquireSurface(width, height);
    if (!primary) {
        SetPending("Primary Surface Initialization Failed! \n ");
        return false;
    }
    // Slots 0 and 1 share one surface here. ReleaseDirectDraw meets it twice, which merely clears
    // its inUse mark again.
    r.surfaces[0] = r.surfaces[1] = primary;
    NormhiTrace("Back Surface 1 Application: (normhi) \n ");
    if (!(r.surfaces[2] = AcquireSurface(width, height))) {
        SetPending("Couldn't get Back Surface_1! \n ");
        return false;
    }
    NormhiTrace("Back Surface 2 Application: (normhi) \n ");
    if (!(r.surfaces[3] = AcquireSurface(width, height))) {
        SetPending("Couldn't get Back Surface_2! \n ");
        return false;
    }
    // Sizes and client origin are filled in before svgahi gets the record, so the clear and
    // present calls below find it complete.
    SetPageSizes(width, height);
    int x = 0, y = 0;
    Video().ClientOrigin(x, y);
    r.clientX = x;
    r.clientY = y;
    svgahi::SetWindowRecord(&r);
    NormhiTrace("Create Clipper Application (normhi) \n ");
    svgahi::ClearScreen(0);
    svgahi::PresentWindowed();
    svgahi::ClearScreen(0);
    svgahi::PresentWindowed();
    return true;
}

// Builds the full-screen layout: slots 0 and 1 have separate surfaces, and any surfaceMode other
// than 0 adds slots 2 and 3. Mode 0 thus takes two surfaces, the others four.
bool InitGameSurfaces(int width, int height, int surfaceMode) {
    WindowRecord& r = n.record;
    r.windowed = 0;
    r.surfaceMode = static_cast<uint8_t>(surfaceMode);
    NormhiTrace("Primary Surface Game: (normhi) \n ");
    r.surfaces[0] = AcquireSurface(width, height);
    NormhiTrace("Get Secondary Surface Game (normhi) \n ");
    // The second page is tried only after the first succeeded, so the one test below catches
    // either failure.
    r.surfaces[1] = r.surfaces[0] ? AcquireSurface(width, height) : nullptr;
    if (!r.surfaces[1]) {
        SetPending("Primary Surface Initialization Failed!" +
                   svgahi::DDErrorText(kDdErrOutOfMemory));
        return false;
    }
    // Any mode with back pages gets them; a mode that names them but had
    // none would leave the engine without a page to draw into.
    if (surfaceMode != 0) {
        NormhiTrace("Init Back Surface1 Game (Quadbufffering) (normhi) \n ");
        if (!(r.surfaces[2] = AcquireSurface(width, height))) {
            SetPending("Couldn't get Back Surface_1! \n " + svgahi::DDErrorText(kDdErrOutOfMemory));
            return false;
        }
        NormhiTrace("Init Back Surface2 Game (Quadbuffering) (normhi) \n ");
        if (!(r.surfaces[3] = AcquireSurface(width, height))) {
            SetPending("Couldn't get Back Surface_2! \n " + svgahi::DDErrorText(kDdErrOutOfMemory));
            return false;
        }
    }
    SetPageSizes(width, height);
    // A full-screen frame starts at the screen's corner, so the host is not asked for a client
    // origin.
    r.clientX = 0;
    r.clientY = 0;
    NormhiTrace("Create Clipper Game (normhi) \n ");
    svgahi::SetWindowRecord(&r);
    return true;
}

// Checks size and depth before the host is touched. The depth is not passed on to the host.
// kDdErrGeneric is returned for a host failure alone, which tells SetDirectDrawMode that the
// backend has an error text to add.
uint32_t SetDisplayMode(int width, int height, int bitsPerPixel, bool fullscreen) {
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        return kDdErrInvalidParams;
    }
    if (bitsPerPixel != 15 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) {
        return kDdErrInvalidMode;
    }
    return Video().SetMode(width, height, fullscreen) ? kDdOk : kDdErrGeneric;
}

// Needs an open window; without one it leaves a pending text and changes nothing else. Both levels
// raise the same flag, and the exclusive one also fills the capability records.
bool SetCooperativeLevel(int level) {
    if (!n.record.window) {
        SetPending("Direct Draw ERROR!!\n No Main Window initialized! \n ");
        return false;
    }
    EqualsRow(23);
    NormhiTrace("CreateDirectDraw..START \n ");
    // ReleaseDirectDraw returns at once while this is false, so it must be set before any surface
    // is taken.
    n.record.directDraw = true;
    NormhiTrace("OK \n ");
    NormhiTrace("CreateDirectDraw..END \n  ");
    EqualsRow(23);
    if (level == kCoopExclusive) {
        NormalWin::GetDirectDrawCaps(&n.caps[0], &n.caps[1]);
        NormhiTrace("Init CooperativeLevel (normhi) \n ");
    }
    n.coopLevel = level;
    return true;
}

// Texels 0 of the picture are transparent, the others opaque.
WindowIcon IconOf(const PictureHeader* picture) {
    // A missing picture, or one with a side outside 1 to 256, gives this empty icon.
    WindowIcon icon;
    if (!picture || picture->width < 1 || picture->height < 1 || picture->width > kMaxIconSide ||
        picture->height > kMaxIconSide) {
        return icon;
    }
    icon.width = picture->width;
    icon.height = picture->height;
    const uint16_t* texels = PicturePixels16(picture);
    for (int i = 0; i < icon.width * icon.height; ++i) {
        // The top byte is the opacity. Texel 0x0000 becomes 0 and is see-through, while the nearly
        // black 0x0001 gets 0xFF there; opaque black therefore needs a nonzero texel.
        icon.pixels.push_back(texels[i] ? 0xFF000000u | Rgb565ToXrgb(texels[i]) : 0u);
    }
    return icon;
}

// The window gets the icon of its class.
bool OpenBackendWindow(const char* title, int x, int y, int width, int height, bool fullscreen) {
    WindowSpec spec;
    spec.title = n.title = Named(title);
    spec.x = x;
    spec.y = y;
    spec.width = width;
    spec.height = height;
    spec.fullscreen = fullscreen;
    spec.icon = n.classIcon;
    if (!Video().OpenWindow(spec)) {
        SetPending("Main Window Init Failed \n " + Video().LastError() + " \n ");
        return false;
    }
    // Set only after the host has opened the window. A failed first opening thus leaves the handle
    // null, and SetCooperativeLevel refuses to go on.
    n.record.window = &n.native;
    SetMessageWindow(n.record.window);
    SetWindowTimer(n.record.window, kWindowTimerId, 1);
    return true;
}

// Stores the class for the next window opening. The icon's pixels are copied into classIcon now,
// so opening the window does not read the caller's picture.
void RegisterClass(void* instance, const char* className, const char* menuName, void* brush,
                   const PictureHeader* icon) {
    n.windowClass.instance = instance;
    n.windowClass.className = Named(className);
    n.windowClass.menuName = menuName ? menuName : "";
    n.windowClass.brush = brush;
    n.windowClass.icon = icon;
    n.classIcon = IconOf(icon);
}

// Takes the window down after a failure while the page memory stays in the store.
void CloseWindowKeepPages() {
    // Kept in a local because the handlers still need the handle and the record's copy is cleared
    // below.
    WindowHandle window = n.record.window;
    // If OnDestroy is registered it asks for this release again; that second call finds the flag
    // down and returns.
    NormalWin::ReleaseDirectDraw();
    n.record.menu = nullptr;
    KillWindowTimer(window, kWindowTimerId);
    // Destroying a window tells its handlers first.
    MainWndProc(window, WM_DESTROY, 0, 0);
    Video().CloseWindow();
    n.record.window = nullptr;
    SetMessageWindow(nullptr);
    // svgahi gets the record again now that its window and surfaces are null.
    svgahi::SetWindowRecord(&n.record);
}

// Keeps a position within 0 to max - page: with max 640 and page 400, position 300 becomes 240.
// When the page covers the whole range the upper end would be negative, which std::clamp does not
// allow, so it is raised to 0.
int Clamp(int position, const int max, const int page) {
    return std::clamp(position, 0, std::max(0, max - page));
}

// Shared by both scroll bars; position refers to the ScrollState field and is changed in place.
// The low word of wParam is the scroll code, the high word the dragged position. Codes 0 and 1
// move by 2, codes 2 and 3 by 20, and 5 jumps to the dragged position.
intptr_t Scroll(uintptr_t wParam, int& position, int max, int page, ScrollHook hook,
                void (*setOffset)(int)) {
    int code = static_cast<int>(wParam & 0xFFFF);
    int tracked = static_cast<int>((wParam >> 16) & 0xFFFF);
    switch (code) {
        case 0:
            // Stops at 0: position 2 goes to 0, position 3 to 1.
            position = position < 3 ? 0 : position - 2;
            break;
        case 1:
            position = Clamp(position + 2, max, page);
            break;
        case 2:
            // Likewise, position 20 goes to 0 and 21 to 1.
            position = position < 21 ? 0 : position - 20;
            break;
        case 3:
            position = Clamp(position + 20, max, page);
            break;
        case 5:
            position = Clamp(tracked, max, page);
            break;
        default:
            break;
    }
    // Reached for other codes too, so the unchanged position is applied and the window presented
    // again.
    setOffset(position);
    if (hook) hook(position);
    svgahi::PresentWindowed();
    return 0;
}

}  // namespace

void NormhiTrace(const char* format, ...) {
    if (n.logLevel < 1) return;
    va_list args;
    va_start(args, format);
    ErrorHandler::WriteLogV("Normhi.log", format, args);
    va_end(args);
}

// Sets the shared state back, since it may hold values from an earlier object. The log level is
// left alone, so one set before construction still counts.
NormalWin::NormalWin() {
    SetTextAttrs(BuiltinFontBlock());
    SetTextAdvance(6, 0);
    SetDrawMode(0);
    n.record = WindowRecord{};
    n.windowClass = WindowClass{};
    n.classIcon = WindowIcon{};
    n.title.clear();
    n.pending.clear();
    n.scroll = ScrollState{};
    n.hHook = n.vHook = nullptr;
    n.coopLevel = 0;
    ResetWindowMessages();
    // Read before DisplayBox is installed, or the destructor would put DisplayBox back instead of
    // the earlier handler.
    n.previousBox = GetMessageBoxHandler();
    SetMessageBoxHandler(DisplayBox);
    EnumerateDD();
    tnfs::Remove("NORMHI.LOG");
}

// The window, the draw target and svgahi's record go first, because they may refer to page memory
// that clearing the store frees.
NormalWin::~NormalWin() {
    DestroyMainWindow();
    ClearDrawTarget();
    SetWindowRecord(nullptr);
    n.record = WindowRecord{};
    n.store.clear();
    SetMessageBoxHandler(n.previousBox);
    ResetWindowMessages();
}

// Opens a resizable window with pages and handlers. A null rect means the desktop's size, and
// style 0 means the default style, which includes both scroll bars. The result is null when the
// window could not be opened or the user answered OK to the error box. After Cancel the handle is
// still returned, so it does not prove that the pages exist.
WindowHandle NormalWin::CreateAppWindow(void* instance, int, const char* className,
                                        const char* title, const char* menuName,
                                        const WindowRect* rect, uint32_t style, uint32_t exStyle,
                                        void* brush, const PictureHeader* icon) {
    RegisterClass(instance, className, menuName, brush, icon);
    WindowRect area;
    if (rect) {
        area = *rect;
    } else {
        Video().DesktopSize(area.right, area.bottom);
    }
    if (style == 0) style = kWsDefaultAppStyle;
    if (exStyle == 0) exStyle = kWsExAppWindow;
    int width = area.right - area.left, height = area.bottom - area.top;
    bool failed = !OpenBackendWindow(title, area.left, area.top, width, height, false);
    if (!failed) failed = !SetCoopNormal();
    if (failed) {
        // Shown before any page is tried. It empties the pending text, so the call at the end does
        // not show the same failure twice.
        ShowPendingError();
    } else {
        failed = !InitAppSurfaces(width, height);
    }
    if (!failed) {
        // Must follow InitAppSurfaces, which sets the page size the scroll range is read from.
        if (style & (kWsHScroll | kWsVScroll)) SetupScrollBars();
        RegisterMsgHandler({WM_SIZE, OnSize});
        RegisterMsgHandler({WM_HSCROLL, OnHScroll});
        RegisterMsgHandler({WM_VSCROLL, OnVScroll});
        RegisterMsgHandler({WM_DESTROY, OnDestroy});
        RegisterMsgHandler({WM_MOVE, OnMove});
        // Queues the first paint; it is handled when the messages are next pumped.
        PostWindowMessage(n.record.window, WM_PAINT, 0, 0);
    }
    ShowPendingError();
    return n.record.window;
}

// Opens a full-screen window and builds its pages in one go. The result of SetDirectDrawMode is
// not looked at, since its failures arrive as a pending text. No handlers are registered here.
WindowHandle NormalWin::CreateGameWindow(void* instance, int, const char* className,
                                         const char* title, int width, int height, int bitsPerPixel,
                                         int surfaceMode, const PictureHeader* icon) {
    RegisterClass(instance, className, nullptr, nullptr, icon);
    if (OpenBackendWindow(title, 0, 0, width, height, true)) {
        SetDirectDrawMode(width, height, bitsPerPixel, 0, surfaceMode);
    }
    ShowPendingError();
    return n.record.window;
}

// Opens a window without pages, cooperative level or handlers. A failure returns the text as
// pending without a box, so the caller must call ShowPendingError to have it seen.
WindowHandle NormalWin::CreatePlainWindow(void* instance, int, const char* className,
                                          const char* title, const char* menuName,
                                          const WindowRect* rect, uint32_t, uint32_t, void* brush,
                                          const PictureHeader* icon) {
    RegisterClass(instance, className, menuName, brush, icon);
    WindowRect area;
    if (rect) {
        area = *rect;
    } else {
        Video().DesktopSize(area.right, area.bottom);
    }
    if (OpenBackendWindow(title, area.left, area.top, area.right - area.left,
                          area.bottom - area.top, false)) {
        int x = 0, y = 0;
        Video().ClientOrigin(x, y);
        n.record.clientX = x;
        n.record.clientY = y;
        SetWindowRecord(&n.record);
    }
    return n.record.window;
}

// Each step runs only if the one before it succeeded, and FlipToGdi runs in either case.
int NormalWin::SetDirectDrawMode(int width, int height, int bitsPerPixel, int windowed,
                                 int surfaceMode) {
    NormhiTrace("SetDirectDrawMode \n ");
    EqualsRow(17);
    // Released before the new pages are taken, so a rebuild at the same size finds its old pages
    // in the store.
    ReleaseDirectDraw();
    bool ok = windowed ? SetCoopNormal() : SetCoopExclusive();
    if (ok) {
        uint32_t result = SetDisplayMode(width, height, bitsPerPixel, windowed == 0);
        if (result != kDdOk) {
            // The backend's own text is added only when the host refused. A depth of 8, for
            // example, is turned down before the host is asked, and the error code's text
            // suffices.
            std::string reason = result == kDdErrGeneric ? Video().LastError() + " \n " : "";
            SetPending("Couldn't set Display Mode! \n " + DDErrorText(result) + reason);
            ok = false;
        }
    }
    if (ok) {
        ok = windowed ? InitAppSurfaces(width, height)
                      : InitGameSurfaces(width, height, surfaceMode);
    }
    FlipToGdi();
    EqualsRow(17);
    return ok ? 1 : 0;
}

// Changes the host's mode and leaves pages and record as they are. A failure is only traced, and
// the result is 0 either way.
int NormalWin::InitDirectDrawMode(int width, int height, int bitsPerPixel) {
    NormhiTrace("InitDirectDrawMode...... \n ");
    uint32_t result = SetDisplayMode(width, height, bitsPerPixel, !n.record.windowed);
    if (result != kDdOk) NormhiTrace("%s", DDErrorText(result).c_str());
    return 0;
}

int NormalWin::SetCoopNormal() {
    return SetCooperativeLevel(kCoopNormal) ? 1 : 0;
}

int NormalWin::SetCoopExclusive() {
    return SetCooperativeLevel(kCoopExclusive) ? 1 : 0;
}

// Gives the pages back to the store and empties their slots and records. Without the directDraw
// flag it does nothing, so repeated calls are harmless.
void NormalWin::ReleaseDirectDraw() {
    WindowRecord& r = n.record;
    if (!r.directDraw) return;
    NormhiTrace("ReleaseDirectDraw \n ");
    const uint8_t* target = nullptr;
    DrawTargetRecord current;
    // Fetched before the slots are emptied. The target counts as released only if it starts at the
    // beginning of one of these pages; a target elsewhere is left in place.
    GetDrawTarget(&current);
    target = current.address;
    bool targetReleased = false;
    for (int page = 3; page >= 0; --page) {
        if (PageSurface* s = r.surfaces[page]) {
            if (s->memory == target) targetReleased = true;
            s->inUse = false;
        }
        r.surfaces[page] = nullptr;
        r.pages[page] = DrawTargetRecord{};
    }
    NormhiTrace("Release DirectDraw Object \n ");
    r.directDraw = false;
    n.coopLevel = kCoopNormal;
    // The memory stays, but a released page is no page to draw into.
    if (targetReleased) ClearDrawTarget();
}

// Cancel keeps the window, and without a window the answer changes nothing. The text is dropped
// after either answer, so each failure is shown once.
void NormalWin::ShowPendingError() {
    // An error code without a text of ours is the caller's to report;
    // showing it here would repeat a box that was already answered.
    if (n.pending.empty()) return;
    std::string text = n.pending + "\n End Program ??";
    FlipToGdi();
    int answer =
        Video().ShowMessageBox(text.c_str(), "ERROR", BoxIcon::Error, BoxButtons::OkCancel);
    if (n.record.window && answer == kBoxOk) {
        // Runs before RequestQuit, so the WM_DESTROY handler is called ahead of the quit request.
        CloseWindowKeepPages();
        RequestQuit();
    }
    n.pending.clear();
}

// Points into the stored text, so it holds only until the next failure or ShowPendingError; empty
// when nothing is pending.
const char* NormalWin::PendingError() {
    return n.pending.c_str();
}

// Lists the host's modes of one depth, or all for filter 0. The result points to a shared list
// that the next call overwrites.
GpxModeList* NormalWin::GetGpxModes(int filter) {
    NormhiTrace("GetGpxModes \n ");
    EqualsRow(34);
    n.modeFilter = filter;
    n.modes = GpxModeList{};
    NormhiTrace("S_GpxModes Set to 0 \n ");
    for (const DisplayModeInfo& mode : Video().DisplayModes()) {
        // Modes beyond the hundredth are dropped, as the array has no room for them.
        if (n.modes.count >= kMaxGpxModes) break;
        if (filter != 0 && mode.bitsPerPixel != filter) continue;
        n.modes.modes[n.modes.count++] = {static_cast<int16_t>(mode.width),
                                          static_cast<int16_t>(mode.height),
                                          static_cast<int16_t>(mode.bitsPerPixel)};
        NormhiTrace("Found Mode %d x %d x %d", mode.width, mode.height, mode.bitsPerPixel);
        NormhiTrace(" \n ");
    }
    NormhiTrace("End GetGpxModes \n ");
    EqualsRow(34);
    return &n.modes;
}

GpxModeList* NormalWin::GetGpxModes(WindowHandle, int filter) {
    return GetGpxModes(filter);
}

// Lists the video backend as the single device 0. Names that are too long are cut to fit, with a
// terminator.
void NormalWin::EnumerateDD() {
    EqualsRow(29);
    NormhiTrace("NormalWin::EnumerateDD  START \n ");
    for (auto& d : n.devices) d = DeviceRecord{};
    VideoBackend& video = Video();
    std::snprintf(n.devices[0].driverName, sizeof n.devices[0].driverName, "%s", video.Name());
    std::snprintf(n.devices[0].description, sizeof n.devices[0].description, "%s",
                  video.Description().c_str());
    n.deviceCount = 1;
    n.selectedDevice = 0;
    NormhiTrace("NormalWin::EnumerateDD  END \n ");
    EqualsRow(27);
}

int NormalWin::GetDeviceCount() {
    return n.deviceCount;
}

// An index outside the list, negative ones included, gives device 0.
void NormalWin::GetDeviceRecord(DeviceRecord* record, int index) {
    if (!record) return;
    if (index <= 0 || index >= n.deviceCount) index = 0;
    *record = n.devices[index];
}

int NormalWin::GetSelectedDevice() {
    return n.selectedDevice;
}

void NormalWin::SelectDevice(int index) {
    n.selectedDevice = (index <= 0 || index >= n.deviceCount) ? 0 : index;
}

// Fills whichever records are given with the defaults, in which only the size is nonzero.
int NormalWin::GetDirectDrawCaps(DisplayCaps* driver, DisplayCaps* emulation) {
    if (driver) *driver = DisplayCaps{};
    if (emulation) *emulation = DisplayCaps{};
    return 0;
}

// Accepts 16, 24 and 32 bits. Other depths return 0 with a pending text, which this method does
// not show.
int NormalWin::CheckDesktopPixelFormat() {
    DisplayModeInfo desktop;
    if (!Video().DesktopMode(desktop)) {
        SetPending("No valid Screenmode found!");
        return 0;
    }
    std::string depth;
    switch (desktop.bitsPerPixel) {
        case 16:
        case 24:
        case 32:
            return 1;
        case 4:
            depth = "Current Mode has only 16 Colours \n ";
            break;
        case 8:
            depth = "Current Mode has only 256 Colours \n ";
            break;
        default:
            depth = "Unknown Pixelformat " + std::to_string(desktop.bitsPerPixel) + " \n ";
            break;
    }
    SetPending(depth + "Please change your Desktop to HiColor 16 Bit! \n ");
    return 0;
}

// Levels other than 1 and 10 turn logging off: 5 becomes 0. svgahi gets the same adjusted level.
void NormalWin::SetNormhiLogLevel(int level) {
    n.logLevel = (level == 1 || level == 10) ? level : 0;
    SetSvgahiLogLevel(n.logLevel);
}

// Unlike CloseWindowKeepPages it sends no WM_DESTROY and asks for no quit. It may run when the
// window is already gone, as in the destructor after an error box.
void NormalWin::DestroyMainWindow() {
    ClearMsgHandlers();
    ReleaseDirectDraw();
    n.record.menu = nullptr;
    KillWindowTimer(n.record.window, kWindowTimerId);
    if (n.record.window) Video().CloseWindow();
    n.record.window = nullptr;
    SetMessageWindow(nullptr);
}

int NormalWin::TestCoopLevels(WindowHandle window) {
    return window ? 1 : 0;
}

// The live record, not a copy: changes made through it act at once.
WindowRecord* NormalWin::GetWindowRecord() {
    return &n.record;
}

// Changes the record alone; the message window and the timer keep their old handle.
void NormalWin::SetWindowHandle(WindowHandle window) {
    n.record.window = window;
}

// The icon is taken now but shows on the next window opened, not on one already open.
void NormalWin::SetWindowClass(const WindowClass& windowClass) {
    n.windowClass = windowClass;
    n.classIcon = IconOf(windowClass.icon);
}

int NormalWin::GetCoopLevel() {
    return n.coopLevel;
}

const ScrollState& NormalWin::GetScrollState() {
    return n.scroll;
}

void NormalWin::SetScrollHooks(ScrollHook horizontal, ScrollHook vertical) {
    n.hHook = horizontal;
    n.vHook = vertical;
}

// Range and page both equal the frame size, so there is nothing to scroll until OnSize reports a
// smaller window.
void NormalWin::SetupScrollBars() {
    ScrollState& sc = n.scroll;
    sc.hPos = sc.hMin = sc.vPos = sc.vMin = 0;
    sc.hPage = sc.hMax = n.record.pages[0].width;
    sc.vPage = sc.vMax = n.record.pages[0].height;
}

intptr_t NormalWin::OnSize(WindowHandle, uintptr_t, intptr_t lParam) {
    ScrollState& sc = n.scroll;
    int width = LParamX(lParam), height = LParamY(lParam);
    // A width that is not positive falls back to the frame size, as if the whole frame were
    // visible.
    sc.hPage = width > 0 ? width : n.record.pages[0].width;
    sc.vPage = height > 0 ? height : n.record.pages[0].height;
    // A window that grew may reach past the end of the frame, so the position moves back. With a
    // range of 640, a page of 600 and position 240, it becomes 40.
    if (sc.hPos + sc.hPage > sc.hMax) sc.hPos = std::max(0, sc.hMax - sc.hPage);
    if (sc.vPos + sc.vPage > sc.vMax) sc.vPos = std::max(0, sc.vMax - sc.vPage);
    SetViewOffsetX(sc.hPos);
    SetViewOffsetY(sc.vPos);
    if (n.hHook) n.hHook(sc.hPos);
    PresentWindowed();
    return 0;
}

intptr_t NormalWin::OnHScroll(WindowHandle, uintptr_t wParam, intptr_t) {
    ScrollState& sc = n.scroll;
    return Scroll(wParam, sc.hPos, sc.hMax, sc.hPage, n.hHook, SetViewOffsetX);
}

intptr_t NormalWin::OnVScroll(WindowHandle, uintptr_t wParam, intptr_t) {
    ScrollState& sc = n.scroll;
    return Scroll(wParam, sc.vPos, sc.vMax, sc.vPage, n.vHook, SetViewOffsetY);
}

// Runs inside CloseWindowKeepPages when registered. Returning 1 keeps the message from the default
// processing, unlike the other handlers here, which return 0.
intptr_t NormalWin::OnDestroy(WindowHandle window, uintptr_t, intptr_t) {
    ReleaseDirectDraw();
    n.record.menu = nullptr;
    KillWindowTimer(window, kWindowTimerId);
    PostQuitMessage(0);
    return 1;
}

// Asks the host for the new client origin instead of reading it from the message, then applies the
// current scroll offsets again.
intptr_t NormalWin::OnMove(WindowHandle, uintptr_t, intptr_t) {
    int x = 0, y = 0;
    Video().ClientOrigin(x, y);
    n.record.clientX = x;
    n.record.clientY = y;
    SetViewOffsetX(n.scroll.hPos);
    SetViewOffsetY(n.scroll.vPos);
    return 0;
}
