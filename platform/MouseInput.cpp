/*
 * Turns window messages into mouse and key records that the program polls, and draws a software
 * cursor straight onto the front page. The constructor resets the shared state m and registers the
 * static handlers; OnMouseMove updates the position and then redraws an enabled cursor. Drawing
 * keeps one order: put back the pixels saved under the old cursor, save those at the new place,
 * then blit the picture. GetMouseState and GetKeyRecord change the record after copying it out, so
 * a second reader would miss what the first one took.
 */
#include "MouseInput.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawPrimitives.h"
#include "svgahi.h"

namespace {

struct MouseInputState {
    MouseState mouse;
    KeyRecord keys;
    bool busyMove = false;
    bool busyKey = false;
    int dragCounter = 0;
    bool osCursorShown = true;
    // Software cursor.
    bool enabled = false;
    bool shown = false;
    const void* picture = nullptr;
    bool animated = false;
    CursorAnimation animation;
    std::vector<uint8_t> background;  // a saved block, empty when none
    bool backgroundSaved = false;
    int savedX = 0;
    int savedY = 0;
    // Hover texts.
    bool hasHotspots = false;
    HotspotTable hotspots;
    int hoverCalls = 0;
};

MouseInputState m;

// The built-in arrow: 'W' white, 'g' light grey, '.' transparent.
constexpr const char* kArrow[16] = {
    "W...............", "WW..............", "WgW.............", "WggW............",
    "WgggW...........", "WggggW..........", "WgggggW.........", "WggggggW........",
    "WgggggggW.......", "WggggggggW......", "WgggggWWWWW.....", "WggWggW.........",
    "WgW.WggW........", "WW..WggW........", "W....WggW.......", ".....WWW........",
};

// Builds a picture block: width and height as int16_t, then 16-bit pixels row by row, 4 + 512 =
// 516 bytes in all. PictureWidth and PictureHeight read the same header.
std::array<uint8_t, 4 + 16 * 16 * 2> MakeArrow() {
    std::array<uint8_t, 4 + 16 * 16 * 2> block{};
    int16_t size[2] = {16, 16};
    std::memcpy(block.data(), size, 4);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint16_t v = kArrow[y][x] == 'W' ? 0xFFFF : (kArrow[y][x] == 'g' ? 0xC618 : 0);
            std::memcpy(&block[4 + 2 * (y * 16 + x)], &v, 2);
        }
    }
    return block;
}

// memcpy reads the header without asking for an aligned pointer. A null picture has size 0, which
// SaveBackground takes as nothing to save.
int PictureWidth(const void* picture) {
    int16_t w = 0;
    if (picture) std::memcpy(&w, picture, 2);
    return w;
}

int PictureHeight(const void* picture) {
    int16_t h = 0;
    if (picture) std::memcpy(&h, static_cast<const uint8_t*>(picture) + 2, 2);
    return h;
}

// The picture the cursor shows now.
const void* CurrentFrame() {
    if (!m.animated) return m.picture;
    const CursorAnimation& a = m.animation;
    // A frame list takes precedence over the single picture. first and last have to be valid
    // indices of frames, since current runs between them.
    if (a.frames) return a.frames[a.current];
    return a.picture;
}

// Drops the saved pixels without putting them back on the page; HideMouseCursor does that.
void ReleaseBackground() {
    m.background.clear();
    m.backgroundSaved = false;
}

// Runs `draw` with the front page as the draw target, then puts the
// previous target back.
template <class Draw>
void OnFrontPage(Draw draw) {
    // Without a window record or a front page `draw` is not run at all, so callers cannot count on
    // its effects.
    WindowRecord* r = svgahi::CurrentWindowRecord();
    if (!r) return;
    DrawTargetRecord front = r->pages[std::clamp<int>(r->frontPage, 0, 3)];
    if (!front.address) return;
    DrawTargetRecord saved;
    svgahi::GetDrawTarget(&saved);
    svgahi::SetDrawTarget(front);
    draw();
    svgahi::RestoreDrawTarget(saved);
}

// Leaves backgroundSaved set: DrawMouseCursor saves anew right afterwards, and HideMouseCursor
// clears the flag itself.
void RestoreBackground() {
    if (m.backgroundSaved) PutBlockAt(m.background.data(), m.savedX, m.savedY);
}

void SaveBackground(const void* frame, int x, int y) {
    int w = PictureWidth(frame), h = PictureHeight(frame);
    if (w <= 0 || h <= 0) return;
    m.background.assign(BlockBytes(w, h), 0);
    GetBlock(m.background.data(), x, y, w, h);
    m.backgroundSaved = true;
    // The place is kept with the pixels, because the mouse has already moved on when they are put
    // back.
    m.savedX = x;
    m.savedY = y;
}

