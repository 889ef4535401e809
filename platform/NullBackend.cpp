/*
 * Stands in for a real display by keeping window, mode, input and message-box state in plain
 * members. The count of presented frames is the clock: Present advances it, and PollEvent releases
 * queued events whose frame number it has reached. Events from environment scripts, PushEvent and
 * the Schedule calls share that one queue, and each delivered event also updates the held buttons
 * or modifiers through Track. Present needs an open window, and SetMode does too, while polling
 * and message boxes work without one. Injected failures and scripted box answers are used up as
 * they are consumed.
 */
#include "NullBackend.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "PathResolver.h"
#include "VirtualKeys.h"

namespace {

constexpr size_t kChecksumHistory = 4096;

// Gives 16 modes: the eight sizes at 16 bits first, then the same sizes at 32.
std::vector<DisplayModeInfo> DefaultModes() {
    std::vector<DisplayModeInfo> modes;
    const int sizes[][2] = {{320, 240},  {512, 384},   {640, 480},   {800, 600},
                            {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1080}};
    for (int bits : {16, 32}) {
        for (const auto& s : sizes) modes.push_back({s[0], s[1], bits});
    }
    return modes;
}

// Succeeds only if the whole text is a number: "12x", an empty text, a leading blank or a plus
// sign are refused, while "-5" passes. A refused text may still have changed value, as "12x"
// leaves 12 there.
bool ParseInt(std::string_view text, int& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Keeps empty parts and returns at least one part even for an empty text, so callers may read the
// first without a check. The parts are views into the caller's text and must not outlive it.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        // After the last separator end is npos; the length is then huge and substr cuts it to what
        // remains.
        parts.push_back(text.substr(start, end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return parts;
}

// One "<event>@<frame>" item of a script into the events it stands for.
bool ParseScriptItem(std::string_view item, uint64_t& frame, std::vector<InputEvent>& events) {
    size_t at = item.rfind('@');
    int frameNumber = 0;
    if (at == std::string_view::npos || !ParseInt(item.substr(at + 1), frameNumber) ||
        frameNumber < 0) {
        return false;
    }
    frame = static_cast<uint64_t>(frameNumber);
    auto fields = Split(item.substr(0, at), ':');
    std::string_view kind = fields[0];
    // Reads the two coordinates of "move:100:50", where fields holds the kind, 100 and 50. A
    // missing or extra field fails the item.
    auto point = [&](InputEvent& e) {
        return fields.size() == 3 && ParseInt(fields[1], e.x) && ParseInt(fields[2], e.y);
    };
    InputEvent e;
    if (kind == "esc" && fields.size() == 1) {
        e.kind = InputKind::KeyDown;
        e.virtualKey = kVkEscape;
        events.push_back(e);
        return true;
    }
    if (kind == "close" && fields.size() == 1) {
        e.kind = InputKind::CloseRequest;
        events.push_back(e);
        return true;
    }
    if (kind == "key") {
        e.kind = InputKind::KeyDown;
        if (fields.size() != 2 || !ParseInt(fields[1], e.virtualKey)) return false;
        events.push_back(e);
        return true;
    }
    if (kind == "move") {
        e.kind = InputKind::MouseMove;
        if (!point(e)) return false;
        events.push_back(e);
        return true;
    }
    // One item becomes a press and a release at the same frame and position. Their order in the
    // vector matters, because the queue delivers ties in the order they were scheduled.
    if (kind == "click" || kind == "dblclick") {
        if (!point(e)) return false;
        e.kind = InputKind::ButtonDown;
        e.clicks = kind == "click" ? 1 : 2;
        events.push_back(e);
        e.kind = InputKind::ButtonUp;
        events.push_back(e);
        return true;
    }
    return false;
}

}  // namespace

NullBackend::NullBackend() : modes_(DefaultModes()) {
    if (const char* script = std::getenv("TESSARION_NULL_EVENTS")) {
        if (!ScheduleScript(script)) {
            std::fprintf(stderr, "TESSARION_NULL_EVENTS: malformed script \"%s\" ignored\n",
                         script);
        }
    }
    if (const char* folder = std::getenv("TESSARION_NULL_FRAMES")) {
        int every = 1;
        // Text that is no number gives 0 here, which WriteFramesTo raises to 1.
        if (const char* n = std::getenv("TESSARION_NULL_FRAMES_EVERY")) every = std::atoi(n);
        WriteFramesTo(folder, every);
    }
}

bool NullBackend::OpenWindow(const WindowSpec& spec) {
    // The armed flag is separate from the reason, so an empty reason still fails the call. The
    // failure applies once and leaves the state of an earlier window untouched.
    if (failOpenArmed_) {
        failOpenArmed_ = false;
        lastError_ = failOpen_;
        return false;
    }
    window_ = spec;
    windowOpen_ = true;
    fullscreen_ = spec.fullscreen;
    modeWidth_ = spec.width;
    modeHeight_ = spec.height;
    ++openCount_;
    return true;
}

// Only the flag changes: the last window's description, the queued events and the frame count stay
// readable.
void NullBackend::CloseWindow() {
    windowOpen_ = false;
}

bool NullBackend::SetMode(int width, int height, bool fullscreen) {
    if (failSetModeArmed_) {
        failSetModeArmed_ = false;
        lastError_ = failSetMode_;
        return false;
    }
    if (!windowOpen_) {
        lastError_ = "no window";
        return false;
    }
    modeWidth_ = width;
    modeHeight_ = height;
    fullscreen_ = fullscreen;
    return true;
}

bool NullBackend::Present(const FrameView& frame) {
    if (!windowOpen_) {
        lastError_ = "no window";
        return false;
    }
    // Taken while the caller's pixels are at hand, since no copy of them is kept.
    lastChecksum_ = FrameChecksum(frame);
    checksums_.push_back(lastChecksum_);
    if (checksums_.size() > kChecksumHistory) checksums_.pop_front();
    lastFrame_ = frame;
    lastFrame_.pixels = nullptr;  // the caller's buffer; only its shape is kept
    ++presentCount_;
    // The count has already been raised, so with framesEvery_ at 3 the first files are for frames
    // 3 and 6. WriteFramesTo keeps the divisor at 1 or more.
    if (!framesFolder_.empty() && presentCount_ % framesEvery_ == 0) WriteFrame(frame);
    return true;
}

// Hands out one event per call and returns false when none is due. With events for frames 5 and 3
// both due, the one for frame 3 goes first, even if it was queued later.
bool NullBackend::PollEvent(InputEvent& event) {
    // Earliest due event first; events due at the same frame keep their order.
    auto due = scheduled_.end();
    for (auto it = scheduled_.begin(); it != scheduled_.end(); ++it) {
        if (it->frame > presentCount_) continue;
        if (due == scheduled_.end() || it->frame < due->frame ||
            (it->frame == due->frame && it->order < due->order)) {
            due = it;
        }
    }
    if (due == scheduled_.end()) return false;
    event = due->event;
    scheduled_.erase(due);
    Track(event);
    return true;
}

// Keeps the answers of HeldButtons and HeldModifiers in step with delivered events, not with
// queued ones. A move replaces the whole button set by the one it carries, whereas a press or
// release changes a single bit.
void NullBackend::Track(const InputEvent& event) {
    auto bit = [](MouseButton b) {
        return b == MouseButton::Left ? kMkLButton
                                      : (b == MouseButton::Right ? kMkRButton : kMkMButton);
    };
    switch (event.kind) {
        case InputKind::MouseMove:
            heldButtons_ = event.buttons & (kMkLButton | kMkRButton | kMkMButton);
            break;
        case InputKind::ButtonDown:
            heldButtons_ |= bit(event.button);
            break;
        case InputKind::ButtonUp:
            heldButtons_ &= ~bit(event.button);
            break;
        case InputKind::KeyDown:
        case InputKind::KeyUp:
            modifiers_ = event.modifiers;
            break;
        default:
            break;
    }
}

void NullBackend::DesktopSize(int& width, int& height) {
    width = desktopWidth_;
    height = desktopHeight_;
}

bool NullBackend::DesktopMode(DisplayModeInfo& mode) {
    // Only this read fails on a negative depth; DesktopSize still answers.
    if (desktopBits_ < 0) {
        lastError_ = "no desktop mode";
        return false;
    }
    mode = {desktopWidth_, desktopHeight_, desktopBits_};
    return true;
}

void NullBackend::ClientOrigin(int& x, int& y) {
    // A fullscreen picture starts at the desktop's corner. The window's own position is kept, so
    // it counts again after a switch back to windowed mode.
    x = fullscreen_ ? 0 : window_.x;
    y = fullscreen_ ? 0 : window_.y;
}

int NullBackend::ShowMessageBox(const char* text, const char* caption, BoxIcon icon,
                                BoxButtons buttons) {
    DefaultMessageBox(nullptr, text, caption, icon);
    int answer = kBoxOk;
    if (!boxAnswers_.empty()) {
        answer = boxAnswers_.front();
        boxAnswers_.pop_front();
    }
    // An OK-only box has one possible answer, yet it still uses up a scripted one, so a script
    // needs an entry for it too.
    if (buttons == BoxButtons::Ok) answer = kBoxOk;
    boxes_.push_back({text ? text : "", caption ? caption : "", icon, buttons, answer});
    return answer;
}

// Only records the target; no mouse move is queued.
void NullBackend::WarpMouse(int x, int y) {
    warpX_ = x;
    warpY_ = y;
}

void NullBackend::SetDesktopSize(int width, int height) {
    desktopWidth_ = width;
    desktopHeight_ = height;
}

void NullBackend::FailNextOpen(std::string reason) {
    failOpen_ = std::move(reason);
    failOpenArmed_ = true;
}

void NullBackend::FailNextSetMode(std::string reason) {
    failSetMode_ = std::move(reason);
    failSetModeArmed_ = true;
}

void NullBackend::PushEvent(const InputEvent& event) {
    // Frame 0 is due at once and also sorts ahead of waiting events with a higher frame number.
    ScheduleEvent(0, event);
}

void NullBackend::ScheduleEvent(uint64_t frame, const InputEvent& event) {
    // The running number breaks ties between events of the same frame. It is never reused, so
    // removing delivered events cannot disturb the order.
    scheduled_.push_back({frame, scheduleOrder_++, event});
}

void NullBackend::ScheduleKey(uint64_t frame, int virtualKey, KeyModifiers modifiers) {
    InputEvent e;
    e.kind = InputKind::KeyDown;
    e.virtualKey = virtualKey;
    e.modifiers = modifiers;
    ScheduleEvent(frame, e);
}

void NullBackend::ScheduleClose(uint64_t frame) {
    InputEvent e;
    e.kind = InputKind::CloseRequest;
    ScheduleEvent(frame, e);
}

bool NullBackend::ScheduleScript(std::string_view script) {
    // Everything is parsed before anything is queued, so a bad last item leaves no half of the
    // script behind.
    std::vector<std::pair<uint64_t, InputEvent>> parsed;
    for (std::string_view list : Split(script, ';')) {
        for (std::string_view item : Split(list, ',')) {
            // Empty items are skipped, so a trailing comma or an empty script is accepted.
            if (item.empty()) continue;
            uint64_t frame = 0;
            std::vector<InputEvent> events;
            if (!ParseScriptItem(item, frame, events)) return false;
            for (const auto& e : events) parsed.emplace_back(frame, e);
        }
    }
    for (const auto& [frame, e] : parsed) ScheduleEvent(frame, e);
    return true;
}

void NullBackend::ScriptBoxAnswers(std::vector<int> answers) {
    // Replaces answers left over from an earlier script.
    boxAnswers_.assign(answers.begin(), answers.end());
}

void NullBackend::WriteFramesTo(std::string folder, int every) {
    framesFolder_ = std::move(folder);
    framesEvery_ = std::max(1, every);
    // A failure to make the folder is not reported; WriteFrame then finds no file to open and
    // skips the frame.
    if (!framesFolder_.empty() && !tnfs::IsFolder(framesFolder_)) tnfs::MakeFolder(framesFolder_);
}

void NullBackend::WriteFrame(const FrameView& frame) {
    char name[32];
    // The number wraps to keep five digits: frame 100000 is written as frame00000, and later
    // frames reuse earlier names.
    std::snprintf(name, sizeof name, "\\frame%05llu.ppm",
                  static_cast<unsigned long long>(presentCount_ % 100000));
    FILE* file = tnfs::Open(framesFolder_ + name, "wb");
    if (!file) return;
    std::fprintf(file, "P6\n%d %d\n255\n", frame.width, frame.height);
    std::vector<uint8_t> row(static_cast<size_t>(frame.width) * 3);
    for (int y = 0; y < frame.height; ++y) {
        // Rows are stepped by pitch, which may exceed the visible width, while the file gets
        // exactly three bytes per pixel.
        const uint8_t* src = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
        for (int x = 0; x < frame.width; ++x) {
            if (frame.format == FrameFormat::Rgb24) {
                std::copy_n(src + 3 * x, 3, &row[3 * x]);
            } else {
                // Four-byte pixels hold blue first and PPM wants red first: bytes 0x10, 0x20, 0x30
                // make p 0x302010 and are written as 0x30, 0x20, 0x10. The fourth byte is dropped.
                uint32_t p = src[4 * x] | src[4 * x + 1] << 8 | src[4 * x + 2] << 16;
                row[3 * x] = static_cast<uint8_t>(p >> 16);
                row[3 * x + 1] = static_cast<uint8_t>(p >> 8);
                row[3 * x + 2] = static_cast<uint8_t>(p);
            }
        }
        std::fwrite(row.data(), 1, row.size(), file);
    }
    std::fclose(file);
}
