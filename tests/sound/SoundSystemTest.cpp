// The sound system on the manual audio device: start-up and formats,
// samples and channels driven tick by tick, fades, streams, the format menu.

#include <gtest/gtest.h>

#include <cstring>

#include "FileManager.h"
#include "MemoryManager.h"
#include "SoundSystem.h"
#include "SoundTestSupport.h"
#include "VirtualKeys.h"

namespace {

using namespace soundtest;

// A SoundSystem is run on a device where time passes only through the test's own calls, so frames
// can be counted exactly. Start offers the device a set of formats and opens it, LoadConstant
// makes a sample, and QueueSample merely requests a play. The next audio_->Tick() stands for the
// sound timer, which starts, repeats, fades and stops channels; Pull then renders output. Tests
// therefore queue, tick and pull in that order, whereas streams are heard from their first Pull.
constexpr int kMono8k16 = 2;  // 8,000 Hz, 16-bit, mono
constexpr size_t kFrameBytes = 2;

class SoundSystemTest : public SoundFixture {
  protected:
    // The default offers a single format equal to that of the test files, so pulled samples match
    // the file's values without resampling. A failed ASSERT here leaves this helper but not the
    // calling test, which goes on.
    void Start(std::vector<int> supported = {kMono8k16}) {
        std::vector<PcmFormat> formats;
        for (int n : supported) formats.push_back(SoundSystem::FormatOf(n));
        audio_->SetSupported(formats);
        sound_.StartSound(nullptr);
        ASSERT_TRUE(sound_.SoundStarted());
    }
    // The value has to be nonzero where a test counts frames with NonSilent, since that is how
    // played frames are told from silence. A sample takes two bytes a frame, and the slot number
    // is returned.
    int LoadConstant(const char* name, size_t frames, int16_t value) {
        folder_.WriteHostFile(name, Wave(1, 8000, 16, Samples16(Constant(frames, value))));
        return sound_.LoadWave(name);
    }
    // Counts in frames, which holds for 16-bit mono output alone.
    std::vector<int16_t> Pull(size_t frames) { return Mono16(audio_->Pull(frames * kFrameBytes)); }

    // As a member of the derived class it is destroyed before the fixture's device and folder,
    // which it may still use while shutting down.
    SoundSystem sound_;
};

TEST_F(SoundSystemTest, BeforeStartNothingRunsAndTheTablesAnswer) {
    EXPECT_FALSE(sound_.SoundStarted());
    EXPECT_EQ(SoundSystem::GetFormatIndex(), -1);
    EXPECT_STREQ(SoundSystem::GetFormatName(), "No Sound Available");
    // The file exists, so the -1 below comes from the stopped sound system and not from a missing
    // file.
    folder_.WriteHostFile("a.wav", Wave(1, 8000, 16, Samples16(Constant(10, 1))));
    EXPECT_EQ(sound_.LoadWave("a.wav"), -1);
    sound_.QueueSample(0, 0, 1);
    sound_.SetVolume(0, -20);
    EXPECT_EQ(sound_.IsChannelBusy(0), 0);
    // The -20 set above was dropped, not kept for a later start.
    EXPECT_EQ(sound_.GetVolume(0), 0);
    EXPECT_EQ(sound_.PlayStreamFile("a.wav", 16, 1), -1);
    EXPECT_EQ(sound_.SoundFormatMenu(), -1);
    EXPECT_EQ(ErrorCode, 0);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
    EXPECT_FALSE(audio_->Created());  // the device is never touched
}

TEST_F(SoundSystemTest, FormatTableAndNames) {
    struct Case {
        int index;
        PcmFormat format;
        const char* name;
    };
    // The cases fit index = 4 * rate step + 2 for 16-bit + 1 for stereo. Index 11 is 4 * 2 + 2 +
    // 1: the third rate, 22,050 Hz, in 16-bit stereo.
    const Case cases[] = {
        {0, {8000, 1, 8}, "8.000  kHz,   8-Bit, Mono"},
        {3, {8000, 2, 16}, "8.000  kHz, 16-Bit, Stereo"},
        {9, {22050, 2, 8}, "22.050 kHz,   8-Bit, Stereo"},
        {11, {22050, 2, 16}, "22,050 kHz, 16-Bit, Stereo"},
        {15, {44100, 2, 16}, "44.100 kHz, 16-Bit, Stereo"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundSystem::FormatOf(c.index), c.format) << c.index;
        EXPECT_STREQ(SoundSystem::GetFormatName(c.index), c.name);
    }
    // One past the last format gives the same text as no format at all.
    EXPECT_STREQ(SoundSystem::GetFormatName(16), "No Sound Available");
}

TEST_F(SoundSystemTest, StartTakesTheBestFormatTheDeviceSupports) {
    // The best format is the one with the highest index, so 9 wins over 1 and 6.
    Start({1, 6, 9});
    EXPECT_EQ(SoundSystem::GetFormatIndex(), 9);
    EXPECT_EQ(audio_->OpenFormat(), SoundSystem::FormatOf(9));
    EXPECT_EQ(SoundSystem::GetFormatSupport(6), 1);
    EXPECT_EQ(SoundSystem::GetFormatSupport(15), 0);
    EXPECT_EQ(audio_->TimerPeriod(), 50u);
    // A second start changes nothing.
    sound_.StartSound(nullptr);
    EXPECT_EQ(audio_->OpenCount(), 1);
}

// Start-up is made to fail at creation, then at opening, then at the timer. The earlier failure is
// switched off before the next one is tried, so that start-up gets as far as the stage under test.
TEST_F(SoundSystemTest, StartFailuresReportTheDeviceText) {
    audio_->FailCreate(true);
    sound_.StartSound(nullptr);
    EXPECT_FALSE(sound_.SoundStarted());
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "No available sound driver!\n");

