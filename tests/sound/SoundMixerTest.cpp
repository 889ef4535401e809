// The mixer: what a playing buffer adds to the output at its frequency,
// volume and pan, and how it ends or loops.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SoundMixer.h"

namespace {

// Small buffers are filled by hand, started with Play and run through MixSoundBuffers, and the
// resulting output bytes are compared with sums worked out beforehand. Ramp16 makes the source,
// and Mix wraps the mixer call for 16-bit output. Sources and outputs share 8,000 Hz, so one
// source frame makes one output frame until SetFrequency changes that. A looping buffer keeps its
// state between mixes, so a later Mix goes on with the same buffer under new settings.
const PcmFormat kMono16{8000, 1, 16};
const PcmFormat kStereo16{8000, 2, 16};

// Frame n, counted from 0, holds (n + 1) * step on all its channels, so real data is never
// mistaken for silence. The product must stay within 32767.
std::shared_ptr<SoundBuffer> Ramp16(const PcmFormat& format, int frames, int step = 100) {
    auto b = std::make_shared<SoundBuffer>(format, frames * format.BlockAlign());
    for (int i = 0; i < frames * format.channels; ++i) {
        const int16_t v = static_cast<int16_t>((i / format.channels + 1) * step);
        b->Data()[2 * i] = static_cast<uint8_t>(v & 0xFF);
        b->Data()[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
    }
    return b;
}

// The buffers are borrowed for the call. `out` has to be 16-bit, because the bytes are joined in
// pairs; stereo results come back interleaved, left first.
std::vector<int16_t> Mix(std::vector<SoundBuffer*> buffers, const PcmFormat& out, size_t frames,
                         float left = 1.0f, float right = 1.0f) {
    std::vector<uint8_t> bytes(frames * out.BlockAlign());
    std::vector<float> scratch;
    MixSoundBuffers(buffers.data(), buffers.size(), out, left, right, bytes.data(), bytes.size(),
                    scratch);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return samples;
}

TEST(SoundMixer, ABufferAtTheOutputRatePlaysItsSamplesOnceAndStops) {
    auto b = Ramp16(kMono16, 4);
    b->Play(false);
    // Six frames are asked of a four-frame buffer, so the last two must be silence.
    EXPECT_EQ(Mix({b.get()}, kMono16, 6), (std::vector<int16_t>{100, 200, 300, 400, 0, 0}));
    EXPECT_FALSE(b->Playing());
    EXPECT_EQ(b->Position(), 8u);
}

TEST(SoundMixer, ALoopingBufferWrapsAndADuplicateHasItsOwnPosition) {
    auto b = Ramp16(kMono16, 3);
    b->Play(true);
    // Seven frames from three are two full passes and the first frame of a third.
    EXPECT_EQ(Mix({b.get()}, kMono16, 7),
              (std::vector<int16_t>{100, 200, 300, 100, 200, 300, 100}));
    EXPECT_TRUE(b->Looping());
    auto d = b->Duplicate();
    d->Play(false);
    EXPECT_EQ(Mix({d.get()}, kMono16, 2), (std::vector<int16_t>{100, 200}));
    EXPECT_EQ(d->Data(), b->Data());  // the data is shared
}

TEST(SoundMixer, FrequencyStepsThroughTheDataWithInterpolation) {
    auto b = Ramp16(kMono16, 8);
    b->SetFrequency(16000);  // twice the output rate: every other frame
    b->Play(false);
    // 16000 / 8000 moves two frames at a time: frames 0, 2, 4 and 6.
    EXPECT_EQ(Mix({b.get()}, kMono16, 4), (std::vector<int16_t>{100, 300, 500, 700}));
    auto h = Ramp16(kMono16, 8);
    h->SetFrequency(4000);  // half: values in between
    h->Play(false);
    // Steps of 4000 / 8000 = 0.5 land on 0, 0.5, 1 and 1.5; frame 0.5 lies halfway between 100 and
    // 200, hence 150.
    EXPECT_EQ(Mix({h.get()}, kMono16, 4), (std::vector<int16_t>{100, 150, 200, 250}));
    h->SetFrequency(50);
    EXPECT_EQ(h->Frequency(), kMinFrequency);
    h->SetFrequency(500000);
    EXPECT_EQ(h->Frequency(), kMaxFrequency);
}

TEST(SoundMixer, VolumeAndPanAttenuateInHundredthsOfADecibel) {
    auto b = Ramp16(kMono16, 1, 10000);
    b->SetVolume(-600);  // about half
    // Looping a single frame gives every later mix the same 10000 to scale.
    b->Play(true);
    const int16_t half = Mix({b.get()}, kMono16, 1)[0];
    EXPECT_NEAR(half, 10000 * std::pow(10.0, -0.3), 2);
    b->SetVolume(-20000);
    EXPECT_EQ(b->Volume(), kVolumeSilent);
    EXPECT_EQ(Mix({b.get()}, kMono16, 1)[0], 0);

    b->SetVolume(0);
    // A negative pan lowers the right side alone: -20 dB is a factor of 0.1, so 10000 becomes
    // 1000.
    b->SetPan(-2000);  // right side 20 dB down
    auto lr = Mix({b.get()}, kStereo16, 1);
    EXPECT_EQ(lr[0], 10000);
    EXPECT_NEAR(lr[1], 1000, 1);
    b->SetPan(kPanLimit);  // left side silent
    lr = Mix({b.get()}, kStereo16, 1);
    EXPECT_EQ(lr[0], 0);
    EXPECT_EQ(lr[1], 10000);
}

TEST(SoundMixer, BuffersAddUpAndClipAndTheOutputGainApplies) {
    auto a = Ramp16(kMono16, 1, 30000);
    auto b = Ramp16(kMono16, 1, 30000);
    a->Play(true);
    b->Play(true);
    // The sum of 60000 must stop at the 16-bit maximum instead of wrapping to a negative sample.
    EXPECT_EQ(Mix({a.get(), b.get()}, kMono16, 1)[0], 32767);
    EXPECT_NEAR(Mix({a.get()}, kMono16, 1, 0.5f, 0.5f)[0], 15000, 1);
}

TEST(SoundMixer, EightBitFormatsAreUnsignedAndStereoSourcesKeepTheirSides) {
    SoundBuffer b(PcmFormat{8000, 2, 8}, 4);
    EXPECT_EQ(b.Data()[0], 0x80);  // silence
    b.Data()[0] = 0xC0;            // left +0.5
    b.Data()[1] = 0x40;            // right -0.5
    b.Data()[2] = 0xC0;
    b.Data()[3] = 0x40;
    b.Play(false);
    const PcmFormat out8{8000, 2, 8};
    std::vector<uint8_t> bytes(4);
    std::vector<float> scratch;
    SoundBuffer* list[] = {&b};
    MixSoundBuffers(list, 1, out8, 1.0f, 1.0f, bytes.data(), bytes.size(), scratch);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0xC0, 0x40, 0xC0, 0x40}));
    // Into mono the two sides average out.
    b.SetPosition(0);
    b.Play(false);
    std::vector<uint8_t> mono(2);
    MixSoundBuffers(list, 1, PcmFormat{8000, 1, 8}, 1.0f, 1.0f, mono.data(), mono.size(), scratch);
    // +0.5 and -0.5 cancel out, and zero is 0x80 in unsigned 8-bit.
    EXPECT_EQ(mono, (std::vector<uint8_t>{0x80, 0x80}));
}

TEST(SoundMixer, OnlyPcmFormatsInRangeArePlayable) {
    EXPECT_TRUE(IsPlayableFormat({44100, 2, 16}));
    EXPECT_TRUE(IsPlayableFormat({100, 1, 8}));
    // The refused formats break one limit apiece: channels, bits, then the lowest and the highest
    // rate.
    EXPECT_FALSE(IsPlayableFormat({44100, 3, 16}));
    EXPECT_FALSE(IsPlayableFormat({44100, 2, 24}));
    EXPECT_FALSE(IsPlayableFormat({99, 1, 8}));
    EXPECT_FALSE(IsPlayableFormat({200000, 1, 8}));
}

}  // namespace
