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

// Fixture for a window on the headless display. The tests drive svgahi and NormalWin through
// static calls, so the helpers look up the window record and draw target afresh at each use: a
// present or a mode switch can change which page is drawn and where its memory lies.
class WindowDisplay : public NullDisplayTest {
  protected:
    // The rectangle starts at 0, 0, so its right and bottom edges equal the wanted width and
    // height. A failed open comes back as nullptr, which callers check before they touch a page.
    WindowHandle OpenWindowed(int width, int height) {
        WindowRect rect{0, 0, width, height};
        return NormalWin::CreateAppWindow(nullptr, 1, "Tessarion Engine", "Tessarion Engine", "",
                                          &rect, kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
    }
    // Surface mode 2 gives drawing the two back pages, 2 and 3; with 0 drawing goes straight to
    // page 1. The window opens at 16 bits, yet the tests read its pages as 32-bit pixels.
    WindowHandle OpenFullScreen(int width, int height, int surfaceMode = 2,
                                const PictureHeader* icon = nullptr) {
        return NormalWin::CreateGameWindow(nullptr, 1, "Tessarion Engine", "Tessarion Engine",
                                           width, height, 16, surfaceMode, icon);
    }
    // Returns a copy, which goes on describing the page that was current at the call. Take a new
    // one after a present or a mode switch to see where drawing goes next.
    static DrawTargetRecord Target() {
        DrawTargetRecord t;
        svgahi::GetDrawTarget(&t);
        return t;
    }
    // Fills the draw target with a colour and returns the checksum the
    // display must report for it.
    static uint64_t Paint(uint32_t colour) {
        svgahi::ClearScreen(colour);
        // The checksum has to be taken before the present, because presenting moves the draw
        // target to the other back page. It assumes 32-bit pixels, so it does not fit a packed
        // 24-bit frame.
        DrawTargetRecord t = Target();
        return FrameChecksum({t.address, t.width, t.height, t.pitch, FrameFormat::Xrgb8888});
    }

    // A pixel of one of the window's pages, by page number 0-3.
    static uint32_t& PagePixel(int page, int x, int y) {
        // Nothing checks page, x or y, and a window must be open, since the surface pointer is
        // used directly.
        const PageSurface* surface = NormalWin::GetWindowRecord()->surfaces[page];
        // The pitch counts bytes, so the row offset is added to the byte pointer before the cast;
        // x then steps in whole pixels. On an 8-pixel page with a pitch of 32, pixel (1, 2) lies
        // at byte 2 * 32 + 4 = 68.
        return reinterpret_cast<uint32_t*>(surface->memory + y * surface->pitch)[x];
    }
    static void FillPage(int page, uint32_t colour) {
        const PageSurface* surface = NormalWin::GetWindowRecord()->surfaces[page];
        for (int y = 0; y < surface->height; ++y) {
            for (int x = 0; x < surface->width; ++x) PagePixel(page, x, y) = colour;
        }
    }
    // Compares the full 32 bits, so a pixel with the same colour but a different top byte is not
    // counted.
    static int CountOnPage(int page, uint32_t colour) {
        const PageSurface* surface = NormalWin::GetWindowRecord()->surfaces[page];
        int count = 0;
        for (int y = 0; y < surface->height; ++y) {
            for (int x = 0; x < surface->width; ++x) count += PagePixel(page, x, y) == colour;
        }
        return count;
    }
    // Sums the page as it stands now, to be compared with what the display last received.
    static uint64_t PageChecksum(int page) {
        const PageSurface* surface = NormalWin::GetWindowRecord()->surfaces[page];
        return FrameChecksum({surface->memory, surface->width, surface->height, surface->pitch,
                              FrameFormat::Xrgb8888});
    }

    NormalWin win_;
};

// The two drawing calls have no expectation of their own: the test passes if they return without
// touching memory through the null address.
TEST_F(WindowDisplay, DrawTargetIsNullUntilAWindowOpens) {
    DrawTargetRecord t = Target();
    EXPECT_EQ(t.address, nullptr);
    svgahi::ClearScreen(0x123456);  // must not write anywhere
    svgahi::GfxPrintf(0, 0, -1, -1, "no page");
}

TEST_F(WindowDisplay, WindowedPresentsAlternateBackPagesAndShowEachFinishedPage) {
    ASSERT_NE(OpenWindowed(64, 48), nullptr);
    EXPECT_FALSE(Null().Fullscreen());
    // Later counts are measured from here, so the presents made while opening do not disturb them.
    uint64_t opened = Null().PresentCount();  // the window clears and shows itself twice
    EXPECT_EQ(opened, 2u);
    WindowRecord* r = NormalWin::GetWindowRecord();
    ASSERT_EQ(r->surfaceMode, 1);
    // Drawing starts on page 2 and changes page with each present, so four rounds use both back
    // pages twice.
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
        // A new colour each round gives each frame its own checksum; showing the previous page
        // again would then be noticed.
        colour += 0x010101;
    }
    EXPECT_EQ(Null().PresentCount(), opened + 4);
    // Two page numbers sharing the same memory would pass the checks in the loop, so the addresses
    // are compared as well.
    EXPECT_NE(r->pages[2].address, r->pages[3].address);
}

