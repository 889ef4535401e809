/*
 * Keeps a copy of the picture on screen and lets a caller draw a modal panel over it. The
 * constructor takes the copy; the caller then repeats BeginFrame, its own drawing and ShowFrame
 * while NextInput hands it messages or asks for another frame. The free functions draw on the
 * current page, so they belong after BeginFrame, which would overwrite their work. Without a
 * 32-bit page ready_ stays false and the frame methods do nothing.
 */
#include "ModalScreen.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "DrawPrimitives.h"
#include "NullBackend.h"

namespace {

// How long an interactive screen waits between looks at the input, and how
// many such waits pass before the frame is shown again.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
constexpr long kIdleRefresh = 10;
// A headless script with events scheduled far ahead still ends.
constexpr long kHeadlessIdleLimit = 100000;

bool IsInputMessage(uint32_t id) {
    switch (id) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
            return true;
        default:
            return false;
    }
}

// Input the screen takes from the window without using it.
bool IsSwallowedMessage(uint32_t id) {
    switch (id) {
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return true;
        default:
            return false;
    }
}

DrawTargetRecord CurrentTarget() {
    DrawTargetRecord t;
    svgahi::GetDrawTarget(&t);
    return t;
}

// The page the window shows now: with back pages, the one not drawn on.
DrawTargetRecord ShownPage() {
    const WindowRecord* r = svgahi::CurrentWindowRecord();
    DrawTargetRecord page;
    if (r && (r->surfaceMode == 1 || r->surfaceMode == 2) &&
        svgahi::GetPageRecord(&page, svgahi::NextBackPageIndex())) {
        return page;
    }
    return CurrentTarget();
}

}  // namespace

ModalScreen::ModalScreen() {
    const WindowRecord* r = svgahi::CurrentWindowRecord();
    const DrawTargetRecord target = CurrentTarget();
    if (!r || !r->window || !r->directDraw || !target.address || target.bitsPerPixel != 32 ||
        target.width <= 0 || target.height <= 0) {
        return;
    }
    DrawTargetRecord shown = ShownPage();
    // One size serves for reading the shown page and for writing the draw page later, so a shown
    // page of another size is replaced by the draw page.
    if (shown.width != target.width || shown.height != target.height || !shown.address) {
        shown = target;
    }
    width_ = target.width;
    height_ = target.height;
    const size_t row = static_cast<size_t>(width_) * 4;
    background_.resize(row * static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        // The background is stored without gaps, while a page's rows lie pitch bytes apart, so
        // each row is copied on its own.
        std::memcpy(&background_[row * y], shown.address + static_cast<ptrdiff_t>(y) * shown.pitch,
                    row);
    }
    ready_ = true;
}

ModalScreen::~ModalScreen() {
    // The window may have gone while the screen was open; without a record there is no page to
    // restore.
    if (!ready_ || !svgahi::CurrentWindowRecord()) return;
    BeginFrame();
    ShowFrame();
    // The page drawn on next holds the background too, as before.
    BeginFrame();
}

void ModalScreen::CopyBackgroundTo(const DrawTargetRecord& target) {
    // The caller looks the target up anew for each frame. One of another size is left alone,
    // because the stored rows would not fit it.
    if (!target.address || target.width != width_ || target.height != height_) return;
    const size_t row = static_cast<size_t>(width_) * 4;
    for (int y = 0; y < height_; ++y) {
        std::memcpy(target.address + static_cast<ptrdiff_t>(y) * target.pitch,
                    &background_[row * y], row);
    }
}

void ModalScreen::BeginFrame() {
    if (ready_) CopyBackgroundTo(CurrentTarget());
}

void ModalScreen::ShowFrame() {
    if (!ready_) return;
    if (svgahi::IsWindowed()) {
        svgahi::PresentWindowed();
    } else {
        svgahi::FlipFullscreen();
    }
}

ModalInput ModalScreen::NextInput(WindowMessage& message) {
    while (true) {
        // Checked on every round, since a message dispatched below may close the window.
        if (QuitRequested() || !Video().HasWindow()) return ModalInput::End;
        if (PeekWindowMessage(message, nullptr, 0, 0, true)) {
            if (message.id == WM_QUIT) return ModalInput::End;
            if (IsInputMessage(message.id)) return ModalInput::Message;
            // A swallowed message is dropped here: passing on the release of a key or button whose
            // press went to the caller would give the window's handlers half of a pair.
            if (!IsSwallowedMessage(message.id)) {
                TranslateWindowMessage(message);
                DispatchWindowMessage(message);
            }
            continue;
        }
        // Without a real display there is no waiting: Idle makes the caller show a frame, which
        // brings the next scripted event closer. idleCount_ rises only while events are pending,
        // and the screen ends once it passes 100000.
        if (NullBackend* null = NullVideo()) {
            // Scripted events fall due as frames are shown.
            if (null->PendingEvents() == 0 || ++idleCount_ > kHeadlessIdleLimit) {
                return ModalInput::End;
            }
            return ModalInput::Idle;
        }
        std::this_thread::sleep_for(kIdleWait);
        // The count runs on across calls. With waits of 10 ms, every tenth one returns Idle, which
        // redraws the panel about every 100 ms.
        if (++idleCount_ % kIdleRefresh == 0) return ModalInput::Idle;
    }
}

void ModalFill(int x0, int y0, int x1, int y1, uint32_t rgb) {
    // Reversed corners draw nothing, while equal ones pass, as for a rectangle one pixel wide.
    if (x1 < x0 || y1 < y0) return;
    FillRect(x0, y0, x1, y1 + 1, rgb);
}

void ModalFrame(int x0, int y0, int x1, int y1, uint32_t rgb) {
    DrawLine(x0, y0, x1, y0, rgb);
    DrawLine(x0, y1, x1, y1, rgb);
    DrawLine(x0, y0, x0, y1, rgb);
    DrawLine(x1, y0, x1, y1, rgb);
}

// The light lines are drawn last and so win the top-right and bottom-left corners, which they
// share with the dark ones.
void ModalPanel(int x0, int y0, int x1, int y1) {
    ModalFill(x0, y0, x1, y1, kModalFace);
    DrawLine(x0, y1, x1, y1, 0x00404040);
    DrawLine(x1, y0, x1, y1, 0x00404040);
    DrawLine(x0, y0, x1, y0, 0x00FFFFFF);
    DrawLine(x0, y0, x0, y1, 0x00FFFFFF);
}

// Red and blue change places: 0x00112233 becomes 0x00332211.
void ModalText(int x, int y, uint32_t rgb, std::string_view text) {
    // GdiTextOut takes colour references (0x00BBGGRR).
    const uint32_t ref = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    // A string_view need not end in a null character, so the text is copied to get a C string.
    svgahi::GdiTextOut(x, y, ref, 1, std::string(text).c_str());
}
