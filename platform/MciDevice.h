#pragma once
// One open device of the host media layer (a CD or a sequencer). Its state
// that the sound system's threads also touch is guarded by the sound
// system's lock; the completion notices go to the window through the
// thread-safe post.

#include <cstdint>
#include <optional>

#include "MciDevices.h"
#include "SoundState.h"
#include "WindowMessages.h"

class MciDevice {
  public:
    explicit MciDevice(uint16_t id) : id_(id) {}
    virtual ~MciDevice() = default;
    MciDevice(const MciDevice&) = delete;
    MciDevice& operator=(const MciDevice&) = delete;

    uint16_t Id() const { return id_; }

    virtual bool SetTimeFormatTmsf() { return false; }
    virtual bool Play(WindowHandle notify, std::optional<uint32_t> from,
                      std::optional<uint32_t> to) = 0;
    bool Pause() {
        sound::CallerLock lock;
        if (mode_ == Mode::Playing) HaltLocked(Mode::Paused, kMciNotifyAborted);
        return true;
    }
    bool Stop() {
        sound::CallerLock lock;
        if (mode_ != Mode::Stopped) HaltLocked(Mode::Stopped, kMciNotifyAborted);
        return true;
    }
    virtual std::optional<uint32_t> Status(MciStatusItem item, uint32_t track) = 0;
    virtual bool SetDoor(bool) { return false; }

  protected:
    enum class Mode { Stopped, Playing, Paused };

    // Leaves the play in `mode` and ends its notice with `notice`; the
    // sound lock is held.
    virtual void HaltLocked(Mode mode, uintptr_t notice) = 0;
    uint32_t ModeStatus() const {
        return mode_ == Mode::Playing  ? kMciModePlay
               : mode_ == Mode::Paused ? kMciModePause
                                       : kMciModeStop;
    }

    // The pending notice ends with `flag`; none is pending afterwards.
    void Notify(uintptr_t flag) {
        if (notify_) PostWindowMessageFromThread(notify_, MM_MCINOTIFY, flag, id_);
        notify_ = nullptr;
    }
    // A new play: the notice pending from the last one is superseded.
    void AwaitNotice(WindowHandle window) {
        Notify(kMciNotifySuperseded);
        notify_ = window;
    }
    // A play that failed to start sends no notice.
    void DropNotice() { notify_ = nullptr; }

    // Guarded by the sound system's lock.
    Mode mode_ = Mode::Stopped;

  private:
    uint16_t id_;
    WindowHandle notify_ = nullptr;
};
