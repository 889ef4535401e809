// Audio CDs on the host media layer: a BIN/CUE image of two tone tracks
// made here plays through the sound system's stream channel, on the manual
// audio device, with positions and lengths in the device's time formats,
// pause and resume, and the completion notice that ends CdAudio's play;
// damaged images fail to open as missing ones do, each opened in a child
// process so that one that takes the process down fails its case only, and
// well-formed BIN/CUE, TOC and NRG images play their first audio track.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "CdAudio.h"
#include "MciDevices.h"
#include "SoundSystem.h"
#include "SoundTestSupport.h"

namespace {

using namespace soundtest;

constexpr int kSectorFrames = 588;
constexpr int kTrack1Sectors = 75;   // 1 s
constexpr int kTrack2Sectors = 225;  // 3 s

const char* const kCue =
    "FILE \"disc.bin\" BINARY\n"
    "  TRACK 01 AUDIO\n"
    "    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n"
    "    INDEX 01 00:01:00\n";

struct Frame {
    int16_t left, right;
};

// A TMSF position as a failure shows it best: "2 00:01:30".
std::string TmsfText(std::optional<uint32_t> tmsf) {
    if (!tmsf) return "none";
    char text[24];
    std::snprintf(text, sizeof text, "%u %02u:%02u:%02u", TmsfTrack(*tmsf), TmsfMinutes(*tmsf),
                  TmsfSeconds(*tmsf), TmsfFrames(*tmsf));
    return text;
}

// A TOC file of `tracks` one-sector tracks, the sectors of `bin` in turn,
// each with `before` on its line first.
std::string TocOfTracks(int tracks, const std::string& bin, const std::string& before = "") {
    std::string toc = "CD_DA\n";
    for (int i = 0; i < tracks; ++i) {
        char start[16];
        std::snprintf(start, sizeof start, "%02d:%02d:%02d", i / 4500, i / 75 % 60, i % 75);
        toc += before + "TRACK AUDIO\nFILE \"" + bin + "\" " + start + " 00:00:01\n";
    }
    return toc;
}

// A cue sheet of `tracks` lines "TRACK <number> AUDIO", the n-th numbered
// `number(n)`, each starting one sector after the one before.
template <typename Number>
std::string CueOfTracks(const std::string& bin, int tracks, Number number) {
    std::string cue = "FILE \"" + bin + "\" BINARY\n";
    for (int i = 0; i < tracks; ++i) {
        char lines[64];
        std::snprintf(lines, sizeof lines, "  TRACK %02d AUDIO\n    INDEX 01 %02d:%02d:%02d\n",
                      number(i), i / 4500, i / 75 % 60, i % 75);
        cue += lines;
    }
    return cue;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The frames of whole CD sectors.
std::vector<Frame> FramesOf(const std::string& sectors) {
    std::vector<Frame> frames(sectors.size() / 4);
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto* at = reinterpret_cast<const uint8_t*>(sectors.data()) + 4 * i;
        frames[i] = {static_cast<int16_t>(at[0] | (at[1] << 8)),
                     static_cast<int16_t>(at[2] | (at[3] << 8))};
    }
    return frames;
}

// What a child process that opened the CD device reported, and how it ended.
struct ChildOpen {
    std::string ended;  // "exit 0", "signal 8 (Floating point exception)", "hung"
    std::string said;   // the playing flag, error code, detail and device it saw
};

std::string EndOf(int status) {
    if (WIFEXITED(status)) return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        return "signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
               ")";
    }
    return "status " + std::to_string(status);
}

// Opens the CD device in a child process, in `folder` (where a sheet's
// relative file names lead): on `element`, or without one on what
// TESSARION_CD_DEVICE names, set to `named`. A crash or a hang inside the
// disc library ends the child only.
ChildOpen OpenInChild(const std::string& folder, const char* element, const std::string& named) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) return {"no pipe", ""};
    const pid_t child = ::fork();
    if (child == 0) {
        // A child left behind by a test program that ended must not go on.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::close(pipeEnds[0]);
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        if (!element) ::setenv("TESSARION_CD_DEVICE", named.c_str(), 1);
        ErrorCode = 0;
        const int playing = CdAudio::CdOpen(element, 1, 1, 1);
        const char* detail = ErrorHandler::GetErrorMessage();
        const std::string said =
            "playing " + std::to_string(playing) + ", error " + std::to_string(ErrorCode) + ", \"" +
            (detail ? detail : "") + "\"" +
            (CdAudio::GetCdState().device == kMciNoDevice ? "" : ", a device open");
        const ssize_t written = ::write(pipeEnds[1], said.data(), said.size());
        ::_exit(written == static_cast<ssize_t>(said.size()) ? 0 : 125);
    }
    ::close(pipeEnds[1]);
    if (child < 0) {
        ::close(pipeEnds[0]);
        return {"no fork", ""};
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipeEnds[0]);
            return {"hung", ""};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ChildOpen result{EndOf(status), ""};
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) result.said.append(buffer, got);
    ::close(pipeEnds[0]);
    return result;
}

