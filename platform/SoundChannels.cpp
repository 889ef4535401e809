// The sound system's samples and channels: slots, queued starts, stops,
// pause and resume, frequency, pan, volume and fades.

#include <algorithm>

#include "SoundState.h"
#include "SoundSystem.h"

namespace sound {

namespace {

// Converts to hundredths: a pan of 50 becomes 5000, a volume of -20 becomes -2000. The product is
// made in 64 bits because 30000000 * 100 would overflow 32 before the clamp.
int32_t ScaledClamp(int32_t value, int32_t low, int32_t high) {
    return static_cast<int32_t>(std::clamp<int64_t>(int64_t{value} * 100, low, high));
}

// Stops a channel's buffer and clears what it plays.
void ClearChannelLocked(Channel& c) {
    // The buffer pointer, the queued start and the pan, volume and frequency are kept, so
    // QueueSample can clear a channel without losing its settings.
    if (c.buffer) c.buffer->Stop();
    c.sample = -1;
    c.paused = -1;
    c.fadeMode = 0;
    c.stopRequest = 0;
}

// Does not look at the channels, so callers first clear those that still play the slot. Releasing
// a slot twice does no harm, which FreeSampleLocked relies on after StopStreamLocked.
void ReleaseSlotLocked(int slot) {
    SoundState& s = State();
    SampleSlot& sl = s.slots[slot];
    sl.inUse = false;
    sl.buffer.reset();
    // A backed-up sample keeps its length for the restore.
    if (!(s.samplesBackedUp && sl.backup)) sl.length = 0;
}

}  // namespace

// Goes further than ClearChannelLocked: pan, volume, frequency and the queued start return to
// their defaults too. The buffer is stopped before the assignment drops the pointer to it.
void ResetChannel(Channel& c) {
    if (c.buffer) c.buffer->Stop();
    c = Channel{};
}

// Leaves `pcm` untouched for a non-PCM tag, but has filled it in when a later test fails. The
// block size in the header must agree with the one computed from channels and bits.
bool PcmFromWave(const WaveFormat& wave, PcmFormat& pcm) {
    if (wave.formatTag != kWaveFormatPcm) return false;
    pcm.rate = wave.samplesPerSec;
    pcm.channels = wave.channels;
    pcm.bits = wave.bitsPerSample;
    return IsPlayableFormat(pcm) && wave.blockAlign == pcm.BlockAlign();
}

// A slot with a backup counts as taken even when it is not in use, because its data is still
// needed for the restore. Returns -1 when none is free.
int FindFreeSlot() {
    const SoundState& s = State();
    for (int i = 0; i < kMaxSamples; ++i) {
        if (!s.slots[i].inUse && !s.slots[i].backup) return i;
    }
    return -1;
}

// Paused channels count as users as well, since PauseChannel moves the slot number from `sample`
// to `paused`. Queued starts of the slot are cancelled, so the timer cannot start a sample that is
// gone.
void FreeSampleLocked(int slot) {
    if (!ValidSlot(slot)) return;
    SoundState& s = State();
    for (int ch = 0; ch < kChannelCount; ++ch) {
        Channel& c = s.channels[ch];
        const bool uses = c.sample == slot || c.paused == slot;
        if (uses && IsStreamChannel(ch)) {
            StopStreamLocked(ch);
        } else if (uses) {
            ClearChannelLocked(c);
        }
        if (c.pending == slot) c.pending = -1;
    }
    ReleaseSlotLocked(slot);
}

void StopChannelLocked(int channel) {
    if (IsStreamChannel(channel)) {
        StopStreamLocked(channel);
    } else if (ValidChannel(channel)) {
        ClearChannelLocked(State().channels[channel]);
    }
}

void StopStreamLocked(int channel) {
    if (!IsStreamChannel(channel)) return;
    SoundState& s = State();
    Channel& c = s.channels[channel];
    // Read before ClearChannelLocked, which sets both fields to -1; a paused stream has its slot
    // in `paused`.
    const int slot = c.sample >= 0 ? c.sample : c.paused;
    ClearChannelLocked(c);
    c.buffer.reset();
    Stream& st = s.streams[channel - kFirstStreamChannel];
    // The file is only handed over for closing here, and must be noted before the stream record is
    // reset.
    if (st.file) s.filesToClose.push_back(st.file);
    st = Stream{};
    if (ValidSlot(slot)) ReleaseSlotLocked(slot);
}

// Starts a slot on a sample channel at once and uses up the queued start, even if the slot turns
// out to be empty. The caller holds the lock.
void PlaySampleLocked(int channel, int slot, int32_t loops) {
    SoundState& s = State();
    Channel& c = s.channels[channel];
    c.pending = -1;
    if (channel < 0 || channel >= kSampleChannels || !ValidSlot(slot)) return;
    const SampleSlot& sl = s.slots[slot];
    if (!sl.inUse || !sl.buffer) return;
    if (c.buffer) c.buffer->Stop();
    // Each start plays a duplicate, so one sample can sound on several channels with separate
    // position, pan and volume.
    std::shared_ptr<SoundBuffer> buffer = sl.buffer->Duplicate();
    if (!buffer) {
        ReportFailure(20, "Start Playing");
        return;
    }
    buffer->SetPosition(0);
    buffer->Play(loops == kEndlessLoops);
    c.buffer = std::move(buffer);
    c.sample = static_cast<int16_t>(slot);
    c.paused = -1;
    c.loops = loops <= 0 ? 1 : loops;
    c.fadeMode = 0;
    c.stopRequest = 0;
    // The new buffer does not yet have the channel's settings, so both are applied again.
    ApplyPanLocked(channel, c.pan);
    ApplyVolumeLocked(channel, c.volume);
}

// The master volume is an upper limit, not a factor: with a master of -10, a request of 0 is
// stored as -10 and a request of -30 stays -30. The setting is kept without a buffer and applied
// at the next start.
void ApplyVolumeLocked(int channel, int32_t volume) {
    SoundState& s = State();
    Channel& c = s.channels[channel];
    c.volume = std::min(volume, s.masterVolume);
    if (c.buffer) c.buffer->SetVolume(ScaledClamp(c.volume, kVolumeSilent, 0));
}

void ApplyPanLocked(int channel, int32_t pan) {
    Channel& c = State().channels[channel];
    c.pan = pan;
    if (c.buffer) c.buffer->SetPan(ScaledClamp(pan, -kPanLimit, kPanLimit));
}

}  // namespace sound

