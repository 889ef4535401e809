/*
 * Resamples PCM buffers to the output rate and sums them as floats into an interleaved stereo mix,
 * which is then scaled, clipped and packed into the output format. MixSoundBuffers drives this: it
 * calls MixInto on each buffer, which works out the step and side gains once and picks the
 * MixFrames instance for its sample layout. Duplicates share sample bytes but keep their own
 * position and settings. Positions carry a 32-bit fraction of a frame, so a change of frequency
 * only changes the step.
 */
#include "SoundMixer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint64_t kOne = uint64_t{1} << 32;

inline float Sample8(const uint8_t* p) {
    return (static_cast<float>(*p) - 128.0f) * (1.0f / 128.0f);
}
// Joins the bytes low first, so the data needs no alignment. The cast restores the sign: FF FF
// gives -1, not 65535.
inline float Sample16(const uint8_t* p) {
    return static_cast<float>(static_cast<int16_t>(p[0] | (p[1] << 8))) * (1.0f / 32768.0f);
}
// Halves away from zero, as lround does, without its cost.
inline int RoundToInt(float v) {
    // The cast cuts toward zero, so 2.4 becomes 2.9 and then 2, while -2.5 becomes -3.
    return static_cast<int>(v >= 0.0f ? v + 0.5f : v - 0.5f);
}

template <int Bits>
inline float SampleAt(const uint8_t* p) {
    if constexpr (Bits == 8) {
        return Sample8(p);
    } else {
        return Sample16(p);
    }
}

}  // namespace

bool IsPlayableFormat(const PcmFormat& f) {
    return (f.bits == 8 || f.bits == 16) && (f.channels == 1 || f.channels == 2) &&
           f.rate >= kMinFrequency && f.rate <= kMaxFrequency;
}

float AttenuationGain(int32_t hundredthsOfDecibel) {
    if (hundredthsOfDecibel >= 0) return 1.0f;
    if (hundredthsOfDecibel <= kVolumeSilent) return 0.0f;
    // 2000 is 20 for decibels of amplitude times 100 for hundredths: -2000 gives 0.1, and -600
    // about 0.5.
    return static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0));
}

SoundBuffer::SoundBuffer(const PcmFormat& format, uint32_t bytes)
    : format_(format), frequency_(format.rate) {
    // At least 1, so a format without channels can't divide by zero. Ten bytes of 16-bit stereo
    // make 2 frames and 8 bytes of data.
    const uint32_t block = std::max<uint32_t>(1, format.BlockAlign());
    frames_ = bytes / block;
    data_ = std::make_shared<std::vector<uint8_t>>(size_t{frames_} * block,
                                                   format.bits == 8 ? 0x80 : 0x00);
}

// Copying the object copies the shared pointer, so a write through Data() reaches both buffers.
// The frequency goes back to the format's rate, not the source's current one.
std::shared_ptr<SoundBuffer> SoundBuffer::Duplicate() const {
    auto copy = std::make_shared<SoundBuffer>(*this);
    copy->position_ = 0;
    copy->advanced_ = 0;
    copy->playing_ = false;
    copy->looping_ = false;
    copy->frequency_ = format_.rate;
    copy->volume_ = 0;
    copy->pan_ = 0;
    return copy;
}

void SoundBuffer::Play(bool looping) {
    if (frames_ == 0) return;
    // Play resumes where the buffer stopped and rewinds only from the end.
    if ((position_ >> 32) >= frames_) position_ = 0;
    playing_ = true;
    looping_ = looping;
}

// A looping buffer can stand past its end until the next mixed frame wraps it, so the result is
// held to the data size.
uint32_t SoundBuffer::Position() const {
    return static_cast<uint32_t>(std::min<uint64_t>(position_ >> 32, frames_)) *
           format_.BlockAlign();
}

void SoundBuffer::SetPosition(uint32_t byteOffset) {
    const uint32_t frame =
        std::min(byteOffset / std::max<uint32_t>(1, format_.BlockAlign()), frames_);
    position_ = uint64_t{frame} << 32;
    advanced_ = 0;
}

void SoundBuffer::SetFrequency(uint32_t hertz) {
    frequency_ = std::clamp(hertz, kMinFrequency, kMaxFrequency);
}

void SoundBuffer::SetVolume(int32_t v) {
    volume_ = std::clamp(v, kVolumeSilent, 0);
}

void SoundBuffer::SetPan(int32_t p) {
    pan_ = std::clamp(p, -kPanLimit, kPanLimit);
}

