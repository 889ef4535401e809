/*
 * Plays a range of CD tracks a number of times through the MCI layer, keeping all its state in one
 * g_cd shared by every CdAudio object. CdOpen needs the window set first, then opens the device,
 * stores the range and starts it. Each completed pass comes back as a notice to CdNotify, which
 * counts it and either starts the range again or stops.
 */
#include "CdAudio.h"

#include <algorithm>
#include <string>

#include "MciDevices.h"

namespace {

constexpr int kEndless = 255;

CdState g_cd;

bool Fail(int16_t code, const char* detail) {
    ErrorCode = code;
    ErrorHandler::SetErrorMessage(detail);
    return false;
}

}  // namespace

CdAudio::CdAudio() {
    // This clears the window too, so SetCdWindow has to come after construction.
    g_cd = CdState{};
}

CdAudio::~CdAudio() {
    CdClose();
}

void CdAudio::SetCdWindow(WindowHandle window) {
    g_cd.window = window;
}

int CdAudio::CdOpen(const char* element, int first, int count, int plays) {
    if (!g_cd.window) {
        Fail(20, "HWND is missing");
        return g_cd.playing;
    }
    CdClose();
    const std::optional<uint16_t> device = Mci().Open("cdaudio", element ? element : "");
    if (!device) {
        Fail(8, "Open CD-Audio Device");
        return g_cd.playing;
    }
    g_cd.device = *device;
    if (!Mci().SetTimeFormatTmsf(g_cd.device)) {
        // A device that cannot address tracks is of no use; give it back.
        Mci().Close(g_cd.device);
        g_cd.device = kMciNoDevice;
        Fail(8, "Set Time Format");
        return g_cd.playing;
    }
    g_cd.firstTrack = first;
    // The end is the start of the track after the range: first 2 and count 3 give 5, so tracks 2,
    // 3 and 4 play.
    g_cd.endTrack = first + count;
    CdPlay(std::max(plays, 1));
    return g_cd.playing;
}

// Starts the whole range from its first track, even when paused; CdResume is the call that keeps
// the position.
void CdAudio::CdPlay(int plays) {
    if (!g_cd.window) {
        Fail(20, "HWND is missing");
        return;
    }
    if (g_cd.device == kMciNoDevice) return;
    if (g_cd.playing) CdStop();
    if (!Mci().Play(g_cd.device, g_cd.window, MakeTmsf(g_cd.firstTrack), MakeTmsf(g_cd.endTrack))) {
        Fail(20, "Can't start playing");
        return;
    }
    g_cd.playing = 1;
    g_cd.plays = std::max(plays, 1);
    g_cd.paused = -1;
    RouteMciNotices();
}

void CdAudio::CdPause() {
    if (!g_cd.playing || g_cd.paused == 1) return;
    Mci().Pause(g_cd.device);
    g_cd.paused = 1;
}

void CdAudio::CdResume() {
    if (g_cd.paused != 1) return;
    // Resuming keeps the end of the range; without it the rest of the disc
    // would play.
    if (!Mci().Play(g_cd.device, g_cd.window, std::nullopt, MakeTmsf(g_cd.endTrack))) {
        Fail(20, "Can't start resume");
        return;
    }
    g_cd.playing = 1;
    g_cd.paused = -1;
}

void CdAudio::CdStop() {
    if (g_cd.playing) Mci().Stop(g_cd.device);
    g_cd.paused = -1;
    g_cd.playing = 0;
}

void CdAudio::CdClose() {
    if (g_cd.device == kMciNoDevice) return;
    CdStop();
    Mci().Close(g_cd.device);
    g_cd.device = kMciNoDevice;
}

void CdAudio::SetCdVolume(int level) {
    Mci().SetCdAuxVolume(StereoVolumeFromLevel(level));
}

int CdAudio::GetCdVolume() {
    const std::optional<uint32_t> volume = Mci().CdAuxVolume();
    return volume ? LevelFromStereoVolume(*volume) : 0;
}

// Notices for another device, or arriving after a stop, are ignored. With plays at 2, the first
// notice leaves 1 and restarts the range, and the second leaves 0 and stops. An endless count is
// not decremented.
intptr_t CdAudio::CdNotify(WindowHandle, uintptr_t wParam, intptr_t lParam) {
    if (wParam != kMciNotifySuccessful || g_cd.device == kMciNoDevice ||
        static_cast<uint16_t>(lParam) != g_cd.device || !g_cd.playing) {
        return 0;
    }
    if (g_cd.plays != kEndless) --g_cd.plays;
    if (g_cd.plays > 0) {
        CdPlay(g_cd.plays);
    } else {
        CdStop();
    }
    return 0;
}

const CdState& CdAudio::GetCdState() {
    return g_cd;
}
