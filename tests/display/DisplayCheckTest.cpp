/*
 * Checks two display questions through tables of inputs and expected answers: whether a video
 * driver amounts to no display, and whether a Wayland display answers. The second needs real
 * sockets, so a helper binds them in a temporary folder, one listening and one closed before the
 * cases run.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "DisplayCheck.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

TEST(DisplayCheck, OnlyAnInvisibleDriverNobodyAskedForMeansNoDisplay) {
    const struct {
        const char* current;
        // The request decides for an invisible driver: "offscreen" with null expects true,
        // "offscreen" with "offscreen" expects false. A visible driver such as "x11" expects false
        // even with null.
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

namespace {

// A local socket at `path`; listening as a compositor's does, or left behind
// by one that ended. The descriptor is the caller's to close.
int CompositorSocket(const std::string& path, bool listening) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return -1;
    // Nobody accepts here; for a listening Unix stream socket the kernel completes a connect while
    // the queue has room.
    if (listening) ::listen(fd, 1);
    return fd;
}

}  // namespace

TEST(DisplayCheck, AWaylandDisplayAnswersWhereItsCompositorListens) {
    TempFolder folder;
    const int live = CompositorSocket(folder.HostPath("wayland-live"), true);
    // Closing a bound Unix socket leaves its file in the folder, so this case differs from
    // "wayland-none", where no file exists.
    const int ended = CompositorSocket(folder.HostPath("wayland-ended"), false);
    ASSERT_GE(live, 0);
    ASSERT_GE(ended, 0);
    ::close(ended);
    ScopedEnvironment handedOver("WAYLAND_SOCKET", "");
    // Named because the table keeps only its c_str() pointer, which must stay valid until the loop
    // ends.
    const std::string livePath = folder.HostPath("wayland-live");
    const struct {
        const char* name;
        const char* runtimeFolder;
        bool answers;
    } cases[] = {
        {"wayland-live", folder.Path().c_str(), true},
        {livePath.c_str(), "", true},  // a full path needs no runtime folder
        {"wayland-live", "", false},
        {"wayland-ended", folder.Path().c_str(), false},
        {"wayland-none", folder.Path().c_str(), false},
        {nullptr, folder.Path().c_str(), false},  // "wayland-0"
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(none)") + " in \"" + c.runtimeFolder + "\"");
        ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtimeFolder);
        EXPECT_EQ(WaylandDisplayAnswers(c.name), c.answers);
    }
    ::close(live);
}
