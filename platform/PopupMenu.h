#pragma once
// A popup menu on the engine's window: items with ids, greyed items, ticks
// and separators, chosen with the mouse or with the arrow keys and Enter;
// Esc or a click outside closes it without a choice. The choice reaches the
// owner window as WM_COMMAND with the item's id, as the menus of the system
// report theirs.

#include <cstdint>
#include <string>
#include <vector>

#include "WindowMessages.h"

constexpr uint32_t kMenuGrayed = 0x0001;
constexpr uint32_t kMenuChecked = 0x0008;
constexpr uint32_t kMenuSeparator = 0x0800;

struct PopupMenuItem {
    uint32_t flags = 0;
    uint32_t id = 0;
    std::string text;
};

class PopupMenu {
  public:
    void Append(uint32_t flags, uint32_t id, const char* text);
    const std::vector<PopupMenuItem>& Items() const { return items_; }

  private:
    std::vector<PopupMenuItem> items_;
};

// Shows the menu with its top-left corner at (x, y) of the frame (moved to
// fit), waits for a choice and posts it to `owner` as WM_COMMAND. Returns 1
// when an item was chosen, 0 when the menu closed without one or there is no
// window to show it on.
int TrackPopupMenu(const PopupMenu& menu, int x, int y, WindowHandle owner);
