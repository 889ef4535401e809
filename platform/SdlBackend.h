/*
 * Declares a backend that owns its SDL window, renderer and texture as raw pointers from
 * OpenWindow until CloseWindow. The texture fields describe the current frame buffer, which
 * OpenWindow, SetMode and Present all bring up to date through EnsureTexture.
 */
#pragma once
// The real display over SDL2: one window, a renderer without vertical-blank
// waits, one streaming texture that each frame is uploaded into and scaled
// to the window (full screen is the desktop; windowed is resizable).

#include <string>

#include "VideoBackend.h"

// Forward declarations suffice for pointers and keep SDL.h out of the files that include this one.
struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlBackend : public VideoBackend {
  public:
    SdlBackend();
    ~SdlBackend() override;
    // A copy would destroy the same SDL objects a second time.
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    const char* Name() const override { return "sdl"; }
    std::string Description() const override;
    std::string LastError() const override { return lastError_; }

    bool OpenWindow(const WindowSpec& spec) override;
    void CloseWindow() override;
    bool HasWindow() const override { return window_ != nullptr; }
    bool SetMode(int width, int height, bool fullscreen) override;
    bool Present(const FrameView& frame) override;
    bool PollEvent(InputEvent& event) override;
    std::vector<DisplayModeInfo> DisplayModes() override;
    void DesktopSize(int& width, int& height) override;
    bool DesktopMode(DisplayModeInfo& mode) override;
    void ClientOrigin(int& x, int& y) override;
    int ShowMessageBox(const char* text, const char* caption, BoxIcon icon,
                       BoxButtons buttons) override;
    void ShowCursor(bool shown) override;
    void WarpMouse(int x, int y) override;
    uint32_t HeldButtons() override;
    KeyModifiers HeldModifiers() override;

  private:
    bool InitVideo();
    bool Fail(const char* what);
    bool EnsureTexture(int width, int height, FrameFormat format);
    void Redraw();

    // True while this object holds a start of SDL's video subsystem, which the destructor must
    // give back.
    bool videoReady_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    // Size of texture_, 0 when the window is closed; EnsureTexture compares against it.
    int textureWidth_ = 0;
    int textureHeight_ = 0;
    FrameFormat textureFormat_ = FrameFormat::Xrgb8888;
    bool fullscreen_ = false;
    std::string lastError_;
};
