#pragma once
// Shared pieces of the sound tests: WAVE images, a headless window, the
// manual audio device and a scriptable media-device layer.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AudioBackend.h"
#include "ErrorHandler.h"
#include "MciDevices.h"
#include "NullBackend.h"
#include "TempFolder.h"
#include "VideoBackend.h"
#include "WindowMessages.h"
#include "normhi.h"

namespace soundtest {

inline void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}
inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline std::string Chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    if (body.size() & 1) out += '\0';
    return out;
}
inline std::string FormatBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
    std::string f;
    const uint16_t block = static_cast<uint16_t>(channels * bits / 8);
    Put16(f, tag);
    Put16(f, channels);
    Put32(f, rate);
    Put32(f, rate * block);
    Put16(f, block);
    Put16(f, bits);
    return f;
}
// 16-bit samples as bytes.
inline std::string Samples16(const std::vector<int16_t>& values) {
    std::string out;
    for (int16_t v : values) Put16(out, static_cast<uint16_t>(v));
    return out;
}
// RIFF/WAVE around the given chunks.
inline std::string Riff(const std::string& chunks) {
    std::string out = "RIFF";
    Put32(out, static_cast<uint32_t>(4 + chunks.size()));
    return out + "WAVE" + chunks;
}
inline std::string Wave(uint16_t channels, uint32_t rate, uint16_t bits, const std::string& data) {
    return Riff(Chunk("fmt ", FormatBody(channels, rate, bits)) + Chunk("data", data));
}
inline std::vector<int16_t> Constant(size_t count, int16_t value) {
    return std::vector<int16_t>(count, value);
}