    audio_->FailCreate(false);
    audio_->FailOpen(true);
    ErrorCode = 0;
    sound_.StartSound(nullptr);
    EXPECT_FALSE(sound_.SoundStarted());
    EXPECT_EQ(Detail(), "This WAVE format is not supported!\n");
    // A device that was created but would not open is given up again, which leaves the next start
    // with a clean beginning.
    EXPECT_FALSE(audio_->Created());

    audio_->FailOpen(false);
    audio_->FailTimer(true);
    // Cleared so that the 20 checked below can come only from this start.
    ErrorCode = 0;
    sound_.StartSound(nullptr);
    EXPECT_FALSE(sound_.SoundStarted());
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "Can't set sound timer");
}

TEST_F(SoundSystemTest, DeviceResultTexts) {
    char text[128];
    struct Case {
        uint32_t result;
        const char* text;
    };
    const Case cases[] = {
        {kDsErrNoDriver, "No available sound driver!\n"},
        {kDsErrControlUnavail, "The control (vol,pan,etc.)is not available.\n"},
        {kDsErrUninitialized, "Dircect Sound Object not initialized!\n"},
        {kDsErrOutOfMemory, "Out of memory!\n"},
        {0x12345678, "Unknown Errorcode!!: 12345678\n"},
    };
    for (const Case& c : cases) {
        // The return value is the length of the text, which also becomes the error detail. A code
        // outside the table is printed in hexadecimal.
        EXPECT_EQ(SoundSystem::DSErrorText(text, sizeof text, c.result),
                  static_cast<int>(std::strlen(c.text)));
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(Detail(), c.text);
    }
    std::strcpy(text, "kept");
    // A result of 0 is no error: nothing is written and the length is 0.
    EXPECT_EQ(SoundSystem::DSErrorText(text, sizeof text, 0), 0);
    EXPECT_STREQ(text, "kept");
    char tiny[8];
    SoundSystem::DSErrorText(tiny, sizeof tiny, kDsErrNoDriver);
    // Eight bytes leave room for seven characters and the terminator, so a long text is cut and
    // not written past the end.
    EXPECT_STREQ(tiny, "No avai");
}

