/*
 * Runs sound output and a periodic tick behind one replaceable process-wide object. In the SDL
 * version, audio is pulled by SDL through Callback into the mix function, while TimerThread calls
 * the tick from its own thread. Create must succeed before Open can, whereas the timer needs no
 * device. Release undoes both in a fixed order and may be repeated. The manual version keeps the
 * same function pointers but calls them only from Pull and Tick, on the caller's thread. Audio
 * makes the SDL backend on first use, and SetAudioBackend swaps it.
 */
#include "AudioBackend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "SoundLibraryQuiet.h"

namespace {

// Periodic ticks on a thread of our own: unlike a system timer it can be
// joined, so no tick runs once StopTimer has returned.
class TimerThread {
  public:
    ~TimerThread() { Stop(); }

    // Stopping first means that no thread exists when stop_ is cleared, so this needs no lock, and
    // a second Start replaces the old period and tick.
    void Start(unsigned periodMs, AudioTickFunction tick) {
        Stop();
        stop_ = false;
        thread_ = std::thread([this, periodMs, tick] { Run(periodMs, tick); });
    }
    // Setting the flag under the mutex keeps the wake-up from falling between the waiter's test
    // and its sleep. A tick must not call this, because the thread would then be joining itself.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }
    bool Running() const { return thread_.joinable(); }

  private:
    void Run(unsigned periodMs, AudioTickFunction tick) {
        const auto period = std::chrono::milliseconds(periodMs);
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait gives false when the time is up with stop_ still unset, which means a tick is
        // due. The mutex is released around the tick so that Stop can set the flag meanwhile.
        while (!wake_.wait_until(lock, next, [this] { return stop_; })) {
            lock.unlock();
            tick();
            lock.lock();
            next += period;
            // After a stall, go on from now instead of catching up.
            const auto now = std::chrono::steady_clock::now();
            // With a 50 ms period, a tick due at 50 that takes 30 ms leaves the next at 100, so
            // there is no drift. If it takes 120 ms, 100 is already past at 170 and the next comes
            // at 220.
            if (next < now) next = now + period;
        }
    }

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
};

class SdlAudioBackend : public AudioBackend {
  public:
    ~SdlAudioBackend() override { Release(); }

    const char* Name() const override { return "sdl"; }
    std::string LastError() const override { return lastError_; }

    bool Create() override {
        // SDL counts subsystem starts, so a repeated Create must not add one: Release gives back
        // just one.
        if (created_) return true;
        QuietSoundLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            lastError_ = SDL_GetError();
            NoteNoSoundDevice(lastError_.c_str());
            return false;
        }
        created_ = true;
        return true;
    }
    void Release() override {
        StopTimer();
        Close();
        if (created_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        created_ = false;
    }
    bool Created() const override { return created_; }

    // SDL converts every playable PCM format to what the hardware takes.
    bool Supports(const PcmFormat& format) override {
        return created_ && IsPlayableFormat(format) && format.rate >= 8000 && format.rate <= 48000;
    }

    bool Open(const PcmFormat& format, AudioMixFunction mix) override {
        // The old output is closed before the checks, so a failed Open leaves nothing open.
        Close();
        if (!created_ || !mix || !IsPlayableFormat(format)) {
            lastError_ = "no audio driver or no playable format";
            return false;
        }
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(format.rate);
        want.format = format.bits == 8 ? AUDIO_U8 : AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(format.channels);
        // About 25 ms a callback: short enough for the 50 ms sound timer.
        Uint16 samples = 256;
        while (samples < 4096 && samples * 40u < format.rate) samples *= 2;
        want.samples = samples;
        want.callback = Callback;
        // The mix function takes no user pointer, so its own address travels as the user data and
        // Callback casts it back.
        want.userdata = reinterpret_cast<void*>(mix);
        SDL_AudioSpec have{};
        // The final 0 allows no format changes, so SDL converts where needed and the mix function
        // gets exactly the format asked for.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            lastError_ = SDL_GetError();
            NoteNoSoundDevice(lastError_.c_str());
            return false;
        }
        // SDL opens devices paused; without this no callback would come.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    void Close() override {
        if (device_ != 0) SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    bool IsOpen() const override { return device_ != 0; }

    bool StartTimer(unsigned periodMs, AudioTickFunction tick) override {
        if (!tick || periodMs == 0) return false;
        timer_.Start(periodMs, tick);
        return true;
    }
    void StopTimer() override { timer_.Stop(); }
    bool TimerRunning() const override { return timer_.Running(); }
    unsigned MinTimerPeriod() const override { return 1; }
    unsigned MaxTimerPeriod() const override { return 1000; }

  private:
    static void SDLCALL Callback(void* user, Uint8* stream, int length) {
        auto mix = reinterpret_cast<AudioMixFunction>(user);
        // A negative length would turn into a huge size_t, hence the clamp.
        mix(stream, static_cast<size_t>(std::max(length, 0)));
    }

    std::string lastError_;
    bool created_ = false;
    SDL_AudioDeviceID device_ = 0;
    TimerThread timer_;
};

std::unique_ptr<AudioBackend>& Slot() {
    static std::unique_ptr<AudioBackend> backend;
    return backend;
}

}  // namespace

std::unique_ptr<AudioBackend> MakeSdlAudioBackend() {
    return std::make_unique<SdlAudioBackend>();
}

// The reference is valid only until the next SetAudioBackend, which destroys the object behind it.
AudioBackend& Audio() {
    auto& slot = Slot();
    if (!slot) slot = MakeSdlAudioBackend();
    return *slot;
}

void SetAudioBackend(std::unique_ptr<AudioBackend> backend) {
    auto& slot = Slot();
    if (slot) slot->Release();
    slot = backend ? std::move(backend) : MakeSdlAudioBackend();
}

ManualAudioBackend* ManualAudio() {
    return dynamic_cast<ManualAudioBackend*>(&Audio());
}

bool ManualAudioBackend::Create() {
    if (failCreate_) {
        lastError_ = "injected failure";
        return false;
    }
    created_ = true;
    return true;
}

void ManualAudioBackend::Release() {
    StopTimer();
    Close();
    created_ = false;
}

bool ManualAudioBackend::Supports(const PcmFormat& format) {
    if (!created_ || !IsPlayableFormat(format)) return false;
    return supported_.empty() ||
           std::find(supported_.begin(), supported_.end(), format) != supported_.end();
}

bool ManualAudioBackend::Open(const PcmFormat& format, AudioMixFunction mix) {
    Close();
    if (failOpen_ || !Supports(format) || !mix) {
        lastError_ = "cannot open the output in this format";
        return false;
    }
    format_ = format;
    mix_ = mix;
    ++openCount_;
    return true;
}

void ManualAudioBackend::Close() {
    mix_ = nullptr;
}

// A refused start leaves a timer that is already running, with its period, as it was.
bool ManualAudioBackend::StartTimer(unsigned periodMs, AudioTickFunction tick) {
    if (failTimer_ || !tick || periodMs < minPeriod_ || periodMs > maxPeriod_) {
        lastError_ = "timer refused";
        return false;
    }
    period_ = periodMs;
    tick_ = tick;
    return true;
}

std::vector<uint8_t> ManualAudioBackend::Pull(size_t bytes) {
    if (!mix_) return {};
    std::vector<uint8_t> out(bytes);
    mix_(out.data(), out.size());
    return out;
}

bool ManualAudioBackend::Tick() {
    if (!tick_) return false;
    tick_();
    return true;
}