// 16-bit mono output samples of a pull.
inline std::vector<int16_t> Mono16(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out(bytes.size() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    return out;
}
inline size_t NonSilent(const std::vector<int16_t>& samples) {
    size_t n = 0;
    for (int16_t s : samples) n += s != 0;
    return n;
}

inline void PutBig(std::string& out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A MIDI file of format 0 at 480 ticks a quarter and the default 120 beats
// a minute: the notes one after the other on a piano, each `ticks` long.
inline std::string MidiNotes(const std::vector<int>& notes, int ticks = 480) {
    std::string track = {0x00, static_cast<char>(0xC0), 0x00};
    for (int note : notes) {
        track += {0x00, static_cast<char>(0x90), static_cast<char>(note), 0x64};
        // The delta time as a variable-length number of two bytes.
        track += {static_cast<char>(0x80 | ((ticks >> 7) & 0x7F)), static_cast<char>(ticks & 0x7F),
                  static_cast<char>(0x80), static_cast<char>(note), 0x40};
    }
    track += {0x00, static_cast<char>(0xFF), 0x2F, 0x00};
    std::string file = "MThd";
    PutBig(file, 6, 4);
    PutBig(file, 0, 2);
    PutBig(file, 1, 2);
    PutBig(file, 480, 2);
    file += "MTrk";
    PutBig(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
}

// Sectors of a CD audio track (588 stereo frames each): on the left a marker
// of track and sector (track × 1000 + sector in the track), on the right a
// tone of 440 Hz × track.
inline std::string CdTrackSectors(int track, int sectors) {
    std::string out;
    for (int sector = 0; sector < sectors; ++sector) {
        for (int i = 0; i < 588; ++i) {
            const double t = (sector * 588 + i) / 44100.0;
            Put16(out, static_cast<uint16_t>(track * 1000 + sector));
            Put16(out, static_cast<uint16_t>(static_cast<int16_t>(
                           std::lround(8000.0 * std::sin(2 * M_PI * 440.0 * track * t)))));
        }
    }
    return out;
}

// NRG disc images: the sectors, then a list of chunks (a 4-byte id, a
// 32-bit big-endian length, the data), then a footer pointing at the list:
// "NERO" with a 32-bit offset, or "NER5" with a 64-bit one.
inline std::string NrgChunk(const char* id, uint32_t length, const std::string& data = "") {
    std::string out(id, 4);
    PutBig(out, length, 4);
    return out + data;
}
inline std::string NrgChunk(const char* id, const std::string& data) {
    return NrgChunk(id, static_cast<uint32_t>(data.size()), data);
}
inline std::string NeroFooter(uint32_t list) {
    std::string out = "NERO";
    PutBig(out, list, 4);
    return out;
}
inline std::string Ner5Footer(uint64_t list) {
    std::string out = "NER5";
    PutBig(out, static_cast<uint32_t>(list >> 32), 4);
    PutBig(out, static_cast<uint32_t>(list), 4);
    return out;
}
inline void PutBig64(std::string& out, uint64_t value) {
    PutBig(out, static_cast<uint32_t>(value >> 32), 4);
    PutBig(out, static_cast<uint32_t>(value), 4);
}

constexpr uint32_t kCdSectorBytes = 2352;
constexpr uint32_t kNrgAudioMode = 7;  // the track mode of audio in ETNF, ETN2 and DAOX

// A track-at-once image of audio tracks (each the bytes of whole sectors):
// a "NERO" image lists them in an ETNF chunk (20-byte entries: offset,
// length, mode, first sector, 0), a "NER5" image in an ETN2 chunk (32-byte
// entries, offset and length in 64 bits); then the session's track count
// (SINF), the media type (MTYP, NER5 only) and the end of the list.
inline std::string NrgTrackAtOnce(const std::vector<std::string>& tracks, bool ner5) {
    std::string sectors, entries;
    for (const std::string& track : tracks) {
        const auto offset = static_cast<uint32_t>(sectors.size());
        const auto length = static_cast<uint32_t>(track.size());
        if (ner5) {
            PutBig64(entries, offset);
            PutBig64(entries, length);
        } else {
            PutBig(entries, offset, 4);
            PutBig(entries, length, 4);
        }
        PutBig(entries, kNrgAudioMode, 4);
        PutBig(entries, offset / kCdSectorBytes, 4);
        entries += std::string(ner5 ? 8 : 4, '\0');
        sectors += track;
    }
    std::string count;
    PutBig(count, static_cast<uint32_t>(tracks.size()), 4);
    std::string list = NrgChunk(ner5 ? "ETN2" : "ETNF", entries) + NrgChunk("SINF", count);
    if (ner5) list += NrgChunk("MTYP", std::string("\0\0\0\1", 4));
    list += NrgChunk("END!", "");
    const auto at = static_cast<uint32_t>(sectors.size());
    return sectors + list + (ner5 ? Ner5Footer(at) : NeroFooter(at));
}

// An entry of a CUEX chunk: control and address (audio), track and index in
// BCD, 0, the signed 32-bit sector.
inline std::string NrgCueEntry(int track, int index, int32_t sector) {
    const auto bcd = [](int n) { return static_cast<char>((n / 10) * 16 + n % 10); };
    std::string entry = {1, track == 0xAA ? static_cast<char>(0xAA) : bcd(track), bcd(index), 0};
    PutBig(entry, static_cast<uint32_t>(sector), 4);
    return entry;
}
// The entries of a CUEX chunk for `tracks` tracks of one sector each: the
// lead-in, index 0 and 1 of each track, the lead-out.
inline std::string NrgCueList(int tracks) {
    std::string entries = NrgCueEntry(0, 0, -150);
    for (int track = 1; track <= tracks; ++track) {
        entries += NrgCueEntry(track, 0, track - 1) + NrgCueEntry(track, 1, track - 1);
    }
    return entries + NrgCueEntry(0xAA, 1, tracks);
}

// A disc-at-once "NER5" image of audio tracks: the first track's two-second
// pregap and the tracks; a CUEX chunk, a DAOX chunk (a 22-byte head with the
// track range, then per track 42 bytes: ISRC, sector size, mode, three
// bytes, and the 64-bit offsets of index 0, index 1 and the track's end),
// SINF, MTYP and the end of the list.
inline std::string NrgDiscAtOnce(const std::vector<std::string>& tracks) {
    constexpr int32_t kPregap = 150;
    std::string sectors(size_t{kPregap} * kCdSectorBytes, '\0');
    std::string cues = NrgCueEntry(0, 0, -kPregap);
    std::string dao;
    PutBig(dao, static_cast<uint32_t>(22 + 42 * tracks.size()), 4);
    dao += std::string(14 + 2, '\0');  // catalogue number, TOC type
    dao += {1, static_cast<char>(tracks.size())};
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        const auto start = static_cast<int32_t>(sectors.size() / kCdSectorBytes) - kPregap;
        cues += NrgCueEntry(number, 0, i == 0 ? start - kPregap : start) +
                NrgCueEntry(number, 1, start);
        dao += std::string(12, '\0');  // ISRC
        PutBig(dao, kCdSectorBytes, 2);
        dao += {static_cast<char>(kNrgAudioMode), 0, 0, 1};
        PutBig64(dao, i == 0 ? 0 : sectors.size());
        PutBig64(dao, sectors.size());
        sectors += tracks[i];
        PutBig64(dao, sectors.size());
    }
    cues += NrgCueEntry(0xAA, 1, static_cast<int32_t>(sectors.size() / kCdSectorBytes) - kPregap);
    std::string count;
    PutBig(count, static_cast<uint32_t>(tracks.size()), 4);
    const std::string list = NrgChunk("CUEX", cues) + NrgChunk("DAOX", dao) +
                             NrgChunk("SINF", count) +
                             NrgChunk("MTYP", std::string("\0\0\0\1", 4)) + NrgChunk("END!", "");
    return sectors + list + Ner5Footer(sectors.size());
}

// Ends the test program with a failure naming what was awaited when the
// scope has not been left within `limit`: a fault in the sound system can
// leave a call spinning or a notice unsent, and the test must then say what
// it waited for rather than hang until the test driver gives up.
class Deadline {
  public:
    explicit Deadline(std::string awaited, std::chrono::seconds limit = std::chrono::seconds(10))
        : watcher_([this, what = Describe(awaited), limit] { Watch(what, limit); }) {}
    ~Deadline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            left_ = true;
        }
        leftScope_.notify_one();
        watcher_.join();
    }
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

  private:
    static std::string Describe(const std::string& awaited) {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            test ? std::string(test->test_suite_name()) + "." + test->name() : "a test";
        return name + ": waiting for " + awaited;
    }
    void Watch(const std::string& what, std::chrono::seconds limit) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (leftScope_.wait_for(lock, limit, [this] { return left_; })) return;
        std::fprintf(stderr, "%s: gave up after %lld s\n", what.c_str(),
                     static_cast<long long>(limit.count()));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    std::mutex mutex_;
    std::condition_variable leftScope_;
    bool left_ = false;
    std::thread watcher_;  // last: it starts once the members above exist
};

