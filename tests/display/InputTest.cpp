// Window messages and input: the handler table, host events turned into
// messages, the virtual-key table, and the mouse and key state the engine
// polls.

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DisplayFixture.h"
#include "MouseInput.h"
#include "VirtualKeys.h"
#include "normhi.h"

namespace {

// Checks the path from a host event to the state the engine polls: an event becomes a window
// message, the message waits in a queue, pumping hands it to its handler, and a poll reads the
// effect. The message tests call single stages of that path, while the mouse tests push events
// into the null backend and run the whole of it. Queue and handler table are shared between tests,
// so the message tests reset them first. A pushed event needs a pump before a poll can see it.
InputEvent Ev(InputKind kind, int x = 0, int y = 0, MouseButton button = MouseButton::Left) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = button;
    return e;
}

// Handlers are plain function pointers and cannot carry state, so what they receive goes into
// globals that the Messages constructor empties.
std::vector<uint32_t> g_seen;
// A result other than 0 ends the message here; 0, as PassedOn returns, lets the default procedure
// run as well.
intptr_t Handled(WindowHandle, uintptr_t wParam, intptr_t) {
    g_seen.push_back(static_cast<uint32_t>(wParam));
    return 1;
}
intptr_t PassedOn(WindowHandle, uintptr_t, intptr_t) {
    return 0;
}
std::vector<uint32_t> g_defaulted;
intptr_t RecordDefault(WindowHandle, uint32_t message, uintptr_t, intptr_t) {
    g_defaulted.push_back(message);
    return 0;
}

class Messages : public NullDisplayTest {
  protected:
    Messages() {
        ResetWindowMessages();
        g_seen.clear();
        g_defaulted.clear();
        SetDefaultWindowProc(RecordDefault);
    }
};

TEST_F(Messages, HandlerTableSlots) {
    RegisterMsgHandler({2047, Handled});
    EXPECT_EQ(GetMsgHandler(2047), Handled);
    // Slot 2048 is filled and used for dispatch, yet GetMsgHandler reports nothing for it; its
    // range ends at 2047.
    RegisterMsgHandler({2048, Handled});
    EXPECT_EQ(GetMsgHandler(2048), nullptr);
    RegisterMsgHandler({0x8000, Handled});
    EXPECT_EQ(GetMsgHandler(0x8000), nullptr);
    // Slot 2048 answers message 2048; message 0x8000 is not looked up.
    MainWndProc(nullptr, 2048, 7, 0);
    MainWndProc(nullptr, 0x8000, 8, 0);
    EXPECT_EQ(g_seen, std::vector<uint32_t>{7});
    EXPECT_EQ(g_defaulted, std::vector<uint32_t>{0x8000});
}

TEST_F(Messages, ZeroResultAlsoReachesTheDefaultProcessing) {
    RegisterMsgHandler({WM_PAINT, PassedOn});
    RegisterMsgHandler({WM_TIMER, Handled});
    MainWndProc(nullptr, WM_PAINT, 0, 0);
    MainWndProc(nullptr, WM_TIMER, 1, 0);
    MainWndProc(nullptr, WM_CLOSE, 0, 0);
    EXPECT_EQ(g_defaulted, (std::vector<uint32_t>{WM_PAINT, WM_CLOSE}));
}

TEST_F(Messages, HostEventsBecomeWindowMessages) {
    struct Case {
        InputEvent event;
        uint32_t id;
        uintptr_t wParam;
    };
    InputEvent move = Ev(InputKind::MouseMove, 10, 20);
    move.buttons = kMkLButton;
    // No buttons value is set for a press: the translation adds the pressed button to the mask by
    // itself.
    InputEvent down = Ev(InputKind::ButtonDown, 3, 4);
    InputEvent dbl = down;
    dbl.clicks = 2;
    InputEvent triple = down;
    triple.clicks = 3;
    InputEvent right = down;
    right.button = MouseButton::Right;
    InputEvent key = Ev(InputKind::KeyDown);
    key.virtualKey = 'A';
    InputEvent altKey = key;
    altKey.modifiers.alt = true;
    const Case cases[] = {
        {move, WM_MOUSEMOVE, kMkLButton},    {down, WM_LBUTTONDOWN, kMkLButton},
        {dbl, WM_LBUTTONDBLCLK, kMkLButton}, {triple, WM_LBUTTONDOWN, kMkLButton},
        {right, WM_RBUTTONDOWN, kMkRButton}, {key, WM_KEYDOWN, 'A'},
        {altKey, WM_SYSKEYDOWN, 'A'},
    };
    for (const Case& c : cases) {
        ClearWindowMessages();
        // Held buttons are remembered between events: without these releases the left press of the
        // triple case would still be in the mask when the right one comes. The second clear
        // removes the messages the releases themselves made, so that the peek finds the case's
        // own.
        TranslateInputEvent(Ev(InputKind::ButtonUp));  // nothing held before
        TranslateInputEvent(Ev(InputKind::ButtonUp, 0, 0, MouseButton::Right));
        ClearWindowMessages();
        TranslateInputEvent(c.event);
        WindowMessage m;
        ASSERT_TRUE(PeekWindowMessage(m, nullptr, 0, 0, true));
        EXPECT_EQ(m.id, c.id);
        EXPECT_EQ(m.wParam, c.wParam);
        if (c.id == WM_MOUSEMOVE) {
            EXPECT_EQ(LParamX(m.lParam), 10);
            EXPECT_EQ(LParamY(m.lParam), 20);
        }
    }
}

