// The sound system on SDL audio (the dummy driver in tests): the output
// opens in the best format, a sample, a CD image and a MIDI file play to
// their ends on the device's own threads (the completion notices cross to
// the window's thread), and a machine without a usable driver gets the
// device's text.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "AudioBackend.h"
#include "CdAudio.h"
#include "MidiMusic.h"
#include "ScopedEnvironment.h"
#include "SoundSystem.h"
#include "SoundTestSupport.h"

namespace {

using namespace soundtest;

class SdlSound : public ::testing::Test {
  protected:
    SdlSound() {
        SetAudioBackend(nullptr);  // a fresh SDL one
        ErrorCode = 0;
        const char* driver = std::getenv("SDL_AUDIODRIVER");
        driver_ = driver ? driver : "";
    }
    ~SdlSound() override {
        setenv("SDL_AUDIODRIVER", driver_.c_str(), 1);
        SetAudioBackend(nullptr);
    }
    // The dummy driver, whatever driver the caller's session names.
    ScopedEnvironment audio_{"SDL_AUDIODRIVER", "dummy"};
    TempFolder folder_;
    std::string driver_;
};

TEST_F(SdlSound, ASamplePlaysToItsEndOnTheDevice) {
    SoundSystem sound;
    sound.StartSound(nullptr);
    ASSERT_TRUE(sound.SoundStarted()) << (ErrorHandler::GetErrorMessage() ?: "");
    EXPECT_EQ(SoundSystem::GetFormatIndex(), 15);
    EXPECT_EQ(Audio().Name(), std::string("sdl"));
    EXPECT_TRUE(Audio().IsOpen());

    folder_.WriteHostFile("beep.wav", Wave(1, 22050, 16, Samples16(Constant(2205, 3000))));
    const int slot = sound.LoadWave("beep.wav");
    ASSERT_GE(slot, 0);
    sound.QueueSample(0, slot, 2);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    bool started = false;
    while (std::chrono::steady_clock::now() < deadline) {
        if (sound.GetChannelInfo(0).sample == slot) started = true;
        if (started && !sound.IsChannelBusy(0)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(sound.IsChannelBusy(0), 0);  // two plays of 0.1 s are over

    sound.StopAll(0);
    EXPECT_FALSE(sound.SoundStarted());
    EXPECT_FALSE(Audio().Created());
}

// Pumps the window's messages until `done` or 3 s have passed.
template <typename Done>
bool PumpUntil(Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        PumpWindowMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

TEST_F(SdlSound, ACdImageAndAMidiFilePlayToTheirEndsOnTheDevice) {
    static NativeWindow window{1};
    SoundSystem sound;
    sound.StartSound(&window);
    ASSERT_TRUE(sound.SoundStarted()) << (ErrorHandler::GetErrorMessage() ?: "");
    folder_.WriteHostFile("disc.bin", CdTrackSectors(1, 30));  // 0.4 s
    folder_.WriteHostFile("disc.cue",
                          "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    folder_.WriteHostFile("tune.mid", MidiNotes({60, 67}, 240));  // 0.5 s

    ASSERT_EQ(CdAudio::CdOpen("disc.cue", 1, 1, 1), 1) << ErrorHandler::GetErrorMessage();
    ASSERT_EQ(MidiMusic::MidiOpen(0, "tune.mid"), 1) << ErrorHandler::GetErrorMessage();
    MidiMusic::MidiPlay(0, 1);
    EXPECT_TRUE(PumpUntil(
        [] { return !CdAudio::GetCdState().playing && !MidiMusic::GetMidiState().slot.playing; }));
    CdAudio::CdClose();
    MidiMusic::MidiClose(0);
}

TEST_F(SdlSound, WithoutAUsableDriverStartSoundReportsIt) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SoundSystem sound;
    sound.StartSound(nullptr);
    EXPECT_FALSE(sound.SoundStarted());
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_STREQ(ErrorHandler::GetErrorMessage(), "No available sound driver!\n");
    EXPECT_EQ(sound.LoadWave("beep.wav"), -1);
}

}  // namespace
