#pragma once
// MIDI music: one file (slot 0) played a number of times (255 = endless),
// paused, resumed and stopped, with the completion notices of the sequencer
// sent to the owner window, and the volume of the MIDI output. The state is
// process-wide; the owner window is given by the sound system's start-up.
//
// Every slot operation does nothing when the machine has no MIDI output,
// and sets 20 with "Invalid MidiDeviceNr" for a slot other than 0 or "HWND
// is missing" without a window. The output here is a synthesiser mixed into
// the sound system's output (MciDevices.h): opening a file fails with 8,
// "Open Midi Device", without a SoundFont or before the sound system has
// started.

#include <cstdint>

#include "WindowMessages.h"

struct MidiSlot {
    uint16_t device = 0xFFFF;  // 0xFFFF = not open
    int16_t playing = 0;
    int32_t plays = 0;    // remaining plays; 255 = endless
    int16_t paused = -1;  // 1 paused, -1 not
};

struct MidiState {
    MidiSlot slot;
    int16_t playingSlot = -1;  // -1 none
    WindowHandle window = nullptr;
    int32_t outputCount = 0;
};

class MidiMusic {
  public:
    MidiMusic();
    ~MidiMusic();
    MidiMusic(const MidiMusic&) = delete;
    MidiMusic& operator=(const MidiMusic&) = delete;

    static void SetMidiWindow(WindowHandle window);
    // Opens the sequencer on a MIDI file; 1 on success, else 0.
    static int MidiOpen(int slot, const char* fileName);
    static void MidiClose(int slot);
    static void MidiPlay(int slot, int plays);
    static void MidiPause(int slot);
    static void MidiResume(int slot);
    static void MidiStop(int slot);
    // 0-255 on the MIDI mapper, when it has a volume.
    static void SetMidiVolume(int level);
    static int GetMidiVolume();
    // MM_MCINOTIFY: wParam = notice flag, lParam = device id.
    static intptr_t MidiNotify(WindowHandle window, uintptr_t wParam, intptr_t lParam);

    static const MidiState& GetMidiState();
};
