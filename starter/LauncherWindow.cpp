/*
 * Connects SDL to the launcher's state: Open makes the window and its resources, Run waits for
 * events and HandleEvent sorts them. A left click goes from Press through Release to
 * LauncherCommand, which calls back into this object through LauncherHost. Painting redraws the
 * whole window from the state and the held button, so a handler only changes those and asks for a
 * paint. Quit merely sets the flag that ends both event loops; windows, pictures, fonts and sound
 * stay until the destructor calls Close. Open has to come before Run, since it fills the state and
 * makes the window.
 */
#include "LauncherWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "DisplayCheck.h"
#include "DisplayLoss.h"
#include "LauncherMessages.h"
#include "OptionButtons.h"
#include "PathResolver.h"
#include "ProgramStarter.h"
#include "SceneDescription.h"
#include "SoundLibraryQuiet.h"

namespace starter {
namespace {

constexpr const char* kBackgroundFile = "IMAGES\\BACK.BMP";
constexpr const char* kOffPictureFile = "IMAGES\\B1.BMP";
constexpr const char* kOnPictureFile = "IMAGES\\B2.BMP";
constexpr const char* kMusicFile = "WAVES\\MAIN.WAV";
// The log of the engine's surface layer, left over from its last run.
constexpr const char* kSurfaceLog = "SVGAHI.LOG";

// Far above any picture or tune of ours; a larger file is refused unread.
constexpr size_t kMaxMediaBytes = 64u << 20;

constexpr int kTitleFontHeight = 16;
constexpr int kTextFontHeight = 12;
// Left edge of the title and of the description lines below it.
constexpr int kTitleX = 390;
constexpr int kTitleY = 40;
constexpr int kDescriptionY = 70;
constexpr int kDescriptionStep = 18;
constexpr SDL_Color kTitleColor = {255, 255, 192, 255};
constexpr SDL_Color kTextColor = {160, 160, 160, 255};

// Polls for events this often while waiting, to collect ended programs.
constexpr int kReapIntervalMs = 250;

// Only the exact value "null" counts; an unset variable or any other text leaves the normal search
// for a display.
bool NullVideoWanted() {
    const char* video = std::getenv("TESSARION_VIDEO");
    return video && std::strcmp(video, "null") == 0;
}

// Looks at the environment as well as at the running driver, because SDL names no current driver
// until video has started and a box may be wanted before that.
bool HeadlessVideo() {
    if (NullVideoWanted()) return true;
    const char* wanted = std::getenv("SDL_VIDEODRIVER");
    const char* current = SDL_GetCurrentVideoDriver();
    for (const char* driver : {wanted, current}) {
        if (driver &&
            (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)) {
            return true;
        }
    }
    return false;
}

// The stream reads straight out of `bytes`, so the caller must keep that string alive and
// unchanged until the stream is closed. Null when the file cannot be read or is larger than the
// limit, which also keeps the size within an int.
SDL_RWops* OpenMedia(const char* name, std::string& bytes) {
    std::optional<std::string> read = tnfs::ReadWholeFile(name, kMaxMediaBytes);
    if (!read) return nullptr;
    bytes = std::move(*read);
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

}  // namespace

// The result is that of the default box in both cases; SDL's box has a single button and gives no
// answer to pass on.
int SdlMessageBox(void* owner, const char* text, const char* caption, BoxIcon icon) {
    if (HeadlessVideo()) return DefaultMessageBox(owner, text, caption, icon);
    Uint32 flags = icon == BoxIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == BoxIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                              : SDL_MESSAGEBOX_INFORMATION;
    const char* title = caption ? caption : "Error";
    SDL_ShowSimpleMessageBox(flags, title, text ? text : "", static_cast<SDL_Window*>(owner));
    // Shown or not, the terminal and error.log keep a note of what the box
    // said, as they do for a box without a display.
    return DefaultMessageBox(owner, text, caption, icon);
}

// Keeps a reference, not a copy: the state must outlive the window.
LauncherWindow::LauncherWindow(LauncherState& state) : state_(state) {}

LauncherWindow::~LauncherWindow() {
    Close();
}

// After a false return the object can still be destroyed: Close copes with whatever part of the
// start-up was reached.
bool LauncherWindow::Open() {
    StartLauncherState(state_);

    // The system's headless setting: no display is looked for at all.
    if (NullVideoWanted()) {
        // Must be set before the video start below, which is when SDL chooses its driver.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    } else {
        WatchDisplay(std::getenv("DISPLAY"), "ERROR");
    }
    videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    KeepWatchingOnX11Only(videoStarted_ ? SDL_GetCurrentVideoDriver() : nullptr);
    // Video can start without reaching a display, so a successful start alone is not enough to
    // make a window.
    const bool displayReached =
        videoStarted_ &&
        !NoDisplayReached(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER));
    if (displayReached) {
        window_ = SDL_CreateWindow(kLauncherWindowTitle, SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, kDefaultWindowWidth,
                                   kDefaultWindowHeight, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    }
    if (!window_) {
        // SDL has no error to tell when its video started but no display was reached, so that case
        // has its own text.
        std::fprintf(stderr, "Starter: %s\n",
                     videoStarted_ && !displayReached ? kNoDisplayText : SDL_GetError());
        WinInfoMsg("Window Creation FAILED");
        return false;
    }
    // From here on boxes belong to the window, including those about missing fonts and pictures
    // just below.
    SetMessageOwner(window_);

    InitLauncherFonts();
    // The background comes first because its size becomes the window's size, and the button layout
    // further down depends on the final width.
    backgroundPicture_ = LoadPicture(kBackgroundFile);
    FitWindowToBitmap();
    offPicture_ = LoadPicture(kOffPictureFile);
    onPicture_ = LoadPicture(kOnPictureFile);

    int width = 0;
    int height = 0;
    // Asked of the window, not of the picture: without a background the default size still stands.
    SDL_GetWindowSize(window_, &width, &height);
    LayoutOptionButtons(state_, width);
    PaintLauncher();
    StartMusic();
    return true;
}

int LauncherWindow::Run() {
    while (!ended_) {
        SDL_Event event;
        // The wait ends after a quarter of a second even without events, so ended programs are
        // collected while the user does nothing.
        if (SDL_WaitEventTimeout(&event, kReapIntervalMs)) {
            HandleEvent(event);
            // Empties the rest of the queue before the programs are looked at again.
            PumpEvents();
        }
        ReapFinishedPrograms();
    }
    return 0;
}

bool LauncherWindow::PumpEvents() {
    SDL_Event event;
    while (!ended_ && SDL_PollEvent(&event)) HandleEvent(event);
    return !ended_;
}

void LauncherWindow::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            Quit();
            break;
        case SDL_WINDOWEVENT:
            // A size change makes SDL's old window surface invalid; painting fetches the surface
            // anew each time.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                PaintLauncher();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) Press(event.button.x, event.button.y);
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) Release(event.button.x, event.button.y);
            break;
        default:
            break;
    }
}

