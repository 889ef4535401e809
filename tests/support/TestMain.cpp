// Test entry: every test runs headless unless the caller says otherwise, and
// none inherits the caller's scripted input, frame dumps, traces, fixed date,
// auto-close or CD device: the tests that need one of these set it
// themselves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("TESSARION_VIDEO", "null", 0);
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const char* name :
         {"TESSARION_NULL_EVENTS", "TESSARION_NULL_FRAMES", "TESSARION_NULL_FRAMES_EVERY",
          "TESSARION_PLATFORM_TRACE", "TESSARION_DATE", "TESSARION_BROWSER_AUTOCLOSE_MS",
          "TESSARION_CD_DEVICE"})
        unsetenv(name);
    ::testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