class CdDisc : public SoundFixture {
  protected:
    CdDisc() {
        unsetenv("TESSARION_CD_DEVICE");
        folder_.WriteHostFile(
            "disc.bin", CdTrackSectors(1, kTrack1Sectors) + CdTrackSectors(2, kTrack2Sectors));
        folder_.WriteHostFile("disc.cue", kCue);
        window_ = OpenWindow();
        sound_.StartSound(window_);
        CdAudio::SetCdVolume(255);
    }

    // Pulls `frames` frames of output in steps of 10 ms, with a sound timer
    // tick and the window's messages after each step, as the running
    // system has them.
    std::vector<Frame> Play(int frames) {
        const Deadline deadline(std::to_string(frames) + " frames of the CD's output");
        std::vector<Frame> out;
        while (static_cast<int>(out.size()) < frames) {
            const int n = std::min(441, frames - static_cast<int>(out.size()));
            const std::vector<int16_t> s = Mono16(audio_->Pull(size_t(n) * 4));
            if (s.size() < size_t(n) * 2) {
                ADD_FAILURE() << "the output closed with " << frames - out.size()
                              << " frames of the CD's output still awaited";
                break;
            }
            for (int i = 0; i < n; ++i) out.push_back({s[2 * i], s[2 * i + 1]});
            audio_->Tick();
            PumpWindowMessages();
        }
        return out;
    }
    uint32_t StatusOf(MciStatusItem item, uint32_t track = 0) {
        return Mci().Status(CdAudio::GetCdState().device, item, track).value_or(0xDEAD);
    }

    // The first member, so that it bounds the fixture's set-up and tear-down too.
    Deadline test_{"the test's calls into the sound system to return", std::chrono::seconds(30)};
    SoundSystem sound_;
    WindowHandle window_ = nullptr;
};

TEST_F(CdDisc, PlaysTrackTwoFromAPositionPausesResumesAndEndsWithTheNotice) {
    ASSERT_EQ(CdAudio::CdOpen("DISC.CUE", 2, 1, 1), 1) << ErrorHandler::GetErrorMessage();
    const uint16_t device = CdAudio::GetCdState().device;
    EXPECT_EQ(StatusOf(MciStatusItem::NumberOfTracks), 2u);
    EXPECT_EQ(StatusOf(MciStatusItem::Length, 1), MakeMsf(0, 1, 0));
    EXPECT_EQ(StatusOf(MciStatusItem::Length, 2), MakeMsf(0, 3, 0));
    EXPECT_EQ(StatusOf(MciStatusItem::Length), MakeMsf(0, 4, 0));
    EXPECT_EQ(StatusOf(MciStatusItem::Position, 2), MakeTmsf(2));
    EXPECT_EQ(StatusOf(MciStatusItem::Position), MakeTmsf(2));
    EXPECT_EQ(StatusOf(MciStatusItem::Mode), kMciModePlay);
    EXPECT_EQ(Play(kSectorFrames).front().left, 2000);  // CdOpen starts track 2

    // From 1 s 30 frames into track 2 to the end of the disc.
    ASSERT_TRUE(Mci().Play(device, window_, MakeTmsf(2, 0, 1, 30), MakeTmsf(3)));
    std::vector<Frame> out = Play(44100);
    EXPECT_EQ(out.front().left, 2105);
    EXPECT_EQ(out.back().left, 2179);
    EXPECT_EQ(StatusOf(MciStatusItem::Position), MakeTmsf(2, 0, 2, 30));
    EXPECT_EQ(StatusOf(MciStatusItem::CurrentTrack), 2u);
    // The right side carries track 2's tone of 880 Hz: 1,760 sign changes a second.
    int crossings = 0;
    for (size_t i = 1; i < out.size(); ++i)
        crossings += (out[i - 1].right < 0) != (out[i].right < 0);
    EXPECT_NEAR(crossings, 1760, 4);

    CdAudio::CdPause();
    EXPECT_EQ(StatusOf(MciStatusItem::Mode), kMciModePause);
    for (const Frame& f : Play(4410)) ASSERT_EQ(f.left, 0);
    EXPECT_EQ(StatusOf(MciStatusItem::Position), MakeTmsf(2, 0, 2, 30));
    EXPECT_EQ(CdAudio::GetCdState().playing, 1);  // a pause's notice ends nothing

    CdAudio::CdResume();
    out = Play(45 * kSectorFrames - 441);
    EXPECT_EQ(out.front().left, 2180);
    EXPECT_EQ(CdAudio::GetCdState().playing, 1);
    out = Play(441 * 2);  // the last 10 ms and the tick that finds the end
    EXPECT_EQ(out.front().left, 2224);
    EXPECT_EQ(CdAudio::GetCdState().playing, 0);  // the one play is over
    EXPECT_EQ(StatusOf(MciStatusItem::Mode), kMciModeStop);
    EXPECT_EQ(StatusOf(MciStatusItem::Position), MakeTmsf(2, 0, 3, 0));
    for (const Frame& f : Play(4410)) ASSERT_EQ(f.left, 0);
}

