#pragma once
// The seam between the sound system and the machine: an output device that
// pulls mixed audio through a callback, and the periodic sound timer. Two
// implementations: SDL audio with a timer thread of our own (default), and
// a manual one in memory, where the caller pulls audio and fires the timer
// ticks (tests, and anything that must run without a sound device).
//
// Both callbacks run on a thread of the device (SDL's audio thread, the
// timer thread); the sound system guards its state with its own lock.
// Open, Close, Release and StopTimer wait for a callback in progress, so
// they must not be called while holding that lock.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SoundMixer.h"

using AudioMixFunction = void (*)(uint8_t* output, size_t bytes);
using AudioTickFunction = void (*)();

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    virtual const char* Name() const = 0;
    // Why the last failing call failed.
    virtual std::string LastError() const = 0;

    // Makes the device available (the audio driver is started); false when
    // the machine has none.
    virtual bool Create() = 0;
    // Closes the output and gives the driver back.
    virtual void Release() = 0;
    virtual bool Created() const = 0;
    // Whether the output can run in this format.
    virtual bool Supports(const PcmFormat& format) = 0;
    // (Re)opens the output in this format; `mix` is then asked for audio.
    virtual bool Open(const PcmFormat& format, AudioMixFunction mix) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    // Calls `tick` every `periodMs` until StopTimer.
    virtual bool StartTimer(unsigned periodMs, AudioTickFunction tick) = 0;
    virtual void StopTimer() = 0;
    virtual bool TimerRunning() const = 0;
    virtual unsigned MinTimerPeriod() const = 0;
    virtual unsigned MaxTimerPeriod() const = 0;
};

// The backend of the process (SDL unless replaced).
AudioBackend& Audio();
// Replaces the backend (null restores a fresh SDL one); the old one is
// released first.
void SetAudioBackend(std::unique_ptr<AudioBackend> backend);
std::unique_ptr<AudioBackend> MakeSdlAudioBackend();

// In-memory device: audio is mixed only when pulled, ticks happen only when
// fired, and failures can be injected.
class ManualAudioBackend : public AudioBackend {
  public:
    const char* Name() const override { return "manual"; }
    std::string LastError() const override { return lastError_; }
    bool Create() override;
    void Release() override;
    bool Created() const override { return created_; }
    bool Supports(const PcmFormat& format) override;
    bool Open(const PcmFormat& format, AudioMixFunction mix) override;
    void Close() override;
    bool IsOpen() const override { return mix_ != nullptr; }
    bool StartTimer(unsigned periodMs, AudioTickFunction tick) override;
    void StopTimer() override { tick_ = nullptr; }
    bool TimerRunning() const override { return tick_ != nullptr; }
    unsigned MinTimerPeriod() const override { return minPeriod_; }
    unsigned MaxTimerPeriod() const override { return maxPeriod_; }

    // Mixes `bytes` bytes of output now (empty when the output is closed).
    std::vector<uint8_t> Pull(size_t bytes);
    // Runs one timer tick now; false when the timer is not running.
    bool Tick();

    void FailCreate(bool fail) { failCreate_ = fail; }
    void FailOpen(bool fail) { failOpen_ = fail; }
    void FailTimer(bool fail) { failTimer_ = fail; }
    // Formats the device takes; empty means every playable one.
    void SetSupported(std::vector<PcmFormat> formats) { supported_ = std::move(formats); }
    void SetTimerLimits(unsigned minPeriod, unsigned maxPeriod) {
        minPeriod_ = minPeriod;
        maxPeriod_ = maxPeriod;
    }

    const PcmFormat& OpenFormat() const { return format_; }
    int OpenCount() const { return openCount_; }
    unsigned TimerPeriod() const { return period_; }

  private:
    std::string lastError_;
    bool created_ = false;
    bool failCreate_ = false;
    bool failOpen_ = false;
    bool failTimer_ = false;
    std::vector<PcmFormat> supported_;
    PcmFormat format_;
    AudioMixFunction mix_ = nullptr;
    AudioTickFunction tick_ = nullptr;
    unsigned period_ = 0;
    unsigned minPeriod_ = 1;
    unsigned maxPeriod_ = 1000;
    int openCount_ = 0;
};

// The current backend when it is the manual one, else null.
ManualAudioBackend* ManualAudio();
