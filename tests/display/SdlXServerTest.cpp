// The SDL display on a private X server, read back from the server itself:
// the icon the full-screen window carries, and the desktop's mode as the
// pixel-format check reads it.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DisplayFixture.h"
#include "PrivateXServer.h"
#include "ScopedEnvironment.h"
#include "SdlBackend.h"
#include "normhi.h"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using namespace xtest;

constexpr const char* kTitle = "Tessarion Engine";

// _NET_WM_ICON of the top-level window named `title` (width, height, then
// the pixels 0xAARRGGBB; empty when it has no icon), or nothing while the
// server knows no such window.
std::optional<std::vector<unsigned long>> IconProperty(Display* x, const char* title) {
    Window root = DefaultRootWindow(x), parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, root, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<std::vector<unsigned long>> icon;
    const Atom property = XInternAtom(x, "_NET_WM_ICON", False);
    for (unsigned int i = 0; i < count && !icon; ++i) {
        char* name = nullptr;
        if (!XFetchName(x, children[i], &name) || !name) continue;
        const bool ours = std::string(name) == title;
        XFree(name);
        if (!ours) continue;
        icon.emplace();
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(x, children[i], property, 0, 1 << 16, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data) {
            // Xlib hands 32-bit items over as longs, sign-extended.
            const auto* values = reinterpret_cast<const long*>(data);
            for (unsigned long k = 0; format == 32 && k < items; ++k) {
                icon->push_back(static_cast<unsigned long>(values[k]) & 0xFFFFFFFFul);
            }
            XFree(data);
        }
    }
    if (children) XFree(children);
    return icon;
}

// Waits for the server to know the window; its icon, or nothing in time.
std::optional<std::vector<unsigned long>> WaitForIcon(const std::string& display) {
    Display* x = XOpenDisplay(display.c_str());
    if (!x) return std::nullopt;
    std::optional<std::vector<unsigned long>> icon;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!(icon = IconProperty(x, kTitle)) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XCloseDisplay(x);
    return icon;
}

TEST(SdlOnXServer, FullScreenWindowCarriesItsIconOnATrueColourDesktop) {
    if (!OnPath("Xvfb")) {
        GTEST_SKIP() << "no X server: Xvfb is not installed (Debian package xvfb)";
    }
    PrivateXServer server;  // 24 bits deep, four bytes a pixel
    ASSERT_EQ(server.Failure(), "");
    TempFolder folder;
    const ScopedEnvironment display("DISPLAY", server.Display().c_str());
    const ScopedEnvironment driver("SDL_VIDEODRIVER", "x11");
    SetVideoBackend(std::make_unique<SdlBackend>());
    {
        NormalWin win;
        DisplayModeInfo desktop;
        ASSERT_TRUE(Video().DesktopMode(desktop)) << Video().LastError();
        EXPECT_EQ(desktop.bitsPerPixel, 32);
        EXPECT_EQ(NormalWin::CheckDesktopPixelFormat(), 1) << NormalWin::PendingError();

        const std::vector<uint8_t> picture =
            Picture565(3, 2, {0xF800, 0x0000, 0x07E0, 0x001F, 0xFFFF, 0x0001});
        ASSERT_NE(
            NormalWin::CreateGameWindow(nullptr, 1, kTitle, kTitle, 64, 48, 16, 2,
                                        reinterpret_cast<const PictureHeader*>(picture.data())),
            nullptr)
            << Video().LastError();
        EXPECT_EQ(WaitForIcon(server.Display()),
                  (std::vector<unsigned long>{3, 2, 0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF0000FF,
                                              0xFFFFFFFF, 0xFF000008}));
        NormalWin::DestroyMainWindow();

        const WindowRect rect{0, 0, 64, 48};
        ASSERT_NE(NormalWin::CreateAppWindow(nullptr, 1, kTitle, kTitle, "", &rect,
                                             kWsPopup | kWsThickFrame, 0, nullptr, nullptr),
                  nullptr);
        EXPECT_EQ(WaitForIcon(server.Display()), std::vector<unsigned long>{})
            << "a window keeps the platform's icon";
    }
    SetVideoBackend(nullptr);
}

}  // namespace