TEST_F(WindowDisplay, FullScreenFlipShowsTheDrawnPageAndAlternates) {
    ASSERT_NE(OpenFullScreen(80, 60), nullptr);
    EXPECT_TRUE(Null().Fullscreen());
    // The run loop sets its mode again at 32 bits.
    ASSERT_EQ(NormalWin::SetDirectDrawMode(80, 60, 32, 0, 2), 1);
    // Read after the mode switch, so presents made by opening or switching do not count towards
    // the three flips.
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

// With surface mode 0 there is no page to alternate with: what is painted on page 1 is what the
// flip shows.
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
    // A packed row takes 8 * 3 = 24 bytes although the page's pitch is 32, so the display has to
    // step by 24 to get the same sum.
    uint64_t expected = FrameChecksum({t.address, 8, 4, 8 * 3, FrameFormat::Rgb24});
    svgahi::PresentWindowed();
    EXPECT_EQ(Null().LastChecksum(), expected);
    EXPECT_EQ(Null().LastFrameInfo().format, FrameFormat::Rgb24);
    // Puts back the format that Paint and PageChecksum assume.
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
    // A page still sized for 64 x 48 would be overrun here, as the clear covers 100 x 75 pixels.
    svgahi::ClearScreen(0x777777);  // the whole page is writable
    int width = 0, height = 0, pitch = 0;
    svgahi::GetScreenSize(&width, &height, &pitch);
    EXPECT_EQ(width, 100);
    EXPECT_EQ(pitch, 400);
}

TEST_F(WindowDisplay, FailedModeSwitchLeavesNoDrawTargetAndAPendingText) {
    ASSERT_NE(OpenFullScreen(64, 48), nullptr);
    // Makes the next mode switch fail with this reason, which must turn up as the last part of the
    // pending text.
    Null().FailNextSetMode("no such mode");
    EXPECT_EQ(NormalWin::SetDirectDrawMode(640, 480, 32, 0, 2), 0);
    EXPECT_EQ(ErrorCode, 20);
    EXPECT_EQ(std::string(NormalWin::PendingError()),
              "Couldn't set Display Mode! \n Generic ERROR!\nno such mode \n ");
    // The failed switch also gives up the 64 x 48 pages, so drawing has no target until a later
    // switch or open succeeds.
    EXPECT_EQ(Target().address, nullptr);
    Null().ScriptBoxAnswers({kBoxCancel});
    NormalWin::ShowPendingError();
    ASSERT_EQ(Null().Boxes().size(), 1u);
    const NullBoxRecord& box = Null().Boxes()[0];
    EXPECT_EQ(box.caption, "ERROR");
    EXPECT_EQ(box.buttons, BoxButtons::OkCancel);
    // The box shows the pending text with the question added. Showing it empties the pending text
    // but leaves ErrorCode alone.
    EXPECT_EQ(box.text,
              "Couldn't set Display Mode! \n Generic ERROR!\nno such mode \n \n End Program ??");
    EXPECT_STREQ(NormalWin::PendingError(), "");
    EXPECT_EQ(ErrorCode, 20);  // the code stays for the caller
}

