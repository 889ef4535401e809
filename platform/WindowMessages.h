#pragma once
// The engine window's message queue and its handler table: host input
// becomes the window messages the handlers expect (mouse moves with button
// flags, button downs, double clicks, key downs with virtual-key codes),
// a 1 ms window timer, and the quit flag that ends a run when the window is
// closed.

#include <cstdint>

#include "VideoBackend.h"

// The engine's one window; null when there is none.
struct NativeWindow {
    int id = 0;
};
using WindowHandle = NativeWindow*;

constexpr uint32_t WM_NULL = 0x0000;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_MOVE = 0x0003;
constexpr uint32_t WM_SIZE = 0x0005;
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_QUIT = 0x0012;
constexpr uint32_t WM_KEYDOWN = 0x0100;
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
constexpr uint32_t WM_SYSKEYUP = 0x0105;
constexpr uint32_t WM_COMMAND = 0x0111;
constexpr uint32_t WM_TIMER = 0x0113;
constexpr uint32_t WM_HSCROLL = 0x0114;
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_MOUSEMOVE = 0x0200;
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
constexpr uint32_t WM_RBUTTONUP = 0x0205;
constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
constexpr uint32_t WM_MBUTTONUP = 0x0208;
constexpr uint32_t WM_MBUTTONDBLCLK = 0x0209;
constexpr uint32_t MM_MCINOTIFY = 0x03B9;
constexpr uint32_t WM_APP = 0x8000;

// Id of the window timer the window starts (1 ms period).
constexpr uintptr_t kWindowTimerId = 1;

inline intptr_t MakeLParam(int low, int high) {
    return static_cast<intptr_t>(static_cast<uint32_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16)));
}
inline int LParamX(intptr_t l) {
    return static_cast<int16_t>(l & 0xFFFF);
}
inline int LParamY(intptr_t l) {
    return static_cast<int16_t>((l >> 16) & 0xFFFF);
}

struct WindowMessage {
    WindowHandle window = nullptr;
    uint32_t id = WM_NULL;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    // Keys and buttons held when the message was made (what the handlers
    // ask the asynchronous key state for).
    KeyModifiers modifiers;
    uint32_t heldButtons = 0;
};

// A handler answers (window, wParam, lParam); 0 lets the default
// processing see the message as well.
using MsgHandler = intptr_t (*)(WindowHandle window, uintptr_t wParam, intptr_t lParam);
struct MsgHandlerRecord {
    uint32_t id = 0;
    MsgHandler handler = nullptr;
};

constexpr int kMsgHandlerSlots = 2049;

// Ids below 2048 fill their own slot, 0x8000 fills slot 2048, others are
// ignored.
void RegisterMsgHandler(const MsgHandlerRecord& record);
// Null for ids of 2048 and above.
MsgHandler GetMsgHandler(uint32_t id);
void ClearMsgHandlers();
// Calls the handler of messages 0 to 2048; a zero result, or no handler,
// passes the message to the default processing.
intptr_t MainWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
using DefaultWindowProc = intptr_t (*)(WindowHandle, uint32_t, uintptr_t, intptr_t);
// Replaces the default processing (null restores the built-in one, which
// does nothing).
void SetDefaultWindowProc(DefaultWindowProc proc);

// --- the queue ---
// The window that host input is addressed to.
void SetMessageWindow(WindowHandle window);
WindowHandle GetMessageWindow();
void PostWindowMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam);
// The same from any thread (the media devices' completion notices): the
// message joins the queue at the window thread's next peek.
void PostWindowMessageFromThread(WindowHandle window, uint32_t id, uintptr_t wParam,
                                 intptr_t lParam);
// Takes the host's pending input into the queue, then finds the first message
// for `window` (null = any) whose id lies in [first, last] (0, 0 = all);
// `remove` takes it off the queue. A due window timer yields WM_TIMER when
// nothing else matches.
bool PeekWindowMessage(WindowMessage& message, WindowHandle window, uint32_t first, uint32_t last,
                       bool remove);
// Kept for the shape of the pump; key messages need no translation here.
void TranslateWindowMessage(const WindowMessage& message);
intptr_t DispatchWindowMessage(const WindowMessage& message);
// Removes and dispatches every pending message; returns how many.
int PumpWindowMessages();
// The engine's pump: peek one timer message without removing it and
// dispatch it, then remove and dispatch everything; returns the wParam of
// that timer message (the timer id), or 0 when there was none.
uintptr_t PumpEngineMessages(WindowHandle window);
size_t PendingWindowMessages();
// Drops every queued message (a window that goes away).
void ClearWindowMessages();

// The key and button state of the message being dispatched, or the host's
// live state outside a dispatch.
KeyModifiers MessageKeyState();
uint32_t MessageButtonState();

// --- window timer ---
void SetWindowTimer(WindowHandle window, uintptr_t id, unsigned periodMs);
void KillWindowTimer(WindowHandle window, uintptr_t id);
bool WindowTimerRunning();

// --- the quit flag ---
// Set when the user closes the window or the program is told to end; the
// first request also queues Esc, so the run ends as if Esc was pressed.
bool QuitRequested();
void RequestQuit();
void ClearQuitRequest();
void PostQuitMessage(int exitCode);

// Turns one host event into messages (or the quit request).
void TranslateInputEvent(const InputEvent& event);

// Back to the start-up state: no handlers, no messages, no timer, no quit.
void ResetWindowMessages();
