// The sound system's device side: start-up and shutdown, the sound timer,
// the mixer callback, output formats, the format menu and the device texts.

#include "SoundSystem.h"

#include <algorithm>
#include <cstring>

#include "AudioBackend.h"
#include "FileManager.h"
#include "MemoryManager.h"
#include "PopupMenu.h"
#include "SoundState.h"

namespace sound {

namespace {
// True on the timer's thread only while SoundTimerProc runs a tick, which lets the same helper
// functions serve both a tick and an ordinary caller.
thread_local bool t_onTimer = false;
}

// Built on first use, so the state exists even when a global object's constructor asks for it. It
// is one per process: every SoundSystem instance works on the same channels and slots.
SoundState& State() {
    static SoundState state;
    return state;
}

bool OnTimerThread() {
    return t_onTimer;
}

// A failure met inside a tick is parked in the shared state, where SoundTimerProc already holds
// the mutex. There is room for one: a second failure before the next CallerLock replaces the
// first. On any other thread the error is set at once.
void ReportFailure(int16_t code, const char* detail) {
    if (OnTimerThread()) {
        State().deferredCode = code;
        State().deferredDetail = detail ? detail : "";
        return;
    }
    ErrorCode = code;
    ErrorHandler::SetErrorMessage(detail);
}

// Takes the mutex, then hands over a failure parked by the timer, so the error appears on the
// thread that makes the next sound call. The mutex is a plain std::mutex, so code that holds a
// CallerLock must not call a method that takes another.
CallerLock::CallerLock() : lock_(State().mutex) {
    SoundState& s = State();
    if (s.deferredCode != 0) {
        ErrorCode = s.deferredCode;
        ErrorHandler::SetErrorMessage(s.deferredDetail.c_str());
        s.deferredCode = 0;
        s.deferredDetail.clear();
    }
}

CallerLock::~CallerLock() {
    Unlock();
}

// Files queued for closing are swapped out under the lock and closed after it is released, so slow
// file work does not hold up the mixer or the timer. The ownership test makes an early Unlock
// followed by the destructor harmless.
void CallerLock::Unlock() {
    if (!lock_.owns_lock()) return;
    std::vector<FILE*> files;
    files.swap(State().filesToClose);
    lock_.unlock();
    for (FILE* f : files) FileManager::FileClose(f);
}

}  // namespace sound

using namespace sound;

namespace {

constexpr uint32_t kFormatRates[4] = {8000, 11025, 22050, 44100};

// Indexed like FormatOf, so the order is fixed: the rate changes every four entries, the sample
// size every two and the channel count every one.
const char* const kFormatNames[kFormatCount] = {
    "8.000  kHz,   8-Bit, Mono",   "8.000  kHz,   8-Bit, Stereo", "8.000  kHz, 16-Bit, Mono",
    "8.000  kHz, 16-Bit, Stereo",  "11.025 kHz,   8-Bit, Mono",   "11.025 kHz,   8-Bit, Stereo",
    "11.025 kHz, 16-Bit, Mono",    "11.025 kHz, 16-Bit, Stereo",  "22.050 kHz,   8-Bit, Mono",
    "22.050 kHz,   8-Bit, Stereo", "22.050 kHz, 16-Bit, Mono",    "22,050 kHz, 16-Bit, Stereo",
    "44.100 kHz,   8-Bit, Mono",   "44.100 kHz,   8-Bit, Stereo", "44.100 kHz, 16-Bit, Mono",
    "44.100 kHz, 16-Bit, Stereo",
};
constexpr const char* kNoFormatName = "No Sound Available";

constexpr unsigned kTimerPeriodMs = 50;
// Menu ids are this base plus the format index, 100 to 115. The cancel id lies outside that range,
// so choosing it records nothing.
constexpr int kFirstFormatId = 100;
constexpr int kMenuX = 100;
constexpr int kMenuY = 40;
constexpr uint32_t kCancelId = 2;

struct ResultText {
    uint32_t result;
    const char* text;
};
constexpr ResultText kResultTexts[] = {
    {kDsErrUnsupported, "Function Not Supported!!!\n"},
    {kDsErrNoAggregation, "Object does not support aggregation!\n"},
    {kDsErrOutOfMemory, "Out of memory!\n"},
    {kDsErrInvalidParam, "Invalid Parameter!\n"},
    {kDsErrAllocated, "Resources were already being used by another caller.\n"},
    {kDsErrControlUnavail, "The control (vol,pan,etc.)is not available.\n"},
    {kDsErrInvalidCall, "This call is not valid!\n"},
    {kDsErrPrioLevelNeeded, "Priority level required!\n"},
    {kDsErrBadFormat, "This WAVE format is not supported!\n"},
    {kDsErrNoDriver, "No available sound driver!\n"},
    {kDsErrAlreadyInitialized, "Object is already initialized!\n"},
    {kDsErrBufferLost, "Buffer lost!\n"},
    {kDsErrOtherAppHasPrio, "Another app has a higher priority level!\n"},
    {kDsErrUninitialized, "Dircect Sound Object not initialized!\n"},
};

// The index the format menu's WM_COMMAND handler recorded; -1 none.
int g_menuChoice = -1;

// The command id is in the low 16 bits of wParam: id 107 records index 7. Other ids leave the
// choice as it was.
intptr_t RecordFormatCommand(WindowHandle, uintptr_t wParam, intptr_t) {
    const int id = static_cast<int>(wParam & 0xFFFF);
    if (id >= kFirstFormatId && id < kFirstFormatId + kFormatCount) {
        g_menuChoice = id - kFirstFormatId;
    }
    return 1;
}

// The caller must hold the lock and call this before the slots are freed. A slot whose copy cannot
// be allocated is skipped, so that one sample does not come back while the others do.
void BackupSamplesLocked() {
    SoundState& s = State();
    for (SampleSlot& slot : s.slots) {
        if (!slot.inUse || !slot.buffer || slot.length == 0) continue;
        void* copy = MemoryManager::MemAlloc(slot.length);
        if (!copy) continue;
        std::memcpy(copy, slot.buffer->Data(), std::min(slot.length, slot.buffer->Bytes()));
        slot.backup = copy;
    }
    s.samplesBackedUp = true;
}

void ReleaseBackupsLocked() {
    for (SampleSlot& slot : State().slots) {
        if (slot.backup) MemoryManager::MemFree(slot.backup);
        slot.backup = nullptr;
        // An unused slot may still carry the length that described its backup; with the backup
        // gone, the length must go too.
        if (!slot.inUse) slot.length = 0;
    }
    State().samplesBackedUp = false;
}

}  // namespace