void StepAnimation() {
    CursorAnimation& a = m.animation;
    // The delay counts calls, not time: a delay of 2 goes from 2 to 1 to 0, and the third call
    // changes the frame.
    if (a.delayCounter != 0) {
        --a.delayCounter;
        return;
    }
    if (a.first > a.last) std::swap(a.first, a.last);
    // The frames run in a circle: with first 2 and last 4 the order is 2, 3, 4, 2, and with a
    // negative direction 4, 3, 2, 4.
    if (a.direction >= 0) {
        a.current = a.current >= a.last ? a.first : static_cast<int16_t>(a.current + 1);
    } else {
        a.current = a.current <= a.first ? a.last : static_cast<int16_t>(a.current - 1);
    }
    a.delayCounter = a.delay;
}

void ShowHotspotText(int x, int y);

void DrawMouseCursor() {
    if (!m.shown) return;
    if (m.hasHotspots && m.hotspots.delay != 0) {
        if (m.hoverCalls < m.hotspots.delay) {
            ++m.hoverCalls;
        } else {
            ShowHotspotText(m.mouse.x, m.mouse.y);
        }
    }
    int x = m.mouse.x, y = m.mouse.y;
    if (m.animated) {
        StepAnimation();
        x += m.animation.hotspotX;
        y += m.animation.hotspotY;
    }
    const void* frame = CurrentFrame();
    OnFrontPage([&] {
        if (m.enabled) {
            // Restoring comes before saving: where the old and new places overlap, the other order
            // would save pixels of the cursor itself and leave a trail behind it.
            RestoreBackground();
            SaveBackground(frame, x, y);
        }
        BlitTransparent(frame, x, y);
    });
}

void DrawTooltip(const char* text, int x, int y) {
    const DrawState& d = Drawing();
    int length = static_cast<int>(std::strlen(text));
    int width = d.stepX * (length + 1);
    // The text is centred on x and then moved inside the page, leaving room for the border of 5.
    // With a page 640 wide and a width of 80, x = 630 gives left 590, which is limited to 554, so
    // the border ends at 554 + 80 + 5 = 639. A text wider than the page starts at 0.
    int left = std::max(6, x - width / 2);
    int top = std::max(0, y + PictureHeight(CurrentFrame()) - d.glyphHeight / 2 + 7);
    left = std::min(left, std::max(0, d.width - width - 6));
    top = std::min(top, std::max(0, d.height - d.glyphHeight - 3));
    const HotspotTable& t = m.hotspots;
    // Both -1 and 0xFFFF mean no colour; the fill or the frame is then left out.
    auto isSet = [](int32_t colour) { return colour != -1 && colour != 0xFFFF; };
    if (isSet(t.fillColour)) {
        FillRect(left - 5, top - 2, left + width + 5, top + d.glyphHeight + 2,
                 static_cast<uint32_t>(t.fillColour));
    }
    if (isSet(t.frameColour)) {
        DrawRect(left - 5, top - 2, left + width + 5, top + d.glyphHeight + 2,
                 static_cast<uint32_t>(t.frameColour));
    }
    // The text is passed as an argument, not as the format, so percent signs in it are printed as
    // they stand.
    svgahi::GfxPrintf(left, top, t.textColour, t.backColour, "%s", text);
}

void ShowHotspotText(int x, int y) {
    const HotspotTable& t = m.hotspots;
    // With a count of 0 the clamp below would get the range 0 to -1, which std::clamp does not
    // allow.
    if (!t.zones || !t.texts || !t.zoneText || t.texts->count <= 0) return;
    // A zone with x0 = -1 ends the list, and zoneText runs parallel to it. Zone edges belong to
    // the zone, and the first match decides, even when its text is null.
    for (int i = 0; t.zones[i].x0 != -1; ++i) {
        const HotspotZone& z = t.zones[i];
        if (x < z.x0 || x > z.x1 || y < z.y0 || y > z.y1) continue;
        int number = std::clamp(t.zoneText[i], 0, t.texts->count - 1);
        const char* text = t.texts->texts[number];
        if (text) OnFrontPage([&] { DrawTooltip(text, x, y); });
        return;
    }
}

void RegisterHandlers(bool on) {
    RegisterMsgHandler({WM_MOUSEMOVE, on ? MouseInput::OnMouseMove : nullptr});
    RegisterMsgHandler({WM_LBUTTONDOWN, on ? MouseInput::OnLButtonDown : nullptr});
    RegisterMsgHandler({WM_LBUTTONDBLCLK, on ? MouseInput::OnLButtonDblClk : nullptr});
    RegisterMsgHandler({WM_RBUTTONDOWN, on ? MouseInput::OnRButtonDown : nullptr});
    RegisterMsgHandler({WM_KEYDOWN, on ? MouseInput::OnKeyDown : nullptr});
}

}  // namespace

