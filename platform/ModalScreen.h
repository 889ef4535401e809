#pragma once
// A modal screen over the engine's window, for the file dialog and the
// popup menu: the frame the window shows stays as the background, the
// caller draws its panel over it for every frame it shows, and input
// messages go to the caller instead of the window's handlers (other
// messages are dispatched as usual). When the screen ends, the background
// is shown again.
//
// Input ends when the window is closed, and on the headless display once
// nothing more is scripted, so a dialog never waits for input that cannot
// come.

#include <cstdint>
#include <string_view>
#include <vector>

#include "WindowMessages.h"
#include "svgahi.h"

enum class ModalInput {
    Message,  // an input message for the caller
    Idle,     // nothing yet: draw and show the frame again
    End,      // no input will come (closed window, headless script done)
};

// Text of the panels: the built-in 8 × 8 font at 6 pixels a character.
constexpr int kModalCharWidth = 6;
constexpr int kModalLineHeight = 10;

class ModalScreen {
  public:
    ModalScreen();
    ~ModalScreen();
    ModalScreen(const ModalScreen&) = delete;
    ModalScreen& operator=(const ModalScreen&) = delete;

    // A window with a page to draw on exists.
    bool Ready() const { return ready_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Puts the background into the page to draw on.
    void BeginFrame();
    // Shows the page.
    void ShowFrame();
    ModalInput NextInput(WindowMessage& message);

  private:
    void CopyBackgroundTo(const DrawTargetRecord& target);

    bool ready_ = false;
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> background_;
    long idleCount_ = 0;
};

// Drawing on the current page (colours 0x00RRGGBB).
void ModalFill(int x0, int y0, int x1, int y1, uint32_t rgb);
void ModalFrame(int x0, int y0, int x1, int y1, uint32_t rgb);
// A panel with a light top-left and a dark bottom-right edge.
void ModalPanel(int x0, int y0, int x1, int y1);
// Text (Windows-1252) in the built-in font; a negative background is
// transparent.
void ModalText(int x, int y, uint32_t rgb, std::string_view text);

// Panel colours.
constexpr uint32_t kModalFace = 0x00C0C0C0;
constexpr uint32_t kModalText = 0x00000000;
constexpr uint32_t kModalGreyText = 0x00808080;
constexpr uint32_t kModalHighlight = 0x00000080;
constexpr uint32_t kModalHighlightText = 0x00FFFFFF;
constexpr uint32_t kModalField = 0x00FFFFFF;