TEST_F(WindowDisplay, UnknownBitDepthIsRefusedWithTheCodeInTheText) {
    ASSERT_NE(OpenFullScreen(64, 48), nullptr);
    // 12 bits is no depth the switch accepts. The result has no text of its own, so it appears as
    // eight hexadecimal digits, as in the last case of ResultTexts.
    EXPECT_EQ(NormalWin::SetDirectDrawMode(64, 48, 12, 0, 2), 0);
    EXPECT_EQ(std::string(NormalWin::PendingError()),
              "Couldn't set Display Mode! \n Unknown Errorcode!!: 88760078\n");
}

TEST_F(WindowDisplay, OkOnTheErrorBoxEndsTheRunButKeepsThePages) {
    // Lets the test read back the key that ending the run puts in the queue.
    MouseInput mouse;
    ASSERT_NE(OpenWindowed(32, 16), nullptr);
    // Kept from before the failure, because afterwards the window record no longer leads to a
    // window while the engine may still hold this address.
    DrawTargetRecord before = Target();
    ASSERT_NE(before.address, nullptr);
    // A failure while the engine draws: the box is answered OK.
    Null().FailNextSetMode();
    // The return value is not needed; the call is there to leave a pending error for the box to
    // show.
    NormalWin::SetDirectDrawMode(32, 16, 32, 1, 1);
    Null().ScriptBoxAnswers({kBoxOk});
    NormalWin::ShowPendingError();
    EXPECT_EQ(NormalWin::GetWindowRecord()->window, nullptr);
    EXPECT_FALSE(Null().HasWindow());
    EXPECT_TRUE(QuitRequested());
    // The memory the engine held is still there to write (the sanitizer
    // build checks this).
    std::memset(before.address, 0x5A, static_cast<size_t>(before.pitch) * before.height);
    // The key reaches the key record by way of the window messages, so they are pumped before it
    // is read. 27 is the Esc code.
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
    // With the Esc read, nothing may be left waiting: the second close must not have queued
    // another message.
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
    // The test never calls ShowPendingError, so the failed open has to bring up the box itself.
    ASSERT_EQ(Null().Boxes().size(), 1u);
    EXPECT_EQ(Null().Boxes()[0].text, "Main Window Init Failed \n no display \n \n End Program ??");
    EXPECT_EQ(Target().address, nullptr);

    Null().FailNextOpen("no display");
    EXPECT_EQ(OpenFullScreen(64, 48), nullptr);
    // One box for each failed open, whether windowed or full screen.
    EXPECT_EQ(Null().Boxes().size(), 2u);
}

TEST_F(WindowDisplay, UnknownVideoSettingFailsInsteadOfPickingADisplay) {
    // Replaces the headless display for this test, so the checks below go through Video() and not
    // Null().
    SetVideoBackend(MakeVideoBackend("vga"));
    EXPECT_EQ(OpenWindowed(64, 48), nullptr);
    EXPECT_NE(Video().LastError().find("TESSARION_VIDEO"), std::string::npos);
    EXPECT_EQ(NormalWin::CheckDesktopPixelFormat(), 0) << "no desktop to read either";
    EXPECT_STREQ(NormalWin::PendingError(), "No valid Screenmode found!");
}

TEST_F(WindowDisplay, ModeListFilterKeepsTheFirstHundredInOrder) {
    std::vector<DisplayModeInfo> modes;
    // The depths alternate, 300 modes in all, with 150 matching each filter. That is more than the
    // list's 100 places, so both the filter and the cut are tested.
    for (int i = 0; i < 150; ++i) {
        modes.push_back({100 + i, 100, 16});
        modes.push_back({100 + i, 200, 32});
    }
    Null().SetModes(modes);
    GpxModeList* list = NormalWin::GetGpxModes(16);
    ASSERT_EQ(list->count, 100);
    for (int i = 0; i < 100; ++i) {
        // The places are filled by matching modes in order, so entry i is the i-th 16-bit mode,
        // with widths from 100 to 199.
        EXPECT_EQ(list->modes[i].width, 100 + i);
        EXPECT_EQ(list->modes[i].bitsPerPixel, 16);
    }
    // Without a filter both depths come through in the order given, so entry 1 is the 32-bit mode
    // that was added second.
    list = NormalWin::GetGpxModes(nullptr, 0);
    ASSERT_EQ(list->count, 100);
    EXPECT_EQ(list->modes[1].bitsPerPixel, 32);
    Null().SetModes({{640, 480, 32}, {800, 600, 32}});
    EXPECT_EQ(NormalWin::GetGpxModes(16)->count, 0);
    EXPECT_EQ(NormalWin::GetGpxModes(32)->count, 2);
}

