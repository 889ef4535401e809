// A small program that drives the display layer the way the engine does:
// opens the window (or full screen), draws a test pattern and text in the
// engine's font into the 32-bit page, presents it every frame, and follows
// the mouse until Esc or the window is closed.
//
//   displaydemo [--fullscreen] [--size W H] [--frames N]
//
// Run it in the working folder (build/run) so that it finds "data\chars.tff";
// without that font it uses the built-in one. TESSARION_VIDEO=null runs it
// headless.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "BuiltinFont.h"
#include "MemoryManager.h"
#include "MouseInput.h"
#include "normhi.h"

namespace {

struct Options {
    bool fullscreen = false;
    int width = 640;
    int height = 480;
    long frames = 0;  // 0 = until Esc or close
};

// A false result makes main print the usage text and return 2 before any window exists. A switch
// with too few values after it, such as "--size 640" at the end of the line, fails its argc test
// and lands in the final else.
bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--size" && i + 2 < argc) {
            o.width = std::atoi(argv[++i]);
            o.height = std::atoi(argv[++i]);
        } else if (a == "--frames" && i + 1 < argc) {
            o.frames = std::atol(argv[++i]);
        } else {
            return false;
        }
    }
    // atoi gives 0 for text that is no number, so "--size a b" is refused by the lower bounds
    // here. The frame count has no such check: zero or less means no limit.
    return o.width >= 160 && o.height >= 120 && o.width <= 4096 && o.height <= 4096;
}

// The pitch counts bytes, so the row offset is added to the byte address before the cast, and only
// x counts whole 32-bit pixels. Nothing is clipped here; callers must keep x and y inside the
// page.
uint32_t& Pixel(const DrawTargetRecord& t, int x, int y) {
    return reinterpret_cast<uint32_t*>(t.address + static_cast<size_t>(y) * t.pitch)[x];
}

void DrawBackground(const DrawTargetRecord& t) {
    for (int y = 0; y < t.height; ++y) {
        // Runs from 0 in the top row to 39 in the last, so even blue, 30 higher, stays within its
        // 8 bits.
        uint32_t level = static_cast<uint32_t>(40 * y / t.height);
        for (int x = 0; x < t.width; ++x) Pixel(t, x, y) = level << 16 | level << 8 | (level + 30);
    }
}

void DrawColourBars(const DrawTargetRecord& t) {
    const uint32_t bars[] = {0xFFFFFF, 0xFFFF00, 0x00FFFF, 0x00FF00,
                             0xFF00FF, 0xFF0000, 0x0000FF, 0x000000};
    // Whole-number division: a width that is no multiple of 8 leaves up to seven columns at the
    // right without a bar.
    int barWidth = t.width / 8, barHeight = t.height / 3;
    for (int i = 0; i < 8; ++i) {
        FillRect(i * barWidth, 16, (i + 1) * barWidth - 1, 16 + barHeight, bars[i]);
    }
    // A grey ramp under the bars.
    for (int x = 0; x < t.width; ++x) {
        // Dividing by width - 1 lets the last column reach exactly 255.
        uint32_t g = static_cast<uint32_t>(255 * x / (t.width - 1));
        DrawLine(x, 20 + barHeight, x, 36 + barHeight, g << 16 | g << 8 | g);
    }
}

void DrawGeometry(const DrawTargetRecord& t, long frame) {
    for (int x = 0; x < t.width; x += 32) DrawLine(x, 0, x, t.height, 0x404860);
    for (int y = 0; y < t.height; y += 32) DrawLine(0, y, t.width - 1, y, 0x404860);
    int cx = t.width / 2, cy = t.height * 2 / 3, r = t.height / 8;
    FillCircle(cx, cy, r, 0x203050);
    DrawCircle(cx, cy, r, 0xFFFFFF);
    DrawLine(cx - r, cy - r, cx + r, cy + r, 0xFFC040);
    DrawLine(cx - r, cy + r, cx + r, cy - r, 0xFFC040);
    // Something that moves, so dropped frames show.
    int x = static_cast<int>(frame * 4 % t.width);
    // x advances four pixels a frame and wraps at the page width, so on a 640-pixel page the block
    // starts over every 160 frames.
    FillRect(x, t.height - 24, x + 15, t.height - 16, 0xFFFFFF);
}

void DrawPointer(const MouseState& m) {
    // With both buttons held, left wins.
    uint32_t colour = m.left ? 0xFF4040 : (m.right ? 0x40FF40 : 0xFFFFFF);
    DrawLine(m.x - 6, m.y, m.x + 6, m.y, colour);
    DrawLine(m.x, m.y - 6, m.x, m.y + 7, colour);
}

