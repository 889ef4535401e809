#pragma once
// The sound buffers the sound system plays and the mixer that adds the
// playing ones into the output: PCM data (8-bit unsigned or 16-bit signed,
// mono or stereo) played at any frequency with linear interpolation, with a
// volume and a pan in hundredths of a decibel as the sound system sets them.
//
// Buffers are plain data: whoever owns them guards them with its own lock,
// because the mixer runs on the audio device's thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct PcmFormat {
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint16_t bits = 8;

    uint32_t BlockAlign() const { return uint32_t{channels} * (bits / 8u); }
    uint32_t BytesPerSecond() const { return BlockAlign() * rate; }
    bool operator==(const PcmFormat&) const = default;
};

// The formats the buffers hold and the output is mixed into.
bool IsPlayableFormat(const PcmFormat& format);

// Limits of a buffer's frequency, volume and pan.
constexpr uint32_t kMinFrequency = 100;
constexpr uint32_t kMaxFrequency = 100000;
constexpr int32_t kVolumeSilent = -10000;  // hundredths of a decibel
constexpr int32_t kPanLimit = 10000;

// Gain of an attenuation in hundredths of a decibel (0 = 1.0).
float AttenuationGain(int32_t hundredthsOfDecibel);

class SoundBuffer {
  public:
    // `bytes` is rounded down to whole frames; the data starts silent.
    SoundBuffer(const PcmFormat& format, uint32_t bytes);

    // A second buffer over the same data with its own position, state,
    // frequency, volume and pan (what a sample channel plays).
    std::shared_ptr<SoundBuffer> Duplicate() const;

    const PcmFormat& Format() const { return format_; }
    uint8_t* Data() { return data_->data(); }
    const uint8_t* Data() const { return data_->data(); }
    uint32_t Bytes() const { return static_cast<uint32_t>(data_->size()); }
    uint32_t Frames() const { return frames_; }

    void Play(bool looping);
    void Stop() { playing_ = false; }
    bool Playing() const { return playing_; }
    bool Looping() const { return playing_ && looping_; }
    // Play position in bytes.
    uint32_t Position() const;
    // Also restarts the count of frames played.
    void SetPosition(uint32_t byteOffset);
    // Frames played since the last SetPosition, loops included (what a
    // stream has handed to the output).
    uint64_t FramesPlayed() const { return advanced_ >> 32; }

    void SetFrequency(uint32_t hertz);
    uint32_t Frequency() const { return frequency_; }
    void SetVolume(int32_t hundredthsOfDecibel);
    int32_t Volume() const { return volume_; }
    // Negative attenuates the right side, positive the left.
    void SetPan(int32_t hundredthsOfDecibel);
    int32_t Pan() const { return pan_; }

    // Adds this buffer's next `frames` output frames into `mix` (interleaved
    // left, right) at the output rate, advancing the position; a buffer that
    // reaches its end stops unless it loops.
    void MixInto(float* mix, size_t frames, uint32_t outputRate);

  private:
    template <int Bits, int Channels>
    void MixFrames(float* mix, size_t frames, uint64_t step, float left, float right);

    PcmFormat format_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    uint32_t frames_ = 0;
    uint64_t position_ = 0;  // frames, 32.32 fixed point
    uint64_t advanced_ = 0;  // frames played, 32.32 fixed point
    bool playing_ = false;
    bool looping_ = false;
    uint32_t frequency_ = 0;
    int32_t volume_ = 0;
    int32_t pan_ = 0;
};

// Adds audio of its own (interleaved left, right) into `frames` frames of
// the mix at the output rate; runs on the audio device's thread.
using MixAddFunction = void (*)(float* mix, size_t frames, uint32_t rate);

// Mixes the playing buffers into `bytes` bytes of output in `format`,
// then applies the output gains (0.0 to 1.0 per side), adds `music`, which
// has a volume of its own, and clips. `scratch` is working space the caller
// keeps between calls.
void MixSoundBuffers(SoundBuffer* const* buffers, size_t count, const PcmFormat& format,
                     float leftGain, float rightGain, uint8_t* output, size_t bytes,
                     std::vector<float>& scratch, MixAddFunction music = nullptr);