MouseInput::MouseInput() {
    if (std::getenv(kPlatformTraceSetting)) std::printf("MouseInput: input trace on\n");
    // The state is reset before the handlers are registered, so they start from fresh records and
    // not from those of an earlier object.
    m = MouseInputState{};
    SetDefaultCursor(0);
    RegisterHandlers(true);
    ClearHotspotTable();
}

MouseInput::~MouseInput() {
    // Hiding needs the saved pixels, so it has to come before ReleaseBackground.
    if (m.shown) HideMouseCursor();
    ReleaseBackground();
    if (!m.osCursorShown) ShowOsCursor();
    RegisterHandlers(false);
}

// The caller gets the record as it stood before this call: 1 is a press reported by a message
// since the last call, 256 a button that was still held then. The values set after the copy are
// for the next call, so a double click is reported once.
void MouseInput::GetMouseState(MouseState* state) {
    if (state) *state = m.mouse;
    uint32_t held = MessageButtonState();
    m.mouse.middle = (held & kMkMButton) ? 256 : 0;
    m.mouse.left = (held & kMkLButton) ? 256 : 0;
    m.mouse.right = (held & kMkRButton) ? 256 : 0;
    m.mouse.doubleClick = 0;
    if (!m.mouse.left && !m.mouse.middle && !m.mouse.right) m.mouse.dragging = 0;
}

void MouseInput::GetKeyRecord(KeyRecord* record) {
    // Reading uses the record up: a second call with no key in between returns an empty one.
    // GetLastKey leaves it in place.
    if (record) *record = m.keys;
    m.keys = KeyRecord{};
}

int MouseInput::GetLastKey() {
    return m.keys.key;
}

void MouseInput::ClearKeyRecord() {
    m.keys = KeyRecord{};
}

// The flag makes repeated calls harmless and tells the destructor whether the system cursor has to
// be shown again.
void MouseInput::HideOsCursor() {
    if (!m.osCursorShown) return;
    Video().ShowCursor(false);
    m.osCursorShown = false;
}

void MouseInput::ShowOsCursor() {
    if (m.osCursorShown) return;
    Video().ShowCursor(true);
    m.osCursorShown = true;
}

void MouseInput::SetMousePos(WindowHandle, int x, int y) {
    // Coordinates are cut to signed 16 bits, so 40000 becomes -25536.
    x = static_cast<int16_t>(x);
    y = static_cast<int16_t>(y);
    Video().WarpMouse(x, y);
    // The position is stored directly, so that GetMouseState knows it without waiting for a mouse
    // message.
    m.mouse.x = x;
    m.mouse.y = y;
}

void MouseInput::ShowMouseCursor() {
    if (m.shown) return;
    m.shown = true;
    // A disabled cursor is only marked as shown: IsMouseCursorShown then returns 1 although
    // nothing is drawn.
    if (!m.enabled) return;
    const void* frame = CurrentFrame();
    OnFrontPage([&] {
        SaveBackground(frame, m.mouse.x, m.mouse.y);
        BlitTransparent(frame, m.mouse.x, m.mouse.y);
    });
}

void MouseInput::HideMouseCursor() {
    if (!m.shown) return;
    m.shown = false;
    if (!m.enabled || !m.backgroundSaved) return;
    OnFrontPage([] { RestoreBackground(); });
    // The saved pixels are used once; the next ShowMouseCursor saves afresh, since the page may
    // have changed by then.
    m.backgroundSaved = false;
}

void MouseInput::SetDefaultCursor(int enable) {
    ReleaseBackground();
    m.animated = false;
    m.animation = CursorAnimation{};
    m.picture = DefaultCursorPicture();
    m.enabled = enable != 0;
}

// Only the pointer is kept, so the picture must stay alive as long as it serves as the cursor.
// Null brings back the built-in arrow.
void MouseInput::SetCursorPicture(const void* picture, int enable) {
    ReleaseBackground();
    m.animated = false;
    m.animation = CursorAnimation{};
    m.picture = picture ? picture : DefaultCursorPicture();
    m.enabled = enable != 0;
}