// Needs at least one frame, which MixInto ensures, because the wrap divides by the buffer's
// length.
template <int Bits, int Channels>
void SoundBuffer::MixFrames(float* mix, size_t frames, uint64_t step, float left, float right) {
    const uint8_t* data = data_->data();
    constexpr int kFrameBytes = Channels * Bits / 8;
    constexpr int kSampleBytes = Bits / 8;
    const uint64_t end = uint64_t{frames_} << 32;
    for (size_t i = 0; i < frames; ++i) {
        if (position_ >= end) {
            if (!looping_) {
                playing_ = false;
                position_ = end;
                return;
            }
            // The remainder keeps the fraction and copes with steps longer than the buffer: 12.5
            // in a buffer of 10 frames becomes 2.5.
            position_ %= end;
        }
        const uint32_t index = static_cast<uint32_t>(position_ >> 32);
        const float t = static_cast<float>(position_ & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        uint32_t nextIndex = index + 1;
        // The last frame blends into the first when looping and into itself otherwise, so nothing
        // behind the data is read.
        if (nextIndex >= frames_) nextIndex = looping_ ? 0 : index;
        const uint8_t* a = data + size_t{index} * kFrameBytes;
        const uint8_t* b = data + size_t{nextIndex} * kFrameBytes;
        float l = SampleAt<Bits>(a) + (SampleAt<Bits>(b) - SampleAt<Bits>(a)) * t;
        float r = l;
        if constexpr (Channels == 2) {
            const float ra = SampleAt<Bits>(a + kSampleBytes);
            r = ra + (SampleAt<Bits>(b + kSampleBytes) - ra) * t;
        }
        mix[2 * i] += l * left;
        mix[2 * i + 1] += r * right;
        position_ += step;
        advanced_ += step;
    }
    // A buffer that played its last frame is done at once, not at the next call.
    if (!looping_ && position_ >= end) {
        playing_ = false;
        position_ = end;
    }
}

void SoundBuffer::MixInto(float* mix, size_t frames, uint32_t outputRate) {
    if (!playing_ || frames_ == 0 || outputRate == 0) return;
    // Source frames per output frame: 22050 Hz into 44100 Hz gives a step of half a frame.
    const uint64_t step = (uint64_t{frequency_} << 32) / outputRate;
    const float gain = AttenuationGain(volume_);
    const float left = gain * (pan_ > 0 ? AttenuationGain(-pan_) : 1.0f);
    const float right = gain * (pan_ < 0 ? AttenuationGain(pan_) : 1.0f);
    const bool stereo = format_.channels == 2;
    if (format_.bits == 8) {
        stereo ? MixFrames<8, 2>(mix, frames, step, left, right)
               : MixFrames<8, 1>(mix, frames, step, left, right);
    } else {
        stereo ? MixFrames<16, 2>(mix, frames, step, left, right)
               : MixFrames<16, 1>(mix, frames, step, left, right);
    }
}

void MixSoundBuffers(SoundBuffer* const* buffers, size_t count, const PcmFormat& format,
                     float leftGain, float rightGain, uint8_t* output, size_t bytes,
                     std::vector<float>& scratch, MixAddFunction music) {
    const uint32_t block = format.BlockAlign();
    if (!output || block == 0) return;
    const size_t frames = bytes / block;
    // Clears the last call's mix while keeping the vector's memory for reuse.
    scratch.assign(frames * 2, 0.0f);
    for (size_t i = 0; i < count; ++i) {
        if (buffers[i]) buffers[i]->MixInto(scratch.data(), frames, format.rate);
    }
    if (music) {
        // The output gains are the wave volume; the music keeps its own.
        for (size_t i = 0; i < frames; ++i) {
            scratch[2 * i] *= leftGain;
            scratch[2 * i + 1] *= rightGain;
        }
        // Already applied above, so the loop below must not scale the mix again.
        leftGain = rightGain = 1.0f;
        music(scratch.data(), frames, format.rate);
    }
    const bool stereo = format.channels == 2;
    for (size_t i = 0; i < frames; ++i) {
        const float l = scratch[2 * i] * leftGain;
        const float r = scratch[2 * i + 1] * rightGain;
        // Mono output takes the average: 0.8 and 0.4 give 0.6.
        const float values[2] = {stereo ? l : (l + r) * 0.5f, r};
        for (int c = 0; c < format.channels; ++c) {
            // Summed buffers can exceed full scale, and the narrowing casts below would wrap
            // instead of clipping.
            const float v = std::clamp(values[c], -1.0f, 1.0f);
            if (format.bits == 8) {
                output[i * block + c] = static_cast<uint8_t>(RoundToInt(v * 127.0f) + 128);
            } else {
                const auto s = static_cast<int16_t>(RoundToInt(v * 32767.0f));
                output[i * block + 2 * c] = static_cast<uint8_t>(s & 0xFF);
                output[i * block + 2 * c + 1] = static_cast<uint8_t>((s >> 8) & 0xFF);
            }
        }
    }
    // Bytes too few for a whole frame become silence: 10 bytes at 4 per frame leave 2.
    std::fill(output + frames * block, output + bytes, format.bits == 8 ? 0x80 : 0x00);
}