using namespace sound;

// ---- samples ----

void SoundSystem::FreeSample(int slot) {
    if (!State().device) return;
    CallerLock lock;
    FreeSampleLocked(slot);
}

uint32_t SoundSystem::GetSampleMemory() const {
    if (!State().device) return 0;
    CallerLock lock;
    uint32_t total = 0;
    for (const SampleSlot& slot : State().slots) {
        if (slot.inUse) total += slot.length;
    }
    return total;
}

// ---- channels ----

void SoundSystem::QueueSample(int channel, int slot, int32_t loops) {
    // Stream channels are refused here; only the sample channels take queued starts.
    if (!State().device || channel < 0 || channel >= kSampleChannels || !ValidSlot(slot)) return;
    CallerLock lock;
    Channel& c = State().channels[channel];
    // A stop still waiting for the timer is served now.
    if (c.stopRequest) ClearChannelLocked(c);
    c.pending = static_cast<int16_t>(slot);
    c.pendingLoops = loops;
    // A sample still playing is asked to stop, so that the queued one can follow.
    if (c.sample >= 0) c.stopRequest = 1;
}

// Sample channels only get a flag here, while streams stop at once. StopChannel stops either kind
// immediately.
void SoundSystem::RequestStop(int channel) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    if (IsStreamChannel(channel)) {
        StopStreamLocked(channel);
        return;
    }
    Channel& c = State().channels[channel];
    if (c.sample >= 0) c.stopRequest = 1;
}

void SoundSystem::StopChannel(int channel) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    StopChannelLocked(channel);
}

void SoundSystem::PauseChannel(int channel) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    Channel& c = State().channels[channel];
    if (c.sample < 0 || !c.buffer || !c.buffer->Playing()) return;
    c.buffer->Stop();
    // Moving the slot number makes IsChannelBusy report a paused channel as idle, unless a start
    // is queued.
    c.paused = c.sample;
    c.sample = -1;
}

void SoundSystem::ResumeChannel(int channel) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    Channel& c = State().channels[channel];
    if (c.paused < 0 || !c.buffer) return;
    // Streams always loop their buffer. The position is not set, unlike in PlaySampleLocked, which
    // rewinds to 0.
    c.buffer->Play(IsStreamChannel(channel) || c.loops == kEndlessLoops);
    c.sample = c.paused;
    c.paused = -1;
}

void SoundSystem::SetFrequency(int channel, int32_t hertz) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    Channel& c = State().channels[channel];
    c.frequency = std::clamp<int32_t>(hertz, kMinFrequency, kMaxFrequency);
    if (c.buffer) c.buffer->SetFrequency(static_cast<uint32_t>(c.frequency));
}

