#pragma once
// The process-wide state of the sound system, shared by its source files;
// not part of the platform's interface. Everything in SoundState is guarded
// by its mutex: the caller's thread, the sound timer and the mixer all take
// it.

#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "SoundMixer.h"
#include "SoundSystem.h"

namespace sound {

// Told on the sound timer's thread, with the lock held, that a stream has
// played all its data and stopped.
using StreamEndFunction = void (*)();

struct SampleSlot {
    bool inUse = false;
    uint32_t length = 0;
    std::shared_ptr<SoundBuffer> buffer;
    void* backup = nullptr;  // counted block while the device is restarted
    WaveFormat format;
};

struct Channel {
    int16_t sample = -1;
    int16_t paused = -1;
    int32_t loops = 0;
    int32_t frequency = 0;
    int32_t pan = 0;
    int32_t volume = 0;
    std::shared_ptr<SoundBuffer> buffer;
    int16_t fadeMode = 0;
    int16_t fadeTime = 0;
    int16_t fadeStep = 0;
    int16_t fadeVolume = 0;
    int16_t stopRequest = 0;
    int16_t pending = -1;
    int32_t pendingLoops = 0;
};

// A stream's buffer holds two halves; the timer refills the half that the
// play position has left.
struct Stream {
    FILE* file = nullptr;
    StreamFillFunction fill = nullptr;
    uint32_t loopStart = 0;  // file offset of the data
    uint32_t half = 0;       // bytes of one half
    uint32_t total = 0;      // data bytes in all (0 with a callback: endless)
    uint32_t remaining = 0;
    int fillHalf = 0;    // the half to refill once the play position leaves it
    bool ended = false;  // all data is in the buffer
    int endHalf = -1;    // the half holding the last data
    int32_t loops = 1;
    StreamEndFunction onEnd = nullptr;
};

struct SoundState {
    std::mutex mutex;
    bool device = false;  // the output device exists (StartSound succeeded)
    uint32_t lastResult = 0;
    int waveOutDevices = 1;
    int formatIndex = -1;
    std::array<uint16_t, kFormatCount> formatSupport{};
    PcmFormat primary;
    int32_t masterVolume = 0;
    bool samplesBackedUp = false;
    std::atomic<bool> timerBusy{false};
    uint16_t waveVolumeLeft = 0xFFFF;
    uint16_t waveVolumeRight = 0xFFFF;
    std::array<SampleSlot, kMaxSamples> slots;
    std::array<Channel, kChannelCount> channels;
    std::array<Stream, 2> streams;
    std::vector<float> mixScratch;
    // The MIDI synthesiser, added into the mix after the wave volume.
    MixAddFunction music = nullptr;
    // Failures met on the timer's thread, reported on the caller's thread.
    int16_t deferredCode = 0;
    std::string deferredDetail;
    // Stream files the timer finished with, closed on the caller's thread.
    std::vector<FILE*> filesToClose;
};

SoundState& State();

// True on the sound timer's thread while a tick runs.
bool OnTimerThread();
// ErrorCode and detail, or deferred when on the timer's thread.
void ReportFailure(int16_t code, const char* detail);

// The caller's side of the lock: reports what the timer deferred and closes
// the files it finished with once the lock is given back.
class CallerLock {
  public:
    CallerLock();
    ~CallerLock();
    CallerLock(const CallerLock&) = delete;
    CallerLock& operator=(const CallerLock&) = delete;
    void Unlock();

  private:
    std::unique_lock<std::mutex> lock_;
};

inline bool ValidChannel(int channel) {
    return channel >= 0 && channel < kChannelCount;
}
inline bool IsStreamChannel(int channel) {
    return channel == kFirstStreamChannel || channel == kFirstStreamChannel + 1;
}
inline bool ValidSlot(int slot) {
    return slot >= 0 && slot < kMaxSamples;
}

// Operations with the lock held (shared by the caller's side and the timer).
int FindFreeSlot();
void FreeSampleLocked(int slot);
void StopChannelLocked(int channel);
void StopStreamLocked(int channel);
void PlaySampleLocked(int channel, int slot, int32_t loops);
void ApplyVolumeLocked(int channel, int32_t volume);
void ApplyPanLocked(int channel, int32_t pan);
void RefillStreamLocked(int channel);
void FillStreamHalfLocked(int channel, int half);
void ResetChannel(Channel& c);
// A stream of `length` bytes (0 = until stopped) made by `fill`, whose end
// is told to `onEnd` (may be null); returns the slot or -1 with the error set.
int StartCallbackStreamLocked(int channel, const WaveFormat& format, StreamFillFunction fill,
                              uint32_t length, StreamEndFunction onEnd);
// Bytes of its data a stream has played; 0 when the channel has no stream.
uint64_t StreamPlayedBytesLocked(int channel);

// Playable form of a WAVE format block; false when the device cannot play it.
bool PcmFromWave(const WaveFormat& wave, PcmFormat& pcm);

}  // namespace sound
