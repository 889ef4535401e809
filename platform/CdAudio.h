#pragma once
// Audio-CD playback: a range of tracks played a number of times (255 =
// endless), paused, resumed and stopped, with the completion notices of the
// device sent to the owner window, and the volume of the CD output. The
// state is process-wide; the owner window is given by the sound system's
// start-up.
//
// Failures: 20 with "HWND is missing" without a window, "Can't start
// playing" and "Can't start resume"; 8 with "Open CD-Audio Device" and "Set
// Time Format" when the device cannot be opened (no drive or disc image,
// or the sound system, which plays the disc, not started; MciDevices.h).

#include <cstdint>

#include "ErrorHandler.h"
#include "WindowMessages.h"

struct CdState {
    uint16_t device = 0xFFFF;  // 0xFFFF = not open
    int32_t plays = 0;         // remaining plays; 255 = endless
    int16_t paused = -1;       // 1 paused, -1 not
    int32_t firstTrack = 0;
    int32_t endTrack = 0;
    int16_t playing = 0;
    WindowHandle window = nullptr;
};

class CdAudio : public ErrorHandler {
  public:
    CdAudio();
    ~CdAudio();
    CdAudio(const CdAudio&) = delete;
    CdAudio& operator=(const CdAudio&) = delete;

    static void SetCdWindow(WindowHandle window);
    // Opens the CD device (on `element`, a drive, when given) and plays
    // `count` tracks from `first`; returns the playing flag.
    static int CdOpen(const char* element, int first, int count, int plays);
    static void CdPlay(int plays);
    static void CdPause();
    static void CdResume();
    static void CdStop();
    static void CdClose();
    // 0-255 on the CD's auxiliary output, when there is one.
    static void SetCdVolume(int level);
    static int GetCdVolume();
    // MM_MCINOTIFY: wParam = notice flag, lParam = device id.
    static intptr_t CdNotify(WindowHandle window, uintptr_t wParam, intptr_t lParam);

    static const CdState& GetCdState();
};
