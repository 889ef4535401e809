// Presenting the frame (windowed and full screen, 24-bit packing, channel
// order) on the headless display, and screenshots as 24-bit BMP files.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "EngineTestSupport.h"
#include "FileSizeLimit.h"
#include "FramePresentation.h"
#include "Screenshots.h"
#include "normhi.h"

namespace {

// Checks presentation and screenshots by comparing exact pixels and bytes. The first tests call
// the packing and channel helpers on small arrays. The Presenting fixture opens an 8 x 4 page in a
// window or full screen, draws a pattern whose colour encodes the coordinates, presents it, and
// reads the result back from the headless backend. The screenshot tests build on that fixture,
// save files into the test folder and pick their headers apart with the two little-endian readers
// here. A page has to be open before anything can be drawn or shown.
uint32_t Le32(const std::string& s, size_t offset) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + offset, 4);
    return v;
}
uint16_t Le16(const std::string& s, size_t offset) {
    uint16_t v = 0;
    // Copying instead of casting avoids misaligned reads, since header fields may start at offsets
    // such as 2 and 10. The bytes come out in host order, so the expected values rely on a
    // little-endian host.
    std::memcpy(&v, s.data() + offset, 2);
    return v;
}

TEST(FramePacking, TwentyFourBitFramesArePackedRedGreenBlueWithoutThePitch) {
    // Two rows of two pixels with a pitch of three: 0xDEAD and 0xBEEF are the padding words and
    // must not turn up in the packed bytes.
    std::vector<uint32_t> frame = {0x00112233, 0x00445566, 0xDEAD, 0x00778899, 0x00AABBCC, 0xBEEF};
    PackFrame24(frame.data(), 3, 2, 2);
    const auto* bytes = reinterpret_cast<const uint8_t*>(frame.data());
    // Packing works in place. Four pixels shrink to 12 bytes with the second row directly after
    // the first, and the unused top byte of each pixel is gone.
    const uint8_t expected[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66,
                                0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
}

TEST(FramePacking, ChannelOrderRewritesEveryPixelUnlessItIsTheDefault) {
    std::vector<uint32_t> frame = {0x00112233, 0xFF445566};
    // Default shifts must leave the words untouched, including the 0xFF in the top byte, which an
    // actual rewrite would drop.
    RewriteChannels(frame.data(), 2, 2, 1, ChannelShifts{});
    EXPECT_EQ(frame[0], 0x00112233u);
    EXPECT_EQ(frame[1], 0xFF445566u);
    // bitmode32 "bgra": blue 24, green 16, red 8, alpha 0.
    RewriteChannels(frame.data(), 2, 2, 1, ChannelShifts{0, 8, 16, 24});
    // Red 0x11 moves to bit 8, green 0x22 to bit 16 and blue 0x33 to bit 24, which gives
    // 0x33221100.
    EXPECT_EQ(frame[0], 0x33221100u);
    EXPECT_EQ(frame[1], 0x66554400u) << "the alpha byte is dropped";
}

class Presenting : public enginetest::EngineTest {
  protected:
    // A failed ASSERT in here ends just this helper, not the test that called it, so later
    // failures in a test may stem from the page not having opened.
    void Open(bool windowed) {
        // Shown reads the last frame back from the test folder, so the backend has to be writing
        // frames before the first present.
        Null().WriteFramesTo("frames");
        Config.window = windowed ? 1 : 0;
        Startup.ScreenWidth = 8;
        Startup.ScreenHeight = 4;
        if (windowed) {
            const WindowRect rect{0, 0, 8, 4};
            ASSERT_NE(NormalWin::CreateAppWindow(nullptr, 1, "t", "t", "", &rect,
                                                 kWsPopup | kWsThickFrame, 0, nullptr, nullptr),
                      nullptr);
        } else {
            ASSERT_NE(NormalWin::CreateGameWindow(nullptr, 1, "t", "t", 8, 4, 16, 2, nullptr),
                      nullptr);
            ASSERT_EQ(NormalWin::SetDirectDrawMode(8, 4, 32, 0, 2), 1);
        }
    }
    // Fills the draw target: pixel (x, y) = 0x0010yx.
    void Draw() {
        // The target is asked for at each draw rather than kept, so the address and pitch belong
        // to the current page. The pitch is added to the address before the cast to pixels, while
        // x counts whole pixels.
        DrawTargetRecord t;
        svgahi::GetDrawTarget(&t);
        ASSERT_NE(t.address, nullptr);
        for (int y = 0; y < t.height; ++y)
            for (int x = 0; x < t.width; ++x)
                reinterpret_cast<uint32_t*>(t.address + y * t.pitch)[x] =
                    0x100000u | static_cast<uint32_t>(y << 4 | x);
    }
    // Pixel (x, y) of the last frame shown, as the display took it.
    uint32_t Shown(int x, int y) const { return enginetest::LastShownFrame(folder_).At(x, y); }
    // Shared by the windowed and the full-screen test, so both modes must meet the same
    // expectations. It needs an open page.
    void CheckPacking();
    NullBackend& Null() const { return *null_; }

    NormalWin window_;
};

TEST_F(Presenting, WindowedFramesGoOutAsTheyAre) {
    Open(true);
    Config.bitmode32 = {0, 8, 16, 24};  // only full-screen runs reorder
    Draw();
    // Taken after Open and Draw, so the test counts the one present it makes itself, whatever
    // opening the window did.
    const uint64_t before = Null().PresentCount();
    PresentFrame(1);
    EXPECT_EQ(Null().PresentCount(), before + 1);
    EXPECT_EQ(Null().LastFrameInfo().format, FrameFormat::Xrgb8888);
    // Row 3 and column 5 give 3 << 4 | 5 = 0x35 on top of 0x100000. The configured order would
    // have moved these bytes.
    EXPECT_EQ(Shown(5, 3), 0x100035u);
}

// A 24-bit run shows packed bytes; the next 32-bit frame is whole again.
void Presenting::CheckPacking() {
    // Set after the page was opened, and in full screen after a 32-bit mode was chosen: the
    // packing follows this setting at the time of the present.
    Config.bitdepth = 24;
    Draw();
    PresentFrame(1);
    const FrameView& shown = Null().LastFrameInfo();
    EXPECT_EQ(shown.format, FrameFormat::Rgb24);
    // Eight pixels of three bytes make 24 bytes a row, with no padding between rows.
    EXPECT_EQ(shown.pitch, 8 * 3);
    EXPECT_EQ(Shown(7, 2), 0x100027u);
    // Going back to 32 bits on the same page shows that the packed frame leaves no lasting state
    // behind. The pattern is drawn afresh for it.
    Config.bitdepth = 32;
    Draw();
    PresentFrame(1);
    EXPECT_EQ(Null().LastFrameInfo().format, FrameFormat::Xrgb8888);
}

TEST_F(Presenting, TwentyFourBitRunsShowPackedBytesInAWindow) {
    Open(true);
    CheckPacking();
}

TEST_F(Presenting, TwentyFourBitRunsShowPackedBytesFullScreen) {
    Open(false);
    CheckPacking();
}

TEST_F(Presenting, FullScreenFramesTakeTheConfiguredChannelOrder) {
    Open(false);
    // Unlike in the windowed test, the same order must take effect here. It is set after the mode,
    // so it is looked up when the frame is presented.
    Config.bitmode32 = {0, 8, 16, 24};
    Draw();
    PresentFrame(1);
    EXPECT_TRUE(Null().Fullscreen());
    // 0x100012 rewritten: blue 0x12 in bits 24-31 (beyond what the display
    // shows), red 0x10 in bits 8-15.
    EXPECT_EQ(Shown(2, 1), 0x001000u);
}

TEST_F(Presenting, NothingIsShownWithoutAPage) {
    // Open is deliberately not called, so there is no draw target. The present has to return
    // without handing a frame to the display.
    PresentFrame(1);
    EXPECT_EQ(Null().PresentCount(), 0u);
}

TEST(ScreenshotFile, NameAndHeaderOfA640By480Shot) {
    EXPECT_EQ(ScreenshotName(42), "shots\\pic00042.bmp");
    // Five digits, filled with zeros on the left; 99999 is the largest number that fits that
    // width.
    EXPECT_EQ(ScreenshotName(99999), "shots\\pic99999.bmp");
    const auto h = BmpHeader(640, 480);
    const std::string s(reinterpret_cast<const char*>(h.data()), h.size());
    EXPECT_EQ(s.substr(0, 2), "BM");
    // The file size is 54 header bytes plus 640 x 480 x 3 = 921,600 pixel bytes.
    EXPECT_EQ(Le32(s, 2), 921'654u);
    EXPECT_EQ(Le32(s, 6), 0u);
    EXPECT_EQ(Le32(s, 10), 54u);
    EXPECT_EQ(Le32(s, 14), 40u);
    EXPECT_EQ(Le32(s, 18), 640u);
    // The height is stored as a positive number, which in a BMP means that the bottom row comes
    // first. The saved pixels have to agree with that.
    EXPECT_EQ(Le32(s, 22), 480u);
    EXPECT_EQ(Le16(s, 26), 1u);
    EXPECT_EQ(Le16(s, 28), 24u);
    EXPECT_EQ(Le32(s, 30), 0u);
    EXPECT_EQ(Le32(s, 34), 921'600u);
    EXPECT_EQ(Le32(s, 38), 76'200u);
    EXPECT_EQ(Le32(s, 42), 76'200u);
    EXPECT_EQ(Le32(s, 46), 0u);
    EXPECT_EQ(Le32(s, 50), 0u);
    // A width that is no multiple of four gets padded rows, as readers expect.
    EXPECT_EQ(BmpRowBytes(5), 16u);
    // Five pixels need 15 bytes, rounded up to 16, and two rows make 32. The string copies the
    // header before the temporary array is destroyed at the end of the statement.
    EXPECT_EQ(Le32(std::string(reinterpret_cast<const char*>(BmpHeader(5, 2).data()), 54), 34),
              32u);
}

// Adds no state of its own; it gives the screenshot tests a separate name while they keep Open,
// Draw and the test folder.
class Screenshots : public Presenting {};

TEST_F(Screenshots, TheFrameIsSavedBottomRowFirstInBlueGreenRed) {
    Config.window = 1;
    Startup.ScreenWidth = 640;
    Startup.ScreenHeight = 480;
    // Open would make an 8 x 4 page, so the window is created directly at the full 640 x 480.
    const WindowRect rect{0, 0, 640, 480};
    ASSERT_NE(
        NormalWin::CreateAppWindow(nullptr, 1, "t", "t", "", &rect, kWsPopup, 0, nullptr, nullptr),
        nullptr);
    DrawTargetRecord t;
    svgahi::GetDrawTarget(&t);
    auto pixel = [&](int x, int y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(t.address + y * t.pitch)[x];
    };
    // Black everywhere else, so the two marked corners can be recognised at the two ends of the
    // file.
    svgahi::ClearScreen(0x000000);
    pixel(0, 479) = 0x00A1B2C3;  // bottom left
    pixel(639, 0) = 0x00010203;  // top right
    // The folder must be absent beforehand, so the save below also proves that it creates the
    // folder.
    ASSERT_FALSE(folder_.HostExists("shots"));
    ASSERT_TRUE(SaveScreenshot(7, 640, 480));
    // The name is built with a backslash, yet the file has to end up inside a real host folder
    // called shots.
    const std::string file = folder_.ReadHostFile("shots/pic00007.bmp");
    ASSERT_EQ(file.size(), 921'654u);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le32(file, 18), 640u);
    EXPECT_EQ(Le32(file, 22), 480u);
    // The first pixel after the header is the bottom left one, 0xA1B2C3, stored with blue first.
    EXPECT_EQ(file.substr(54, 3), "\xC3\xB2\xA1");
    // The top right pixel ends the file. A row takes 1920 bytes, a multiple of four, so no padding
    // follows it.
    EXPECT_EQ(file.substr(file.size() - 3), std::string("\x03\x02\x01"));
    EXPECT_EQ(Startup.DisplayWidth, 640);
    EXPECT_EQ(Startup.DisplayHeight, 480);

    // The buffer is reused; a second shot is an identical file.
    ASSERT_TRUE(SaveScreenshot(8, 640, 480));
    EXPECT_EQ(folder_.ReadHostFile("shots/pic00008.bmp"), file);
    // The buffer is kept between shots, so whoever takes them has to release it at the end.
    FreeScreenshotBuffer();
}

TEST_F(Screenshots, AShotThatCannotBeWrittenIsReportedOnceWithTheReason) {
    Open(true);
    // The limit of 120 lies between the 54 header bytes and the full 150, so that write starts and
    // then fails part of the way through.
    const struct {
        const char* what;
        bool fileInPlaceOfTheFolder;
        rlim_t sizeLimit;  // 0: none; an 8 x 4 shot takes 150 bytes
        const char* reason;
        bool readOnlyShot = false;  // an earlier shot of the same number, mode 444
    } cases[] = {
        {"a file where the folder should be", true, 0, "Not a directory"},
        {"a file size limit below the shot", false, 120, "File too large"},
        {"a read-only shot of the same number", false, 0, "Permission denied", true},
    };
    // Each case expects a report of its own, although the case before it has already failed and
    // reported.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one folder, so the leftovers of the last one go first. Both calls accept
        // a missing path, and remove_all also removes shots when it is a plain file.
        std::filesystem::remove_all(folder_.HostPath("shots"));
        std::filesystem::remove(folder_.HostPath("error.log"));
        if (c.fileInPlaceOfTheFolder) {
            folder_.WriteHostFile("shots", "a file where the folder should be");
        }
        const std::string earlierShot = folder_.HostPath("shots/pic00000.bmp");
        if (c.readOnlyShot) {
            folder_.WriteHostFile("shots/pic00000.bmp", "earlier");
            ::chmod(earlierShot.c_str(), 0444);
        }
        bool first = true;
        bool second = true;
        {
            // The limit object exists just for this block, around the two saves, and is created
            // for the case that asks for one.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
            first = SaveScreenshot(0, 8, 4);
            second = SaveScreenshot(1, 8, 4);
        }
        EXPECT_FALSE(first);
        // A blocked folder or a size limit stops shot 1 as well. A read-only pic00000.bmp does
        // not, because shot 1 has another name.
        EXPECT_EQ(second, c.readOnlyShot);  // only the protected shot is refused
        const std::string log = folder_.ReadHostFile("error.log");
        EXPECT_NE(log.find(std::string("pic00000.bmp could not be written: ") + c.reason),
                  std::string::npos)
            << log;
        // In the first two cases the second shot fails too but must not add another entry to the
        // log.
        EXPECT_EQ(log.find("pic00001.bmp"), std::string::npos) << log;
        if (c.fileInPlaceOfTheFolder) {
            // A failed save must not destroy what was there: the blocking file and the earlier
            // shot keep their contents, and a write that was cut short leaves no partial file.
            EXPECT_EQ(folder_.ReadHostFile("shots"), "a file where the folder should be");
        } else if (c.readOnlyShot) {
            EXPECT_EQ(folder_.ReadHostFile("shots/pic00000.bmp"), "earlier");
            ::chmod(earlierShot.c_str(), 0644);
        } else {
            EXPECT_FALSE(folder_.HostExists("shots/pic00000.bmp"));
        }
        FreeScreenshotBuffer();
    }
}

TEST_F(Screenshots, ASizeLargerThanThePageIsCutToIt) {
    Open(true);
    Draw();
    ASSERT_TRUE(SaveScreenshot(3, 4000, 4000));
    const std::string file = folder_.ReadHostFile("shots/pic00003.bmp");
    EXPECT_EQ(Le32(file, 18), 8u);
    EXPECT_EQ(Le32(file, 22), 4u);
    // The page is 8 x 4, so the request for 4000 x 4000 yields 54 + 96 = 150 bytes.
    EXPECT_EQ(file.size(), 54u + 8 * 4 * 3);
    FreeScreenshotBuffer();
}

}  // namespace