TEST_F(CdDisc, ARangePlayedTwiceRepeatsTrackOne) {
    ASSERT_EQ(CdAudio::CdOpen("disc.cue", 1, 1, 2), 1);
    std::vector<Frame> out = Play(2 * 44100 + 4410);
    EXPECT_EQ(out[0].left, 1000);
    EXPECT_EQ(out[44100 - 1].left, 1074);
    // The second play starts within a tick of the notice; only track 1 plays.
    size_t again = 44100;
    while (again < out.size() && out[again].left != 1000) ++again;
    ASSERT_LT(again, 44100u + 4410u) << "the second play did not start within 100 ms of the end";
    for (size_t i = 0; i < out.size(); ++i) ASSERT_LT(out[i].left, 2000) << i;
    EXPECT_EQ(CdAudio::GetCdState().playing, 0);
}

TEST_F(CdDisc, PositionsAreAbsoluteMsfUntilTheTimeFormatIsSet) {
    const std::optional<uint16_t> device = Mci().Open("cdaudio", "disc.cue");
    ASSERT_TRUE(device);
    // Absolute disc time counts the two seconds before the first track.
    EXPECT_EQ(Mci().Status(*device, MciStatusItem::Position, 2), MakeMsf(0, 3, 0));
    EXPECT_TRUE(Mci().Play(*device, nullptr, MakeMsf(0, 3, 10), std::nullopt));
    EXPECT_EQ(Mci().Status(*device, MciStatusItem::Position), MakeMsf(0, 3, 10));
    EXPECT_FALSE(Mci().Play(*device, nullptr, MakeMsf(0, 1, 0), std::nullopt));  // before the disc
    ASSERT_TRUE(Mci().SetTimeFormatTmsf(*device));
    EXPECT_EQ(Mci().Status(*device, MciStatusItem::Position), MakeTmsf(2, 0, 0, 10));
    EXPECT_FALSE(Mci().Play(*device, nullptr, MakeTmsf(4), std::nullopt));  // no such track
    EXPECT_FALSE(Mci().Play(*device, nullptr, MakeTmsf(2), MakeTmsf(1)));   // backwards
    EXPECT_FALSE(Mci().SetDoor(*device, true));                             // an image has no door
    EXPECT_EQ(Mci().Status(*device, MciStatusItem::Length, 3), std::nullopt);
    EXPECT_TRUE(Mci().Close(*device));
}

TEST_F(CdDisc, WhatCannotBeOpenedFailsWithTheDevicesError) {
    folder_.WriteHostFile("nobin.cue",
                          "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    folder_.WriteHostFile("garbage.cue", std::string("\x01\xff TRACK 99 \"\n\0INDEX", 20));
    folder_.WriteHostFile("empty.cue", "");
    folder_.WriteHostFile("backwards.cue",
                          "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:02:00\n"
                          "  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n");
    for (const char* element :
         {"nobin.cue", "garbage.cue", "empty.cue", "backwards.cue", "missing.cue"}) {
        ErrorCode = 0;
        EXPECT_EQ(CdAudio::CdOpen(element, 1, 1, 1), 0) << element;
        EXPECT_EQ(ErrorCode, 8) << element;
        EXPECT_EQ(Detail(), "Open CD-Audio Device") << element;
        EXPECT_EQ(CdAudio::GetCdState().device, kMciNoDevice);
    }
    // No element: the drive or image the variable names.
    setenv("TESSARION_CD_DEVICE", folder_.HostPath("missing.cue").c_str(), 1);
    EXPECT_EQ(CdAudio::CdOpen(nullptr, 1, 1, 1), 0);
    EXPECT_EQ(Detail(), "Open CD-Audio Device");
    setenv("TESSARION_CD_DEVICE", folder_.HostPath("disc.cue").c_str(), 1);
    EXPECT_EQ(CdAudio::CdOpen("E:\\", 1, 1, 1), 1);
    unsetenv("TESSARION_CD_DEVICE");
}

