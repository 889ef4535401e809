#pragma once
// Mouse and keyboard input of the engine window: handlers for mouse moves,
// button presses and key presses keep the latest state for polling once a
// frame; the system cursor can be hidden, the pointer placed, and a
// software cursor (picture or animation) and hover texts drawn on the front
// page.

#include <cstdint>

#include "ErrorHandler.h"
#include "WindowMessages.h"

struct MouseState {
    int32_t x = 0;  // client x of the last mouse message + the view offset
    int32_t y = 0;
    int32_t dragStartX = -1;
    int32_t dragStartY = -1;
    uint32_t dragging = 0;
    // 1 when a button message set it, 256 when refreshed from the held
    // buttons; test for non-zero.
    uint32_t left = 0;
    uint32_t middle = 0;
    uint32_t right = 0;
    uint32_t doubleClick = 0;  // left double click since the last poll
};

struct KeyRecord {
    int32_t key = 0;  // virtual-key code of the last key press, 0 = none
    // Set when, at some key press since the last poll, the key was held
    // (Caps Lock: on).
    uint32_t alt = 0;
    uint32_t shift = 0;
    uint32_t ctrl = 0;
    uint32_t capsLock = 0;
};

struct CursorAnimation {
    const void* const* frames = nullptr;  // RGB565 pictures
    const void* picture = nullptr;        // single picture when frames is null
    int16_t first = 0;
    int16_t last = 0;
    int16_t current = 0;
    int16_t direction = 1;  // 1 forwards, -1 backwards
    int16_t delay = 0;
    int16_t delayCounter = 0;
    int16_t hotspotX = 0;
    int16_t hotspotY = 0;
    int16_t enabled = 0;
};

struct HotspotZone {
    int32_t x0, y0, x1, y1;  // a list ends with x0 = -1
};

struct HotspotTexts {
    int32_t count = 0;
    const char* const* texts = nullptr;
};

struct HotspotTable {
    const HotspotTexts* texts = nullptr;
    const HotspotZone* zones = nullptr;
    const int32_t* zoneText = nullptr;  // text number of each zone
    int32_t delay = 0;                  // calls before a text shows
    int32_t textColour = 0;
    int32_t backColour = -1;
    int32_t fillColour = -1;   // 0xFFFF or -1 = none
    int32_t frameColour = -1;  // likewise
};

class MouseInput : public ErrorHandler {
  public:
    MouseInput();
    ~MouseInput();
    MouseInput(const MouseInput&) = delete;
    MouseInput& operator=(const MouseInput&) = delete;

    // Copies the state, then refreshes the buttons from the held buttons,
    // clears the double click and, with no button down, the drag flag.
    static void GetMouseState(MouseState* state);
    // Copies the key record, then clears it.
    static void GetKeyRecord(KeyRecord* record);
    static int GetLastKey();
    static void ClearKeyRecord();

    static void HideOsCursor();
    static void ShowOsCursor();
    static void SetMousePos(WindowHandle window, int x, int y);

    static void ShowMouseCursor();
    static void HideMouseCursor();
    static void SetDefaultCursor(int enable);
    static void SetCursorPicture(const void* picture, int enable);
    static void SetCursorAnimation(const CursorAnimation& animation);
    static void SetHotspotTable(const HotspotTable& table);
    static void ClearHotspotTable();
    static int IsMouseCursorShown();
    static int IsOsCursorShown();
    static int IsMouseBusy();
    static const CursorAnimation* GetCursorAnimation();
    static void MouseIdle() {}

    // The window-message handlers.
    static intptr_t OnMouseMove(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnLButtonDown(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnLButtonUp(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnLButtonDblClk(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnRButtonDown(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnRButtonUp(WindowHandle window, uintptr_t wParam, intptr_t lParam);
    static intptr_t OnKeyDown(WindowHandle window, uintptr_t wParam, intptr_t lParam);

    // The built-in 16 × 16 arrow (RGB565, 0 transparent).
    static const void* DefaultCursorPicture();
};
