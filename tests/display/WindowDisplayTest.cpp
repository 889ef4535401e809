// The window and its pages on the headless display: which page is drawn,
// what each present shows, mode switches, the mode list, and the error box
// with the pages kept alive.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DisplayFixture.h"
#include "MouseInput.h"
#include "normhi.h"

namespace {

class WindowDisplay : public NullDisplayTest {
  protected:
    WindowHandle OpenWindowed(int width, int height) {
        WindowRect rect{0, 0, width, height};
        return NormalWin::CreateAppWindow(nullptr, 1, "Tessarion Engine", "Tessarion Engine", "",
                                          &rect, kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
    }
    WindowHandle OpenFullScreen(int width, int height, int surfaceMode = 2) {
        return NormalWin::CreateGameWindow(nullptr, 1, "Tessarion Engine", "Tessarion Engine",
                                           width, height, 16, surfaceMode, nullptr);
    }
    static DrawTargetRecord Target() {
        DrawTargetRecord t;
        svgahi::GetDrawTarget(&t);
        return t;
    }
    // Fills the draw target with a colour and returns the checksum the
    // display must report for it.
    static uint64_t Paint(uint32_t colour) {
        svgahi::ClearScreen(colour);
        DrawTargetRecord t = Target();
        return FrameChecksum({t.address, t.width, t.height, t.pitch, FrameFormat::Xrgb8888});
    }

    NormalWin win_;
};

TEST_F(WindowDisplay, DrawTargetIsNullUntilAWindowOpens) {
    DrawTargetRecord t = Target();
    EXPECT_EQ(t.address, nullptr);
    svgahi::ClearScreen(0x123456);  // must not write anywhere
    svgahi::GfxPrintf(0, 0, -1, -1, "no page");
}

TEST_F(WindowDisplay, WindowedPresentsAlternateBackPagesAndShowEachFinishedPage) {
    ASSERT_NE(OpenWindowed(64, 48), nullptr);
    EXPECT_FALSE(Null().Fullscreen());
    uint64_t opened = Null().PresentCount();  // the window clears and shows itself twice
    EXPECT_EQ(opened, 2u);
    WindowRecord* r = NormalWin::GetWindowRecord();
    ASSERT_EQ(r->surfaceMode, 1);
    const int expectedPages[] = {2, 3, 2, 3};
    uint32_t colour = 0x102030;
    for (int expected : expectedPages) {
        DrawTargetRecord t = Target();
        ASSERT_EQ(svgahi::GetDrawPageIndex(), expected);
        EXPECT_EQ(t.address, r->pages[expected].address);
        EXPECT_EQ(t.width, 64);
        EXPECT_EQ(t.height, 48);
        EXPECT_EQ(t.pitch, 64 * 4);
        uint64_t sum = Paint(colour);
        svgahi::PresentWindowed();
        EXPECT_EQ(Null().LastChecksum(), sum);
        colour += 0x010101;
    }
    EXPECT_EQ(Null().PresentCount(), opened + 4);
    EXPECT_NE(r->pages[2].address, r->pages[3].address);
}

TEST_F(WindowDisplay, FullScreenFlipShowsTheDrawnPageAndAlternates) {
    ASSERT_NE(OpenFullScreen(80, 60), nullptr);
    EXPECT_TRUE(Null().Fullscreen());
    // The run loop sets its mode again at 32 bits.
    ASSERT_EQ(NormalWin::SetDirectDrawMode(80, 60, 32, 0, 2), 1);
    uint64_t before = Null().PresentCount();
    int expected = 2;
    for (uint32_t colour : {0xFF0000u, 0x00FF00u, 0x0000FFu}) {
        ASSERT_EQ(svgahi::GetDrawPageIndex(), expected);
        uint64_t sum = Paint(colour);
        svgahi::FlipFullscreen();
        EXPECT_EQ(Null().LastChecksum(), sum);
        expected = expected == 2 ? 3 : 2;
    }
    EXPECT_EQ(Null().PresentCount(), before + 3);
}

TEST_F(WindowDisplay, FullScreenWithoutBackPagesDrawsIntoTheFlipPage) {
    ASSERT_NE(OpenFullScreen(40, 30, 0), nullptr);
    EXPECT_EQ(svgahi::GetDrawPageIndex(), 1);
    uint64_t sum = Paint(0xABCDEF);
    svgahi::FlipFullscreen();
    EXPECT_EQ(Null().LastChecksum(), sum);
}

TEST_F(WindowDisplay, PackedFramesArePresentedAsThreeBytePixels) {
    ASSERT_NE(OpenWindowed(8, 4), nullptr);
    DrawTargetRecord t = Target();
    // Pack as the engine does for 24-bit runs: rows follow without the pitch.
    for (int i = 0; i < 8 * 4 * 3; ++i) t.address[i] = static_cast<uint8_t>(i);
    svgahi::SetPresentFormat(FrameFormat::Rgb24);
    uint64_t expected = FrameChecksum({t.address, 8, 4, 8 * 3, FrameFormat::Rgb24});
    svgahi::PresentWindowed();
    EXPECT_EQ(Null().LastChecksum(), expected);
    EXPECT_EQ(Null().LastFrameInfo().format, FrameFormat::Rgb24);
    svgahi::SetPresentFormat(FrameFormat::Xrgb8888);
}

TEST_F(WindowDisplay, ModeSwitchGivesPagesOfTheRequestedSize) {
    ASSERT_NE(OpenFullScreen(64, 48), nullptr);
    ASSERT_EQ(NormalWin::SetDirectDrawMode(100, 75, 32, 0, 2), 1);
    DrawTargetRecord t = Target();
    EXPECT_EQ(t.width, 100);
    EXPECT_EQ(t.height, 75);
    EXPECT_EQ(t.pitch, 400);
    EXPECT_EQ(Null().ModeWidth(), 100);
    svgahi::ClearScreen(0x777777);  // the whole page is writable
    int width = 0, height = 0, pitch = 0;
    svgahi::GetScreenSize(&width, &height, &pitch);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(pitch, 400);
}

TEST_F(WindowDisplay, FailedModeSwitchLeavesNoDrawTargetAndAPendingText) {
    ASSERT_NE(OpenFullScreen(64, 48), nullptr);
    Null().FailNextSetMode("no such mode");
    EXPECT_EQ(NormalWin::SetDirectDrawMode(640, 480, 32, 0, 2), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(std::string(NormalWin::PendingError()),
              "Couldn't set Display Mode! \n Generic ERROR!\nno such mode \n ");
    EXPECT_EQ(Target().address, nullptr);
    Null().ScriptBoxAnswers({kBoxCancel});
    NormalWin::ShowPendingError();
    ASSERT_EQ(Null().Boxes().size(), 1u);
    const NullBoxRecord& box = Null().Boxes()[0];
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.buttons, BoxButtons::OkCancel);
    EXPECT_EQ(box.text,
              "Couldn't set Display Mode! \n Generic ERROR!\nno such mode \n \n End Program ??");
    EXPECT_STREQ(NormalWin::PendingError(), "");
    EXPECT_EQ(ErrorCode, 20);  // the code stays for the caller
}

TEST_F(WindowDisplay, UnknownBitDepthIsRefusedWithTheCodeInTheText) {
    ASSERT_NE(OpenFullScreen(64, 48), nullptr);
    EXPECT_EQ(NormalWin::SetDirectDrawMode(64, 48, 12, 0, 2), 0);
    EXPECT_EQ(std::string(NormalWin::PendingError()),
              "Couldn't set Display Mode! \n Unknown Errorcode!!: 88760078\n");
}

TEST_F(WindowDisplay, OkOnTheErrorBoxEndsTheRunButKeepsThePages) {
    MouseInput mouse;
    ASSERT_NE(OpenWindowed(32, 16), nullptr);
    DrawTargetRecord before = Target();
    ASSERT_NE(before.address, nullptr);
    // A failure while the engine draws: the box is answered OK.
    Null().FailNextSetMode();
    NormalWin::SetDirectDrawMode(32, 16, 32, 1, 1);
    Null().ScriptBoxAnswers({kBoxOk});
    NormalWin::ShowPendingError();
    EXPECT_EQ(NormalWin::GetWindowRecord()->window, nullptr);
    EXPECT_FALSE(Null().HasWindow());
    EXPECT_TRUE(QuitRequested());
    // The memory the engine held is still there to write (the sanitizer
    // build checks this).
    std::memset(before.address, 0x5A, static_cast<size_t>(before.pitch) * before.height);
    PumpWindowMessages();
    KeyRecord keys;
    MouseInput::GetKeyRecord(&keys);
    EXPECT_EQ(keys.key, 27);
}

TEST_F(WindowDisplay, ClosingTheWindowSetsQuitAndQueuesEscOnce) {
    MouseInput mouse;
    ASSERT_NE(OpenWindowed(32, 16), nullptr);
    DrawTargetRecord t = Target();
    Null().ScheduleClose(0);
    Null().ScheduleClose(0);  // the host may report a close twice
    PumpWindowMessages();
    EXPECT_TRUE(QuitRequested());
    KeyRecord keys;
    MouseInput::GetKeyRecord(&keys);
    EXPECT_EQ(keys.key, 27);
    EXPECT_EQ(PendingWindowMessages(), 0u);
    // Still a window with its pages: the engine finishes the frame.
    EXPECT_TRUE(Null().HasWindow());
    EXPECT_EQ(Target().address, t.address);
    svgahi::ClearScreen(1);
    svgahi::PresentWindowed();
}

TEST_F(WindowDisplay, WindowThatCannotOpenShowsOneBoxAndReturnsNoWindow) {
    Null().FailNextOpen("no display");
    EXPECT_EQ(OpenWindowed(64, 48), nullptr);
    EXPECT_EQ(ErrorCode, 20);
    ASSERT_EQ(Null().Boxes().size(), 1u);
    EXPECT_EQ(Null().Boxes()[0].text, "Main Window Init Failed \n no display \n \n End Program ??");
    EXPECT_EQ(Target().address, nullptr);

    Null().FailNextOpen("no display");
    EXPECT_EQ(OpenFullScreen(64, 48), nullptr);
    EXPECT_EQ(Null().Boxes().size(), 2u);
}

TEST_F(WindowDisplay, UnknownVideoSettingFailsInsteadOfPickingADisplay) {
    SetVideoBackend(MakeVideoBackend("vga"));
    EXPECT_EQ(OpenWindowed(64, 48), nullptr);
    EXPECT_NE(Video().LastError().find("TESSARION_VIDEO"), std::string::npos);
}

TEST_F(WindowDisplay, ModeListFilterKeepsTheFirstHundredInOrder) {
    std::vector<DisplayModeInfo> modes;
    for (int i = 0; i < 150; ++i) {
        modes.push_back({100 + i, 100, 16});
        modes.push_back({100 + i, 200, 32});
    }
    Null().SetModes(modes);
    GpxModeList* list = NormalWin::GetGpxModes(16);
    ASSERT_EQ(list->count, 100);
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(list->modes[i].width, 100 + i);
        EXPECT_EQ(list->modes[i].bitsPerPixel, 16);
    }
    list = NormalWin::GetGpxModes(nullptr, 0);
    ASSERT_EQ(list->count, 100);
    EXPECT_EQ(list->modes[1].bitsPerPixel, 32);
    Null().SetModes({{640, 480, 32}, {800, 600, 32}});
    EXPECT_EQ(NormalWin::GetGpxModes(16)->count, 0);
    EXPECT_EQ(NormalWin::GetGpxModes(32)->count, 2);
}

TEST_F(WindowDisplay, DeviceNumbersOutsideTheTableMeanDeviceZero) {
    EXPECT_EQ(NormalWin::GetDeviceCount(), 1);
    NormalWin::SelectDevice(7);
    EXPECT_EQ(NormalWin::GetSelectedDevice(), 0);
    DeviceRecord device;
    NormalWin::GetDeviceRecord(&device, 3);
    EXPECT_STREQ(device.driverName, "null");
}

TEST_F(WindowDisplay, ResultTexts) {
    struct Case {
        uint32_t result;
        const char* text;
    };
    const Case cases[] = {
        {0x80004005, "Generic ERROR!\n"},
        {0x887601C2, "Surface lost!!!\n"},
        {0x8876026C, "Devicekontext exists !!!\n"},
        {0x12345678, "Unknown Errorcode!!: 12345678\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(svgahi::DDErrorText(c.result), c.text);
    char small[8];
    EXPECT_EQ(svgahi::DDErrorText(small, sizeof small, 0x80004005), 7);
    EXPECT_STREQ(small, "Generic");
}

TEST_F(WindowDisplay, PlatformBoxesGoThroughTheDisplay) {
    ErrorHandler::WinInfoMsg("Memory Limit exceeded with %lu byte!", 10ul);
    ASSERT_EQ(Null().Boxes().size(), 1u);
    EXPECT_EQ(Null().Boxes()[0].text, "Memory Limit exceeded with 10 byte!");
    EXPECT_EQ(Null().Boxes()[0].caption, "INFO");
    EXPECT_EQ(Null().Boxes()[0].buttons, BoxButtons::Ok);
}

TEST_F(WindowDisplay, ClearAllPagesFillsEveryPageAndKeepsTheTarget) {
    ASSERT_NE(OpenFullScreen(16, 8), nullptr);
    DrawTargetRecord t = Target();
    svgahi::ClearAllPages(0x00ABCDEF);
    WindowRecord* r = NormalWin::GetWindowRecord();
    for (int page = 0; page < 4; ++page) {
        uint32_t first;
        std::memcpy(&first, r->pages[page].address, 4);
        EXPECT_EQ(first, 0x00ABCDEFu) << page;
    }
    EXPECT_EQ(Target().address, t.address);
}

}  // namespace
