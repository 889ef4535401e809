/*
 * Shows a menu as a modal box and follows keys and mouse until an entry is chosen or the menu is
 * dismissed. TrackPopupMenu drives the loop: it draws a MenuView, then hands incoming messages to
 * Handle, which moves the highlight and answers with an Outcome. Open keeps the loop going; Chosen
 * comes with an index into the menu's items, whose id is posted to the owner as WM_COMMAND.
 * MenuView only refers to the items, so the menu must stay unchanged while it is shown.
 */
#include "PopupMenu.h"

#include <algorithm>

#include "DrawPrimitives.h"
#include "ModalScreen.h"
#include "VirtualKeys.h"

namespace {

constexpr int kItemHeight = kModalLineHeight + 2;
constexpr int kSeparatorHeight = 6;
constexpr int kTextLeft = 16;  // room for the tick
constexpr int kMargin = 3;

bool Selectable(const PopupMenuItem& item) {
    return !(item.flags & (kMenuSeparator | kMenuGrayed));
}

// The constructor fixes size and place once. It adds up the same item heights that Draw and ItemAt
// step through, so a change to one has to be made in all three, or clicks would hit the wrong
// entry.
class MenuView {
  public:
    MenuView(const PopupMenu& menu, int x, int y, int screenWidth, int screenHeight)
        : items_(menu.Items()) {
        size_t longest = 0;
        int height = 2 * kMargin;
        for (const PopupMenuItem& item : items_) {
            longest = std::max(longest, item.text.size());
            height += (item.flags & kMenuSeparator) ? kSeparatorHeight : kItemHeight;
        }
        width_ = kTextLeft + static_cast<int>(longest) * kModalCharWidth + 2 * kMargin + 8;
        height_ = height;
        // Pushes the box back onto the screen: 200 wide at x = 700 on a screen of 800, it starts
        // at 600. The outer max wins for a box larger than the screen, which then starts at 0 and
        // runs off the far side.
        left_ = std::max(0, std::min(x, screenWidth - width_));
        top_ = std::max(0, std::min(y, screenHeight - height_));
    }

    void Draw() const {
        ModalPanel(left_, top_, left_ + width_ - 1, top_ + height_ - 1);
        int y = top_ + kMargin;
        for (size_t i = 0; i < items_.size(); ++i) {
            const PopupMenuItem& item = items_[i];
            if (item.flags & kMenuSeparator) {
                const int line = y + kSeparatorHeight / 2;
                DrawLine(left_ + 2, line - 1, left_ + width_ - 3, line - 1, 0x00808080);
                DrawLine(left_ + 2, line, left_ + width_ - 3, line, 0x00FFFFFF);
                y += kSeparatorHeight;
                continue;
            }
            const bool selected = static_cast<int>(i) == selected_;
            uint32_t colour = (item.flags & kMenuGrayed) ? kModalGreyText : kModalText;
            // Hovering can highlight a grayed entry too. It then gets the highlight colours, but
            // choose still refuses it.
            if (selected) {
                ModalFill(left_ + kMargin, y, left_ + width_ - 1 - kMargin, y + kItemHeight - 1,
                          kModalHighlight);
                colour = kModalHighlightText;
            }
            if (item.flags & kMenuChecked) DrawTick(left_ + 5, y + 3, colour);
            ModalText(left_ + kTextLeft, y + 2, colour, item.text);
            y += kItemHeight;
        }
    }

    // Index of the item at a point, -1 for none (separators count as none).
    int ItemAt(int x, int y) const {
        if (x < left_ || x >= left_ + width_) return -1;
        int top = top_ + kMargin;
        for (size_t i = 0; i < items_.size(); ++i) {
            const int h = (items_[i].flags & kMenuSeparator) ? kSeparatorHeight : kItemHeight;
            if (y >= top && y < top + h) {
                return (items_[i].flags & kMenuSeparator) ? -1 : static_cast<int>(i);
            }
            top += h;
        }
        return -1;
    }
    // Margins and separators count as inside, which lets Handle keep the menu open for a click on
    // them and close it for one beyond the box.
    bool Inside(int x, int y) const {
        return x >= left_ && x < left_ + width_ && y >= top_ && y < top_ + height_;
    }