SoundSystem::SoundSystem() {
    CallerLock lock;
    SoundState& s = State();
    for (SampleSlot& slot : s.slots) slot = SampleSlot{};
    for (Channel& c : s.channels) ResetChannel(c);
    for (Stream& st : s.streams) st = Stream{};
    s.device = false;
    s.formatIndex = -1;
    s.formatSupport.fill(0);
    s.samplesBackedUp = false;
    // The output stage is our own mixer, which always has a volume.
    s.waveOutDevices = 1;
    s.masterVolume = 0;
    s.waveVolumeLeft = s.waveVolumeRight = 0xFFFF;
}

SoundSystem::~SoundSystem() {
    // StopAll takes the lock itself, so it has to finish before the lock below is taken. Backups
    // from an earlier StopAll(1) may still be waiting for a restart and are freed last.
    StopAll(0);
    CallerLock lock;
    ReleaseBackupsLocked();
}

bool SoundSystem::SoundStarted() const {
    return State().device;
}

// ---- device ----

void SoundSystem::StartSound(WindowHandle window) {
    // Does nothing when the device is already open. After a StopAll the previous format index is
    // tried again, without probing; on a first start the best format is searched for. The timer
    // starts only once an output is open.
    SoundState& s = State();
    if (s.device) return;
    window_ = window;
    SetMidiWindow(window);
    CdAudio::SetCdWindow(window);
    uint32_t result = kDsOk;
    if (!OpenDevice()) {
        result = kDsErrNoDriver;
    } else if (restart_ && s.formatIndex >= 0) {
        if (!SetFormat(s.formatIndex)) result = kDsErrBadFormat;
    } else {
        ChooseBestFormat();
        if (s.formatIndex < 0) result = kDsErrBadFormat;
    }
    s.lastResult = result;
    if (result != kDsOk) {
        DSErrorText(deviceText_, sizeof deviceText_, result);
        ErrorCode = 20;
        // A device without an output plays nothing; give it back whole.
        {
            CallerLock lock;
            s.device = false;
        }
        Audio().Release();
    } else {
        StartSoundTimer();
        // StartSoundTimer calls StopAll when it fails, which clears the device flag, so the flag
        // is tested again before samples are rebuilt.
        if (s.device) RestoreSamples();
    }
    // Cleared on failure as well, so the start after a failed restart probes the formats afresh.
    // It also undoes the mark left by a StopAll inside StartSoundTimer.
    restart_ = 0;
}

