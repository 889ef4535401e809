// Audio CDs on the host media layer: a BIN/CUE image of two tone tracks
// made here plays through the sound system's stream channel, on the manual
// audio device, with positions and lengths in the device's time formats,
// pause and resume, and the completion notice that ends CdAudio's play;
// damaged images fail to open as missing ones do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "CdAudio.h"
#include "MciDevices.h"
#include "ScopedEnvironment.h"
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

// An NRG image's chunk: its id, a 32-bit big-endian length and the data.
std::string NrgChunk(const char* id, uint32_t length, const std::string& data = "") {
    std::string out(id, 4);
    PutBig(out, length, 4);
    return out + data;
}
// The footers: where the chunk list starts, in 32 or 64 bits.
std::string NeroFooter(uint32_t list) {
    std::string out = "NERO";
    PutBig(out, list, 4);
    return out;
}
std::string Ner5Footer(uint64_t list) {
    std::string out = "NER5";
    PutBig(out, static_cast<uint32_t>(list >> 32), 4);
    PutBig(out, static_cast<uint32_t>(list), 4);
    return out;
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

// Images that take libcdio's readers down, by a crash, an abort or a read
// that never ends, fail to open as a missing image does, named as the
// element or by the variable; a TOC of 99 tracks, a full disc, opens.
TEST_F(CdDisc, DamagedImagesFailToOpenWithTheDevicesError) {
    const struct {
        const char* name;
        std::string bytes;
    } damaged[] = {
        // Chunks longer than the file, under either footer.
        {"cues.nrg", std::string("CUES\x7f\xff\xff\xf0\0\0\0\0\0\0\0\0NERO\0\0\0\0", 24)},
        {"cuex.nrg", NrgChunk("CUEX", 0x7ffffff0, std::string(8, '\0')) + Ner5Footer(0)},
        {"sinf.nrg", NrgChunk("SINF", 0xfffffff0) + NeroFooter(0)},
        // Chunks that fit, with what libcdio cannot read.
        {"short-cues.nrg", NrgChunk("CUES", 4, std::string(4, '\0')) + NeroFooter(0)},
        {"cd-text.nrg", NrgChunk("CDTX", 0) + NrgChunk("END!", 0) + NeroFooter(0)},
        // More tracks than a disc holds, plainly and behind comment markers
        // on lines so long that libcdio reads them in pieces.
        {"tracks.toc", TocOfTracks(120, folder_.HostPath("disc.bin"))},
        {"commented.toc",
         TocOfTracks(120, folder_.HostPath("disc.bin"), "//" + std::string(509, ' '))},
    };
    for (const auto& image : damaged) {
        SCOPED_TRACE(image.name);
        folder_.WriteHostFile(image.name, image.bytes);
        const Deadline deadline(std::string("the opening of ") + image.name);
        ErrorCode = 0;
        EXPECT_EQ(CdAudio::CdOpen(image.name, 1, 1, 1), 0);
        EXPECT_EQ(ErrorCode, 8);
        EXPECT_EQ(Detail(), "Open CD-Audio Device");
        const ScopedEnvironment named("TESSARION_CD_DEVICE", folder_.HostPath(image.name).c_str());
        ErrorCode = 0;
        EXPECT_EQ(CdAudio::CdOpen(nullptr, 1, 1, 1), 0);
        EXPECT_EQ(ErrorCode, 8);
        EXPECT_EQ(Detail(), "Open CD-Audio Device");
        EXPECT_EQ(CdAudio::GetCdState().device, kMciNoDevice);
    }
    folder_.WriteHostFile("full.toc", TocOfTracks(99, folder_.HostPath("disc.bin")));
    ASSERT_EQ(CdAudio::CdOpen("full.toc", 99, 1, 1), 1) << ErrorHandler::GetErrorMessage();
    EXPECT_EQ(StatusOf(MciStatusItem::NumberOfTracks), 99u);
    const std::vector<Frame> first = Play(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first.front().left, 2023);  // disc.bin's sector 98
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
