// CD audio and MIDI music: the play, repeat, pause and volume logic on a
// scripted device layer with completion notices through the window queue
// (the host layer's own devices: CdDiscDeviceTest, MidiSequencerTest).

#include <gtest/gtest.h>

#include "CdAudio.h"
#include "MidiMusic.h"
#include "SoundSystem.h"
#include "SoundTestSupport.h"

namespace {

using namespace soundtest;

// The static object gives every call the same address, so the handle set before an open and the
// one recorded with a play compare equal.
WindowHandle TestWindow() {
    static NativeWindow window{42};
    return &window;
}

class CdMidi : public SoundFixture {};

// No SetCdWindow call comes first, so the open is refused before the device layer is asked, and
// the list of opens stays empty.
TEST_F(CdMidi, CdOpenNeedsTheWindowThatStartSoundGives) {
    FakeMci& mci = UseFakeMci();
    CdAudio cd;
    EXPECT_EQ(CdAudio::CdOpen(nullptr, 1, 2, 1), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "HWND is missing");
    EXPECT_TRUE(mci.opens.empty());
}

TEST_F(CdMidi, ARangePlayedTwiceRepeatsOnceAndThenStops) {
    FakeMci& mci = UseFakeMci();
    CdAudio cd;
    CdAudio::SetCdWindow(TestWindow());
    // Start track 3 with 2 tracks gives the range from 3 to 3 + 2 = 5, the position where the
    // range ends. The last argument asks for two plays in all, not for two repeats.
    ASSERT_EQ(CdAudio::CdOpen("D:", 3, 2, 2), 1);
    EXPECT_EQ(mci.opens, std::vector<std::string>{"cdaudio|D:"});
    const uint16_t device = CdAudio::GetCdState().device;
    ASSERT_EQ(mci.plays.size(), 1u);
    EXPECT_EQ(mci.plays[0].from, MakeTmsf(3));
    EXPECT_EQ(mci.plays[0].to, MakeTmsf(5));
    EXPECT_EQ(mci.plays[0].window, TestWindow());

    mci.Finish(device, kMciNotifyAborted);  // only a successful end counts
    mci.Finish(device + 1);                 // and only for this device
    EXPECT_EQ(mci.plays.size(), 1u);
    // The first successful end uses up one of the two plays and starts the second at once, so
    // playing stays 1. The next one finds no play left and clears it.
    mci.Finish(device);
    EXPECT_EQ(mci.plays.size(), 2u);
    EXPECT_EQ(CdAudio::GetCdState().playing, 1);
    mci.Finish(device);
    EXPECT_EQ(mci.plays.size(), 2u);
    EXPECT_EQ(CdAudio::GetCdState().playing, 0);
}

TEST_F(CdMidi, EndlessPlaysRepeatAndResumeKeepsTheEndOfTheRange) {
    FakeMci& mci = UseFakeMci();
    CdAudio cd;
    CdAudio::SetCdWindow(TestWindow());
    ASSERT_EQ(CdAudio::CdOpen(nullptr, 1, 1, 255), 1);
    const uint16_t device = CdAudio::GetCdState().device;
    // A play count of 255 is never used up: the first play plus one for each of the five notices
    // makes 6, and the stored count still reads 255.
    for (int i = 0; i < 5; ++i) mci.Finish(device);
    EXPECT_EQ(mci.plays.size(), 6u);
    EXPECT_EQ(CdAudio::GetCdState().plays, 255);
    CdAudio::CdPause();
    // A second pause must not act as a toggle, so paused still reads 1 until the resume turns it
    // to -1.
    CdAudio::CdPause();
    EXPECT_EQ(CdAudio::GetCdState().paused, 1);
    CdAudio::CdResume();
    // The resuming play carries no start, so the disc goes on from where it stands. The end is
    // given again, track 1 + 1 = 2; without it the play would not stop at the end of the range.
    EXPECT_FALSE(mci.plays.back().from.has_value());
    EXPECT_EQ(mci.plays.back().to, MakeTmsf(2));
    EXPECT_EQ(CdAudio::GetCdState().paused, -1);
    CdAudio::CdClose();
    EXPECT_EQ(CdAudio::GetCdState().device, kMciNoDevice);
    // The device number was saved before the close, because closing resets the one in the state to
    // kMciNoDevice.
    EXPECT_EQ(mci.calls.back(), "close " + std::to_string(device));
}

// The two failures hit different steps of the open and report differently: the time format step
// gives code 8, the play step code 20.
TEST_F(CdMidi, CdFailuresKeepNoDeviceOpen) {
    FakeMci& mci = UseFakeMci();
    CdAudio cd;
    CdAudio::SetCdWindow(TestWindow());
    mci.timeFormatWorks = false;
    EXPECT_EQ(CdAudio::CdOpen(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(Detail(), "Set Time Format");
    EXPECT_EQ(CdAudio::GetCdState().device, kMciNoDevice);
    // The time format has to work again, or the second open would stop there and never reach the
    // play step.
    mci.timeFormatWorks = true;
    mci.playWorks = false;
    EXPECT_EQ(CdAudio::CdOpen(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "Can't start playing");
}

TEST_F(CdMidi, VolumesUseBothChannelsAndClampTheLevel) {
    FakeMci& mci = UseFakeMci();
    mci.cdVolume = 0;
    mci.midiVolume = 0;
    MidiMusic midi;
    CdAudio::SetCdVolume(300);
    // 300 is clamped to 255, and 255 * 257 = 65535 fills 16 bits. Multiplying by 0x10001 copies
    // that into both halves, one per channel, so the value is 0xFFFFFFFF. Reading it back gives
    // the level 255 again, not the 300 asked for.
    EXPECT_EQ(*mci.cdVolume, 255u * 257u * 0x10001u);
    EXPECT_EQ(CdAudio::GetCdVolume(), 255);
    CdAudio::SetCdVolume(-5);
    EXPECT_EQ(*mci.cdVolume, 0u);
    MidiMusic::SetMidiVolume(128);
    // A middle level shows the scaling without the clamp: 128 * 257 is 0x8080, so both channels
    // together hold 0x80808080.
    EXPECT_EQ(*mci.midiVolume, 128u * 257u * 0x10001u);
    EXPECT_EQ(MidiMusic::GetMidiVolume(), 128);
}

TEST_F(CdMidi, MidiChecksTheSlotAndTheWindowFirst) {
    FakeMci& mci = UseFakeMci();
    MidiMusic midi;
    // The file is there before the first open, so that open can only fail for the missing window.
    folder_.WriteHostFile("tune.mid", "MThd");
    EXPECT_EQ(MidiMusic::MidiOpen(0, "tune.mid"), 0);
    EXPECT_EQ(Detail(), "HWND is missing");
    MidiMusic::SetMidiWindow(TestWindow());
    // The window is set by now, so what gets reported is the slot number: slot 1 is refused where
    // slot 0 is accepted below.
    MidiMusic::MidiPlay(1, 1);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(Detail(), "Invalid MidiDeviceNr");
    // Cleared so that the code read after the next open comes from that open and not from the
    // refused play.
    ErrorCode = 0;
    EXPECT_EQ(MidiMusic::MidiOpen(0, "missing.mid"), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(Detail(), "Open Midi Device");
    EXPECT_TRUE(mci.opens.empty());  // a missing file never reaches the device
}

TEST_F(CdMidi, MidiRepeatsThenStopsAndShareTheNoticesWithTheCd) {
    FakeMci& mci = UseFakeMci();
    SoundSystem sound;
    sound.StartSound(TestWindow());  // hands the window to both sides
    folder_.WriteHostFile("music/tune.mid", "MThd");
    // The name is given in capitals with a backslash, while the device receives the host path of
    // the lower-case file.
    ASSERT_EQ(MidiMusic::MidiOpen(0, "MUSIC\\TUNE.MID"), 1);
    EXPECT_EQ(mci.opens[0], "sequencer|" + folder_.HostPath("music/tune.mid"));
    const uint16_t midiDevice = MidiMusic::GetMidiState().slot.device;
    MidiMusic::MidiPlay(0, 2);
    ASSERT_EQ(CdAudio::CdOpen(nullptr, 1, 1, 255), 1);  // the CD starts after the MIDI
    const uint16_t cdDevice = CdAudio::GetCdState().device;
    // The first recorded play is the MIDI one, since the CD was opened after it. It starts at
    // position 0 rather than at a track position.
    EXPECT_EQ(mci.plays[0].from, 0u);

    mci.Finish(midiDevice);  // reaches the MIDI side although the CD played last
    EXPECT_EQ(MidiMusic::GetMidiState().slot.playing, 1);
    mci.Finish(midiDevice);
    EXPECT_EQ(MidiMusic::GetMidiState().slot.playing, 0);
    EXPECT_EQ(MidiMusic::GetMidiState().playingSlot, -1);
    // The endless CD play still repeats after the MIDI side has stopped, so ending one side leaves
    // the other's state alone.
    mci.Finish(cdDevice);
    EXPECT_EQ(CdAudio::GetCdState().playing, 1);

    MidiMusic::MidiPlay(0, 1);
    MidiMusic::MidiPause(0);
    EXPECT_EQ(MidiMusic::GetMidiState().slot.paused, 1);
    // The switch goes off only after the pause, so the resume is the call that fails. The close
    // that follows must still release the device of the slot.
    mci.playWorks = false;
    MidiMusic::MidiResume(0);
    EXPECT_EQ(Detail(), "Can't start resume");
    MidiMusic::MidiClose(0);
    EXPECT_EQ(MidiMusic::GetMidiState().slot.device, kMciNoDevice);
}

}  // namespace