bool SoundSystem::OpenDevice() {
    if (!Audio().Create()) return false;
    CallerLock lock;
    State().device = true;
    return true;
}

// Rebuilds each backed-up sample in its old slot, so slot numbers held by callers remain valid. A
// sample whose format cannot be converted loses its backup and its slot stays empty.
void SoundSystem::RestoreSamples() {
    CallerLock lock;
    SoundState& s = State();
    if (!s.samplesBackedUp) return;
    for (SampleSlot& slot : s.slots) {
        if (!slot.backup) continue;
        PcmFormat pcm;
        if (PcmFromWave(slot.format, pcm) && slot.length > 0) {
            auto buffer = std::make_shared<SoundBuffer>(pcm, slot.length);
            std::memcpy(buffer->Data(), slot.backup, std::min(slot.length, buffer->Bytes()));
            slot.buffer = buffer;
            slot.inUse = true;
        }
        MemoryManager::MemFree(slot.backup);
        slot.backup = nullptr;
        if (!slot.inUse) slot.length = 0;
    }
    s.samplesBackedUp = false;
}

// The timer is stopped before the lock is taken because a tick needs the same mutex; waiting for a
// running tick with the lock held would deadlock. Samples are then copied, if asked for, before
// their slots are freed.
void SoundSystem::StopAll(int backup) {
    StopSoundTimer();
    SoundState& s = State();
    {
        CallerLock lock;
        // Streams always end here: their files must not stay open.
        for (int ch = kFirstStreamChannel; ch < kChannelCount; ++ch) StopStreamLocked(ch);
        if (backup == 1 && s.device) BackupSamplesLocked();
        for (int slot = 0; slot < kMaxSamples; ++slot) FreeSampleLocked(slot);
        for (Channel& c : s.channels) ResetChannel(c);
        s.device = false;
    }
    // Done after the lock is released, since the mixer callback may be waiting for the mutex while
    // the device shuts down.
    if (Audio().Created()) Audio().Release();
    restart_ = 1;
}

// Stops a running timer first, so repeated calls leave one timer. The wanted 50 ms is fitted to
// the backend's range: a minimum of 60 gives 60, a maximum of 40 gives 40. If no timer can be set,
// the whole sound system is stopped.
void SoundSystem::StartSoundTimer() {
    StopSoundTimer();
    if (!State().device) return;
    AudioBackend& audio = Audio();
    const unsigned period =
        std::min(std::max(kTimerPeriodMs, audio.MinTimerPeriod()), audio.MaxTimerPeriod());
    if (!audio.StartTimer(period, SoundTimerProc)) {
        ErrorCode = 20;
        ErrorHandler::SetErrorMessage("Can't set sound timer");
        StopAll(0);
        return;
    }
    timerRunning_ = 1;
}

void SoundSystem::StopSoundTimer() {
    if (!timerRunning_) return;
    Audio().StopTimer();
    timerRunning_ = 0;
}

// Runs as the output callback. It locks the mutex directly, because a CallerLock would deliver
// parked errors and close files on the audio thread. The raw pointers stay valid as long as the
// lock keeps the channels from dropping their buffers. A wave volume of 65535 becomes a gain of
// 1.0.
void SoundSystem::MixOutput(uint8_t* output, size_t bytes) {
    SoundState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    SoundBuffer* playing[kChannelCount];
    size_t count = 0;
    for (Channel& c : s.channels) {
        if (c.buffer && c.buffer->Playing()) playing[count++] = c.buffer.get();
    }
    MixSoundBuffers(playing, count, s.primary, s.waveVolumeLeft / 65535.0f,
                    s.waveVolumeRight / 65535.0f, output, bytes, s.mixScratch, s.music);
}

// ---- the sound timer ----