// Images that take libcdio's readers down, by a crash, an abort, a read
// that never ends or a write outside its track table, fail to open as a
// missing image does, named as the element or by the variable, and
// error.log says why. Each is opened in a child process: one that still
// reached libcdio ends that child, and fails its case only.
TEST_F(CdDisc, DamagedImagesFailToOpenWithTheDevicesError) {
    const std::string bin = folder_.HostPath("disc.bin");
    folder_.WriteHostFile("empty.bin", "");
    const auto first = [](int) { return 1; };
    const auto skipsTwo = [](int i) { return i == 0 ? 1 : 3; };
    const struct {
        const char* name;  // the element opened; for a .cue or .bin element both files are
                           // written, the sheet with `bytes`, the data file as disc.bin
        std::string bytes;
        const char* why;  // what error.log says of it
    } damaged[] = {
        // NRG chunks longer than the file, under either footer.
        {"cues.nrg", std::string("CUES\x7f\xff\xff\xf0\0\0\0\0\0\0\0\0NERO\0\0\0\0", 24),
         "has a chunk that reaches past its footer"},
        {"cuex.nrg", NrgChunk("CUEX", 0x7ffffff0, std::string(8, '\0')) + Ner5Footer(0),
         "has a chunk that reaches past its footer"},
        {"sinf.nrg", NrgChunk("SINF", 0xfffffff0) + NeroFooter(0),
         "has a chunk that reaches past its footer"},
        // NRG chunks that fit, with what libcdio cannot read.
        {"short-cues.nrg", NrgChunk("CUES", 4, std::string(4, '\0')) + NeroFooter(0),
         "has a CUES chunk that names no track"},
        {"cd-text.nrg", NrgChunk("CDTX", 0) + NrgChunk("END!", 0) + NeroFooter(0),
         "has a CD-TEXT chunk"},
        // NRG track lists longer than a disc: 101 entries, 101 pairs of cue
        // entries; a DAOX chunk that describes fewer tracks than the list
        // before it names; and no track at all.
        {"etnf.nrg", NrgChunk("ETNF", std::string(101 * 20, '\0')) + NeroFooter(0),
         "names more than 99 tracks"},
        {"etn2.nrg", NrgChunk("ETN2", std::string(101 * 32, '\0')) + Ner5Footer(0),
         "names more than 99 tracks"},
        {"cues-list.nrg", NrgChunk("CUES", NrgCueList(101)) + NrgChunk("END!", "") + NeroFooter(0),
         "names more than 99 tracks"},
        {"cuex-list.nrg", NrgChunk("CUEX", NrgCueList(101)) + NrgChunk("END!", "") + Ner5Footer(0),
         "names more than 99 tracks"},
        {"daox.nrg",
         std::string(300 * kCdSectorBytes, '\0') + NrgChunk("CUEX", NrgCueList(99)) +
             NrgChunk("DAOX", std::string(22, '\0')) + NrgChunk("END!", "") +
             Ner5Footer(300 * kCdSectorBytes),
         "has a DAOX chunk that describes fewer tracks"},
        {"end-only.nrg", NrgChunk("END!", "") + NeroFooter(0), "names no track"},
        // A disc-at-once chunk before any track list: libcdio still reads
        // the entry of a first track from it.
        {"daoi-first.nrg",
         NrgChunk("DAOI", std::string(22, '\0')) + NrgChunk("CUES", NrgCueList(1)) +
             NrgChunk("END!", "") + NeroFooter(0),
         "has a DAOI chunk that describes fewer tracks"},
        // TOC files of more tracks than a disc holds, plainly and behind
        // comment markers on lines so long that libcdio reads them in pieces.
        {"tracks.toc", TocOfTracks(120, bin), "names more than 99 tracks"},
        {"commented.toc", TocOfTracks(120, bin, "//" + std::string(509, ' ')),
         "names more than 99 tracks"},
        {"hundred.toc", TocOfTracks(100, bin), "names more than 99 tracks"},
        {"no-track.toc", "CD_DA\n", "names no track"},
        // TOC tracks whose mode leaves libcdio no sector size to divide by,
        // alone, with an empty data file, and after an audio track.
        {"mode2.toc", "TRACK MODE2\nDATAFILE \"disc.bin\"\n", "gives track 1 the mode MODE2,"},
        {"empty.toc", "TRACK MODE2\nDATAFILE \"empty.bin\"\n", "gives track 1 the mode MODE2,"},
        {"form1.toc", "TRACK MODE2_FORM1\nDATAFILE \"disc.bin\"\n",
         "gives track 1 the mode MODE2_FORM1,"},
        {"form2.toc", "TRACK MODE2_FORM2\nDATAFILE \"disc.bin\"\n",
         "gives track 1 the mode MODE2_FORM2,"},
        {"no-mode.toc", "TRACK\nDATAFILE \"disc.bin\"\n", "gives track 1 no mode"},
        {"audio-data.toc",
         "CD_DA\nTRACK AUDIO\nFILE \"disc.bin\" 0 00:01:00\nTRACK MODE2\nDATAFILE \"disc.bin\"\n",
         "gives track 2 the mode MODE2,"},
        // A track's statement before the first track: libcdio keeps it in
        // front of its track table.
        {"isrc.toc", "ISRC \"ABCDE1234567\"\nTRACK AUDIO\nFILE \"disc.bin\" 0\n",
         "has ISRC before its first track"},
        // Data before audio: libcdio puts both tracks at sector 0.
        {"data-audio.toc",
         "CD_ROM\nTRACK MODE1\nDATAFILE \"disc.bin\"\nTRACK AUDIO\nFILE \"disc.bin\" 0\n",
         "libcdio reads no usable track table"},
        // Cue sheets of more tracks than a disc holds (opened as the sheet
        // and as the data file beside it), numbered other than from 1 up,
        // and of none.
        {"many.cue", CueOfTracks("disc.bin", 120, first), "names more than 99 tracks"},
        {"beside.bin", CueOfTracks("disc.bin", 120, first), "which names more than 99 tracks"},
        {"w.cue", "FILE \"w.bin\" BINARY\nTRACK 99 AUDIO\nINDEX 01 00:00:00\n",
         "numbers track 1 as 99, not 1"},
        {"skip.cue", CueOfTracks("disc.bin", 2, skipsTwo), "numbers track 2 as 03, not 2"},
        {"no-track.cue", "FILE \"disc.bin\" BINARY\n", "names no track"},
    };
    const std::string disc = folder_.ReadHostFile("disc.bin");
    for (const auto& image : damaged) {
        const std::string name = image.name;
        const std::string stem = name.substr(0, name.size() - 4);
        const bool sheet = EndsWith(name, ".cue") || EndsWith(name, ".bin");
        folder_.WriteHostFile(sheet ? stem + ".cue" : name, image.bytes);
        if (sheet) folder_.WriteHostFile(stem + ".bin", disc);
    }
    for (const auto& image : damaged) {
        SCOPED_TRACE(image.name);
        const std::string path = folder_.HostPath(image.name);
        for (const bool named : {false, true}) {
            std::filesystem::remove(folder_.HostPath("error.log"));
            const ChildOpen opened =
                OpenInChild(folder_.Path(), named ? nullptr : image.name, named ? path : "");
            EXPECT_EQ(opened.ended, "exit 0") << (named ? "named by the variable" : "the element");
            EXPECT_EQ(opened.said, "playing 0, error 8, \"Open CD-Audio Device\"");
            const std::string log = folder_.ReadHostFile("error.log");
            EXPECT_NE(log.find("CD image " + path + " not opened: "), std::string::npos) << log;
            EXPECT_NE(log.find(image.why), std::string::npos) << log;
        }
    }
}