// Text drawn small into its own page, then shown `scale` times larger, so
// the glyphs of the engine's font can be seen.
void DrawMagnified(const DrawTargetRecord& frame, const char* text, int x, int y, int scale) {
    constexpr int kW = 200, kH = 10;
    std::vector<uint32_t> small(kW * kH, 0x00102040);
    DrawTargetRecord saved;
    // GfxPrintf takes no page argument and draws into the current target, so the target is
    // switched to the small page for one call and then put back.
    svgahi::GetDrawTarget(&saved);
    svgahi::SetDrawTarget({reinterpret_cast<uint8_t*>(small.data()), kW, kH, kW * 4, 32});
    svgahi::SetClipRect(0, 0, kW, kH);
    svgahi::GfxPrintf(1, 2, 0x00FFE080, -1, "%s", text);
    svgahi::RestoreDrawTarget(saved);
    // The clip was narrowed to 200 x 10 above; the text drawn after this call needs the whole
    // frame again.
    svgahi::SetClipRect(0, 0, frame.width, frame.height);
    for (int sy = 0; sy < kH; ++sy) {
        for (int sx = 0; sx < kW; ++sx) {
            for (int dy = 0; dy < scale; ++dy) {
                for (int dx = 0; dx < scale; ++dx) {
                    int px = x + sx * scale + dx, py = y + sy * scale + dy;
                    // Pixel does not clip, so this test does. At scale 3 the strip is 600 x 30:
                    // from x = 8 it ends at column 607, which fits a 640-pixel page but is cut on
                    // a narrower one.
                    if (px < frame.width && py < frame.height)
                        Pixel(frame, px, py) = small[sy * kW + sx];
                }
            }
        }
    }
}

// The background overwrites every pixel, so it must come first; the pointer comes last to stay on
// top.
void DrawFrame(long frame, const MouseState& mouse, const TffHeader* font) {
    DrawTargetRecord t;
    svgahi::GetDrawTarget(&t);
    DrawBackground(t);
    DrawGeometry(t, frame);
    DrawColourBars(t);
    // Clears the grey ramp: at height 480 the ramp ends at row 196 and the text starts at 208.
    int textY = t.height / 3 + 48;
    svgahi::GfxPrintf(8, textY, 0x00FFFFFF, -1, "Tessarion display demo  frame %lu  mouse %d,%d",
                      frame, mouse.x, mouse.y);
    DrawMagnified(t, "TESSARION 0123456789 fps: 25.00", 8, textY + 12, 3);
    // The built-in font next to it, then the engine's font back.
    svgahi::SetTextAttrs(BuiltinFontBlock());
    svgahi::SetTextAdvance(6, 0);
    svgahi::GfxPrintf(8, textY + 50, 0x00C0C0C0, -1, "built-in font: Esc ends, the window scales");
    // The first two texts of the next frame rely on the font left selected here. Without a loaded
    // font the built-in one simply stays active.
    if (font) {
        svgahi::SetTextAttrs(font);
        svgahi::SetTextAdvance(4, 0);
    }
    DrawPointer(mouse);
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: displaydemo [--fullscreen] [--size W H] [--frames N]\n");
        return 2;
    }
    auto* window = new NormalWin;
    auto* memory = new MemoryManager;
    auto* mouse = new MouseInput;
    MemoryManager::SetMemLogFlag(0);
    const char* title = "Tessarion Engine - display demo";
    WindowHandle handle;
    if (options.fullscreen) {
        handle = NormalWin::CreateGameWindow(nullptr, 1, title, title, options.width,
                                             options.height, 16, 2, nullptr);
        if (handle) NormalWin::SetDirectDrawMode(options.width, options.height, 32, 0, 2);
    } else {
        WindowRect rect{0, 0, options.width, options.height};
        handle = NormalWin::CreateAppWindow(nullptr, 1, title, title, "", &rect,
                                            kWsPopup | kWsThickFrame, 0, nullptr, nullptr);
    }
    // Without a window the loop is skipped, but the clean-up below still runs.
    int exitCode = handle ? 0 : 1;
    TffHeader* font = nullptr;
    if (handle) {
        // Cleared so that the test after the load sees only a failure of the load itself.
        ErrorCode = 0;
        MemoryManager::tff_adr("data\\chars.tff", &font);
        if (ErrorCode == 0 && font) {
            svgahi::SetTextAttrs(font);
            svgahi::SetTextAdvance(4, 0);
        } else {
            std::fprintf(stderr, "displaydemo: no data\\chars.tff here, using the built-in font\n");
            font = nullptr;
        }
    }
    for (long frame = 0; handle; ++frame) {
        PumpEngineMessages(handle);
        KeyRecord keys;
        MouseState pointer;
        MouseInput::GetKeyRecord(&keys);
        MouseInput::GetMouseState(&pointer);
        DrawTargetRecord target;
        svgahi::GetDrawTarget(&target);
        // Tested before drawing, because Pixel would write through a missing page address.
        if (keys.key == 27 || QuitRequested() || !target.address) break;
        DrawFrame(frame, pointer, font);
        if (options.fullscreen) {
            svgahi::FlipFullscreen();
        } else {
            svgahi::PresentWindowed();
        }
        // Frames count from 0, so "--frames 1" presents frame 0 and leaves without the pause.
        if (options.frames > 0 && frame + 1 >= options.frames) break;
        // The pause comes on top of the drawing time, which keeps the rate below about 62 frames a
        // second.
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    // The font block goes back while the memory manager still exists, and the window object is
    // deleted last, after FlipToGdi.
    MemoryManager::MemFree(font);
    delete mouse;
    svgahi::FlipToGdi();
    delete memory;
    delete window;
    return exitCode;
}
