/*
 * Keeps a window message queue and routes its messages to handlers registered by id. A peek first
 * collects messages from other threads and host input events, the latter turned into messages by
 * TranslateInputEvent(), and then returns the oldest match or a due timer. Dispatching goes
 * through MainWndProc() to the handler and, if that returns 0, to the default procedure. The
 * queue, handlers and timer live in one state without a lock and belong to the window thread;
 * other threads must post through the locked inbox.
 */
#include "WindowMessages.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <deque>
#include <mutex>
#include <vector>

#include "VirtualKeys.h"

namespace {

using Clock = std::chrono::steady_clock;

// Stands in for a missing default procedure, so MainWndProc() can call defaultProc without a null
// test.
intptr_t NoDefaultProcessing(WindowHandle, uint32_t, uintptr_t, intptr_t) {
    return 0;
}

struct MessageState {
    std::array<MsgHandler, kMsgHandlerSlots> handlers{};
    DefaultWindowProc defaultProc = NoDefaultProcessing;
    std::deque<WindowMessage> queue;
    WindowHandle window = nullptr;
    bool timerRunning = false;
    WindowHandle timerWindow = nullptr;
    uintptr_t timerId = 0;
    Clock::duration timerPeriod{};
    // When the timer was set or its message last removed; the next one is due a full period later.
    Clock::time_point timerLast{};
    bool quit = false;
    // The message being handled, null outside a dispatch. It points to the dispatcher's argument
    // and is not owned.
    const WindowMessage* dispatching = nullptr;
    uint32_t held = 0;  // buttons held as the translated events say
};

MessageState& State() {
    static MessageState state;
    return state;
}

// Messages posted by other threads, waiting for the window thread.
struct Inbox {
    std::mutex mutex;
    std::vector<WindowMessage> messages;
};

Inbox& Posted() {
    static Inbox inbox;
    return inbox;
}

// Only the inbox is locked here, so this must run on the thread that owns the queue. Messages keep
// the order in which they were posted.
void TakePostedMessages() {
    Inbox& inbox = Posted();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    for (const WindowMessage& m : inbox.messages) State().queue.push_back(m);
    inbox.messages.clear();
}

void DropPostedMessages() {
    Inbox& inbox = Posted();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.messages.clear();
}

void PullHostEvents() {
    TakePostedMessages();
    InputEvent event;
    while (Video().PollEvent(event)) TranslateInputEvent(event);
}

// A null window on either side matches, so a message without a window passes every window filter.
// The pair 0, 0 means no filter by id; otherwise both ends of the range are included.
bool Matches(const WindowMessage& m, WindowHandle window, uint32_t first, uint32_t last) {
    if (window && m.window && m.window != window) return false;
    if (first == 0 && last == 0) return true;
    return m.id >= first && m.id <= last;
}

// Stores modifiers and buttons as they were at the event, so that a handler running later does not
// see newer key states.
void Post(uint32_t id, uintptr_t wParam, intptr_t lParam, const InputEvent& event,
          uint32_t heldButtons) {
    WindowMessage m;
    m.window = State().window;
    m.id = id;
    m.wParam = wParam;
    m.lParam = lParam;
    m.modifiers = event.modifiers;
    m.heldButtons = heldButtons;
    State().queue.push_back(m);
}

uint32_t ButtonBit(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return kMkLButton;
        case MouseButton::Right:
            return kMkRButton;
        default:
            return kMkMButton;
    }
}

// Down, up and double-click message of each button.
struct ButtonMessages {
    uint32_t down, up, dblclk;
};
ButtonMessages MessagesOf(MouseButton button) {
    switch (button) {
        case MouseButton::Left:
            return {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK};
        case MouseButton::Right:
            return {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
        default:
            return {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_MBUTTONDBLCLK};
    }
}

// Alt and Caps Lock have no bit in these flags; they travel only in the message's modifiers.
uint32_t ModifierBits(const KeyModifiers& m) {
    uint32_t bits = 0;
    if (m.shift) bits |= kMkShift;
    if (m.ctrl) bits |= kMkControl;
    return bits;
}

}  // namespace

// A later record for the same id replaces the earlier one, and a null handler removes it.
void RegisterMsgHandler(const MsgHandlerRecord& record) {
    if (record.id < 2048) {
        State().handlers[record.id] = record.handler;
    } else if (record.id == 0x8000) {
        State().handlers[2048] = record.handler;
    }
}

MsgHandler GetMsgHandler(uint32_t id) {
    return id < 2048 ? State().handlers[id] : nullptr;
}

void ClearMsgHandlers() {
    State().handlers.fill(nullptr);
}