void SoundSystem::SoundTimerProc() {
    SoundState& s = State();
    // A tick that arrives while the previous one is still running is dropped, not queued.
    if (s.timerBusy.exchange(true)) return;
    t_onTimer = true;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.device) {
            for (int ch = 0; ch < kChannelCount; ++ch) {
                Channel& c = s.channels[ch];
                // The stop is served before the queued start; in the other order it could end the
                // sound that had just begun.
                if (c.stopRequest) StopChannelLocked(ch);
                if (c.pending >= 0) PlaySampleLocked(ch, c.pending, c.pendingLoops);
            }
            for (int ch = kFirstStreamChannel; ch < kChannelCount; ++ch) {
                Channel& c = s.channels[ch];
                if (c.buffer && c.buffer->Playing()) RefillStreamLocked(ch);
            }
            for (int ch = 0; ch < kChannelCount; ++ch) {
                Channel& c = s.channels[ch];
                if (c.fadeMode == 0) continue;
                if (c.buffer) {
                    if (c.fadeMode == 1 && c.fadeVolume < 0) {
                        // Volumes run from negative values up to 0, the loudest, so a fade in is
                        // capped there: -30 with a step of 50 ends at 0, not 20.
                        c.fadeVolume = static_cast<int16_t>(std::min(0, c.fadeVolume + c.fadeStep));
                        c.buffer->SetVolume(c.fadeVolume);
                    } else if (c.fadeMode == 2 && c.fadeVolume - c.fadeStep >= -9999) {
                        c.fadeVolume = static_cast<int16_t>(c.fadeVolume - c.fadeStep);
                        c.buffer->SetVolume(c.fadeVolume);
                    }
                }
                // Time is counted even when the channel has no buffer, so a fade cannot stay
                // active for ever on a silent channel.
                if (--c.fadeTime > 0) continue;
                const int16_t mode = c.fadeMode;
                c.fadeMode = 0;
                if (mode == 2) {
                    StopChannelLocked(ch);
                    // The next sound on the channel starts at the master limit.
                    c.volume = s.masterVolume;
                }
            }
            for (int ch = 0; ch < kSampleChannels; ++ch) {
                Channel& c = s.channels[ch];
                if (c.sample < 0 || !c.buffer || c.buffer->Playing()) continue;
                // The count includes the pass that has just ended: with 3 loops the sound restarts
                // at 2 and at 1, then stops at 0, after three passes. The endless value is tested
                // first and is therefore never counted down.
                if (c.loops != kEndlessLoops && --c.loops > 0) {
                    c.buffer->SetPosition(0);
                    c.buffer->Play(false);
                } else if (c.loops != kEndlessLoops) {
                    StopChannelLocked(ch);
                }
            }
        }
    }
    t_onTimer = false;
    s.timerBusy = false;
}

// ---- output formats ----

PcmFormat SoundSystem::FormatOf(int index) {
    PcmFormat f;
    if (index < 0 || index >= kFormatCount) return f;
    f.channels = (index % 2) ? 2 : 1;
    f.bits = (index % 4) < 2 ? 8 : 16;
    f.rate = kFormatRates[index / 4];
    return f;
}

// Returns a reference to the live format, so its contents change with the next successful
// SetFormat or SetOutputRate.
const PcmFormat& SoundSystem::PrimaryFormat() {
    return State().primary;
}

void SoundSystem::ProbeFormats() {
    SoundState& s = State();
    if (!s.device) return;
    AudioBackend& audio = Audio();
    for (int n = 0; n < kFormatCount; ++n) s.formatSupport[n] = audio.Supports(FormatOf(n)) ? 1 : 0;
}

// Opens the output before taking the lock, since the mixer callback needs the mutex. The shared
// format changes only after success. The current format index is left to the callers,
// ChooseBestFormat and SelectFormat.
int SoundSystem::SetFormat(int index) {
    SoundState& s = State();
    if (!s.device || index < 0 || index >= kFormatCount) return 0;
    const PcmFormat format = FormatOf(index);
    if (!Audio().Open(format, MixOutput)) return 0;
    CallerLock lock;
    s.formatSupport[index] = 1;
    s.primary = format;
    return 1;
}

void SoundSystem::ChooseBestFormat() {
    SoundState& s = State();
    if (!s.device) return;
    ProbeFormats();
    // Counting down tries higher rates first, then 16 bits before 8 and stereo before mono. If
    // format 15 was reported as supported but fails to open, its mark is cleared and 14 is next.
    // When none opens the index becomes -1, which StartSound reports as a bad format.
    for (int n = kFormatCount - 1; n >= 0; --n) {
        if (!s.formatSupport[n]) continue;
        if (SetFormat(n)) {
            s.formatIndex = n;
            return;
        }
        s.formatSupport[n] = 0;
    }
    s.formatIndex = -1;
}

// Accepts only formats marked as supported; if opening fails, the current index is kept.
void SoundSystem::SelectFormat(int index) {
    SoundState& s = State();
    if (!s.device || index < 0 || index >= kFormatCount || !s.formatSupport[index]) return;
    if (SetFormat(index)) s.formatIndex = index;
}

int SoundSystem::GetFormatIndex() {
    return State().formatIndex;
}

const char* SoundSystem::GetFormatName() {
    return GetFormatName(State().formatIndex);
}

