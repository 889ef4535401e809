// The streaming channels 16 and 17: a buffer of two halves plays looping
// while the sound timer refills the half that the play position has left,
// from a WAVE file (looping back to its data as often as asked) or from a
// caller's fill function.

#include <algorithm>
#include <cstring>

#include "FileManager.h"
#include "FormatIo.h"
#include "SoundState.h"
#include "SoundSystem.h"

namespace sound {

namespace {

void Silence(const SoundBuffer& buffer, uint8_t* at, uint32_t bytes) {
    std::memset(at, buffer.Format().bits == 8 ? 0x80 : 0x00, bytes);
}

// Bytes of one half: half a second of audio, whole frames, even.
uint32_t HalfBytes(const PcmFormat& format) {
    const uint32_t unit = format.BlockAlign() == 1 ? 2 : format.BlockAlign();
    return std::max(unit, format.BytesPerSecond() / 2 / unit * unit);
}

// Reads up to `bytes` of stream data into `at`, looping back to the data as
// often as the stream's loops ask; returns the bytes read (fewer once the
// data has ended).
uint32_t ReadFileData(Stream& st, uint8_t* at, uint32_t bytes) {
    uint32_t done = 0;
    bool readSinceLoop = false;
    while (done < bytes && !st.ended) {
        if (st.remaining > 0) {
            const uint32_t want = std::min(bytes - done, st.remaining);
            const size_t got = std::fread(at + done, 1, want, st.file);
            done += static_cast<uint32_t>(got);
            st.remaining -= static_cast<uint32_t>(got);
            if (got > 0) readSinceLoop = true;
            // A file shorter than its header says ends the data here.
            if (got < want) st.remaining = 0;
            continue;
        }
        const bool again = st.loops == kEndlessLoops || --st.loops > 0;
        if (!again || !readSinceLoop ||
            std::fseek(st.file, static_cast<long>(st.loopStart), SEEK_SET) != 0) {
            st.ended = true;
            break;
        }
        st.remaining = st.total;
        readSinceLoop = false;
    }
    // Data that ends with the half needs no further half of silence.
    if (!st.ended && st.remaining == 0 && st.loops != kEndlessLoops && st.loops <= 1) {
        st.ended = true;
    }
    return done;
}

uint32_t ReadCallbackData(Stream& st, uint8_t* at, uint32_t bytes) {
    uint32_t n = bytes;
    if (st.total > 0) n = std::min(bytes, st.remaining);
    if (n > 0) st.fill(at, n);
    if (st.total > 0) {
        st.remaining -= n;
        if (st.remaining == 0) st.ended = true;
    }
    return n;
}

void EndStreamLocked(int channel) {
    const StreamEndFunction onEnd = State().streams[channel - kFirstStreamChannel].onEnd;
    StopStreamLocked(channel);
    if (onEnd) onEnd();
}

}  // namespace

uint64_t StreamPlayedBytesLocked(int channel) {
    if (!IsStreamChannel(channel)) return 0;
    const SoundState& s = State();
    const Channel& c = s.channels[channel];
    const Stream& st = s.streams[channel - kFirstStreamChannel];
    if (!c.buffer) return 0;
    const uint64_t played = c.buffer->FramesPlayed() * c.buffer->Format().BlockAlign();
    // After its data the buffer plays silence, which is not data played;
    // a file stream counts its data again on every loop.
    return st.fill && st.total > 0 ? std::min<uint64_t>(played, st.total) : played;
}

void FillStreamHalfLocked(int channel, int half) {
    SoundState& s = State();
    Stream& st = s.streams[channel - kFirstStreamChannel];
    SoundBuffer& buffer = *s.channels[channel].buffer;
    uint8_t* at = buffer.Data() + size_t{st.half} * half;
    uint32_t done = 0;
    if (!st.ended) {
        done = st.fill ? ReadCallbackData(st, at, st.half) : ReadFileData(st, at, st.half);
        if (st.ended) st.endHalf = half;
    }
    if (done < st.half) Silence(buffer, at + done, st.half - done);
}

void RefillStreamLocked(int channel) {
    SoundState& s = State();
    Stream& st = s.streams[channel - kFirstStreamChannel];
    Channel& c = s.channels[channel];
    if (!c.buffer || st.half == 0) return;
    // A fill stream of known length ends once the output has had all of it;
    // the silence after it in the buffer need not play.
    if (st.fill && st.ended && st.total > 0 && StreamPlayedBytesLocked(channel) >= st.total) {
        EndStreamLocked(channel);
        return;
    }
    const int playHalf = c.buffer->Position() < st.half ? 0 : 1;
    if (playHalf == st.fillHalf) return;
    // The half just left has been played through.
    if (st.ended && st.fillHalf == st.endHalf) {
        EndStreamLocked(channel);
        return;
    }
    FillStreamHalfLocked(channel, st.fillHalf);
    st.fillHalf = playHalf;
}

}  // namespace sound