// A button shows its "on" picture while it is held down, and acts when the
// mouse is released over it, as a push button does.
void LauncherWindow::Press(int x, int y) {
    // 0 means no button, as the ids start at 201.
    pressedButton_ = ButtonAt(state_, x, y);
    if (pressedButton_) PaintLauncher();
}

// Acts only when press and release hit the same button. Pressing 201 and letting go over 202 runs
// no command and just takes the "on" picture back.
void LauncherWindow::Release(int x, int y) {
    int pressed = pressedButton_;
    // Cleared before the command runs, so that a repaint inside it shows the button's real state
    // and not the held one.
    pressedButton_ = 0;
    if (!pressed) return;
    if (ButtonAt(state_, x, y) == pressed) LauncherCommand(state_, *this, pressed);
    // Needed even after a command, since some commands return without repainting; once the
    // launcher is ended there is nothing more to show.
    if (!ended_) PaintLauncher();
}

void LauncherWindow::InitLauncherFonts() {
    ttfStarted_ = TTF_Init() == 0;
    if (ttfStarted_) {
        titleFont_ = TTF_OpenFont(kLauncherFontPath, kTitleFontHeight);
        textFont_ = TTF_OpenFont(kLauncherFontPath, kTextFontHeight);
    }
    // One missing font is enough for the message, but DrawText leaves out only the texts whose own
    // font is null.
    if (!titleFont_ || !textFont_) {
        // Without the font the menu still works; only the scene's text is missing.
        WinInfoMsg("LOAD_FONT_ERROR: %s (install the package fonts-dejavu-core)",
                   kLauncherFontPath);
    }
    tnfs::Remove(kSurfaceLog);
}

