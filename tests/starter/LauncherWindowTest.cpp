// The real window on SDL's dummy video driver: its size, its painting and a
// click that runs a command.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "LauncherTestSupport.h"
#include "LauncherWindow.h"
#include "OptionButtons.h"
#include "ScopedEnvironment.h"

using namespace starter;

namespace {

// A BMP file of one colour, made by SDL itself.
std::string SolidBmp(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
    std::vector<char> buffer(static_cast<size_t>(w) * h * 4 + 1024);
    SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
    SDL_SaveBMP_RW(surface, rw, 0);
    size_t size = static_cast<size_t>(SDL_RWtell(rw));
    SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    return std::string(buffer.data(), size);
}

// A tenth of a second of silence as 16-bit mono PCM.
std::string QuietWav() {
    const uint32_t samples = 2205;
    std::string wav = "RIFF";
    auto put = [&wav](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(36 + samples * 2, 4);
    wav += "WAVEfmt ";
    put(16, 4), put(1, 2), put(1, 2), put(22050, 4), put(44100, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(samples * 2, 4);
    wav.append(samples * 2, '\0');
    return wav;
}

class Window : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window and its tune open on SDL's dummy drivers, whatever
        // drivers the caller's session names.
        SDL_Quit();
        starter_test::WriteScenes(folder_, {"demo"}, {"ray"}, {"Demo"}, {""});
        folder_.WriteHostFile("IMAGES/BACK.BMP", SolidBmp(800, 600, 40, 40, 40));
        folder_.WriteHostFile("IMAGES/B1.BMP", SolidBmp(32, 32, 0, 0, 255));
        folder_.WriteHostFile("IMAGES/B2.BMP", SolidBmp(32, 32, 0, 255, 0));
        folder_.WriteHostFile("WAVES/MAIN.WAV", QuietWav());
    }
    void TearDown() override { SDL_Quit(); }

    void Open() {
        window_ = std::make_unique<LauncherWindow>(*state_);
        ASSERT_TRUE(window_->Open());
    }
    void PushMouse(Uint32 type, int x, int y) {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = SDL_GetWindowID(window_->Window());
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
    void Click(int id) {
        const OptionButton& b = Button(*state_, id);
        PushMouse(SDL_MOUSEBUTTONDOWN, b.x + 16, b.y + 16);
        PushMouse(SDL_MOUSEBUTTONUP, b.x + 16, b.y + 16);
        window_->PumpEvents();
    }
    SDL_Color PixelAt(int x, int y) {
        SDL_Surface* s = SDL_GetWindowSurface(window_->Window());
        Uint32 pixel = 0;
        std::memcpy(&pixel,
                    static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                    s->format->BytesPerPixel);
        SDL_Color c{0, 0, 0, 255};
        SDL_GetRGB(pixel, s->format, &c.r, &c.g, &c.b);
        return c;
    }
    bool ShowsOn(int id) {
        const OptionButton& b = Button(*state_, id);
        SDL_Color c = PixelAt(b.x + 16, b.y + 16);
        return c.g == 255 && c.b == 0;
    }
    std::string Size() {
        int w = 0;
        int h = 0;
        SDL_GetWindowSize(window_->Window(), &w, &h);
        return std::to_string(w) + "x" + std::to_string(h);
    }

    ScopedEnvironment video_{"SDL_VIDEODRIVER", "dummy"};
    ScopedEnvironment audio_{"SDL_AUDIODRIVER", "dummy"};
    ScopedEnvironment nullVideo_{"TESSARION_VIDEO", "null"};
    TempFolder folder_;
    starter_test::BoxRecorder boxes_;
    std::unique_ptr<LauncherState> state_ = std::make_unique<LauncherState>();
    std::unique_ptr<LauncherWindow> window_;
};

TEST_F(Window, OpensAtTheBackgroundsSizeAndPaintsTheMenu) {
    folder_.WriteHostFile("svgahi.log", "left over");
    Open();
    EXPECT_EQ(Size(), "800x600");
    EXPECT_TRUE(boxes_.texts().empty()) << boxes_.texts()[0];
    EXPECT_FALSE(folder_.HostExists("svgahi.log"));
    EXPECT_NE(window_->MusicDevice(), 0u);
    // Buttons of the 800-pixel layout in their start states.
    EXPECT_EQ(Button(*state_, 201).x, 138);
    EXPECT_TRUE(ShowsOn(204));
    EXPECT_FALSE(ShowsOn(203));
    SDL_Color background = PixelAt(700, 500);
    EXPECT_EQ(background.r, 40);
    // The title "1/1: Demo" is drawn in its light colour at (390, 40).
    bool titleDrawn = false;
    for (int y = 40; y < 60 && !titleDrawn; ++y) {
        for (int x = 390; x < 460 && !titleDrawn; ++x) titleDrawn = PixelAt(x, y).r > 150;
    }
    EXPECT_TRUE(titleDrawn);
    // "config.cfg" is left alone until a command writes it.
    EXPECT_FALSE(folder_.HostExists("config.cfg"));
}

TEST_F(Window, ClickOnAButtonWritesTheConfig) {
    Open();
    Click(kDepthOfFieldButton);
    std::string config = folder_.ReadHostFile("config.cfg");
    EXPECT_NE(config.find("depthoffield=1  "), std::string::npos);
    EXPECT_TRUE(ShowsOn(kDepthOfFieldButton));
    // The first command stops the tune.
    EXPECT_EQ(window_->MusicDevice(), 0u);
}

TEST_F(Window, ButtonActsOnlyWhenReleasedOverIt) {
    Open();
    const OptionButton& b = Button(*state_, kShadowsButton);
    PushMouse(SDL_MOUSEBUTTONDOWN, b.x + 5, b.y + 5);
    window_->PumpEvents();
    // Held down, it shows its "on" picture whatever its state.
    SDL_Color held = PixelAt(b.x + 16, b.y + 16);
    EXPECT_EQ(held.g, 255);
    PushMouse(SDL_MOUSEBUTTONUP, b.x + 40, b.y + 5);
    window_->PumpEvents();
    EXPECT_FALSE(folder_.HostExists("config.cfg"));
    EXPECT_TRUE(IsOn(*state_, kShadowsButton));
}

TEST_F(Window, BenchmarkButtonStartsTheEngine) {
    starter_test::InstallStub(folder_, "Tessarion.dat");
    Open();
    Click(kBenchmarkButton);
    ASSERT_TRUE(starter_test::WaitForStartedPrograms());
    EXPECT_EQ(folder_.ReadHostFile("calls.txt"), "Tessarion.dat\n");
    EXPECT_NE(folder_.ReadHostFile("config.cfg").find("scrmode=1"), std::string::npos);
}

// Without a display to show a box on, the launcher's box says its line where
// a person will find it: on standard error and in error.log.
TEST_F(Window, AnEngineThatDoesNotStartIsSaidOnStandardErrorAndInErrorLog) {
    Open();
    SetMessageBoxHandler(SdlMessageBox);
    ::testing::internal::CaptureStderr();
    Click(kBenchmarkButton);
    const std::string errors = ::testing::internal::GetCapturedStderr();
    const std::string line =
        "INFO: The program Tessarion.dat could not be started: not found in the working folder.";
    EXPECT_EQ(errors, line + "\n");
    EXPECT_EQ(folder_.ReadHostFile("error.log"), line + " \n ");
    EXPECT_EQ(state_->BenchmarkStarted, 1);
}

TEST_F(Window, ExitButtonEndsTheLauncher) {
    Open();
    Click(kExitButton);
    EXPECT_TRUE(window_->Ended());
    EXPECT_EQ(window_->Run(), 0);
}

TEST_F(Window, MissingPicturesAreReportedAndTheWindowKeepsItsSize) {
    tnfs::Remove("IMAGES\\BACK.BMP");
    folder_.WriteHostFile("IMAGES/B2.BMP", "BM damaged");
    Open();
    EXPECT_EQ(Size(), "640x480");
    EXPECT_EQ(boxes_.texts(), (std::vector<std::string>{"LOAD_BITMAP_ERROR: IMAGES\\BACK.BMP",
                                                        "LOAD_BITMAP_ERROR: IMAGES\\B2.BMP"}));
    // The window still works; a button without its picture is not drawn.
    Click(kReflectionButton);
    EXPECT_NE(folder_.ReadHostFile("config.cfg").find("reflection=0"), std::string::npos);
}

}  // namespace