TEST_F(SoundSystemTest, FrequencyPanAndVolumeAreClampedAndLimitedByTheMaster) {
    Start();
    const int slot = LoadConstant("a.wav", 400, 1000);
    ASSERT_GE(slot, 0);
    // An endless loop keeps a buffer on the channel for as long as its settings are being changed.
    sound_.QueueSample(3, slot, kEndlessLoops);
    audio_->Tick();
    sound_.SetFrequency(3, 50);
    EXPECT_EQ(sound_.GetFrequency(3), 100);
    sound_.SetFrequency(3, 200000);
    EXPECT_EQ(sound_.GetFrequency(3), 100000);
    sound_.SetMasterVolume(-50);
    sound_.SetVolume(3, -20);
    // The master volume is a ceiling: -20 would be louder than -50, so -50 applies. The buffer
    // takes hundredths of a decibel, hence -5000.
    EXPECT_EQ(sound_.GetVolume(3), -50);
    EXPECT_EQ(sound_.GetChannelInfo(3).bufferVolume, -5000);
    sound_.SetVolume(3, -200);
    // -200 would scale to -20000, below the buffer's lowest volume of -10000.
    EXPECT_EQ(sound_.GetChannelInfo(3).bufferVolume, -10000);
    sound_.SetPan(3, 150);
    // The channel reports the pan it was given; the limit applies to the buffer's value, where 150
    // * 100 is held at 10000.
    EXPECT_EQ(sound_.GetPan(3), 150);
    EXPECT_EQ(sound_.GetChannelInfo(3).bufferPan, 10000);
    sound_.SetPan(3, INT32_MIN);  // no overflow
    // INT32_MIN * 100 does not fit in 32 bits, and a wrapped product could end up on the wrong
    // side.
    EXPECT_EQ(sound_.GetChannelInfo(3).bufferPan, -10000);
    EXPECT_EQ(ErrorCode, 0);
}

TEST_F(SoundSystemTest, LoopCountsPlayASampleThatOftenAndEndlessPlaysUntilStopped) {
    Start();
    const int slot = LoadConstant("a.wav", 400, 1000);
    ASSERT_GE(slot, 0);
    sound_.QueueSample(0, slot, 3);
    EXPECT_EQ(sound_.IsChannelBusy(0), 1);  // pending counts as busy
    int plays = 0;
    for (int tick = 0; tick < 8; ++tick) {
        audio_->Tick();
        // One round pulls exactly the sample's 400 frames, so a full count means one complete
        // play. The tick of the next round starts the repeat, and after three plays the remaining
        // rounds are silent.
        if (NonSilent(Pull(400)) == 400) ++plays;
    }
    EXPECT_EQ(plays, 3);
    EXPECT_EQ(sound_.IsChannelBusy(0), 0);

    sound_.QueueSample(1, slot, kEndlessLoops);
    for (int tick = 0; tick < 20; ++tick) {
        audio_->Tick();
        // Pulls of 300 from a 400-frame sample cross its end at varying places, so a gap at the
        // loop point would lower the count.
        EXPECT_EQ(NonSilent(Pull(300)), 300u);
    }
    sound_.RequestStop(1);
    EXPECT_EQ(sound_.IsChannelBusy(1), 1);  // until the timer serves it
    audio_->Tick();
    EXPECT_EQ(sound_.IsChannelBusy(1), 0);
    EXPECT_EQ(NonSilent(Pull(100)), 0u);
}

TEST_F(SoundSystemTest, AQueuedSampleReplacesTheOneThatPlays) {
    Start();
    // 4,000 frames are far more than the 10 pulled, so the first sample is still playing when the
    // second is queued.
    const int low = LoadConstant("low.wav", 4000, 1000);
    const int high = LoadConstant("high.wav", 4000, 3000);
    sound_.QueueSample(0, low, 1);
    audio_->Tick();
    EXPECT_EQ(Pull(10)[0], 1000);
    sound_.QueueSample(0, high, 1);
    audio_->Tick();  // stops the old one and starts the new one
    EXPECT_EQ(Pull(10)[0], 3000);
    EXPECT_EQ(sound_.GetChannelInfo(0).sample, high);
}

TEST_F(SoundSystemTest, PauseAndResumeKeepThePlace) {
    Start();
    const int slot = LoadConstant("a.wav", 400, 1000);
    sound_.QueueSample(2, slot, 1);
    audio_->Tick();
    Pull(100);
    sound_.PauseChannel(2);
    audio_->Tick();  // a paused channel is neither replayed nor stopped
    EXPECT_EQ(NonSilent(Pull(100)), 0u);
    EXPECT_EQ(sound_.GetChannelInfo(2).paused, slot);
    sound_.ResumeChannel(2);
    // 100 of the 400 frames were heard before the pause, so 300 remain and the last 100 pulled are
    // silent. The output pulled during the pause used up none of them, and resuming needed no
    // tick.
    EXPECT_EQ(NonSilent(Pull(400)), 300u);
}