// With one device, 7 and 3 are both out of range, and both fall back to device 0 without an error.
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
    // The text is cut to fit: eight bytes hold seven characters and the terminator, and the return
    // value counts the characters without it.
    EXPECT_EQ(svgahi::DDErrorText(small, sizeof small, 0x80004005), 7);
    EXPECT_STREQ(small, "Generic");
}

TEST_F(WindowDisplay, PlatformBoxesGoThroughTheDisplay) {
    // The number is already formatted into the text when the display receives the box.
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
        // The first pixel of each page stands for the whole page here.
        std::memcpy(&first, r->pages[page].address, 4);
        EXPECT_EQ(first, 0x00ABCDEFu) << page;
    }
    // Clearing visits the other pages too, but must leave drawing on the page it was on.
    EXPECT_EQ(Target().address, t.address);
}

TEST_F(WindowDisplay, FullScreenWindowCarriesItsIconAndAnAppWindowTheDefault) {
    // Texel 0 is transparent; the others become opaque 0xAARRGGBB.
    const std::vector<uint8_t> picture =
        Picture565(3, 2, {0xF800, 0x0000, 0x07E0, 0x001F, 0xFFFF, 0x0001});
    ASSERT_NE(OpenFullScreen(64, 48, 2, reinterpret_cast<const PictureHeader*>(picture.data())),
              nullptr);
    const WindowIcon& icon = Null().Window().icon;
    EXPECT_EQ(icon.width, 3);
    EXPECT_EQ(icon.height, 2);
    // Five-bit channels are widened to the full range: 31 becomes 255, where a plain shift by
    // three would stop at 248. The last texel, 0x0001, has blue 1, which becomes 8.
    EXPECT_EQ(icon.pixels, (std::vector<uint32_t>{0xFFFF0000, 0x00000000, 0xFF00FF00, 0xFF0000FF,
                                                  0xFFFFFFFF, 0xFF000008}));
    ASSERT_NE(OpenWindowed(64, 48), nullptr);
    EXPECT_TRUE(Null().Window().icon.Empty());
}