// A name that leads to no file of a disc, but to a device that never ends
// or a pipe nobody writes, fails to open without holding the open up.
TEST_F(CdDisc, ImagesThatAreNoFilesFailToOpenWithoutHangingTheOpen) {
    folder_.WriteHostFile("zero.bin", folder_.ReadHostFile("disc.bin"));
    folder_.WriteHostFile("fifo.bin", folder_.ReadHostFile("disc.bin"));
    for (const char* name : {"zero.toc", "zero.cue", "zero.nrg"}) {
        std::filesystem::create_symlink("/dev/zero", folder_.HostPath(name));
    }
    for (const char* name : {"fifo.toc", "fifo.cue"}) {
        ASSERT_EQ(::mkfifo(folder_.HostPath(name).c_str(), 0600), 0) << std::strerror(errno);
    }
    for (const char* name : {"zero.toc", "zero.cue", "zero.nrg", "fifo.toc", "fifo.cue"}) {
        SCOPED_TRACE(name);
        std::filesystem::remove(folder_.HostPath("error.log"));
        const ChildOpen opened = OpenInChild(folder_.Path(), name, "");
        EXPECT_EQ(opened.ended, "exit 0");
        EXPECT_EQ(opened.said, "playing 0, error 8, \"Open CD-Audio Device\"");
        const std::string log = folder_.ReadHostFile("error.log");
        EXPECT_NE(log.find("CD image " + folder_.HostPath(name) + " not opened: it "),
                  std::string::npos)
            << log;
    }
}

