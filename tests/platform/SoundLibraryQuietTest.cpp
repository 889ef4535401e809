#include <gtest/gtest.h>

#include <string>

#include "PlatformTestSupport.h"
#include "SoundLibraryQuiet.h"

// Without a sound device every open fails; error.log says so once, and the
// quieting of the sound library is harmless whether or not it is installed.
TEST_F(PlatformTest, NoSoundDeviceIsNotedOnceInErrorLog) {
    QuietSoundLibrary();
    QuietSoundLibrary();
    EXPECT_TRUE(NoteNoSoundDevice("ALSA: Couldn't open audio device"));
    EXPECT_FALSE(NoteNoSoundDevice("again"));
    const std::string log = dir_.ReadHostFile("error.log");
    EXPECT_NE(log.find("No sound device found (ALSA: Couldn't open audio device)"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("again"), std::string::npos);
    EXPECT_TRUE(RecordedBoxes().empty());
}
