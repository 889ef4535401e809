// The real SDL backend under SDL's dummy video driver: open a window,
// present, take pushed events, switch to full screen, close.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "MouseInput.h"
#include "SdlBackend.h"
#include "TempFolder.h"
#include "normhi.h"

namespace {

// Takes one window through its life on the real backend: it opens, is drawn and presented, gets
// events that are pushed into SDL's own queue and pumped into engine state, changes to full screen
// and is asked to quit. The inner scope ends the window and mouse objects before the backend is
// removed.
TEST(SdlBackendSmoke, OpenPresentTakeEventsClose) {
    TempFolder folder;
    // The 0 keeps a driver already chosen in the environment; the variable has to be set before
    // SDL's video starts.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    SetVideoBackend(std::make_unique<SdlBackend>());
    {
        NormalWin win;
        MouseInput mouse;
        ErrorCode = 0;
        WindowRect rect{0, 0, 160, 120};
        WindowHandle window =
            NormalWin::CreateAppWindow(nullptr, 1, "Tessarion Engine", "Tessarion Engine \xE4", "",
                                       &rect, kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
        ASSERT_NE(window, nullptr) << Video().LastError();
        EXPECT_EQ(ErrorCode, 0);
        svgahi::ClearScreen(0x336699);
        svgahi::GfxPrintf(4, 4, -1, -1, "SDL %d", 2);
        svgahi::PresentWindowed();

        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.keysym.scancode = SDL_SCANCODE_A;
        key.key.keysym.sym = SDLK_a;
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        SDL_Event click{};
        click.type = SDL_MOUSEBUTTONDOWN;
        click.button.button = SDL_BUTTON_LEFT;
        // The count alone makes this a double click; no first press is needed.
        click.button.clicks = 2;
        click.button.x = 5;
        click.button.y = 6;
        ASSERT_EQ(SDL_PushEvent(&click), 1);
        PumpWindowMessages();
        KeyRecord keys;
        MouseInput::GetKeyRecord(&keys);
        EXPECT_EQ(keys.key, 'A');
        MouseState state;
        MouseInput::GetMouseState(&state);
        EXPECT_EQ(state.doubleClick, 1u);

        EXPECT_GT(NormalWin::GetGpxModes(0)->count, 0);
        // Larger than the 160 × 120 window, so a width of 200 shows that the draw target has
        // changed.
        ASSERT_EQ(NormalWin::SetDirectDrawMode(200, 150, 32, 0, 2), 1);
        DrawTargetRecord target;
        svgahi::GetDrawTarget(&target);
        EXPECT_EQ(target.width, 200);
        svgahi::ClearScreen(0x00FF00);
        svgahi::FlipFullscreen();

        SDL_Event quit{};
        quit.type = SDL_QUIT;
        ASSERT_EQ(SDL_PushEvent(&quit), 1);
        PumpWindowMessages();
        EXPECT_TRUE(QuitRequested());
        MouseInput::GetKeyRecord(&keys);
        // A quit request also reaches the engine as an Esc key.
        EXPECT_EQ(keys.key, 27);
    }
    EXPECT_FALSE(Video().HasWindow());
    SetVideoBackend(nullptr);
}

}  // namespace