// A scriptable media-device layer: every call is recorded, notices are
// posted when a test says a play has finished.
class FakeMci : public MciBackend {
  public:
    struct PlayCall {
        uint16_t device;
        WindowHandle window;
        std::optional<uint32_t> from, to;
    };

    int midiOutputs = 1;
    bool openWorks = true;
    bool timeFormatWorks = true;
    bool playWorks = true;
    std::optional<uint32_t> cdVolume;    // nullopt: no CD output volume
    std::optional<uint32_t> midiVolume;  // nullopt: no MIDI volume
    std::vector<std::string> opens;      // "type|element"
    std::vector<PlayCall> plays;
    std::vector<std::string> calls;  // "pause 1", "stop 1", "close 1"
    uint16_t nextId = 7;

    int MidiOutputCount() override { return midiOutputs; }
    std::optional<uint16_t> Open(const std::string& type, const std::string& element) override {
        opens.push_back(type + "|" + element);
        if (!openWorks) return std::nullopt;
        return nextId++;
    }
    bool SetTimeFormatTmsf(uint16_t) override { return timeFormatWorks; }
    bool Play(uint16_t device, WindowHandle window, std::optional<uint32_t> from,
              std::optional<uint32_t> to) override {
        if (!playWorks) return false;
        plays.push_back({device, window, from, to});
        return true;
    }
    bool Pause(uint16_t d) override { return Record("pause", d); }
    bool Stop(uint16_t d) override { return Record("stop", d); }
    bool Close(uint16_t d) override { return Record("close", d); }
    std::optional<uint32_t> Status(uint16_t, MciStatusItem, uint32_t) override {
        return std::nullopt;
    }
    bool SetDoor(uint16_t d, bool open) override { return Record(open ? "open" : "shut", d); }
    bool SetCdAuxVolume(uint32_t v) override { return SetIf(cdVolume, v); }
    std::optional<uint32_t> CdAuxVolume() override { return cdVolume; }
    bool SetMidiMapperVolume(uint32_t v) override { return SetIf(midiVolume, v); }
    std::optional<uint32_t> MidiMapperVolume() override { return midiVolume; }

