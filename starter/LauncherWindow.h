#pragma once
// The launcher's window over SDL: the background, the fifteen picture
// buttons, the scene's title and description, and the tune. Every click on a
// button goes to LauncherCommand.

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>
#include <string_view>

#include "ErrorHandler.h"
#include "LauncherCommand.h"
#include "LauncherState.h"

namespace starter {

// The launcher's text font, at the fixed place where Debian's
// fonts-dejavu-core puts it.
constexpr const char* kLauncherFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr const char* kLauncherWindowTitle = "Tessarion Starter - scene and settings";

// Size of the window when the background picture is missing.
constexpr int kDefaultWindowWidth = 640;
constexpr int kDefaultWindowHeight = 480;

class LauncherWindow final : public LauncherHost {
  public:
    explicit LauncherWindow(LauncherState& state);
    ~LauncherWindow() override;
    LauncherWindow(const LauncherWindow&) = delete;
    LauncherWindow& operator=(const LauncherWindow&) = delete;

    // The start-up: lists and description, the window, fonts, pictures,
    // buttons, the scene's option row, the first paint and the tune. False
    // (after the message "Window Creation FAILED") when there is no window.
    bool Open();
    // The message loop; returns the exit code 0 once the launcher is ended.
    int Run();
    // Handles every event that is waiting; false once the launcher is ended.
    bool PumpEvents();
    void HandleEvent(const SDL_Event& event);

    SDL_Window* Window() const { return window_; }
    bool Ended() const { return ended_; }
    SDL_AudioDeviceID MusicDevice() const { return musicDevice_; }

    // LauncherHost
    void StopMusic() override;
    void StartMusic() override;
    void TakeFocus() override;
    void Repaint() override;
    void Quit() override;
    bool StartProgram(const char* commandLine, std::string& failure) override;

  private:
    void InitLauncherFonts();
    SDL_Surface* LoadPicture(const char* name);
    void FitWindowToBitmap();
    void PaintLauncher();
    void DrawText(TTF_Font* font, std::string_view text, int x, int y, SDL_Color color);
    void DrawOptionButtons(SDL_Surface* target);
    void Press(int x, int y);
    void Release(int x, int y);
    void Close();

    LauncherState& state_;
    SDL_Window* window_ = nullptr;
    SDL_Surface* backgroundPicture_ = nullptr;
    SDL_Surface* offPicture_ = nullptr;
    SDL_Surface* onPicture_ = nullptr;
    TTF_Font* titleFont_ = nullptr;
    TTF_Font* textFont_ = nullptr;
    SDL_AudioDeviceID musicDevice_ = 0;
    // The button held down by the mouse, shown with its "on" picture.
    int pressedButton_ = 0;
    bool videoStarted_ = false;
    bool ttfStarted_ = false;
    bool ended_ = false;
};

// Message boxes over SDL, owned by the launcher's window. With a headless
// video driver, or when SDL cannot show a box, the platform's default box
// (stderr and "error.log") answers instead, so nothing ever blocks unseen.
int SdlMessageBox(void* owner, const char* text, const char* caption, BoxIcon icon);

}  // namespace starter