// A handler's result of 0 counts as not handled, so the default procedure then runs as well and
// supplies the result.
intptr_t MainWndProc(WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    auto& s = State();
    if (message <= 2048) {
        if (MsgHandler handler = s.handlers[message]) {
            intptr_t result = handler(window, wParam, lParam);
            if (result != 0) return result;
        }
    }
    return s.defaultProc(window, message, wParam, lParam);
}

void SetDefaultWindowProc(DefaultWindowProc proc) {
    State().defaultProc = proc ? proc : NoDefaultProcessing;
}

void SetMessageWindow(WindowHandle window) {
    State().window = window;
}
WindowHandle GetMessageWindow() {
    return State().window;
}

void PostWindowMessage(WindowHandle window, uint32_t id, uintptr_t wParam, intptr_t lParam) {
    WindowMessage m;
    m.window = window;
    m.id = id;
    m.wParam = wParam;
    m.lParam = lParam;
    State().queue.push_back(m);
}

// The only way to post from another thread. The message reaches the queue when the window thread
// next peeks or counts its messages, and nothing here wakes that thread.
void PostWindowMessageFromThread(WindowHandle window, uint32_t id, uintptr_t wParam,
                                 intptr_t lParam) {
    WindowMessage m;
    m.window = window;
    m.id = id;
    m.wParam = wParam;
    m.lParam = lParam;
    Inbox& inbox = Posted();
    std::lock_guard<std::mutex> lock(inbox.mutex);
    inbox.messages.push_back(m);
}

// Returns the oldest match and skips others without removing them. With remove false the message
// stays, and the same call would find it again.
bool PeekWindowMessage(WindowMessage& message, WindowHandle window, uint32_t first, uint32_t last,
                       bool remove) {
    PullHostEvents();
    auto& s = State();
    for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
        if (!Matches(*it, window, first, last)) continue;
        message = *it;
        if (remove) s.queue.erase(it);
        return true;
    }
    // The timer is never queued. Its message is made on demand, and only when no queued message
    // matches, so input goes first.
    if (!s.timerRunning) return false;
    WindowMessage timer;
    timer.window = s.timerWindow;
    timer.id = WM_TIMER;
    timer.wParam = s.timerId;
    if (!Matches(timer, window, first, last)) return false;
    Clock::time_point now = Clock::now();
    if (now - s.timerLast < s.timerPeriod) return false;
    // Counting from now merges missed periods: with a period of 50 ms and a first peek after 170
    // ms, one message comes and the next is due at 220 ms.
    if (remove) s.timerLast = now;
    message = timer;
    return true;
}

void TranslateWindowMessage(const WindowMessage&) {}

intptr_t DispatchWindowMessage(const WindowMessage& message) {
    auto& s = State();
    // A handler may itself pump messages. Restoring the outer message lets it read its own key
    // state again after the inner dispatch returns.
    const WindowMessage* outer = s.dispatching;
    s.dispatching = &message;
    intptr_t result = MainWndProc(message.window, message.id, message.wParam, message.lParam);
    s.dispatching = outer;
    return result;
}

// Also handles what the handlers post while it runs, so a handler that posts a new message every
// time would keep it going. WM_QUIT is dispatched and counted like other messages and does not end
// the loop.
int PumpWindowMessages() {
    int count = 0;
    WindowMessage m;
    while (PeekWindowMessage(m, nullptr, 0, 0, true)) {
        TranslateWindowMessage(m);
        DispatchWindowMessage(m);
        ++count;
    }
    return count;
}

// Returns the wParam of the due timer message, or 0 when there was none. The window filters only
// that first peek; the pump afterwards serves all windows.
uintptr_t PumpEngineMessages(WindowHandle window) {
    uintptr_t timerParam = 0;
    WindowMessage m;
    if (PeekWindowMessage(m, window, WM_TIMER, WM_TIMER, false)) {
        TranslateWindowMessage(m);
        DispatchWindowMessage(m);
        timerParam = m.wParam;
    }
    PumpWindowMessages();
    return timerParam;
}

// Input still waiting in the backend and a due timer are not counted.
size_t PendingWindowMessages() {
    TakePostedMessages();
    return State().queue.size();
}

void ClearWindowMessages() {
    DropPostedMessages();
    State().queue.clear();
}

// During a dispatch this is the key state stored with the message, otherwise the present one from
// the backend.
KeyModifiers MessageKeyState() {
    const WindowMessage* m = State().dispatching;
    return m ? m->modifiers : Video().HeldModifiers();
}

