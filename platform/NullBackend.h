#pragma once
// Headless display: everything in memory and deterministic, so tests and CI
// run the engine whole. Windows always open unless a failure is injected;
// presenting counts frames and keeps checksums (and can write frames as PPM
// files); input comes from a script of events tied to frame numbers; message
// boxes are recorded and answered from a script (OK when it is empty).
//
// Settings read when the backend is made:
//   TESSARION_NULL_EVENTS  script, e.g. "esc@120", "key:32@10,close@300",
//                          "move:100:50@3", "click:100:50@4", "dblclick:100:50@5"
//   TESSARION_NULL_FRAMES  folder (below the working folder) for PPM frames
//   TESSARION_NULL_FRAMES_EVERY  write every n-th frame (default 1)

#include <deque>
#include <string>
#include <vector>

#include "VideoBackend.h"

struct NullBoxRecord {
    std::string text;
    std::string caption;
    BoxIcon icon = BoxIcon::Information;
    BoxButtons buttons = BoxButtons::Ok;
    int answer = kBoxOk;
};

class NullBackend : public VideoBackend {
  public:
    NullBackend();

    const char* Name() const override { return "null"; }
    std::string Description() const override { return "headless display (null)"; }
    std::string LastError() const override { return lastError_; }

    bool OpenWindow(const WindowSpec& spec) override;
    void CloseWindow() override;
    bool HasWindow() const override { return windowOpen_; }
    bool SetMode(int width, int height, bool fullscreen) override;
    bool Present(const FrameView& frame) override;
    bool PollEvent(InputEvent& event) override;
    std::vector<DisplayModeInfo> DisplayModes() override { return modes_; }
    void DesktopSize(int& width, int& height) override;
    bool DesktopMode(DisplayModeInfo& mode) override;
    void ClientOrigin(int& x, int& y) override;
    int ShowMessageBox(const char* text, const char* caption, BoxIcon icon,
                       BoxButtons buttons) override;
    void ShowCursor(bool shown) override {
        cursorShown_ = shown;
        ++cursorCalls_;
    }
    void WarpMouse(int x, int y) override;
    uint32_t HeldButtons() override { return heldButtons_; }
    KeyModifiers HeldModifiers() override { return modifiers_; }

    // --- configuration and scripting ---
    void SetModes(std::vector<DisplayModeInfo> modes) { modes_ = std::move(modes); }
    void SetDesktopSize(int width, int height);
    // The desktop's bits per pixel (32 at first); a negative value makes
    // every read of the desktop's mode fail.
    void SetDesktopBitsPerPixel(int bits) { desktopBits_ = bits; }
    // The next OpenWindow (or SetMode) fails with this reason.
    void FailNextOpen(std::string reason = "injected failure");
    void FailNextSetMode(std::string reason = "injected failure");
    // Delivered at the next poll.
    void PushEvent(const InputEvent& event);
    // Delivered at the first poll once `frame` frames have been presented.
    void ScheduleEvent(uint64_t frame, const InputEvent& event);
    void ScheduleKey(uint64_t frame, int virtualKey, KeyModifiers modifiers = {});
    void ScheduleClose(uint64_t frame);
    // Parses a script as described above; false (and nothing scheduled) on a
    // malformed one.
    bool ScheduleScript(std::string_view script);
    size_t PendingEvents() const { return scheduled_.size(); }
    void ScriptBoxAnswers(std::vector<int> answers);
    const std::vector<NullBoxRecord>& Boxes() const { return boxes_; }
    // Writes presented frames as "<folder>\frame%05d.ppm" (every n-th).
    void WriteFramesTo(std::string folder, int every = 1);

    // --- what was shown ---
    uint64_t PresentCount() const { return presentCount_; }
    uint64_t LastChecksum() const { return lastChecksum_; }
    // Checksums of the presented frames, oldest first (the last 4096).
    const std::deque<uint64_t>& Checksums() const { return checksums_; }
    const FrameView& LastFrameInfo() const { return lastFrame_; }
    // The last window opened, with its title and icon.
    const WindowSpec& Window() const { return window_; }
    bool Fullscreen() const { return fullscreen_; }
    int ModeWidth() const { return modeWidth_; }
    int ModeHeight() const { return modeHeight_; }
    bool CursorShown() const { return cursorShown_; }
    int CursorCalls() const { return cursorCalls_; }
    int WarpX() const { return warpX_; }
    int WarpY() const { return warpY_; }
    int OpenCount() const { return openCount_; }

  private:
    struct Scheduled {
        uint64_t frame;
        uint64_t order;
        InputEvent event;
    };
    void Track(const InputEvent& event);
    void WriteFrame(const FrameView& frame);

    std::string lastError_;
    std::string failOpen_;
    std::string failSetMode_;
    bool failOpenArmed_ = false;
    bool failSetModeArmed_ = false;
    bool windowOpen_ = false;
    bool fullscreen_ = false;
    bool cursorShown_ = true;
    int modeWidth_ = 0;
    int modeHeight_ = 0;
    int desktopWidth_ = 1920;
    int desktopHeight_ = 1080;
    int desktopBits_ = 32;
    int warpX_ = -1;
    int warpY_ = -1;
    int openCount_ = 0;
    int cursorCalls_ = 0;
    WindowSpec window_;
    std::vector<DisplayModeInfo> modes_;
    std::vector<Scheduled> scheduled_;
    uint64_t scheduleOrder_ = 0;
    std::deque<int> boxAnswers_;
    std::vector<NullBoxRecord> boxes_;
    uint32_t heldButtons_ = 0;
    KeyModifiers modifiers_;
    uint64_t presentCount_ = 0;
    uint64_t lastChecksum_ = 0;
    std::deque<uint64_t> checksums_;
    FrameView lastFrame_;
    std::string framesFolder_;
    int framesEvery_ = 1;
};