TEST_F(Messages, WindowTimerGivesTimerMessagesWhenDue) {
    NativeWindow window;
    SetWindowTimer(&window, kWindowTimerId, 1);  // runs at the 10 ms floor
    PostWindowMessage(&window, WM_PAINT, 0, 0);
    WindowMessage m;
    // The waiting WM_PAINT does not pass the filter, and the timer is not due before 10 ms.
    EXPECT_FALSE(PeekWindowMessage(m, &window, WM_TIMER, WM_TIMER, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(12));
    // Peeked without removal, so that the timer message is still there for the pump below.
    ASSERT_TRUE(PeekWindowMessage(m, &window, WM_TIMER, WM_TIMER, false));
    EXPECT_EQ(m.wParam, kWindowTimerId);
    // The engine's pump: the peeked timer's id, then everything dispatched.
    EXPECT_EQ(PumpEngineMessages(&window), kWindowTimerId);
    EXPECT_EQ(PendingWindowMessages(), 0u);
    KillWindowTimer(&window, kWindowTimerId);
    EXPECT_FALSE(PeekWindowMessage(m, nullptr, 0, 0, false));
}

TEST_F(Messages, MessagesPostedByOtherThreadsArriveWholeAndInOrder) {
    NativeWindow window;
    g_seen.clear();
    RegisterMsgHandler({MM_MCINOTIFY, Handled});
    std::thread poster([&window] {
        for (uint32_t i = 0; i < 1000; ++i)
            PostWindowMessageFromThread(&window, MM_MCINOTIFY, i, 7);
    });
    // The window thread pumps while the other thread posts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The handler runs inside PumpWindowMessages on this thread, so g_seen needs no lock; the
    // deadline turns a lost message into a failure instead of an endless loop.
    while (g_seen.size() < 1000 && std::chrono::steady_clock::now() < deadline) {
        PumpWindowMessages();
        std::this_thread::yield();
    }
    // Joined before the ASSERT: a failed one returns from the test, and destroying a thread that
    // is still joinable ends the program.
    poster.join();
    ASSERT_EQ(g_seen.size(), 1000u);
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(g_seen[i], i);
    PostWindowMessageFromThread(&window, MM_MCINOTIFY, 1, 7);
    ClearWindowMessages();  // a window that goes away drops them too
    EXPECT_EQ(PendingWindowMessages(), 0u);
}

// A letter or sign goes by its label, the keycode, while that is ASCII, and by its position, the
// scancode, when it is not. Left Shift and right Ctrl map to virtual keys that name no side, and
// the mute key gives 0. Function keys count up from a base, so F6 is kVkF1 + 5.
TEST(VirtualKeys, TableOfHostKeys) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        int vk;
    };
    const Case cases[] = {
        {SDL_SCANCODE_A, SDLK_a, 'A'},
        {SDL_SCANCODE_Z, SDLK_y, 'Y'},  // a layout with Y and Z swapped: the label counts
        {SDL_SCANCODE_0, SDLK_0, '0'},
        {SDL_SCANCODE_9, SDLK_9, '9'},
        {SDL_SCANCODE_SEMICOLON, 0xF6, kVkOem1},  // a label outside ASCII: the position
        {SDL_SCANCODE_KP_1, SDLK_KP_1, kVkNumpad0 + 1},
        {SDL_SCANCODE_KP_5, SDLK_KP_5, kVkNumpad0 + 5},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, kVkDecimal},
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, kVkAdd},
        {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, kVkSubtract},
        {SDL_SCANCODE_F1, SDLK_F1, kVkF1},
        {SDL_SCANCODE_F6, SDLK_F6, kVkF1 + 5},
        {SDL_SCANCODE_F12, SDLK_F12, kVkF1 + 11},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, kVkLeft},
        {SDL_SCANCODE_UP, SDLK_UP, kVkUp},
        {SDL_SCANCODE_RIGHT, SDLK_RIGHT, kVkRight},
        {SDL_SCANCODE_DOWN, SDLK_DOWN, kVkDown},
        {SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, kVkPrior},
        {SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, kVkNext},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, kVkEscape},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, kVkSpace},
        {SDL_SCANCODE_MINUS, SDLK_MINUS, kVkOemMinus},
        {SDL_SCANCODE_EQUALS, SDLK_EQUALS, kVkOemPlus},
        {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, kVkOem7},
        {SDL_SCANCODE_SLASH, SDLK_SLASH, kVkOem2},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, kVkOem3},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, kVkOem4},
        {SDL_SCANCODE_SLASH, SDLK_MINUS, kVkOemMinus},  // "-" where US has "/"
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, kVkShift},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, kVkControl},
        {SDL_SCANCODE_LALT, SDLK_LALT, kVkMenu},
        {SDL_SCANCODE_MUTE, SDLK_MUTE, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyFromSdl(c.scancode, c.keycode), c.vk)
            << SDL_GetScancodeName(c.scancode);
    }
}

