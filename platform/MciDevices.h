#pragma once
// The media devices behind CD audio and MIDI music: open a device by type
// ("cdaudio", "sequencer") and element, play a range with a completion notice
// (MM_MCINOTIFY, wParam = notice flag, lParam = device id) posted to a
// window, pause, stop, close, ask its status, open and close its door; the
// number of MIDI outputs; the volume of the CD's auxiliary output and of the
// MIDI mapper.
//
// The host layer reads audio CDs digitally through libcdio, from the first
// drive, from the drive or BIN/CUE image that TESSARION_CD_DEVICE names, or
// from an image named as the element, and streams them through the sound
// system's stream channel 17; it renders MIDI files with FluidSynth and a
// General MIDI SoundFont (TESSARION_SOUNDFONT, else the one a Debian
// package installs) into the sound system's mix. Both need the sound system
// started. Positions of the CD are in MSF until the time format is set to
// TMSF; those of the sequencer in milliseconds. Tests may put in a layer of
// their own.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "WindowMessages.h"

// Device id of a closed device.
constexpr uint16_t kMciNoDevice = 0xFFFF;

// Notice flags in wParam of MM_MCINOTIFY.
constexpr uintptr_t kMciNotifySuccessful = 0x0001;
constexpr uintptr_t kMciNotifySuperseded = 0x0002;
constexpr uintptr_t kMciNotifyAborted = 0x0004;
constexpr uintptr_t kMciNotifyFailure = 0x0008;

// A position in tracks, minutes, seconds, frames (track in the low byte).
constexpr uint32_t MakeTmsf(uint32_t track, uint32_t minutes = 0, uint32_t seconds = 0,
                            uint32_t frames = 0) {
    return (track & 0xFF) | ((minutes & 0xFF) << 8) | ((seconds & 0xFF) << 16) |
           ((frames & 0xFF) << 24);
}

// A position in minutes, seconds, frames (minutes in the low byte); the
// length of a track or disc is given in this form.
constexpr uint32_t MakeMsf(uint32_t minutes, uint32_t seconds, uint32_t frames) {
    return (minutes & 0xFF) | ((seconds & 0xFF) << 8) | ((frames & 0xFF) << 16);
}
constexpr uint32_t TmsfTrack(uint32_t tmsf) {
    return tmsf & 0xFF;
}
constexpr uint32_t TmsfMinutes(uint32_t tmsf) {
    return (tmsf >> 8) & 0xFF;
}
constexpr uint32_t TmsfSeconds(uint32_t tmsf) {
    return (tmsf >> 16) & 0xFF;
}
constexpr uint32_t TmsfFrames(uint32_t tmsf) {
    return tmsf >> 24;
}

// What a status query asks for. With a track number, Position is where
// that track starts and Length is its length.
enum class MciStatusItem { Mode, Position, Length, NumberOfTracks, CurrentTrack, MediaPresent };

// Answers to MciStatusItem::Mode.
constexpr uint32_t kMciModeNotReady = 524;
constexpr uint32_t kMciModeStop = 525;
constexpr uint32_t kMciModePlay = 526;
constexpr uint32_t kMciModePause = 529;
constexpr uint32_t kMciModeOpen = 530;

class MciBackend {
  public:
    virtual ~MciBackend() = default;

    virtual int MidiOutputCount() = 0;
    // `element` is a host path or a drive, empty for none. Returns the new
    // device id, or nothing.
    virtual std::optional<uint16_t> Open(const std::string& type, const std::string& element) = 0;
    virtual bool SetTimeFormatTmsf(uint16_t device) = 0;
    // Plays from `from` (the current position when absent) to `to` (the end
    // when absent); the notice goes to `notify`.
    virtual bool Play(uint16_t device, WindowHandle notify, std::optional<uint32_t> from,
                      std::optional<uint32_t> to) = 0;
    virtual bool Pause(uint16_t device) = 0;
    virtual bool Stop(uint16_t device) = 0;
    virtual bool Close(uint16_t device) = 0;
    // Nothing when the device cannot answer (no disc, a track out of range).
    virtual std::optional<uint32_t> Status(uint16_t device, MciStatusItem item,
                                           uint32_t track = 0) = 0;
    // False when the device has no door (an image, a sequencer).
    virtual bool SetDoor(uint16_t device, bool open) = 0;

    // Volumes: low word left, high word right, 0-0xFFFF each; false when
    // there is no such output or it has no volume control.
    virtual bool SetCdAuxVolume(uint32_t volume) = 0;
    virtual std::optional<uint32_t> CdAuxVolume() = 0;
    virtual bool SetMidiMapperVolume(uint32_t volume) = 0;
    virtual std::optional<uint32_t> MidiMapperVolume() = 0;
};

// The layer of the process (the host one unless replaced).
MciBackend& Mci();
// Replaces the layer; null restores the host one.
void SetMciBackend(std::unique_ptr<MciBackend> backend);
std::unique_ptr<MciBackend> MakeHostMciBackend();

// Both channels of an output volume from a 0-255 level (above 255 is 255,
// below 0 is 0), and the level of a volume's left channel.
uint32_t StereoVolumeFromLevel(int level);
int LevelFromStereoVolume(uint32_t volume);

// The one MM_MCINOTIFY handler: hands each notice to the CD and the MIDI
// side, each of which takes only notices of its own device.
intptr_t OnMciNotify(WindowHandle window, uintptr_t wParam, intptr_t lParam);
void RouteMciNotices();