    // The last play of `device` has finished.
    void Finish(uint16_t device, uintptr_t flag = kMciNotifySuccessful) {
        PostWindowMessage(plays.empty() ? nullptr : plays.back().window, MM_MCINOTIFY, flag,
                          device);
        PumpWindowMessages();
    }

  private:
    bool Record(const char* what, uint16_t d) {
        calls.push_back(std::string(what) + " " + std::to_string(d));
        return true;
    }
    static bool SetIf(std::optional<uint32_t>& slot, uint32_t v) {
        if (!slot) return false;
        slot = v;
        return true;
    }
};

// A fresh headless display, a manual audio device and a working folder.
class SoundFixture : public ::testing::Test {
  protected:
    SoundFixture() {
        auto video = std::make_unique<NullBackend>();
        null_ = video.get();
        SetVideoBackend(std::move(video));
        auto audio = std::make_unique<ManualAudioBackend>();
        audio_ = audio.get();
        SetAudioBackend(std::move(audio));
        ErrorCode = 0;
        ErrorHandler::SetErrorMessage(nullptr);
    }
    ~SoundFixture() override {
        SetAudioBackend(nullptr);
        SetMciBackend(nullptr);
        SetVideoBackend(nullptr);
        ResetWindowMessages();
    }

    WindowHandle OpenWindow(int width = 320, int height = 200) {
        WindowRect rect{0, 0, width, height};
        return NormalWin::CreateAppWindow(nullptr, 1, "Tessarion Engine", "Tessarion Engine", "",
                                          &rect, kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
    }
    FakeMci& UseFakeMci() {
        auto fake = std::make_unique<FakeMci>();
        FakeMci& ref = *fake;
        SetMciBackend(std::move(fake));
        return ref;
    }
    void PushKey(int key, KeyModifiers modifiers = {}) {
        InputEvent e;
        e.kind = InputKind::KeyDown;
        e.virtualKey = key;
        e.modifiers = modifiers;
        null_->PushEvent(e);
    }
    void PushClick(int x, int y, int clicks = 1) {
        InputEvent e;
        e.kind = InputKind::ButtonDown;
        e.x = x;
        e.y = y;
        e.clicks = clicks;
        null_->PushEvent(e);
        e.kind = InputKind::ButtonUp;
        null_->PushEvent(e);
    }
    std::string Detail() const {
        const char* d = ErrorHandler::GetErrorMessage();
        return d ? d : "";
    }

    TempFolder folder_;
    NullBackend* null_ = nullptr;
    ManualAudioBackend* audio_ = nullptr;
};

}  // namespace soundtest