uint32_t MessageButtonState() {
    const WindowMessage* m = State().dispatching;
    return m ? m->heldButtons : Video().HeldButtons();
}

// There is one timer only: a second call replaces the window, id and period of the first and
// starts the wait anew.
void SetWindowTimer(WindowHandle window, uintptr_t id, unsigned periodMs) {
    auto& s = State();
    s.timerRunning = true;
    s.timerWindow = window;
    s.timerId = id;
    // Like the system's window timers, never faster than 10 ms, so a pump
    // that empties the queue always ends.
    s.timerPeriod = std::chrono::milliseconds(std::max(periodMs, 10u));
    s.timerLast = Clock::now();
}

// Only the id is compared. A call with the id of a timer that has since been replaced does
// nothing.
void KillWindowTimer(WindowHandle, uintptr_t id) {
    if (State().timerId == id) State().timerRunning = false;
}

bool WindowTimerRunning() {
    return State().timerRunning;
}

bool QuitRequested() {
    return State().quit;
}

// Posts an Escape key press, so the handlers meet a quit as ordinary key input. The flag lets this
// happen once until ClearQuitRequest().
void RequestQuit() {
    auto& s = State();
    if (s.quit) return;
    s.quit = true;
    WindowMessage esc;
    esc.window = s.window;
    esc.id = WM_KEYDOWN;
    esc.wParam = kVkEscape;
    esc.lParam = 1;
    s.queue.push_back(esc);
}

void ClearQuitRequest() {
    State().quit = false;
}

// Escape is queued ahead of WM_QUIT. A repeated call adds another WM_QUIT but no second Escape.
void PostQuitMessage(int exitCode) {
    RequestQuit();
    PostWindowMessage(nullptr, WM_QUIT, static_cast<uintptr_t>(exitCode), 0);
}

void TranslateInputEvent(const InputEvent& e) {
    uint32_t& held = State().held;
    switch (e.kind) {
        case InputKind::MouseMove: {
            // A move carries the full button state, so it corrects held if a press or release was
            // missed.
            held = e.buttons & (kMkLButton | kMkRButton | kMkMButton);
            uint32_t flags = e.buttons | ModifierBits(e.modifiers);
            Post(WM_MOUSEMOVE, flags, MakeLParam(e.x, e.y), e, held);
            break;
        }
        // The button is added to held before posting, so its own message already shows it: left
        // with Shift gives 0x0001 | 0x0004 = 0x0005. Clicks counted 1, 2, 3, 4 arrive as down,
        // double, down, double.
        case InputKind::ButtonDown: {
            held |= ButtonBit(e.button);
            ButtonMessages ids = MessagesOf(e.button);
            // The second click of a pair arrives as a double click instead
            // of a button down.
            uint32_t id = (e.clicks >= 2 && e.clicks % 2 == 0) ? ids.dblclk : ids.down;
            Post(id, held | ModifierBits(e.modifiers), MakeLParam(e.x, e.y), e, held);
            break;
        }
        case InputKind::ButtonUp:
            // Cleared before posting, so the flags name only the buttons still down.
            held &= ~ButtonBit(e.button);
            Post(MessagesOf(e.button).up, held | ModifierBits(e.modifiers), MakeLParam(e.x, e.y), e,
                 held);
            break;
        // The Alt key is also tested by its own code, because its release may arrive with the alt
        // modifier already off.
        case InputKind::KeyDown:
        case InputKind::KeyUp: {
            // Alt combinations are system keys, which the handlers never see.
            bool system = e.modifiers.alt || e.virtualKey == kVkMenu;
            bool down = e.kind == InputKind::KeyDown;
            uint32_t id =
                system ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
            Post(id, static_cast<uintptr_t>(e.virtualKey), 1, e, held);
            break;
        }
        case InputKind::CloseRequest:
            // No close message is posted; handlers see only the Escape press.
            RequestQuit();
            break;
        case InputKind::Resized:
            Post(WM_SIZE, 0, MakeLParam(e.width, e.height), e, held);
            break;
        case InputKind::Moved:
            Post(WM_MOVE, 0, MakeLParam(e.x, e.y), e, held);
            break;
    }
}

// Drops waiting messages from both the queue and the inbox, so nothing posted earlier reaches
// handlers registered afterwards. Events still held by the backend are not dropped and come in
// with the next peek.
void ResetWindowMessages() {
    auto& s = State();
    s.handlers.fill(nullptr);
    s.defaultProc = NoDefaultProcessing;
    DropPostedMessages();
    s.queue.clear();
    s.window = nullptr;
    s.timerRunning = false;
    s.quit = false;
    s.dispatching = nullptr;
    s.held = 0;
}