// The caller owns the returned surface, which Close frees; null after the message when the file is
// missing or is no readable bitmap.
SDL_Surface* LauncherWindow::LoadPicture(const char* name) {
    std::string bytes;
    SDL_Surface* picture = nullptr;
    // The 1 makes SDL close the stream before returning, so `bytes` outlives its reader.
    if (SDL_RWops* rw = OpenMedia(name, bytes)) picture = SDL_LoadBMP_RW(rw, 1);
    if (picture) {
        // Once in the window's own format, every paint is a plain copy.
        SDL_Surface* converted =
            SDL_ConvertSurfaceFormat(picture, SDL_GetWindowPixelFormat(window_), 0);
        // If the conversion fails the picture stays in its own format, and SDL converts it at each
        // paint instead.
        if (converted) {
            SDL_FreeSurface(picture);
            picture = converted;
        }
    }
    if (!picture) WinInfoMsg("LOAD_BITMAP_ERROR: %s", name);
    return picture;
}

void LauncherWindow::FitWindowToBitmap() {
    if (!window_ || !backgroundPicture_) return;
    SDL_SetWindowSize(window_, backgroundPicture_->w, backgroundPicture_->h);
    // The window was centred for its default size, so a new size needs a new position.
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

// Paints from back to front: black, background, texts, buttons. Nothing appears on the screen
// before the final update.
void LauncherWindow::PaintLauncher() {
    SDL_Surface* target = window_ ? SDL_GetWindowSurface(window_) : nullptr;
    if (!target) return;
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    if (backgroundPicture_) {
        // Centres the picture by half sizes. In a target 640 wide, a picture 600 wide starts at
        // 320 - 300 = 20; one 700 wide starts at -30 and loses its outer columns to clipping.
        SDL_Rect place = {(target->w >> 1) - (backgroundPicture_->w >> 1),
                          (target->h >> 1) - (backgroundPicture_->h >> 1), backgroundPicture_->w,
                          backgroundPicture_->h};
        SDL_BlitSurface(backgroundPicture_, nullptr, target, &place);
    }
    DrawText(titleFont_, TitleLine(state_), kTitleX, kTitleY, kTitleColor);
    // Six lines, at y = 70, 88 and so on down to 160.
    for (int k = 0; k < kDescriptionLines; ++k) {
        DrawText(textFont_, DescriptionLine(state_, k), kTitleX,
                 kDescriptionY + kDescriptionStep * k, kTextColor);
    }
    DrawOptionButtons(target);
    SDL_UpdateWindowSurface(window_);
}

// Draws onto the window surface without showing it; PaintLauncher does that once at the end. Empty
// text is skipped because SDL_ttf reports it as an error. The view is copied into a string since
// SDL_ttf needs a terminating zero, which a view does not promise.
void LauncherWindow::DrawText(TTF_Font* font, std::string_view text, int x, int y,
                              SDL_Color color) {
    if (!font || text.empty()) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    // The bytes are Windows text; SDL_ttf takes them as Latin-1.
    std::string line(text);
    SDL_Surface* rendered = TTF_RenderText_Blended(font, line.c_str(), color);
    if (!rendered) return;
    SDL_Rect place = {x, y, rendered->w, rendered->h};
    SDL_BlitSurface(rendered, nullptr, target, &place);
    SDL_FreeSurface(rendered);
}

void LauncherWindow::DrawOptionButtons(SDL_Surface* target) {
    for (const ButtonSpec& spec : kButtonTable) {
        const OptionButton& button = Button(state_, spec.id);
        if (!button.hasWindow) continue;
        // Holding a button changes only its picture; the stored state waits for the command on
        // release.
        bool showOn = button.on || spec.id == pressedButton_;
        SDL_Surface* picture = showOn ? onPicture_ : offPicture_;
        if (!picture) continue;
        // Copied unscaled from the picture's corner, cut to the button.
        SDL_Rect source = {0, 0, std::min(picture->w, kButtonSize),
                           std::min(picture->h, kButtonSize)};
        // A picture of 40 by 20 pixels gives a copy of 32 by 20; a smaller picture is not
        // stretched.
        SDL_Rect place = {button.x, button.y, source.w, source.h};
        SDL_BlitSurface(picture, &source, target, &place);
    }
}

void LauncherWindow::StopMusic() {
    // Device 0 means no tune is open, so this can be called at any time and more than once.
    if (musicDevice_ == 0) return;
    SDL_CloseAudioDevice(musicDevice_);
    musicDevice_ = 0;
}

// Starts the tune from its beginning, closing one that still plays. Failures here bring no message
// box; the launcher just stays silent.
void LauncherWindow::StartMusic() {
    StopMusic();
    // Audio is started on first use. After a failure the next call tries again.
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        QuietSoundLibrary();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            NoteNoSoundDevice(SDL_GetError());
            return;
        }
    }
    std::string bytes;
    SDL_RWops* rw = OpenMedia(kMusicFile, bytes);
    if (!rw) return;
    SDL_AudioSpec spec;
    Uint8* samples = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &samples, &length)) return;
    // Without a callback SDL plays from its queue, which SDL_QueueAudio requires.
    spec.callback = nullptr;
    musicDevice_ = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
    if (musicDevice_ == 0) NoteNoSoundDevice(SDL_GetError());
    if (musicDevice_ != 0) {
        // Queued once and never refilled: the tune plays once.
        if (SDL_QueueAudio(musicDevice_, samples, length) == 0) {
            // A newly opened device is paused and makes no sound until this call.
            SDL_PauseAudioDevice(musicDevice_, 0);
        } else {
            StopMusic();
        }
    }
    // SDL_QueueAudio has copied the samples, so they can go while the tune still plays.
    SDL_FreeWAV(samples);
}

