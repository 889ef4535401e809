#pragma once
// Digital sound: up to 200 loaded samples (WAVE data), 16 sample channels
// that play them with loop counts, pan, volume, frequency and fades, and two
// streaming channels (16, 17) that play long WAVE files or audio made by a
// caller through a buffer of two halves refilled by the sound timer. The
// output format is one of 16 PCM formats, picked as the best the device
// takes or from a popup menu.
//
// Nothing here runs until StartSound: before it (and after StopAll) every
// operation but the format tables and the WAVE header readers does nothing
// and returns 0 or -1. The output is SDL audio (AudioBackend.h); the sound
// timer and the mixer run on threads of their own and share the channel
// table with the caller's thread under one lock. Stops that a caller waits
// for are served at once on the caller's thread; the timer starts queued
// samples, counts loops, runs fades and refills the streams. Failures that
// the timer meets are reported to the caller's thread at its next sound
// call.
//
// Failures set ErrorCode 20 with a detail text (the device's result text,
// "Can't get Sample ID", "Wave Format Error ...", ...), 8 when a file cannot
// be opened and 9 when it cannot be read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "CdAudio.h"
#include "MidiMusic.h"
#include "SoundMixer.h"
#include "WindowMessages.h"

constexpr int kMaxSamples = 200;
constexpr int kSampleChannels = 16;
constexpr int kChannelCount = 18;
constexpr int kFirstStreamChannel = 16;
constexpr int kFormatCount = 16;
// Loop count that means "until stopped".
constexpr int32_t kEndlessLoops = 255;

// Results of the sound device (their texts: DSErrorText).
enum : uint32_t {
    kDsOk = 0,
    kDsErrUnsupported = 0x80004001,
    kDsErrNoAggregation = 0x80040110,
    kDsErrOutOfMemory = 0x8007000E,
    kDsErrInvalidParam = 0x80070057,
    kDsErrAllocated = 0x8878000A,
    kDsErrControlUnavail = 0x8878001E,
    kDsErrInvalidCall = 0x88780032,
    kDsErrPrioLevelNeeded = 0x88780046,
    kDsErrBadFormat = 0x88780064,
    kDsErrNoDriver = 0x88780078,
    kDsErrAlreadyInitialized = 0x88780082,
    kDsErrBufferLost = 0x88780096,
    kDsErrOtherAppHasPrio = 0x887800A0,
    kDsErrUninitialized = 0x887800AA,
};

constexpr uint16_t kWaveFormatPcm = 1;

// The format block of a WAVE file (16 bytes in the file).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
};

struct WaveHeader {
    WaveFormat format;
    uint32_t dataLength = 0;
    // Offset of the sample data from the start of the header.
    uint32_t dataOffset = 0;
};

// Fills `bytes` bytes of a stream's buffer with the next audio; runs on the
// sound timer's thread.
using StreamFillFunction = void (*)(uint8_t* buffer, uint32_t bytes);

class SoundSystem : public MidiMusic {
  public:
    SoundSystem();
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // ---- device ----
    void StartSound(WindowHandle window);
    // Stops everything and gives the device back; with `backup` 1 the
    // samples are kept and come back with the next StartSound.
    void StopAll(int backup);
    void StartSoundTimer();
    void StopSoundTimer();
    bool SoundStarted() const;

    // ---- samples ----
    int LoadWave(const char* fileName);
    int LoadWaveFromFile(FILE* file);
    void FreeSample(int slot);
    uint32_t GetSampleMemory() const;

    // ---- channels ----
    void QueueSample(int channel, int slot, int32_t loops);
    void RequestStop(int channel);
    void StopChannel(int channel);
    void PauseChannel(int channel);
    void ResumeChannel(int channel);
    void SetFrequency(int channel, int32_t hertz);
    void SetPan(int channel, int32_t pan);
    void SetVolume(int channel, int32_t volume);
    int32_t GetFrequency(int channel);
    int32_t GetPan(int channel) const;
    int32_t GetVolume(int channel) const;
    int IsChannelBusy(int channel) const;
    // mode 0 none, 1 fade in, 2 fade out; time in timer ticks.
    void Fade(int mode, int channel, int time);
    void RequestStopAll();
    void PauseAll();
    void ResumeAll();
    void FadeAll(int mode, int time);
    void SetPanAll(int32_t pan);
    void SetMasterVolume(int32_t volume);
    int32_t GetMasterVolume() const;
    void SetOutputRate(uint32_t rate);
    // 0-255 on the output, both sides.
    void SetWaveVolume(int level);
    int GetWaveVolume() const;

    // ---- streams (channels 16 and 17) ----
    int PlayStreamFile(const char* fileName, int channel, int32_t loops);
    int StartStream(FILE* file, int channel, int32_t loops);
    // `length` bytes in all, 0 = until stopped.
    int StartStreamCallback(int channel, const WaveFormat& format, StreamFillFunction fill,
                            uint32_t length);
    void StopStreamWait(int channel);
    void StopStream(int channel);

    // ---- WAVE headers (work without the device) ----
    static int GetWaveInfo(const char* fileName, WaveHeader* header);
    // Reads from the file's current position and leaves it at the data.
    static int ReadWaveHeader(FILE* file, WaveHeader* header);
    static int ParseWaveHeader(const void* image, size_t size, WaveHeader* header);

    // ---- output formats ----
    // Popup menu of the supported formats at (100, 40) of the window;
    // returns the current format index.
    int SoundFormatMenu();
    void ProbeFormats();
    int SetFormat(int index);
    void ChooseBestFormat();
    void SelectFormat(int index);
    static int GetFormatIndex();
    static const char* GetFormatName();
    static const char* GetFormatName(int index);
    static int GetFormatSupport(int index);
    static PcmFormat FormatOf(int index);
    static const PcmFormat& PrimaryFormat();

    // The device result's text into `buffer`, which becomes the detail
    // text; result 0 writes nothing. Returns the characters written.
    static int DSErrorText(char* buffer, size_t size, uint32_t result);

    // State of a channel, for callers that poll and for tests.
    struct ChannelInfo {
        int16_t sample = -1;
        int16_t paused = -1;
        int32_t loops = 0;
        int16_t fadeMode = 0;
        int16_t fadeVolume = 0;
        int16_t pending = -1;
        bool bufferPlaying = false;
        int32_t bufferVolume = 0;
        int32_t bufferPan = 0;
        uint32_t bufferFrequency = 0;
    };
    ChannelInfo GetChannelInfo(int channel) const;
    const char* LastDeviceText() const { return deviceText_; }

  private:
    static void MixOutput(uint8_t* output, size_t bytes);
    static void SoundTimerProc();
    bool OpenDevice();
    void RestoreSamples();

    CdAudio cd_;
    WindowHandle window_ = nullptr;
    char deviceText_[128] = {};
    int restart_ = 0;
    int timerRunning_ = 0;
    int32_t pan_ = 0;
};
