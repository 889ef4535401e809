/*
 * Plays one MIDI file through the sequencer and repeats it by itself: MidiOpen obtains a device
 * id, MidiPlay starts the music at 0, and a successful end notice reaching MidiNotify starts the
 * next pass until the count runs out. All calls share the process-wide g_midi, which the
 * constructor resets. SetMidiWindow therefore has to come after the constructor and before the
 * slot operations, which refuse to work without a window.
 */
#include "MidiMusic.h"

#include <algorithm>
#include <string>

#include "ErrorHandler.h"
#include "MciDevices.h"
#include "PathResolver.h"

namespace {

constexpr int kEndless = 255;

MidiState g_midi;

void Fail(const char* detail) {
    ErrorCode = 20;
    ErrorHandler::SetErrorMessage(detail);
}

// The checks every slot operation starts with.
bool SlotUsable(int slot) {
    if (g_midi.outputCount <= 0) return false;
    if (slot != 0) {
        Fail("Invalid MidiDeviceNr");
        return false;
    }
    if (!g_midi.window) {
        Fail("HWND is missing");
        return false;
    }
    return true;
}

// Clears the play state even when nothing plays, so callers need no check first. The device stays
// open and can be played again.
void StopPlaying() {
    MidiSlot& s = g_midi.slot;
    if (g_midi.playingSlot == 0 && s.playing) Mci().Stop(s.device);
    s.paused = -1;
    s.playing = 0;
    g_midi.playingSlot = -1;
}

// StopPlaying still needs the device id for Mci().Stop, so the id is dropped last. After that a
// second call does nothing.
void ClosePlaying() {
    MidiSlot& s = g_midi.slot;
    if (s.device == kMciNoDevice) return;
    StopPlaying();
    Mci().Close(s.device);
    s.device = kMciNoDevice;
}

bool PlayFromStart() {
    // The explicit start of 0 begins the file again, while MidiResume passes no start and goes on
    // from the pause.
    return Mci().Play(g_midi.slot.device, g_midi.window, 0u, std::nullopt);
}

}  // namespace

MidiMusic::MidiMusic() {
    g_midi = MidiState{};
    g_midi.outputCount = Mci().MidiOutputCount();
}

MidiMusic::~MidiMusic() {
    ClosePlaying();
}

void MidiMusic::SetMidiWindow(WindowHandle window) {
    g_midi.window = window;
}

int MidiMusic::MidiOpen(int slot, const char* fileName) {
    if (!SlotUsable(slot)) return 0;
    // The old file is closed before the new name is looked at, so a failed open leaves the slot
    // empty instead of keeping the previous music.
    ClosePlaying();
    // The device gets the host file; a name that does not resolve below the
    // working folder opens nothing.
    const std::optional<std::string> path =
        fileName ? tnfs::Resolve(fileName, tnfs::Access::Read) : std::nullopt;
    const std::optional<uint16_t> device =
        path ? Mci().Open("sequencer", *path) : std::optional<uint16_t>{};
    if (!device) {
        ErrorCode = 8;
        ErrorHandler::SetErrorMessage("Open Midi Device");
        return 0;
    }
    g_midi.slot.device = *device;
    return 1;
}

void MidiMusic::MidiClose(int slot) {
    if (!SlotUsable(slot)) return;
    ClosePlaying();
}

void MidiMusic::MidiPlay(int slot, int plays) {
    if (!SlotUsable(slot) || g_midi.slot.device == kMciNoDevice) return;
    if (g_midi.playingSlot >= 0) StopPlaying();
    if (!PlayFromStart()) {
        Fail("Can't start playing");
        return;
    }
    MidiSlot& s = g_midi.slot;
    s.playing = 1;
    // Zero and negative counts play once. A count of 3 gives the first pass here and two restarts
    // in MidiNotify: 3 to 2, 2 to 1, then 1 to 0 stops.
    s.plays = std::max(plays, 1);
    s.paused = -1;
    g_midi.playingSlot = 0;
    RouteMciNotices();
}

void MidiMusic::MidiPause(int slot) {
    if (!SlotUsable(slot) || g_midi.playingSlot != slot) return;
    MidiSlot& s = g_midi.slot;
    if (!s.playing || s.paused == 1) return;
    Mci().Pause(s.device);
    s.paused = 1;
}

void MidiMusic::MidiResume(int slot) {
    if (!SlotUsable(slot) || g_midi.playingSlot != slot) return;
    MidiSlot& s = g_midi.slot;
    if (s.paused != 1) return;
    if (!Mci().Play(s.device, g_midi.window, std::nullopt, std::nullopt)) {
        Fail("Can't start resume");
        return;
    }
    s.playing = 1;
    s.paused = -1;
}

void MidiMusic::MidiStop(int slot) {
    if (!SlotUsable(slot) || g_midi.playingSlot != slot) return;
    StopPlaying();
}

void MidiMusic::SetMidiVolume(int level) {
    if (g_midi.outputCount <= 0) return;
    Mci().SetMidiMapperVolume(StereoVolumeFromLevel(level));
}

int MidiMusic::GetMidiVolume() {
    if (g_midi.outputCount <= 0) return 0;
    const std::optional<uint32_t> volume = Mci().MidiMapperVolume();
    return volume ? LevelFromStereoVolume(*volume) : 0;
}

intptr_t MidiMusic::MidiNotify(WindowHandle, uintptr_t wParam, intptr_t lParam) {
    MidiSlot& s = g_midi.slot;
    // lParam carries the device id, so a notice from a device other than the open one is ignored,
    // as is one that arrives after a stop, when playingSlot is -1.
    if (wParam != kMciNotifySuccessful || g_midi.playingSlot != 0 || s.device == kMciNoDevice ||
        static_cast<uint16_t>(lParam) != s.device || !s.playing) {
        return 0;
    }
    if (s.plays != kEndless) --s.plays;
    if (s.plays > 0 && PlayFromStart()) {
        s.playing = 1;
        s.paused = -1;
    } else {
        StopPlaying();
    }
    return 0;
}

const MidiState& MidiMusic::GetMidiState() {
    return g_midi;
}