class Mouse : public NullDisplayTest {
  protected:
    // win_ and mouse_ are built before this body runs, so the window opens with the mouse input
    // already in place. The coordinates used below lie within its 64 × 48 pixels.
    Mouse() {
        WindowRect rect{0, 0, 64, 48};
        window_ = NormalWin::CreateAppWindow(nullptr, 1, "t", "t", "", &rect,
                                             kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
    }
    void Send(InputEvent e) {
        Null().PushEvent(e);
        PumpWindowMessages();
    }
    static InputEvent Move(int x, int y, uint32_t buttons = 0) {
        InputEvent e = Ev(InputKind::MouseMove, x, y);
        e.buttons = buttons;
        return e;
    }
    static InputEvent Button(InputKind kind, MouseButton b, int clicks = 1) {
        InputEvent e = Ev(kind, 0, 0, b);
        e.clicks = clicks;
        return e;
    }
    // A poll changes what the next one sees: a fresh press turns from 1 to 256 and a double click
    // is cleared. Call it once per step and keep the result.
    static MouseState Poll() {
        MouseState s;
        MouseInput::GetMouseState(&s);
        return s;
    }

    NormalWin win_;
    MouseInput mouse_;
    WindowHandle window_ = nullptr;
};

TEST_F(Mouse, MovesAndButtons) {
    ASSERT_NE(window_, nullptr);
    Send(Move(12, 34));
    MouseState s = Poll();
    EXPECT_EQ(s.x, 12);
    EXPECT_EQ(s.y, 34);
    Send(Button(InputKind::ButtonDown, MouseButton::Left));
    Send(Button(InputKind::ButtonDown, MouseButton::Right));
    s = Poll();
    EXPECT_EQ(s.left, 1u);
    EXPECT_EQ(s.right, 1u);
    s = Poll();  // refreshed from the held buttons
    EXPECT_EQ(s.left, 256u);
    EXPECT_EQ(s.right, 256u);
    // A move with no button held clears all three, and polls keep them 0.
    Send(Button(InputKind::ButtonUp, MouseButton::Left));
    Send(Button(InputKind::ButtonUp, MouseButton::Right));
    Send(Move(13, 34));
    s = Poll();
    EXPECT_EQ(s.left | s.middle | s.right, 0u);
    s = Poll();
    EXPECT_EQ(s.left | s.middle | s.right, 0u);
}

TEST_F(Mouse, DoubleClickIsReportedOnce) {
    Send(Button(InputKind::ButtonDown, MouseButton::Left, 1));
    Send(Button(InputKind::ButtonUp, MouseButton::Left, 1));
    Send(Button(InputKind::ButtonDown, MouseButton::Left, 2));
    EXPECT_EQ(Poll().doubleClick, 1u);
    EXPECT_EQ(Poll().doubleClick, 0u);
}

TEST_F(Mouse, DragStartsAtTheFirstDragMove) {
    // The first move with a button held just notes the start; dragging becomes 1 on the second,
    // and the start stays at (10, 20) while the position goes on.
    Send(Move(10, 20, kMkLButton));
    MouseState s = Poll();
    EXPECT_EQ(s.dragStartX, 10);
    EXPECT_EQ(s.dragStartY, 20);
    EXPECT_EQ(s.dragging, 0u);
    Send(Move(15, 25, kMkLButton));
    s = Poll();
    EXPECT_EQ(s.dragging, 1u);
    EXPECT_EQ(s.dragStartX, 10);
    // Two buttons at once are no drag: it ends.
    Send(Move(16, 25, kMkLButton | kMkRButton));
    s = Poll();
    EXPECT_EQ(s.dragging, 0u);
    EXPECT_EQ(s.dragStartX, -1);
}

TEST_F(Mouse, KeyRecordWithModifiersIsClearedByThePoll) {
    KeyModifiers shift;
    shift.shift = true;
    // Both keys are due at frame 0 and come in one pump; the record keeps the later one, so it
    // shows 'A' with its shift flag and not the Shift key itself.
    Null().ScheduleKey(0, kVkShift, shift);
    Null().ScheduleKey(0, 'A', shift);
    PumpWindowMessages();
    KeyRecord k;
    MouseInput::GetKeyRecord(&k);
    EXPECT_EQ(k.key, 'A');
    EXPECT_EQ(k.shift, 1u);
    EXPECT_EQ(k.ctrl, 0u);
    MouseInput::GetKeyRecord(&k);
    EXPECT_EQ(k.key, 0);
    EXPECT_EQ(k.shift, 0u);
    // Alt combinations are system keys: the key record never sees them.
    KeyModifiers alt;
    alt.alt = true;
    // kVkF1 + 3 is F4. The record was emptied by the poll above, so a last key of 0 means that
    // nothing arrived since.
    Null().ScheduleKey(0, kVkF1 + 3, alt);
    PumpWindowMessages();
    EXPECT_EQ(MouseInput::GetLastKey(), 0);
}

TEST_F(Mouse, ScriptedKeysArriveAtTheirFrame) {
    // Frames count every present, the two of the window's opening included.
    uint64_t base = Null().PresentCount();
    // Frames in a script are absolute present counts, so both keys are placed relative to base.
    ASSERT_TRUE(Null().ScheduleScript("key:32@" + std::to_string(base + 1) + ",esc@" +
                                      std::to_string(base + 3)));
    EXPECT_FALSE(Null().ScheduleScript("esc@x"));
    EXPECT_FALSE(Null().ScheduleScript("key:@3"));
    // Round n pumps at present count base + n, and the present at its end moves the count on:
    // nothing in round 0, key 32 in round 1, Esc (27) in round 3. Presenting before the pump would
    // bring the keys one round earlier.
    for (int frame = 0; frame < 4; ++frame) {
        PumpWindowMessages();
        KeyRecord k;
        MouseInput::GetKeyRecord(&k);
        int expected = frame == 1 ? 32 : (frame == 3 ? 27 : 0);
        EXPECT_EQ(k.key, expected) << frame;
        svgahi::PresentWindowed();
    }
}

TEST_F(Mouse, SystemCursorChangesOnceAndThePointerIsPlaced) {
    int calls = Null().CursorCalls();
    MouseInput::HideOsCursor();
    MouseInput::HideOsCursor();
    EXPECT_EQ(Null().CursorCalls(), calls + 1);
    EXPECT_FALSE(Null().CursorShown());
    MouseInput::ShowOsCursor();
    EXPECT_TRUE(Null().CursorShown());
    EXPECT_EQ(Null().CursorCalls(), calls + 2);
    MouseInput::SetMousePos(window_, 32, 24);
    EXPECT_EQ(Null().WarpX(), 32);
    // The polled position follows at once, without a pump in between.
    EXPECT_EQ(Poll().x, 32);
}

TEST_F(Mouse, SoftwareCursorRestoresWhatItCovered) {
    WindowRecord* r = NormalWin::GetWindowRecord();
    const DrawTargetRecord& front = r->pages[0];
    FrameView view{front.address, front.width, front.height, front.pitch};
    uint64_t before = FrameChecksum(view);
    MouseInput::SetDefaultCursor(1);
    // At (60, 44) four columns and four rows of the 64 × 48 page are left for the arrow; hiding
    // must restore exactly that part.
    Send(Move(60, 44));  // near the corner: the arrow is cut by the page
    MouseInput::ShowMouseCursor();
    EXPECT_NE(FrameChecksum(view), before);
    MouseInput::HideMouseCursor();
    EXPECT_EQ(FrameChecksum(view), before);
    MouseInput::SetDefaultCursor(0);
}

}  // namespace