// The buttons take no keyboard focus, so the window has nothing to take back;
// raising it would pull it over the engine that was just started.
void LauncherWindow::TakeFocus() {}

void LauncherWindow::Repaint() {
    PaintLauncher();
}

void LauncherWindow::Quit() {
    // Only a flag, because a command may call this from inside Release, which still uses the
    // object afterwards.
    ended_ = true;
}

bool LauncherWindow::StartProgram(const char* commandLine, std::string& failure) {
    // The namespace is needed: the bare name would find this method itself. Only a result above
    // zero counts as started.
    return starter::StartProgram(commandLine, &failure) > 0;
}

// Resets what it releases, so a second call finds nothing left to free. Null surfaces are accepted
// by SDL, while the fonts are tested first and closed before TTF_Quit ends their library.
void LauncherWindow::Close() {
    StopMusic();
    SDL_FreeSurface(onPicture_);
    SDL_FreeSurface(offPicture_);
    SDL_FreeSurface(backgroundPicture_);
    onPicture_ = offPicture_ = backgroundPicture_ = nullptr;
    if (titleFont_) TTF_CloseFont(titleFont_);
    if (textFont_) TTF_CloseFont(textFont_);
    titleFont_ = textFont_ = nullptr;
    if (ttfStarted_) TTF_Quit();
    ttfStarted_ = false;
    // Before the window is destroyed, so that no later box is given a dead owner.
    SetMessageOwner(nullptr);
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    StopWatchingDisplay();
}

}  // namespace starter
