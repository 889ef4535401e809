/*
 * Renders a MIDI file with FluidSynth and adds it to the sound output. Open checks the SoundFont
 * and the file and builds the synthesiser; Play starts or resumes the player and installs MixMusic
 * as the music hook in State(). Through that hook MixLocked resamples the synthesiser's frames
 * into the mix and detects the end of the file. Play, Status and the destructor take the
 * CallerLock themselves, while the methods ending in Locked, MixMusic and NextFrame rely on it
 * being held already.
 */
#include "MidiSequencerDevice.h"

#include <fluidsynth.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "SoundState.h"

using namespace sound;

namespace {

// Where Debian's General MIDI SoundFont packages put their files, the small
// one first.
const char* const kSoundFonts[] = {
    "/usr/share/sounds/sf2/TimGM6mb.sf2",          "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",        "/usr/share/sounds/sf3/default-GM.sf3",
    "/usr/share/sounds/sf3/MuseScore_General.sf3", "/usr/share/soundfonts/default.sf2",
};

// Loud enough for the small SoundFont's quiet instruments, with room for
// chords below full scale.
constexpr double kSynthGain = 0.4;

// Shared by all devices and at full level to begin with. It is atomic because SetVolume and Volume
// take no lock.
std::atomic<uint32_t> g_volume{0xFFFFFFFFu};
// The device whose synthesiser is in the mix; guarded by the sound lock.
MidiSequencerDevice* g_sounding = nullptr;

fluid_synth_t* Synth(void* synth) {
    return static_cast<fluid_synth_t*>(synth);
}
fluid_player_t* Player(void* player) {
    return static_cast<fluid_player_t*>(player);
}

bool IsFile(const std::string& path) {
    // With an error_code, a path that cannot be examined counts as no file instead of throwing.
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The caller makes sure that at + bytes lies within data. The cast to uint8_t keeps bytes from
// 0x80 up from being sign-extended over the higher bits: 01 E0 gives 0x01E0, which is 480.
uint32_t BigEndian(const std::string& data, size_t at, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | static_cast<uint8_t>(data[at + i]);
    return value;
}

// The file's structure is whole: a header naming its format, tracks and
// timing, and as many track chunks, each within the file. FluidSynth would
// only find a damaged file once it plays, and then play nothing.
bool IsWholeMidiFile(const std::string& path) {
    constexpr size_t kMaxBytes = 16u << 20;
    std::ifstream in(path, std::ios::binary);
    std::string data;
    // One byte more than the limit is requested, so a file that is too large is noticed without
    // reading all of it. A file that cannot be opened leaves gcount at 0 and fails the 14-byte
    // check.
    data.resize(kMaxBytes + 1);
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    data.resize(static_cast<size_t>(in.gcount()));
    if (data.size() > kMaxBytes || data.size() < 14 || data.compare(0, 4, "MThd") != 0)
        return false;
    const uint32_t headerLength = BigEndian(data, 4, 4);
    const uint32_t format = BigEndian(data, 8, 2);
    const uint32_t tracks = BigEndian(data, 10, 2);
    // The header length is compared with data.size() - 8, which cannot wrap at 14 bytes or more; 8
    // + headerLength is a 32-bit sum and could wrap for a damaged length.
    if (headerLength < 6 || headerLength > data.size() - 8 || format > 2 || tracks == 0 ||
        BigEndian(data, 12, 2) == 0) {
        return false;
    }
    uint32_t found = 0;
    // A chunk is 8 bytes of name and length plus its content. Chunks of other types are skipped
    // but must fit as well, and a tail of 1 to 7 bytes fails the file. After a 14-byte header, a
    // track of length 100 moves at from 14 to 122.
    for (size_t at = 8 + headerLength; at < data.size();) {
        if (data.size() - at < 8) return false;
        const uint32_t length = BigEndian(data, at + 4, 4);
        if (length > data.size() - at - 8) return false;
        if (data.compare(at, 4, "MTrk") == 0) ++found;
        at += 8 + size_t{length};
    }
    return found >= tracks;
}

// FluidSynth's own messages go nowhere: a failure reaches the caller
// through the device's own error.
void SilenceFluidLog() {
    static const bool silenced = [] {
        for (int level = FLUID_PANIC; level < LAST_LOG_LEVEL; ++level) {
            fluid_set_log_function(level, nullptr, nullptr);
        }
        return true;
    }();
    (void)silenced;
}

}  // namespace

std::string MidiSequencerDevice::FindSoundFont() {
    // A set variable is final: when it names no file the result is empty, and the list below is
    // not tried.
    if (const char* named = std::getenv("TESSARION_SOUNDFONT")) {
        return IsFile(named) ? std::string(named) : std::string();
    }
    for (const char* path : kSoundFonts) {
        if (IsFile(path)) return path;
    }
    return {};
}

std::unique_ptr<MidiSequencerDevice> MidiSequencerDevice::Open(uint16_t id,
                                                               const std::string& path) {
    uint32_t rate = 0;
    {
        // The lock is held just long enough to read the output rate, so that loading the SoundFont
        // below does not keep the mix waiting.
        CallerLock lock;
        if (!State().device) return nullptr;
        rate = State().primary.rate;
    }
    const std::string soundFont = FindSoundFont();
    if (soundFont.empty() || !IsFile(path)) return nullptr;
    SilenceFluidLog();
    if (!IsWholeMidiFile(path)) return nullptr;
    fluid_settings_t* settings = new_fluid_settings();
    if (!settings) return nullptr;
    fluid_settings_setnum(settings, "synth.sample-rate", rate);
    fluid_settings_setnum(settings, "synth.gain", kSynthGain);
    // Every call comes with the sound lock held.
    fluid_settings_setint(settings, "synth.threadsafe-api", 0);
    fluid_settings_setstr(settings, "player.timing-source", "sample");
    fluid_synth_t* synth = new_fluid_synth(settings);
    // On failure the synthesiser is deleted before the settings it was built from, the same order
    // as in the destructor.
    if (!synth || fluid_synth_sfload(synth, soundFont.c_str(), 1) == FLUID_FAILED) {
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        return nullptr;
    }
    double synthRate = rate;
    // The synthesiser may not take the requested rate, so the one in force is read back; MixLocked
    // derives its resampling step from it.
    fluid_settings_getnum(settings, "synth.sample-rate", &synthRate);
    return std::unique_ptr<MidiSequencerDevice>(
        new MidiSequencerDevice(id, path, settings, synth, synthRate));
}

MidiSequencerDevice::MidiSequencerDevice(uint16_t id, std::string path, void* settings, void* synth,
                                         double rate)
    : MciDevice(id), path_(std::move(path)), settings_(settings), synth_(synth), synthRate_(rate) {}

MidiSequencerDevice::~MidiSequencerDevice() {
    {
        CallerLock lock;
        // A halted device would otherwise stay in the mix until its notes have rung out. Here it
        // is taken out at once, since MixMusic must not reach an object that is being destroyed.
        // The player goes before the synthesiser it plays into.
        if (mode_ != Mode::Stopped) HaltLocked(Mode::Stopped, kMciNotifyAborted);
        if (g_sounding == this) {
            g_sounding = nullptr;
            State().music = nullptr;
        }
        if (player_) delete_fluid_player(Player(player_));
        player_ = nullptr;
    }
    delete_fluid_synth(Synth(synth_));
    delete_fluid_settings(static_cast<fluid_settings_t*>(settings_));
}

// Every start gets a new player on a reset synthesiser, so nothing of the previous play sounds on.
// After a failure player_ may be null or hold a player that does not run; Play then sets the mode
// to Stopped, and the next restart or the destructor deletes that player.
bool MidiSequencerDevice::RestartLocked() {
    if (player_) delete_fluid_player(Player(player_));
    fluid_synth_system_reset(Synth(synth_));
    fluid_player_t* player = new_fluid_player(Synth(synth_));
    player_ = player;
    playedFrames_ = 0;
    return player && fluid_player_add(player, path_.c_str()) == FLUID_OK &&
           fluid_player_play(player) == FLUID_OK;
}

// The device is not removed from the mix here: with mode_ no longer Playing, MixLocked drops it
// after the last voice has ended. Channel -1 addresses all channels.
void MidiSequencerDevice::HaltLocked(Mode mode, uintptr_t notice) {
    if (player_) fluid_player_stop(Player(player_));
    // Held notes end as on a sequencer that stops; their release still sounds.
    fluid_synth_all_notes_off(Synth(synth_), -1);
    mode_ = mode;
    Notify(notice);
}

bool MidiSequencerDevice::Play(WindowHandle notify, std::optional<uint32_t> from,
                               std::optional<uint32_t> to) {
    // The sequencer plays whole files: from the start, or on from a pause.
    if (to || (from && *from != 0)) return false;
    CallerLock lock;
    if (!State().device) return false;
    // Without a start, a paused device goes on, a playing one is left running with a renewed
    // notice request, and a stopped one begins again. A start of 0 restarts the file in any mode.
    const bool resume = !from && mode_ == Mode::Paused && player_;
    if (!resume && mode_ == Mode::Playing && !from) {
        AwaitNotice(notify);
        return true;
    }
    AwaitNotice(notify);
    const bool started = resume ? fluid_player_play(Player(player_)) == FLUID_OK : RestartLocked();
    if (!started) {
        mode_ = Mode::Stopped;
        DropNotice();
        return false;
    }
    mode_ = Mode::Playing;
    // The previous device is halted only after this one has started, so a failed start leaves the
    // other music playing. It loses its place in the mix at once, without ringing out.
    if (g_sounding && g_sounding != this) g_sounding->HaltLocked(Mode::Stopped, kMciNotifyAborted);
    g_sounding = this;
    State().music = MixMusic;
    return true;
}

std::optional<uint32_t> MidiSequencerDevice::Status(MciStatusItem item, uint32_t track) {
    if (track > 1) return std::nullopt;
    CallerLock lock;
    switch (item) {
        case MciStatusItem::Mode:
            return ModeStatus();
        case MciStatusItem::Position:
            // Frames are counted at playedRate_, which is 0 until the first mixing while playing.
            // At 44100, 88200 frames give 2000 ms.
            if (playedRate_ == 0) return 0u;
            return static_cast<uint32_t>(playedFrames_ * 1000 / playedRate_);
        case MciStatusItem::NumberOfTracks:
        case MciStatusItem::CurrentTrack:
        case MciStatusItem::MediaPresent:
            return 1u;
        case MciStatusItem::Length:
            break;  // would need the whole tempo map
    }
    return std::nullopt;
}

void MidiSequencerDevice::SetVolume(uint32_t volume) {
    g_volume = volume;
}

uint32_t MidiSequencerDevice::Volume() {
    return g_volume;
}

void MidiSequencerDevice::MixMusic(float* mix, size_t frames, uint32_t rate) {
    if (g_sounding) g_sounding->MixLocked(mix, frames, rate);
}

// Moves the pair previous_ and next_ on by one synthesiser frame. block_ is interleaved, left at
// even and right at odd indices. blockUsed_ starts at kBlockFrames, so the first call renders a
// block.
void MidiSequencerDevice::NextFrame() {
    if (blockUsed_ == kBlockFrames) {
        fluid_synth_write_float(Synth(synth_), kBlockFrames, block_, 0, 2, block_, 1, 2);
        blockUsed_ = 0;
    }
    previous_[0] = next_[0];
    previous_[1] = next_[1];
    next_[0] = block_[2 * blockUsed_];
    next_[1] = block_[2 * blockUsed_ + 1];
    ++blockUsed_;
}

void MidiSequencerDevice::MixLocked(float* mix, size_t frames, uint32_t rate) {
    if (rate == 0) return;
    const uint32_t volume = g_volume;
    const float left = (volume & 0xFFFF) / 65535.0f;
    const float right = (volume >> 16) / 65535.0f;
    // phase_ is the output position between previous_ at 0 and next_ at 1, and it is kept between
    // calls so that the music joins up. From 48000 to 96000 the step is 0.5 and each synthesiser
    // frame serves two output frames; from 48000 to 24000 it is 2 and two frames are taken for
    // each one.
    const double step = synthRate_ / rate;
    for (size_t i = 0; i < frames; ++i) {
        while (phase_ >= 1.0) {
            NextFrame();
            phase_ -= 1.0;
        }
        const auto t = static_cast<float>(phase_);
        mix[2 * i] += (previous_[0] + (next_[0] - previous_[0]) * t) * left;
        mix[2 * i + 1] += (previous_[1] + (next_[1] - previous_[1]) * t) * right;
        phase_ += step;
    }
    if (mode_ != Mode::Playing) {
        // Released notes ring out, then the synthesiser leaves the mix.
        if (fluid_synth_get_active_voice_count(Synth(synth_)) == 0) {
            g_sounding = nullptr;
            State().music = nullptr;
        }
        return;
    }
    if (playedRate_ != rate) {
        // The count is converted to the new rate so that Status keeps its position: 44100 frames
        // at 44100 become 48000 at 48000, still 1000 ms.
        playedFrames_ = playedRate_ ? playedFrames_ * rate / playedRate_ : 0;
        playedRate_ = rate;
    }
    playedFrames_ += frames;
    // The player itself reports the end only seconds after the last event;
    // the music ends with the file's last tick.
    fluid_player_t* player = Player(player_);
    // While the total is 0, a current tick of 0 would already count as the end, hence the check
    // for a positive total.
    const int total = fluid_player_get_total_ticks(player);
    if (fluid_player_get_status(player) == FLUID_PLAYER_DONE ||
        (total > 0 && fluid_player_get_current_tick(player) >= total)) {
        fluid_player_stop(player);
        // The device stays in the mix for the release of its last notes; the branch above removes
        // it in a later call.
        mode_ = Mode::Stopped;
        Notify(kMciNotifySuccessful);
    }
}