TEST_F(WindowDisplay, DesktopPixelFormatCheckAnswersByDepth) {
    const std::string change = "Please change your Desktop to HiColor 16 Bit! \n ";
    const struct {
        int bits;  // -1: the desktop's mode cannot be read
        int answer;
        std::string pending;
    } cases[] = {
        {16, 1, ""},
        {24, 1, ""},
        {32, 1, ""},
        {4, 0, "Current Mode has only 16 Colours \n " + change},
        {8, 0, "Current Mode has only 256 Colours \n " + change},
        {15, 0, "Unknown Pixelformat 15 \n " + change},
        {1, 0, "Unknown Pixelformat 1 \n " + change},
        {0, 0, "Unknown Pixelformat 0 \n " + change},
        {-1, 0, "No valid Screenmode found!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // ErrorCode keeps its value after a failure, so without this reset a case could pass on
        // the code left by the one before.
        ErrorCode = 0;
        Null().SetDesktopBitsPerPixel(c.bits);
        EXPECT_EQ(NormalWin::CheckDesktopPixelFormat(), c.answer);
        EXPECT_EQ(std::string(NormalWin::PendingError()), c.pending);
        EXPECT_EQ(ErrorCode, c.answer ? 0 : 20);
        NormalWin::ShowPendingError();  // clears the text for the next case
    }
}

TEST_F(WindowDisplay, PrimaryPixelFormatIsThatOfThe32BitPages) {
    PixelFormatRecord format;
    EXPECT_EQ(svgahi::GetPrimaryPixelFormat(&format), kDdErrInvalidObject) << "no screen yet";
    ASSERT_NE(OpenWindowed(8, 4), nullptr);
    ASSERT_EQ(svgahi::GetPrimaryPixelFormat(&format), kDdOk);
    // The size is the record's length in bytes, as DirectDraw defines it; the depth in bits is
    // rgbBitCount, which is also 32 here.
    EXPECT_EQ(format.size, 32u);
    EXPECT_EQ(format.flags, kPixelFormatRgb);
    EXPECT_EQ(format.fourCC, 0u);
    EXPECT_EQ(format.rgbBitCount, 32u);
    EXPECT_EQ(format.redMask, 0x00FF0000u);
    EXPECT_EQ(format.greenMask, 0x0000FF00u);
    EXPECT_EQ(format.blueMask, 0x000000FFu);
    EXPECT_EQ(format.alphaMask, 0u);
}

TEST_F(WindowDisplay, ClearSurfaceRectZeroesTheRectangleOnly) {
    ASSERT_NE(OpenFullScreen(8, 6), nullptr);
    svgahi::ClearAllPages(0x00ABCDEF);
    ASSERT_EQ(svgahi::GetDrawPageIndex(), 2);
    // Right and bottom are exclusive, so this covers columns 2 to 4 and rows 1 to 2, six pixels.
    const WindowRect rect{2, 1, 5, 3};
    // Page -1 stands for the current draw page, which the line above the rectangle has made sure
    // is page 2.
    ASSERT_EQ(svgahi::ClearSurfaceRect(-1, &rect), kDdOk);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(PagePixel(2, x, y), inside ? 0u : 0x00ABCDEFu) << x << "," << y;
        }
    }
    EXPECT_EQ(CountOnPage(3, 0x00ABCDEF), 48);
    // Without a rectangle the whole page is cleared, 8 * 6 = 48 pixels.
    ASSERT_EQ(svgahi::ClearSurfaceRect(3), kDdOk);
    EXPECT_EQ(CountOnPage(3, 0), 48);
    // Empty, turned round or reaching outside: nothing is cleared.
    for (const WindowRect& bad : {WindowRect{2, 2, 2, 4}, WindowRect{5, 1, 2, 3},
                                  WindowRect{0, 0, 9, 1}, WindowRect{-1, 0, 2, 2}}) {
        // A rectangle that reaches outside is refused as a whole and not clipped: {0, 0, 9, 1} is
        // just one column too wide for the 8-pixel page.
        EXPECT_EQ(svgahi::ClearSurfaceRect(0, &bad), kDdErrInvalidRect);
    }
    EXPECT_EQ(CountOnPage(0, 0x00ABCDEF), 48);
    // Pages are numbered 0 to 3, so 4 names no surface.
    EXPECT_EQ(svgahi::ClearSurfaceRect(4), kDdErrInvalidObject);
}

