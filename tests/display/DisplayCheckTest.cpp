#include <gtest/gtest.h>

#include "DisplayCheck.h"

TEST(DisplayCheck, OnlyAnInvisibleDriverNobodyAskedForMeansNoDisplay) {
    const struct {
        const char* current;
        const char* requested;
        bool noDisplay;
    } cases[] = {
        {"offscreen", nullptr, true},  // SDL's silent fallback over ssh
        {"dummy", "", true},
        {"evdev", nullptr, true},
        {"offscreen", "offscreen", false},  // headless on purpose
        {"dummy", "dummy", false},
        {"x11", nullptr, false},
        {"wayland", nullptr, false},
        {"KMSDRM", nullptr, false},
        {nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NoDisplayReached(c.current, c.requested), c.noDisplay)
            << (c.current ? c.current : "(none)") << " / "
            << (c.requested ? c.requested : "(none)");
    }
}