// Well-formed images of each kind open and play their first audio track
// sample for sample: track-at-once NRG images under either footer, a
// disc-at-once NER5 image, a TOC of 99 tracks (a full disc) and a cue sheet
// whose data track comes before its audio tracks.
TEST_F(CdDisc, WellFormedImagesPlayTheirFirstAudioTrack) {
    const std::string one = CdTrackSectors(1, 75);
    const std::string two = CdTrackSectors(2, 75);
    folder_.WriteHostFile("mixed.bin", std::string(150 * kCdSectorBytes, 'D') +
                                           std::string(150 * kCdSectorBytes, '\0') + two +
                                           CdTrackSectors(3, 75));
    const struct {
        const char* name;
        std::string bytes;
        uint32_t tracks;
        int firstAudio;       // its number
        std::string sectors;  // what that track holds first
    } images[] = {
        {"tao.nrg", NrgTrackAtOnce({one, two}, false), 2, 1, one},
        {"tao5.nrg", NrgTrackAtOnce({one, two}, true), 2, 1, one},
        {"dao5.nrg", NrgDiscAtOnce({one, two}), 2, 1, one},
        {"full.toc", TocOfTracks(99, folder_.HostPath("disc.bin")), 99, 1,
         one.substr(0, kCdSectorBytes)},
        {"mixed.cue",
         "FILE \"mixed.bin\" BINARY\n"
         "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
         "  TRACK 02 AUDIO\n    INDEX 00 00:02:00\n    INDEX 01 00:04:00\n"
         "  TRACK 03 AUDIO\n    INDEX 01 00:05:00\n",
         3, 2, two},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        folder_.WriteHostFile(image.name, image.bytes);
        if (CdAudio::CdOpen(image.name, image.firstAudio, 1, 1) != 1) {
            ADD_FAILURE() << "not opened: " << Detail();
            continue;
        }
        EXPECT_EQ(StatusOf(MciStatusItem::NumberOfTracks), image.tracks);
        const std::vector<Frame> expected = FramesOf(image.sectors);
        const std::vector<Frame> out = Play(static_cast<int>(expected.size()));
        size_t same = 0;
        while (same < out.size() && same < expected.size() &&
               out[same].left == expected[same].left && out[same].right == expected[same].right) {
            ++same;
        }
        EXPECT_EQ(same, expected.size()) << "the first frame that differs: " << same;
        CdAudio::CdClose();
    }
    // The full disc's last track is its 99th sector.
    ASSERT_EQ(CdAudio::CdOpen("full.toc", 99, 1, 1), 1) << ErrorHandler::GetErrorMessage();
    const std::vector<Frame> last = Play(1);
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last.front().left, 2023);  // disc.bin's sector 98
}