TEST_F(SoundSystemTest, FadesStepEveryTickAndAFadeOutStopsAtTheMasterVolume) {
    Start();
    const int slot = LoadConstant("a.wav", 400, 1000);
    sound_.SetMasterVolume(-10);
    sound_.QueueSample(4, slot, kEndlessLoops);
    audio_->Tick();
    sound_.Fade(2, 4, 10);
    audio_->Tick();
    // A fade covers 3000 hundredths of a decibel, so 10 ticks make steps of 300. It starts from
    // the master volume, -10 dB or -1000.
    EXPECT_EQ(sound_.GetChannelInfo(4).bufferVolume, -1000 - 300);
    for (int i = 0; i < 9; ++i) audio_->Tick();
    EXPECT_EQ(sound_.IsChannelBusy(4), 0);
    // The tenth step ends the fade at -4000 and stops the channel, whose volume then reads as the
    // master's again and not as the faded value.
    EXPECT_EQ(sound_.GetVolume(4), -10);

    sound_.QueueSample(5, slot, kEndlessLoops);
    audio_->Tick();
    sound_.Fade(1, 5, 4);  // starts 4 steps of 750 below the channel volume
    // The low starting volume is set by Fade itself, before any tick, so the sound does not begin
    // with a loud moment.
    EXPECT_EQ(sound_.GetChannelInfo(5).bufferVolume, -1000 - 3000);
    for (int i = 0; i < 4; ++i) audio_->Tick();
    EXPECT_EQ(sound_.GetChannelInfo(5).bufferVolume, -1000);
    EXPECT_EQ(sound_.GetChannelInfo(5).fadeMode, 0);
    // Unlike a fade out, a fade in leaves the channel playing when it is done.
    EXPECT_EQ(sound_.IsChannelBusy(5), 1);

    sound_.Fade(2, 5, 0);  // a fade of no time takes one tick
    audio_->Tick();
    EXPECT_EQ(sound_.IsChannelBusy(5), 0);
}

TEST_F(SoundSystemTest, FreeingASampleStopsItsChannelsAndCountsItsMemory) {
    Start();
    const int a = LoadConstant("a.wav", 400, 1000);
    const int b = LoadConstant("b.wav", 100, 1000);
    // (400 + 100) frames * 2 bytes.
    EXPECT_EQ(sound_.GetSampleMemory(), 1000u);
    sound_.QueueSample(0, a, kEndlessLoops);
    sound_.QueueSample(1, a, kEndlessLoops);
    audio_->Tick();
    sound_.FreeSample(a);
    // Both channels that used the sample are free at once, without a tick, so none is left playing
    // data that is gone.
    EXPECT_EQ(sound_.IsChannelBusy(0), 0);
    EXPECT_EQ(sound_.IsChannelBusy(1), 0);
    EXPECT_EQ(sound_.GetSampleMemory(), 200u);
    EXPECT_EQ(LoadConstant("c.wav", 10, 1), a);  // the slot is free again
    sound_.FreeSample(b);
    // -1 and kMaxSamples lie just outside the valid slots, and the calls must simply return.
    sound_.FreeSample(-1);
    sound_.FreeSample(kMaxSamples);
}

TEST_F(SoundSystemTest, SamplesSurviveARestartWithBackup) {
    MemoryManager memory;
    Start();
    const int slot = LoadConstant("a.wav", 400, 1234);
    // The argument 1 asks for a copy of the sample data to be kept while the device is closed.
    sound_.StopAll(1);
    EXPECT_FALSE(sound_.SoundStarted());
    EXPECT_EQ(MemoryManager::GetMemTotal(), 800u + 4u);  // the backup copy
    sound_.StartSound(nullptr);
    ASSERT_TRUE(sound_.SoundStarted());
    // The restart has moved the data back into a sound buffer and released the copy. The slot
    // number from before is still good.
    EXPECT_EQ(MemoryManager::GetMemTotal(), 0u);
    EXPECT_EQ(sound_.GetSampleMemory(), 800u);
    sound_.QueueSample(0, slot, 1);
    audio_->Tick();
    EXPECT_EQ(Pull(1)[0], 1234);

    sound_.StopAll(0);
    sound_.StartSound(nullptr);
    // With 0 no copy is made, so the next start begins without samples.
    EXPECT_EQ(sound_.GetSampleMemory(), 0u);
}