TEST_F(WindowDisplay, ColourKeyedBlitLeavesOutTheKeyAndScales) {
    ASSERT_NE(OpenFullScreen(8, 6), nullptr);
    constexpr uint32_t kKey = 0x00FF00FF;
    // Page 3 is all key except three pixels, so a source pixel read from the wrong place would
    // most likely leave a hole in the result.
    FillPage(3, kKey);
    PagePixel(3, 1, 1) = 0x00112233;
    PagePixel(3, 2, 1) = 0x00445566;
    PagePixel(3, 1, 2) = 0x00778899;  // (2, 2) keeps the key
    FillPage(2, 0x00000010);
    // The 2 x 2 block doubled into the lower right corner.
    const WindowRect from{1, 1, 3, 3}, to{4, 2, 8, 6};
    ASSERT_EQ(svgahi::BltColorKeyed(2, &to, 3, &from, kKey), kDdOk);
    const uint32_t expected[2][2] = {{0x00112233, 0x00445566}, {0x00778899, 0x00000010}};
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inside = x >= 4 && y >= 2;
            // Each source pixel covers 2 x 2 target pixels. For (7, 3) the indices are (3 - 2) / 2
            // = 0 and (7 - 4) / 2 = 1, giving 0x00445566. The key pixel leaves the target's own
            // 0x00000010 showing.
            const uint32_t want = inside ? expected[(y - 2) / 2][(x - 4) / 2] : 0x00000010;
            EXPECT_EQ(PagePixel(2, x, y), want) << x << "," << y;
        }
    }
    // A page onto itself, at the same size.
    const WindowRect corner{0, 0, 2, 2}, block{4, 2, 6, 4};
    ASSERT_EQ(svgahi::BltColorKeyed(2, &corner, 2, &block, kKey), kDdOk);
    // The source block held four pixels of this colour and the copy adds four more.
    EXPECT_EQ(CountOnPage(2, 0x00112233), 8);

    const WindowRect outside{6, 4, 9, 6};
    EXPECT_EQ(svgahi::BltColorKeyed(2, &outside, 3, nullptr, kKey), kDdErrInvalidRect);
    // Logging is switched on just around the failing call, so that its message reaches the log
    // file checked below.
    NormalWin::SetNormhiLogLevel(1);
    EXPECT_EQ(svgahi::BltColorKeyed(2, nullptr, 7, nullptr, kKey), kDdErrInvalidObject);
    NormalWin::SetNormhiLogLevel(0);
    EXPECT_NE(folder_.ReadHostFile("SVGAHI.LOG").find("out->SetColorKey Failed! \n "),
              std::string::npos);
    // Neither refused blit may have changed the target page.
    EXPECT_EQ(CountOnPage(2, 0x00112233), 8);
}

TEST_F(WindowDisplay, PresentRectsShowsTheRectangleOfTheDrawnPage) {
    ASSERT_NE(OpenWindowed(8, 6), nullptr);
    ASSERT_EQ(svgahi::GetDrawPageIndex(), 2);
    FillPage(0, 0);  // the screen
    FillPage(2, 0x00AA0000);
    PagePixel(2, 1, 1) = 0x0000BB00;
    const uint64_t before = Null().PresentCount();
    // Two pixels wide and one high, one of each colour, so a copy from the wrong place or in the
    // wrong order would show.
    const WindowRect from{1, 1, 3, 2}, to{4, 3, 6, 4};
    ASSERT_EQ(svgahi::PresentRects(&from, &to), kDdOk);
    EXPECT_EQ(PagePixel(0, 4, 3), 0x0000BB00u);
    EXPECT_EQ(PagePixel(0, 5, 3), 0x00AA0000u);
    EXPECT_EQ(CountOnPage(0, 0), 46) << "the rest of the screen stays";
    EXPECT_EQ(Null().PresentCount(), before + 1);
    // The display receives the whole screen page, not just the rectangle that was copied.
    EXPECT_EQ(Null().LastChecksum(), PageChecksum(0));
    EXPECT_EQ(svgahi::GetDrawPageIndex(), 3) << "drawing goes on on the other back page";
    const WindowRect outside{6, 0, 9, 2};
    // The target reaches column 9 of an 8-pixel page. The refusal must come before anything is
    // shown, so the present count stays.
    EXPECT_EQ(svgahi::PresentRects(nullptr, &outside), kDdErrInvalidRect);
    EXPECT_EQ(Null().PresentCount(), before + 1);

    // Full screen: the rectangle goes into the flip back buffer, which the
    // flip shows.
    ASSERT_EQ(NormalWin::SetDirectDrawMode(8, 6, 32, 0, 2), 1);
    ASSERT_EQ(svgahi::GetDrawPageIndex(), 2);
    FillPage(1, 0);
    FillPage(2, 0x000000CC);
    const uint64_t shown = Null().PresentCount();
    // Two null rectangles mean whole page to whole page. In full screen this call copies without
    // showing, so the present count moves with the later flip and not here.
    ASSERT_EQ(svgahi::PresentRects(nullptr, nullptr), kDdOk);
    EXPECT_EQ(CountOnPage(1, 0x000000CC), 48);
    EXPECT_EQ(Null().PresentCount(), shown);
    svgahi::FlipOnly();
    EXPECT_EQ(Null().LastChecksum(), PageChecksum(1));
}

}  // namespace