const char* SoundSystem::GetFormatName(int index) {
    if (index < 0 || index >= kFormatCount) return kNoFormatName;
    return kFormatNames[index];
}

int SoundSystem::GetFormatSupport(int index) {
    if (index < 0 || index >= kFormatCount) return 0;
    return State().formatSupport[index];
}

// Changes the rate alone and keeps the channel count and sample size. The format index is not
// updated, so the menu and GetFormatName go on showing the format chosen before.
void SoundSystem::SetOutputRate(uint32_t rate) {
    SoundState& s = State();
    if (!s.device) return;
    PcmFormat wanted = s.primary;
    wanted.rate = rate;
    uint32_t result = kDsOk;
    PauseAll();
    if (!IsPlayableFormat(wanted)) {
        result = kDsErrInvalidParam;
    } else if (Audio().Open(wanted, MixOutput)) {
        CallerLock lock;
        s.primary = wanted;
    } else {
        result = kDsErrBadFormat;
        // The shared format was not touched, so it still describes the previous output and can be
        // used to open it again.
        Audio().Open(s.primary, MixOutput);
    }
    ResumeAll();
    if (result != kDsOk) {
        DSErrorText(deviceText_, sizeof deviceText_, result);
        ErrorCode = 20;
    }
}

int SoundSystem::SoundFormatMenu() {
    SoundState& s = State();
    if (!s.device) return s.formatIndex;
    // The WM_COMMAND handler is borrowed for the life of the menu and must be put back before
    // returning.
    const MsgHandler previous = GetMsgHandler(WM_COMMAND);
    g_menuChoice = -1;
    RegisterMsgHandler({WM_COMMAND, RecordFormatCommand});
    PopupMenu menu;
    menu.Append(kMenuSeparator, 0, nullptr);
    menu.Append(kMenuGrayed, 0, "      Set Digital Output");
    menu.Append(kMenuSeparator, 0, nullptr);
    for (int n = 0; n < kFormatCount; ++n) {
        if (!s.formatSupport[n]) continue;
        menu.Append(n == s.formatIndex ? kMenuChecked : 0, kFirstFormatId + n, kFormatNames[n]);
    }
    menu.Append(kMenuSeparator, 0, nullptr);
    menu.Append(0, kCancelId, "            CANCEL");
    menu.Append(kMenuSeparator, 0, nullptr);
    TrackPopupMenu(menu, kMenuX, kMenuY, window_);
    // The choice arrives as a window message, so waiting messages are handled while the temporary
    // handler is still registered. A pump that reports 0 ends the loop even if messages remain.
    while (PendingWindowMessages() > 0) {
        if (PumpWindowMessages() == 0) break;
    }
    RegisterMsgHandler({WM_COMMAND, previous});
    if (g_menuChoice >= 0) SelectFormat(g_menuChoice);
    return s.formatIndex;
}

int SoundSystem::DSErrorText(char* buffer, size_t size, uint32_t result) {
    if (!buffer || size == 0 || result == kDsOk) return 0;
    const char* text = nullptr;
    for (const ResultText& r : kResultTexts) {
        if (r.result == result) text = r.text;
    }
    int written = text ? std::snprintf(buffer, size, "%s", text)
                       : std::snprintf(buffer, size, "Unknown Errorcode!!: %x\n", result);
    ErrorHandler::SetErrorMessage(buffer);
    // snprintf returns the length the full text needs, not what fitted. "Out of memory!\n" needs
    // 15 characters; with a size of 8 the buffer holds 7, and 7 is returned. A negative result
    // becomes 0.
    return std::clamp(written, 0, static_cast<int>(size) - 1);
}

SoundSystem::ChannelInfo SoundSystem::GetChannelInfo(int channel) const {
    ChannelInfo info;
    if (!ValidChannel(channel)) return info;
    // The fields are copied under one lock, so they describe the same moment between two ticks. As
    // with other CallerLock users, polling here also delivers a failure parked by the timer.
    CallerLock lock;
    const Channel& c = State().channels[channel];
    info.sample = c.sample;
    info.paused = c.paused;
    info.loops = c.loops;
    info.fadeMode = c.fadeMode;
    info.fadeVolume = c.fadeVolume;
    info.pending = c.pending;
    if (c.buffer) {
        info.bufferPlaying = c.buffer->Playing();
        info.bufferVolume = c.buffer->Volume();
        info.bufferPan = c.buffer->Pan();
        info.bufferFrequency = c.buffer->Frequency();
    }
    return info;
}