// An image of that name that is no regular file fails to open at once:
// libcdio would wait on a named pipe for its other end.
TEST_F(CdDisc, AnImageThatIsNoRegularFileFailsToOpen) {
    for (const char* name : {"pipe.cue", "pipe.bin", "pipe.toc", "pipe.nrg"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(::mkfifo(folder_.HostPath(name).c_str(), 0644), 0);
        const Deadline deadline(std::string("the opening of ") + name);
        ErrorCode = 0;
        EXPECT_EQ(CdAudio::CdOpen(name, 1, 1, 1), 0);
        EXPECT_EQ(ErrorCode, 8);
        EXPECT_EQ(Detail(), "Open CD-Audio Device");
        EXPECT_EQ(CdAudio::GetCdState().device, kMciNoDevice);
    }
}

// libcdio opens more than the image it is given: the data file beside a cue
// sheet (named after the sheet), the CD-TEXT file a cue sheet names (beside
// the sheet), and the data files a TOC file names (FILE and AUDIOFILE from
// the working folder; DATAFILE looked at beside the sheet, then opened from
// the working folder). Each of them that is missing, a named pipe, a device
// or a folder fails the open at once, and error.log names it; as a regular
// file each lets the image open. The sheets lie in a folder of their own, and
// the same names in the other folder are regular files, so that only the
// file libcdio opens decides. A cue sheet's FILE names nothing libcdio reads.
TEST_F(CdDisc, FilesAnImageNamesFailTheOpenAtOnceUnlessTheyAreRegularFiles) {
    const std::string disc = folder_.ReadHostFile("disc.bin");
    const struct {
        const char* element;
        const char* sheet;  // written into sub/ under the element's name
        const char* named;  // the file libcdio opens, from the working folder
        const char* decoy;  // the same name where libcdio does not open it
        const char* as;     // what error.log calls it
    } images[] = {
        {"sub\\beside.cue", "FILE \"other.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "sub/beside.bin", "beside.bin", "the data file"},
        {"sub\\text.cue",
         "CDTEXTFILE \"text.cdt\"\nFILE \"text.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n",
         "sub/text.cdt", "text.cdt", "the CD-TEXT file"},
        {"sub\\file.toc", "CD_DA\nTRACK AUDIO\nFILE \"file.bin\" 0\n", "file.bin", "sub/file.bin",
         "the data file"},
        {"sub\\audio.toc", "CD_DA\nTRACK AUDIO\nAUDIOFILE \"audio file.bin\" 0\n", "audio file.bin",
         "sub/audio file.bin", "the data file"},
        {"sub\\data.toc", "CD_ROM\nTRACK MODE1\nDATAFILE \"data.bin\"\n", "data.bin",
         "sub/data.bin", "the data file"},
    };
    const struct {
        const char* kind;
        const char* said;  // what error.log says of the file, or nothing when the image opens
    } kinds[] = {
        {"missing", "does not exist"},
        {"pipe", "is a named pipe"},
        {"device", "is a character device"},
        {"folder", "is a folder"},
        {"regular", nullptr},
    };
    folder_.WriteHostFile("sub/text.bin", disc);  // the data file beside text.cue
    for (const auto& image : images) {
        const std::string element = image.element;
        const std::string sheet = "sub/" + element.substr(4);
        folder_.WriteHostFile(sheet, image.sheet);
        folder_.WriteHostFile(image.decoy, disc);
        for (const auto& kind : kinds) {
            SCOPED_TRACE(element + " with " + image.named + " " + kind.kind);
            const std::string named = folder_.HostPath(image.named);
            std::filesystem::remove_all(named);
            if (std::string(kind.kind) == "pipe") {
                ASSERT_EQ(::mkfifo(named.c_str(), 0644), 0) << std::strerror(errno);
            } else if (std::string(kind.kind) == "device") {
                std::filesystem::create_symlink("/dev/zero", named);
            } else if (std::string(kind.kind) == "folder") {
                std::filesystem::create_directory(named);
            } else if (std::string(kind.kind) == "regular") {
                folder_.WriteHostFile(image.named, disc);
            }
            std::filesystem::remove(folder_.HostPath("error.log"));
            const ChildOpen opened = OpenInChild(folder_.Path(), image.element, "");
            EXPECT_EQ(opened.ended, "exit 0");
            const std::string log = folder_.ReadHostFile("error.log");
            if (!kind.said) {
                EXPECT_EQ(opened.said, "playing 1, error 0, \"\", a device open") << log;
                continue;
            }
            EXPECT_EQ(opened.said, "playing 0, error 8, \"Open CD-Audio Device\"");
            const std::string why = std::string(image.as) + " " + named + ", which " + kind.said;
            EXPECT_NE(log.find("CD image " + folder_.HostPath(sheet) + " not opened: it "),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find(why), std::string::npos) << log;
        }
    }
}

// A TOC track that runs past the end of its data file (300 sectors) is
// refused before libcdio reads it: libcdio refuses one whose length alone
// is too long, but keeps its data file open. One that ends at the file's end
// opens. No try leaves a file open.
TEST_F(CdDisc, ATocTrackPastTheEndOfItsDataFileIsRefusedAndLeavesNoFileOpen) {
    const auto openFiles = [] {
        const std::filesystem::directory_iterator fds("/proc/self/fd");
        return std::distance(begin(fds), end(fds));
    };
    const std::string bin = "\"" + folder_.HostPath("disc.bin") + "\"";
    const struct {
        const char* name;
        std::string toc;
        const char* why;  // what error.log says, or nothing when it opens
    } tocs[] = {
        {"long.toc", "CD_DA\nTRACK AUDIO\nFILE " + bin + " 0 00:04:01\n",
         "lets track 1 run past the end of its data file"},
        {"late.toc", "CD_DA\nTRACK AUDIO\nFILE " + bin + " 00:01:00 00:03:01\n",
         "lets track 1 run past the end of its data file"},
        {"after.toc", "CD_DA\nTRACK AUDIO\nFILE " + bin + " 00:04:01\n",
         "lets track 1 run past the end of its data file"},
        {"second.toc",
         "CD_DA\nTRACK AUDIO\nFILE " + bin + " 0 00:01:00\nTRACK AUDIO\nAUDIOFILE " + bin +
             " 00:01:00 00:04:00\n",
         "lets track 2 run past the end of its data file"},
        {"fits.toc",
         "CD_DA\nTRACK AUDIO\nFILE " + bin + " 0 00:01:00\nTRACK AUDIO\nAUDIOFILE " + bin +
             " 00:01:00 00:03:00\n",
         nullptr},
    };
    for (const auto& toc : tocs) {
        SCOPED_TRACE(toc.name);
        folder_.WriteHostFile(toc.name, toc.toc);
        std::filesystem::remove(folder_.HostPath("error.log"));
        const auto filesBefore = openFiles();
        ErrorCode = 0;
        const int playing = CdAudio::CdOpen(toc.name, 1, 1, 1);
        CdAudio::CdClose();
        EXPECT_EQ(openFiles(), filesBefore);
        if (!toc.why) {
            EXPECT_EQ(playing, 1) << Detail();
            continue;
        }
        EXPECT_EQ(playing, 0);
        EXPECT_EQ(Detail(), "Open CD-Audio Device");
        const std::string log = folder_.ReadHostFile("error.log");
        EXPECT_NE(log.find(std::string(toc.why) + " " + folder_.HostPath("disc.bin")),
                  std::string::npos)
            << log;
    }
}

// A BIN/CUE image named in capitals opens by either name: libcdio finds the
// sheet of DISC.BIN as DISC.CUE and the data file of DISC.CUE as DISC.BIN.
TEST_F(CdDisc, AnImageNamedInCapitalsOpensByEitherName) {
    folder_.WriteHostFile("DISC.BIN", CdTrackSectors(3, 75));
    folder_.WriteHostFile("DISC.CUE",
                          "FILE \"DISC.BIN\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    for (const char* name : {"DISC.BIN", "DISC.CUE"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(CdAudio::CdOpen(name, 1, 1, 1), 1) << Detail();
        const std::vector<Frame> first = Play(1);
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first.front().left, 3000);  // DISC.BIN's first sector, not disc.bin's
        CdAudio::CdClose();
    }
}

// The first sector of a track belongs to it and the one before to the track
// before, in the position and track the device reports there and in what
// plays from there.
TEST_F(CdDisc, ATracksFirstSectorBelongsToIt) {
    const std::optional<uint16_t> device = Mci().Open("cdaudio", "disc.cue");
    ASSERT_TRUE(device);
    ASSERT_TRUE(Mci().SetTimeFormatTmsf(*device));
    const struct {
        const char* where;
        uint32_t from;      // where a play starts
        int frames;         // frames played from there
        uint32_t track;     // then the current track,
        uint32_t position;  // the position,
        int16_t next;       // and the marker of the sector that plays next
    } cases[] = {
        {"at track 1's last sector", MakeTmsf(1, 0, 0, 74), 0, 1, MakeTmsf(1, 0, 0, 74), 1074},
        {"played into track 1's last sector", MakeTmsf(1, 0, 0, 73), kSectorFrames, 1,
         MakeTmsf(1, 0, 0, 74), 1074},
        {"at track 2's first sector", MakeTmsf(2), 0, 2, MakeTmsf(2), 2000},
        {"played into track 2's first sector", MakeTmsf(1, 0, 0, 74), kSectorFrames, 2, MakeTmsf(2),
         2000},
        {"played past track 2's first sector", MakeTmsf(2), kSectorFrames, 2, MakeTmsf(2, 0, 0, 1),
         2001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        {
            const Deadline deadline("the play from " + TmsfText(c.from) + " to start");
            ASSERT_TRUE(Mci().Play(*device, window_, c.from, MakeTmsf(3)));
        }
        Play(c.frames);
        EXPECT_EQ(Mci().Status(*device, MciStatusItem::CurrentTrack), c.track);
        EXPECT_EQ(TmsfText(Mci().Status(*device, MciStatusItem::Position)), TmsfText(c.position));
        const std::vector<Frame> next = Play(1);
        ASSERT_EQ(next.size(), 1u);
        EXPECT_EQ(next.front().left, c.next);
    }
    EXPECT_EQ(TmsfText(Mci().Status(*device, MciStatusItem::Position, 2)), TmsfText(MakeTmsf(2)));
}

TEST_F(CdDisc, WithoutTheSoundSystemThereIsNoCd) {
    sound_.StopAll(0);
    EXPECT_EQ(CdAudio::CdOpen("disc.cue", 1, 1, 1), 0);
    EXPECT_EQ(ErrorCode, 8);
    EXPECT_EQ(Detail(), "Open CD-Audio Device");
}

TEST_F(CdDisc, TheCdVolumeScalesTheStream) {
    CdAudio::SetCdVolume(0);
    ASSERT_EQ(CdAudio::CdOpen("disc.cue", 2, 1, 1), 1);
    for (const Frame& f : Play(4410)) ASSERT_EQ(f.left, 0);
    CdAudio::SetCdVolume(255);
    EXPECT_EQ(CdAudio::GetCdVolume(), 255);
}

}  // namespace