int32_t SoundSystem::GetFrequency(int channel) {
    if (!State().device || !ValidChannel(channel)) return 0;
    CallerLock lock;
    Channel& c = State().channels[channel];
    // The buffer's own rate wins over the stored one, which is refreshed from it.
    if (c.buffer) c.frequency = static_cast<int32_t>(c.buffer->Frequency());
    return c.frequency;
}

void SoundSystem::SetPan(int channel, int32_t pan) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    ApplyPanLocked(channel, pan);
}

void SoundSystem::SetVolume(int channel, int32_t volume) {
    if (!State().device || !ValidChannel(channel)) return;
    CallerLock lock;
    ApplyVolumeLocked(channel, volume);
}

int32_t SoundSystem::GetPan(int channel) const {
    if (!State().device || !ValidChannel(channel)) return 0;
    CallerLock lock;
    return State().channels[channel].pan;
}

int32_t SoundSystem::GetVolume(int channel) const {
    if (!State().device || !ValidChannel(channel)) return 0;
    CallerLock lock;
    return State().channels[channel].volume;
}

// A queued start counts as busy, so the channel does not look free between QueueSample and the
// actual start.
int SoundSystem::IsChannelBusy(int channel) const {
    if (!State().device || !ValidChannel(channel)) return 0;
    CallerLock lock;
    const Channel& c = State().channels[channel];
    return (c.sample >= 0 || c.pending >= 0) ? 1 : 0;
}

// Prepares the fade's start volume, step and mode. Mode 1 starts below the channel's volume and
// sets the buffer there at once; mode 2 starts from the volume the buffer has now.
void SoundSystem::Fade(int mode, int channel, int time) {
    if (!State().device || !ValidChannel(channel) || (mode != 1 && mode != 2)) return;
    CallerLock lock;
    Channel& c = State().channels[channel];
    // A fade takes at least one tick (the step divides by the time).
    c.fadeTime = static_cast<int16_t>(std::clamp(time, 1, 32767));
    // The whole fade spans about 3000 hundredths: a time of 100 gives a step of 30, a time of 7
    // gives 428.
    c.fadeStep = static_cast<int16_t>(3000 / c.fadeTime);
    if (mode == 2) {
        c.fadeVolume = static_cast<int16_t>(c.buffer ? c.buffer->Volume()
                                                     : ScaledClamp(c.volume, kVolumeSilent, 0));
    } else {
        // With volume -20 and time 100 the start is -2000 - 100 * 30 = -5000. The limit below
        // keeps the result within int16_t.
        const int32_t start = ScaledClamp(c.volume, kVolumeSilent, 0) - c.fadeTime * c.fadeStep;
        c.fadeVolume = static_cast<int16_t>(std::max(start, -32768));
        if (c.buffer) c.buffer->SetVolume(c.fadeVolume);
    }
    c.fadeMode = static_cast<int16_t>(mode);
}

void SoundSystem::RequestStopAll() {
    for (int ch = 0; ch < kChannelCount; ++ch) RequestStop(ch);
}

void SoundSystem::PauseAll() {
    for (int ch = 0; ch < kChannelCount; ++ch) PauseChannel(ch);
}

void SoundSystem::ResumeAll() {
    for (int ch = 0; ch < kChannelCount; ++ch) ResumeChannel(ch);
}

void SoundSystem::FadeAll(int mode, int time) {
    for (int ch = 0; ch < kChannelCount; ++ch) Fade(mode, ch, time);
}

void SoundSystem::SetPanAll(int32_t pan) {
    if (!State().device) return;
    pan_ = pan;
    for (int ch = 0; ch < kChannelCount; ++ch) SetPan(ch, pan);
}

void SoundSystem::SetMasterVolume(int32_t volume) {
    if (!State().device) return;
    CallerLock lock;
    SoundState& s = State();
    s.masterVolume = volume;
    // Applying each channel's stored volume again brings it under the new limit.
    for (int ch = 0; ch < kChannelCount; ++ch) ApplyVolumeLocked(ch, s.channels[ch].volume);
}

int32_t SoundSystem::GetMasterVolume() const {
    return State().masterVolume;
}

void SoundSystem::SetWaveVolume(int level) {
    SoundState& s = State();
    if (!s.device || s.waveOutDevices == 0) return;
    CallerLock lock;
    // 257 spreads 0..255 over the full 16 bits, as 255 * 257 = 65535. GetWaveVolume divides by the
    // same number and returns the exact level: 128 becomes 32896 and then 128 again.
    const auto v = static_cast<uint16_t>(std::clamp(level, 0, 255) * 257);
    s.waveVolumeLeft = v;
    s.waveVolumeRight = v;
}

int SoundSystem::GetWaveVolume() const {
    const SoundState& s = State();
    if (!s.device || s.waveOutDevices == 0) return 0;
    return s.waveVolumeLeft / 257;
}