void MouseInput::SetCursorAnimation(const CursorAnimation& animation) {
    // The old cursor is erased while its saved pixels still exist. It stays hidden until
    // ShowMouseCursor is called. The structure is copied, but its frames and picture remain the
    // caller's memory.
    HideMouseCursor();
    ReleaseBackground();
    m.animation = animation;
    m.animated = animation.frames != nullptr || animation.picture != nullptr;
    if (m.animation.first > m.animation.last) std::swap(m.animation.first, m.animation.last);
    // The animation starts at the end its direction runs from, which is why first and last are put
    // in order before this.
    m.animation.current = animation.direction < 0 ? m.animation.last : m.animation.first;
    m.animation.delayCounter = m.animation.delay;
    m.enabled = animation.enabled != 0 && m.animated;
}

// The table is copied, but zones, zoneText and texts still point to the caller's arrays, which
// must live until the table is replaced or cleared.
void MouseInput::SetHotspotTable(const HotspotTable& table) {
    m.hotspots = table;
    m.hasHotspots = true;
    m.hoverCalls = 0;
}

void MouseInput::ClearHotspotTable() {
    m.hotspots = HotspotTable{};
    m.hasHotspots = false;
    m.hoverCalls = 0;
}

int MouseInput::IsMouseCursorShown() {
    return m.shown ? 1 : 0;
}
int MouseInput::IsOsCursorShown() {
    return m.osCursorShown ? 1 : 0;
}
int MouseInput::IsMouseBusy() {
    return (m.busyMove || m.busyKey) ? 1 : 0;
}
const CursorAnimation* MouseInput::GetCursorAnimation() {
    return &m.animation;
}

intptr_t MouseInput::OnMouseMove(WindowHandle, uintptr_t wParam, intptr_t lParam) {
    // A move that arrives while another is being handled is dropped, so the cursor drawing is not
    // entered twice. IsMouseBusy reports the flag.
    if (m.busyMove) return 0;
    m.busyMove = true;
    m.hoverCalls = 0;
    // Only a button held alone makes a drag; anything else ends it.
    bool drag = wParam == kMkLButton || wParam == kMkRButton || wParam == kMkMButton;
    MouseState& s = m.mouse;
    if (!drag) {
        m.dragCounter = 0;
        s.dragging = 0;
        s.dragStartX = s.dragStartY = -1;
        s.left = s.middle = s.right = 0;
    }
    int offsetX = 0, offsetY = 0;
    svgahi::GetViewOffset(&offsetX, &offsetY);
    s.x = LParamX(lParam) + offsetX;
    s.y = LParamY(lParam) + offsetY;
    if (drag) {
        // The first move with the button held stores the start point, and the second makes it a
        // drag, so one stray move during a click is not enough. The counter stops at 2, which
        // keeps the start point for the whole drag.
        if (m.dragCounter < 2) ++m.dragCounter;
        if (m.dragCounter == 1) {
            s.dragStartX = s.x;
            s.dragStartY = s.y;
        }
        if (m.dragCounter == 2) s.dragging = 1;
    }
    if (m.enabled) DrawMouseCursor();
    m.busyMove = false;
    return 0;
}

intptr_t MouseInput::OnLButtonDown(WindowHandle, uintptr_t, intptr_t) {
    m.mouse.left = 1;
    return 0;
}

intptr_t MouseInput::OnLButtonUp(WindowHandle, uintptr_t, intptr_t) {
    m.mouse.left = 0;
    m.mouse.dragging = 0;
    return 0;
}

intptr_t MouseInput::OnLButtonDblClk(WindowHandle, uintptr_t, intptr_t) {
    m.mouse.doubleClick = 1;
    return 0;
}

intptr_t MouseInput::OnRButtonDown(WindowHandle, uintptr_t, intptr_t) {
    m.mouse.right = 1;
    return 0;
}

intptr_t MouseInput::OnRButtonUp(WindowHandle, uintptr_t, intptr_t) {
    m.mouse.right = 0;
    m.mouse.dragging = 0;
    return 0;
}

intptr_t MouseInput::OnKeyDown(WindowHandle, uintptr_t wParam, intptr_t) {
    if (m.busyKey) return 0;
    m.busyKey = true;
    m.keys.key = static_cast<int32_t>(wParam);
    KeyModifiers held = MessageKeyState();
    // Modifiers are only set here, so they add up over several key presses until the record is
    // read or cleared, while key holds just the last one: Shift with A, then B alone, leaves key B
    // with shift 1.
    if (held.ctrl) m.keys.ctrl = 1;
    if (held.shift) m.keys.shift = 1;
    if (held.alt) m.keys.alt = 1;
    if (held.capsLock) m.keys.capsLock = 1;
    m.busyKey = false;
    return 0;
}

const void* MouseInput::DefaultCursorPicture() {
    // Built at the first call and kept until the program ends, so m.picture may hold the pointer.
    static const auto arrow = MakeArrow();
    return arrow.data();
}