using namespace sound;

namespace {

// Sets up channel, slot and stream record and starts playing; the stream
// must have its source, loops and lengths filled in. Returns the slot.
int StartStreamLocked(int channel, int slot, const WaveFormat& wave, const PcmFormat& pcm,
                      Stream stream) {
    SoundState& s = State();
    StopStreamLocked(channel);
    stream.half = HalfBytes(pcm);
    auto buffer = std::make_shared<SoundBuffer>(pcm, stream.half * 2);
    SampleSlot& sl = s.slots[slot];
    sl.inUse = true;
    sl.length = buffer->Bytes();
    sl.buffer = buffer;
    sl.format = wave;
    Channel& c = s.channels[channel];
    c.buffer = buffer;
    s.streams[channel - kFirstStreamChannel] = stream;
    FillStreamHalfLocked(channel, 0);
    FillStreamHalfLocked(channel, 1);
    s.streams[channel - kFirstStreamChannel].fillHalf = 0;
    buffer->SetPosition(0);
    buffer->Play(true);
    c.sample = static_cast<int16_t>(slot);
    c.paused = -1;
    c.loops = stream.loops;
    c.fadeMode = 0;
    c.stopRequest = 0;
    c.pending = -1;
    ApplyPanLocked(channel, c.pan);
    ApplyVolumeLocked(channel, c.volume);
    return slot;
}

int NoFreeSlot() {
    ErrorCode = 20;
    ErrorHandler::SetErrorMessage("Can't get Sample ID");
    return -1;
}

int BadFormat() {
    char text[64];
    SoundSystem::DSErrorText(text, sizeof text, kDsErrBadFormat);
    ErrorCode = 20;
    return -1;
}

}  // namespace

namespace sound {

int StartCallbackStreamLocked(int channel, const WaveFormat& format, StreamFillFunction fill,
                              uint32_t length, StreamEndFunction onEnd) {
    if (!State().device || !IsStreamChannel(channel) || !fill) return -1;
    PcmFormat pcm;
    if (!PcmFromWave(format, pcm)) return BadFormat();
    Stream stream;
    stream.fill = fill;
    stream.onEnd = onEnd;
    stream.total = length / pcm.BlockAlign() * pcm.BlockAlign();
    stream.remaining = stream.total;
    stream.loops = 1;
    if (length > 0 && stream.total == 0) stream.ended = true;
    const int slot = FindFreeSlot();
    if (slot < 0) return NoFreeSlot();
    return StartStreamLocked(channel, slot, format, pcm, stream);
}

}  // namespace sound

int SoundSystem::PlayStreamFile(const char* fileName, int channel, int32_t loops) {
    if (!State().device || !IsStreamChannel(channel) || !fileName) return -1;
    {
        CallerLock lock;
        StopStreamLocked(channel);
    }
    FILE* file = FileManager::FileOpen(fileName, "rb");
    if (!file) return -1;
    const int slot = StartStream(file, channel, loops);
    if (slot < 0) FileManager::FileClose(file);
    return slot;
}

int SoundSystem::StartStream(FILE* file, int channel, int32_t loops) {
    if (!State().device || !IsStreamChannel(channel) || !file) return -1;
    {
        CallerLock lock;
        if (FindFreeSlot() < 0) return NoFreeSlot();
    }
    WaveHeader header;
    if (!ReadWaveHeader(file, &header)) return -1;
    PcmFormat pcm;
    if (!PcmFromWave(header.format, pcm)) return BadFormat();
    const long start = std::ftell(file);
    const long length = formatio::FileLength(file);
    if (start < 0 || length < start) {
        ErrorCode = 9;
        return -1;
    }
    // Play what the file holds, even when its header claims more.
    const uint32_t available =
        static_cast<uint32_t>(std::min<long>(length - start, header.dataLength));
    Stream stream;
    stream.file = file;
    stream.loopStart = static_cast<uint32_t>(start);
    stream.total = available / pcm.BlockAlign() * pcm.BlockAlign();
    stream.remaining = stream.total;
    stream.loops = loops <= 0 ? 1 : loops;
    CallerLock lock;
    const int slot = FindFreeSlot();
    if (slot < 0) return NoFreeSlot();
    return StartStreamLocked(channel, slot, header.format, pcm, stream);
}

int SoundSystem::StartStreamCallback(int channel, const WaveFormat& format, StreamFillFunction fill,
                                     uint32_t length) {
    if (!State().device) return -1;
    CallerLock lock;
    return StartCallbackStreamLocked(channel, format, fill, length, nullptr);
}

void SoundSystem::StopStreamWait(int channel) {
    StopStream(channel);
}

void SoundSystem::StopStream(int channel) {
    if (!State().device || !IsStreamChannel(channel)) return;
    CallerLock lock;
    StopStreamLocked(channel);
}
