#pragma once
// A standard MIDI file played by FluidSynth with a General MIDI SoundFont,
// rendered into the sound system's mix at the MIDI volume. The player runs
// on the synthesiser's sample clock, so the music advances exactly as the
// output takes it. Positions are milliseconds of music played; a play from
// the start reloads the file, a play without a start resumes. A play ends
// with a successful notice once the file's last event has sounded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "MciDevice.h"

class MidiSequencerDevice : public MciDevice {
  public:
    // Null without a SoundFont, without the started sound system, or when
    // `path` is no MIDI file.
    static std::unique_ptr<MidiSequencerDevice> Open(uint16_t id, const std::string& path);
    ~MidiSequencerDevice() override;

    bool Play(WindowHandle notify, std::optional<uint32_t> from,
              std::optional<uint32_t> to) override;
    std::optional<uint32_t> Status(MciStatusItem item, uint32_t track) override;

    // The SoundFont the synthesiser loads: TESSARION_SOUNDFONT when set,
    // else the first General MIDI SoundFont a package installed; empty when
    // there is none.
    static std::string FindSoundFont();

    // Volume of the MIDI output: low word left, high word right.
    static void SetVolume(uint32_t volume);
    static uint32_t Volume();

  private:
    static constexpr int kBlockFrames = 64;

    MidiSequencerDevice(uint16_t id, std::string path, void* settings, void* synth, double rate);
    bool RestartLocked();
    void HaltLocked(Mode mode, uintptr_t notice) override;
    // Adds the synthesiser's next frames into the mix; the sound lock is held.
    static void MixMusic(float* mix, size_t frames, uint32_t rate);
    void MixLocked(float* mix, size_t frames, uint32_t rate);
    void NextFrame();

    std::string path_;
    void* settings_;  // fluid_settings_t
    void* synth_;     // fluid_synth_t
    double synthRate_;

    // Guarded by the sound system's lock.
    void* player_ = nullptr;  // fluid_player_t
    uint64_t playedFrames_ = 0;
    uint32_t playedRate_ = 0;
    // Rendered frames waiting for the output, and the two frames the output
    // position lies between (the output rate need not be the synthesiser's).
    float block_[2 * kBlockFrames] = {};
    int blockUsed_ = kBlockFrames;
    float previous_[2] = {};
    float next_[2] = {};
    double phase_ = 1.0;
};