    // Skips entries that cannot be selected and wraps at both ends. Adding n keeps the remainder
    // from going negative: up from 0 with 4 items gives (0 - 1 + 4) % 4 = 3. Without a highlight,
    // down starts at the first item and up at the last. After n tries it gives up and leaves the
    // highlight as it was.
    void Step(int direction) {
        const int n = static_cast<int>(items_.size());
        int i = selected_ >= 0 ? selected_ : (direction > 0 ? -1 : n);
        for (int tries = 0; tries < n; ++tries) {
            i = (i + direction + n) % n;
            if (Selectable(items_[i])) {
                selected_ = i;
                return;
            }
        }
    }
    // Takes -1 as well, which removes the highlight when the mouse leaves the entries.
    void Hover(int index) { selected_ = index; }
    int Selected() const { return selected_; }
    const PopupMenuItem* Item(int index) const {
        return index >= 0 && index < static_cast<int>(items_.size()) ? &items_[index] : nullptr;
    }

  private:
    static void DrawTick(int x, int y, uint32_t colour) {
        DrawLine(x, y + 2, x + 2, y + 4, colour);
        DrawLine(x + 2, y + 4, x + 6, y, colour);
    }

    const std::vector<PopupMenuItem>& items_;
    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    int selected_ = -1;
};

enum class Outcome { Open, Chosen, Closed };

Outcome Handle(MenuView& view, const WindowMessage& m, int& chosen) {
    // Return without a highlight, or a click on a separator or grayed entry, leaves the menu open
    // instead of choosing.
    auto choose = [&](int index) {
        const PopupMenuItem* item = view.Item(index);
        if (!item || !Selectable(*item)) return Outcome::Open;
        chosen = index;
        return Outcome::Chosen;
    };
    const int x = LParamX(m.lParam), y = LParamY(m.lParam);
    switch (m.id) {
        case WM_KEYDOWN:
            if (m.wParam == kVkEscape) return Outcome::Closed;
            if (m.wParam == kVkDown) view.Step(1);
            if (m.wParam == kVkUp) view.Step(-1);
            if (m.wParam == kVkReturn) return choose(view.Selected());
            return Outcome::Open;
        case WM_SYSKEYDOWN:
            return Outcome::Closed;
        case WM_MOUSEMOVE:
            view.Hover(view.ItemAt(x, y));
            return Outcome::Open;
        case WM_LBUTTONDOWN:
        // The second of two quick presses can arrive as a double click, so it has to count as a
        // press as well.
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
            if (!view.Inside(x, y)) return Outcome::Closed;
            return choose(view.ItemAt(x, y));
        default:
            return Outcome::Open;
    }
}

}  // namespace

void PopupMenu::Append(uint32_t flags, uint32_t id, const char* text) {
    items_.push_back({flags, id, (flags & kMenuSeparator) || !text ? "" : text});
}

// Returns 1 if an entry was chosen and 0 otherwise, also for an empty menu. Which entry it was
// reaches the caller only through the posted message.
int TrackPopupMenu(const PopupMenu& menu, int x, int y, WindowHandle owner) {
    ModalScreen screen;
    if (!screen.Ready() || menu.Items().empty()) return 0;
    MenuView view(menu, x, y, screen.Width(), screen.Height());
    int chosen = -1;
    Outcome outcome = Outcome::Open;
    while (outcome == Outcome::Open) {
        screen.BeginFrame();
        view.Draw();
        screen.ShowFrame();
        WindowMessage m;
        ModalInput input = ModalInput::Idle;
        // Mouse moves are worked off in a row without drawing, so a burst of them costs one
        // redraw. Any other message, or an empty queue, leads back to a new frame.
        while ((input = screen.NextInput(m)) == ModalInput::Message) {
            outcome = Handle(view, m, chosen);
            if (outcome != Outcome::Open || m.id != WM_MOUSEMOVE) break;
        }
        if (input == ModalInput::End) outcome = Outcome::Closed;
    }
    if (outcome != Outcome::Chosen) return 0;
    PostWindowMessage(owner, WM_COMMAND, menu.Items()[chosen].id, 0);
    return 1;
}