TEST_F(SoundSystemTest, AStreamPlaysItsDataAsOftenAsAskedThenStopsAndClosesItsFile) {
    Start();
    // One second is 16,000 bytes, so each half holds 4,000 frames.
    std::vector<int16_t> data(10000);
    // The values run from 1 to 9000 and then start over, so none is silent. Their period differs
    // from the 4,000 frames of a half, so a half repeated or played out of turn would show.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<int16_t>(1 + i % 9000);
    folder_.WriteHostFile("music.wav", Wave(1, 8000, 16, Samples16(data)));
    // 10,000 frames end 2,000 frames into the third half, so the second play has to begin in the
    // middle of a half without a gap.
    const int slot = sound_.PlayStreamFile("music.wav", 16, 2);
    ASSERT_GE(slot, 0);
    // A stream reads its file as it plays, so the file stays open.
    EXPECT_EQ(FileManager::GetOpenFileCount(), 1);
    std::vector<int16_t> heard;
    // 1,000 frames a tick give the timer four ticks per half to refill it in time. The limit of 40
    // rounds ends the loop even if the channel stays busy.
    for (int i = 0; i < 40 && sound_.IsChannelBusy(16); ++i) {
        const auto part = Pull(1000);
        heard.insert(heard.end(), part.begin(), part.end());
        audio_->Tick();
    }
    EXPECT_EQ(sound_.IsChannelBusy(16), 0);
    ASSERT_GE(heard.size(), 20000u);
    std::vector<int16_t> expected = data;
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_EQ(std::vector<int16_t>(heard.begin(), heard.begin() + 20000), expected);
    // What follows the two plays must be silence, not old data left in the buffer.
    EXPECT_EQ(NonSilent(std::vector<int16_t>(heard.begin() + 20000, heard.end())), 0u);
    sound_.GetSampleMemory();  // a call on this thread closes what the timer finished
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
    EXPECT_EQ(sound_.GetSampleMemory(), 0u);
}

TEST_F(SoundSystemTest, StreamsStopOnRequestAndRefuseWhatTheyCannotPlay) {
    Start();
    folder_.WriteHostFile("long.wav", Wave(1, 8000, 16, Samples16(Constant(50000, 500))));
    ASSERT_GE(sound_.PlayStreamFile("long.wav", 17, kEndlessLoops), 0);
    sound_.RequestStop(17);  // served at once for a stream
    // A sample waits for the next tick here; the stream and its file are gone as soon as the call
    // returns.
    EXPECT_EQ(sound_.IsChannelBusy(17), 0);
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);

    EXPECT_EQ(sound_.PlayStreamFile("long.wav", 15, 1), -1);  // not a stream channel
    EXPECT_EQ(sound_.PlayStreamFile("none.wav", 16, 1), -1);
    EXPECT_EQ(ErrorCode, 8);
    folder_.WriteHostFile("odd.wav", Wave(1, 8000, 24, std::string(300, '\0')));
    ErrorCode = 0;
    EXPECT_EQ(sound_.PlayStreamFile("odd.wav", 16, 1), -1);
    // An unsupported format reports 20, a file that will not open 8. The refused file has been
    // closed again, as the count below shows.
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "This WAVE format is not supported!\n");
    EXPECT_EQ(FileManager::GetOpenFileCount(), 0);
}

// Kept outside the callback because FillConstant is handed nothing but the buffer and its size.
int16_t g_fillValue = 0;
void FillConstant(uint8_t* buffer, uint32_t bytes) {
    // Writes whole samples, low byte first; an odd last byte would be left alone.
    for (uint32_t i = 0; i + 1 < bytes; i += 2) {
        buffer[i] = static_cast<uint8_t>(g_fillValue & 0xFF);
        buffer[i + 1] = static_cast<uint8_t>(g_fillValue >> 8);
    }
}

