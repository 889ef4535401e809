// MIDI music on the host media layer: a MIDI file of four quarter notes
// made here is rendered by FluidSynth into the manual audio device's
// output, lasts as long as the file says, ends with the completion notice,
// pauses and resumes where it was, and follows the MIDI volume.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "MciDevices.h"
#include "MidiMusic.h"
#include "MidiSequencerDevice.h"
#include "SoundSystem.h"
#include "SoundTestSupport.h"

namespace {

using namespace soundtest;

constexpr int kRate = 44100;
constexpr int kStep = 441;  // 10 ms

// C, E, G, C' as quarter notes: 2 s.
std::string Tune() {
    return MidiNotes({60, 64, 67, 72});
}

class MidiSequencer : public SoundFixture {
  protected:
    MidiSequencer() {
        unsetenv("TESSARION_SOUNDFONT");
        folder_.WriteHostFile("music/tune.mid", Tune());
        window_ = OpenWindow();
        sound_.StartSound(window_);
        MidiMusic::SetMidiVolume(255);
    }

    // Pulls 10 ms of output at a time, with a sound timer tick and the
    // window's messages after each; returns the peak of each 10 ms.
    std::vector<int> Play(int frames) {
        const Deadline deadline(std::to_string(frames) + " frames of the music's output");
        return PlaySteps(frames);
    }
    std::vector<int> PlaySteps(int frames) {
        std::vector<int> peaks;
        for (int done = 0; done < frames; done += kStep) {
            const std::vector<int16_t> s = Mono16(audio_->Pull(kStep * 4));
            int peak = 0;
            for (int16_t v : s) peak = std::max(peak, std::abs(int{v}));
            peaks.push_back(peak);
            pulled_ += kStep;
            audio_->Tick();
            PumpWindowMessages();
        }
        return peaks;
    }
    // Plays until the notice has stopped the music; returns the frames
    // pulled until then, or -1 after `limit` frames.
    int PlayToTheEnd(int limit) {
        const Deadline deadline("the notice that ends the music");
        const int start = pulled_;
        while (pulled_ - start < limit) {
            PlaySteps(kStep);
            if (!MidiMusic::GetMidiState().slot.playing) return pulled_;
        }
        ADD_FAILURE() << "the notice that ends the music did not come within "
                      << limit * 1000 / kRate << " ms of output";
        return -1;
    }
    uint32_t Position() {
        return Mci()
            .Status(MidiMusic::GetMidiState().slot.device, MciStatusItem::Position)
            .value_or(0);
    }

    // The first member, so that it bounds the fixture's set-up and tear-down too.
    Deadline test_{"the test's calls into the sound system to return", std::chrono::seconds(30)};
    SoundSystem sound_;
    WindowHandle window_ = nullptr;
    int pulled_ = 0;
};

TEST_F(MidiSequencer, TheFilePlaysAudiblyForItsLengthAndStopsAtItsEnd) {
    ASSERT_FALSE(MidiSequencerDevice::FindSoundFont().empty());
    ASSERT_EQ(MidiMusic::MidiOpen(0, "MUSIC\\TUNE.MID"), 1) << ErrorHandler::GetErrorMessage();
    MidiMusic::MidiPlay(0, 1);
    const std::vector<int> peaks = Play(kRate);
    EXPECT_NEAR(Position(), 1000u, 10u);
    for (size_t i = 5; i < peaks.size(); ++i) ASSERT_GT(peaks[i], 300) << "at " << i * 10 << " ms";

    const int end = PlayToTheEnd(2 * kRate);
    EXPECT_GE(end, 2 * kRate);
    EXPECT_LE(end, 2 * kRate + 2 * kStep);
    EXPECT_EQ(MidiMusic::GetMidiState().playingSlot, -1);

    // The last note's release fades, then the synthesiser leaves the mix.
    std::vector<int> after = Play(3 * kRate);
    ASSERT_GT(after.front(), 0);
    const size_t silent = std::find(after.begin(), after.end(), 0) - after.begin();
    ASSERT_LT(silent, after.size());
    EXPECT_TRUE(std::all_of(after.begin() + silent, after.end(), [](int p) { return p == 0; }));
}

TEST_F(MidiSequencer, APauseHoldsThePositionAndTwoPlaysTakeTwiceAsLong) {
    ASSERT_EQ(MidiMusic::MidiOpen(0, "music/tune.mid"), 1);
    MidiMusic::MidiPlay(0, 2);
    Play(kRate / 2);
    MidiMusic::MidiPause(0);
    const uint32_t paused = Position();
    EXPECT_NEAR(paused, 500u, 10u);
    const std::vector<int> peaks = Play(kRate);
    EXPECT_EQ(peaks.back(), 0);  // the held note was released and has faded
    EXPECT_EQ(Position(), paused);
    MidiMusic::MidiResume(0);
    const int end = PlayToTheEnd(5 * kRate);
    // The 3.5 s of music left after the resume at 1.5 s; the second play
    // starts a tick after the first one's notice.
    EXPECT_GE(end, 5 * kRate);
    EXPECT_LE(end, 5 * kRate + 4 * kStep);
}

TEST_F(MidiSequencer, TheMidiVolumeAndNotTheWaveVolumeScalesTheMusic) {
    ASSERT_EQ(MidiMusic::MidiOpen(0, "music/tune.mid"), 1);
    sound_.SetWaveVolume(0);
    MidiMusic::MidiPlay(0, 1);
    std::vector<int> peaks = Play(kRate / 2);
    EXPECT_GT(*std::max_element(peaks.begin(), peaks.end()), 300);
    MidiMusic::SetMidiVolume(0);
    EXPECT_EQ(MidiMusic::GetMidiVolume(), 0);
    peaks = Play(kRate / 2);
    EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end()), 0);
}

TEST_F(MidiSequencer, WhatCannotBePlayedFailsToOpen) {
    std::string truncated = Tune();
    truncated.resize(truncated.size() - 10);
    folder_.WriteHostFile("short.mid", truncated);
    folder_.WriteHostFile("text.mid", "not a MIDI file at all");
    folder_.WriteHostFile("header.mid", "MThd");
    for (const char* name : {"short.mid", "text.mid", "header.mid", "missing.mid"}) {
        ErrorCode = 0;
        EXPECT_EQ(MidiMusic::MidiOpen(0, name), 0) << name;
        EXPECT_EQ(ErrorCode, 8) << name;
        EXPECT_EQ(Detail(), "Open Midi Device") << name;
    }
    // Without a SoundFont the synthesiser has no instruments.
    setenv("TESSARION_SOUNDFONT", folder_.HostPath("none.sf2").c_str(), 1);
    ErrorCode = 0;
    EXPECT_EQ(MidiMusic::MidiOpen(0, "music/tune.mid"), 0);
    EXPECT_EQ(Detail(), "Open Midi Device");
    unsetenv("TESSARION_SOUNDFONT");
    // Nor without the sound system, whose output the music is mixed into.
    sound_.StopAll(0);
    EXPECT_EQ(MidiMusic::MidiOpen(0, "music/tune.mid"), 0);
    EXPECT_EQ(Detail(), "Open Midi Device");
}

}  // namespace