TEST_F(SoundSystemTest, ACallbackStreamPlaysTheLengthItWasGiven) {
    Start();
    g_fillValue = 2222;
    // PCM, mono, 8,000 Hz, 16,000 bytes a second, 2 bytes a frame, 16 bits.
    WaveFormat format{1, 1, 8000, 16000, 2, 16};
    // The length is in bytes: 12,000 for 6,000 frames, or one and a half halves of the stream
    // buffer.
    ASSERT_GE(sound_.StartStreamCallback(16, format, FillConstant, 6000 * 2), 0);
    size_t loud = 0;
    for (int i = 0; i < 30 && sound_.IsChannelBusy(16); ++i) {
        loud += NonSilent(Pull(1000));
        audio_->Tick();
    }
    // FillConstant knows no end and fills whatever it is asked for, so the exact count shows that
    // the sound system cuts the stream at the given length.
    EXPECT_EQ(loud, 6000u);
    EXPECT_EQ(sound_.IsChannelBusy(16), 0);
}

TEST_F(SoundSystemTest, OutputRateAndWaveVolume) {
    Start({kMono8k16, 6});
    EXPECT_EQ(SoundSystem::PrimaryFormat().rate, 11025u);
    sound_.SetOutputRate(8000);
    EXPECT_EQ(SoundSystem::PrimaryFormat().rate, 8000u);
    sound_.SetOutputRate(50);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "Invalid Parameter!\n");
    // A refused rate leaves the previous one in force.
    EXPECT_EQ(SoundSystem::PrimaryFormat().rate, 8000u);
    sound_.SetWaveVolume(300);
    EXPECT_EQ(sound_.GetWaveVolume(), 255);
    sound_.SetWaveVolume(128);
    EXPECT_EQ(sound_.GetWaveVolume(), 128);
    sound_.SetWaveVolume(0);
    const int slot = LoadConstant("a.wav", 400, 1000);
    sound_.QueueSample(0, slot, 1);
    audio_->Tick();
    // Pull takes bytes here, so this is 100 of the sample's 400 frames: the sample is still
    // playing, and the silence comes from the wave volume.
    EXPECT_EQ(NonSilent(Mono16(audio_->Pull(200))), 0u);
}

TEST_F(SoundSystemTest, TheFormatMenuSelectsWhatIsPickedAndRestoresTheCommandHandler) {
    NormalWin window;
    ASSERT_NE(OpenWindow(), nullptr);
    Start({kMono8k16, 6});
    EXPECT_EQ(SoundSystem::GetFormatIndex(), 6);
    const MsgHandler before = GetMsgHandler(WM_COMMAND);
    // Keys are queued beforehand because SoundFormatMenu returns only after a choice has been
    // made.
    PushKey(kVkDown);  // the first format (index 2)
    PushKey(kVkReturn);
    EXPECT_EQ(sound_.SoundFormatMenu(), kMono8k16);
    // The choice takes effect at once: the device has been opened again in the chosen format.
    EXPECT_EQ(audio_->OpenFormat(), SoundSystem::FormatOf(kMono8k16));
    EXPECT_EQ(GetMsgHandler(WM_COMMAND), before);

    PushKey(kVkDown);
    PushKey(kVkDown);
    PushKey(kVkDown);  // CANCEL
    PushKey(kVkReturn);
    // Cancelling returns the format in use, not -1, so callers cannot tell it from picking that
    // format again.
    EXPECT_EQ(sound_.SoundFormatMenu(), kMono8k16);
    PushKey(kVkEscape);
    EXPECT_EQ(sound_.SoundFormatMenu(), kMono8k16);
    // The menu stands at (100, 40): separator, title, separator, then the
    // formats 12 rows each; a click on the second format picks index 6.
    PushClick(130, 40 + 3 + 6 + 12 + 6 + 12 + 5);
    // The click is at y = 84. The formats begin at 40 + 3 + 6 + 12 + 6 = 67, so the second one
    // covers rows 79 to 90.
    EXPECT_EQ(sound_.SoundFormatMenu(), 6);
}

}  // namespace
