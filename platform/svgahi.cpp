/*
 * Holds the display state of the process in one `SvgahiState` and passes it on to the drawing
 * primitives, which keep their own copy of the buffer, size and colour format. The window record
 * supplies up to four surfaces; `SetPageAdr` turns them into page records and picks the one the
 * engine draws into. The present and flip methods show a finished page or queue it for the next
 * flip, then call `SetPageAdr` again so that drawing moves to the next page. Text goes character
 * by character through `HandleChar`, which moves a cursor kept in the drawing state. A window
 * record has to be set before pages can be shown; without one these methods do nothing or return
 * an error value.
 */
#include "svgahi.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BuiltinFont.h"
#include "PathResolver.h"

namespace {

// `self` is the object constructed last and serves only to let its destructor recognise its own
// state. The src and dst rectangles describe the view: dst lies at the client origin, and src is
// moved by the view offset.
struct SvgahiState {
    svgahi* self = nullptr;
    WindowRecord* window = nullptr;
    DrawTargetRecord target;
    int screenPixelFormat = 16;
    int srcLeft = 0, srcTop = 0, srcRight = 0, srcBottom = 0;
    int dstLeft = 0, dstTop = 0, dstRight = 0, dstBottom = 0;
    int logLevel = 0;
    FrameFormat presentFormat = FrameFormat::Xrgb8888;
    // The page whose frame the next flip shows (the flip back buffer, or
    // the back page that was "blitted" into it).
    int flipSource = 1;
};

SvgahiState s;

// Both halves of the state are reset together, ours and that of the primitives. The size stays
// usable (640 × 480, pitch 2560) while the address is null, so size queries work before there is a
// window.
void ResetState(svgahi* self) {
    s = SvgahiState{};
    s.self = self;
    // No page yet: the engine must not draw before a window is open.
    s.target = {nullptr, 640, 480, 640 * 4, 32};
    ResetDrawing();
    SetDrawBuffer(nullptr);
    SetDrawGeometry(s.target.width, s.target.height, s.target.pitch, s.target.bitsPerPixel);
    Drawing().screenPixelFormat = 16;
}

// In these two modes `backPage` names the page being drawn. In mode 0 the draw page follows from
// `windowed` and `frontPage` instead.
bool InSurfaceModeWithBackPages(const WindowRecord* r) {
    return r->surfaceMode == 1 || r->surfaceMode == 2;
}

// Hands one page to the display as it is now.
bool ShowPage(int page) {
    // Reads the page records, not the surfaces, so `SetPageAdr` must have filled them since the
    // surfaces last changed. A missing window, display or page gives false and nothing is
    // presented.
    WindowRecord* r = s.window;
    if (!r || !r->directDraw || page < 0 || page > 3) return false;
    const DrawTargetRecord& p = r->pages[page];
    if (!p.address) return false;
    FrameView frame{p.address, p.width, p.height, p.pitch, s.presentFormat};
    // Packed frames have their rows one after the other, without the pitch.
    if (s.presentFormat == FrameFormat::Rgb24) frame.pitch = p.width * 3;
    return Video().Present(frame);
}

// Looks at the surfaces themselves, unlike `ShowPage`. Callers get null for a bad page number, a
// missing display and a surface without memory alike, so one test covers them.
PageSurface* SurfaceOf(int page) {
    WindowRecord* r = s.window;
    if (!r || !r->directDraw || page < 0 || page > 3) return nullptr;
    PageSurface* surface = r->surfaces[page];
    return surface && surface->memory ? surface : nullptr;
}

uint32_t* PixelRow(const PageSurface& surface, int y) {
    // The pitch counts bytes, so the offset is added before the cast to pixels. Widening `y` first
    // keeps the product from overflowing an int on large surfaces.
    return reinterpret_cast<uint32_t*>(surface.memory + static_cast<ptrdiff_t>(y) * surface.pitch);
}

// The rectangle, or the whole surface for none; false unless it holds a
// pixel and lies inside the surface.
bool AreaOf(const PageSurface& surface, const WindowRect* rect, WindowRect& area) {
    area = rect ? *rect : WindowRect{0, 0, surface.width, surface.height};
    // Right and bottom are exclusive: on a 640 × 480 surface {0, 0, 640, 480} passes, while {10,
    // 10, 10, 20} fails because it has no width. Nothing is clipped to fit. These checks are what
    // keeps the unchecked row pointers of the callers inside the memory.
    return area.left >= 0 && area.top >= 0 && area.left < area.right && area.top < area.bottom &&
           area.right <= surface.width && area.bottom <= surface.height;
}

// Copies the source area into the destination area, scaled to it pixel by
// nearest pixel; source pixels of the key colour (when given) are left out.
uint32_t BlitArea(PageSurface& destination, const WindowRect* destinationRect,
                  const PageSurface& source, const WindowRect* sourceRect, const uint32_t* key) {
    WindowRect to, from;
    if (!AreaOf(destination, destinationRect, to) || !AreaOf(source, sourceRect, from)) {
        return kDdErrInvalidRect;
    }
    // Sizes are 64-bit so that the products in the scaling below cannot overflow. `AreaOf` has
    // made sure that each is at least 1, so the divisions have no zero divisor.
    const int64_t fromWidth = from.right - from.left, fromHeight = from.bottom - from.top;
    const int64_t toWidth = to.right - to.left, toHeight = to.bottom - to.top;
    // Taken first: source and destination may be one page.
    std::vector<uint32_t> pixels;
    pixels.reserve(static_cast<size_t>(fromWidth * fromHeight));
    for (int y = from.top; y < from.bottom; ++y) {
        const uint32_t* row = PixelRow(source, y);
        pixels.insert(pixels.end(), row + from.left, row + from.right);
    }
    for (int64_t y = 0; y < toHeight; ++y) {
        // The division has to come before the multiplication by `fromWidth`, because it rounds
        // down to a whole source row. With 2 source rows of 3 pixels and 4 target rows, y = 3
        // gives 3 * 2 / 4 = 1, and 1 * 3 = 3 is the start of row 1.
        const uint32_t* row = &pixels[static_cast<size_t>(y * fromHeight / toHeight * fromWidth)];
        uint32_t* out = PixelRow(destination, to.top + static_cast<int>(y)) + to.left;
        for (int64_t x = 0; x < toWidth; ++x) {
            // Rounding down keeps the index below `fromWidth`. From 320 to 640 pixels, x = 4 and x
            // = 5 both read source pixel 2.
            const uint32_t pixel = row[x * fromWidth / toWidth];
            // The top byte is masked out of the comparison, so a pixel matches the key by its red,
            // green and blue alone. A skipped pixel leaves the destination as it was.
            if (key && ((pixel ^ *key) & 0x00FFFFFF) == 0) continue;
            out[x] = pixel;
        }
    }
    return kDdOk;
}

void Flip() {
    // A queued page is good for one flip only. Going back to page 1 afterwards keeps a later flip
    // from showing an old back page again.
    ShowPage(s.flipSource);
    s.flipSource = 1;
}

// Page 0 stands for the client area. With no window the size of the draw target takes its place.
int ClientWidth() {
    return s.window ? s.window->pages[0].width : s.target.width;
}
int ClientHeight() {
    return s.window ? s.window->pages[0].height : s.target.height;
}

// --- text ---

void DrawBlank(int32_t fg, int32_t bg) {
    // Draws a space at the cursor without moving it, which erases a character cell when the
    // background is opaque.
    DrawGlyphClipped(' ', fg, bg);
}

// One character of a text: control codes move the cursor, codes of the
// font draw a glyph and advance.
void HandleChar(unsigned char c, int32_t fg, int32_t bg) {
    DrawState& d = Drawing();
    switch (c) {
        case 8:
            // The cursor stays on the erased cell, so the next character takes the place of the
            // old one.
            d.cursorX -= d.stepX;
            d.cursorY -= d.stepY;
            DrawBlank(fg, bg);
            return;
        case 10:
            // `nextLineY` is kept apart from the cursor because a font step in y may have moved
            // the cursor away from the line's top. With glyphs 8 pixels high, lines are 10 pixels
            // apart.
            d.cursorX = d.lineStartX;
            d.cursorY = d.nextLineY;
            d.nextLineY += d.glyphHeight + 2;
            return;
        case 13:
            d.cursorX = d.lineStartX;
            return;
        case 127:
            DrawBlank(fg, bg);
            return;
        default:
            break;
    }
    // Codes 128-255 lie below every font's first code (signed characters).
    if (c >= 128) return;
    if (c < 32) {
        // Glyphs below the space are drawn in place: the cursor does not advance after them.
        if (c >= d.firstCode) DrawGlyphClipped(c, fg, bg);
        return;
    }
    // `endCode` is exclusive. A character the font lacks leaves no gap, since the cursor advances
    // only after a drawn glyph.
    if (c >= d.firstCode && c < d.endCode) {
        DrawGlyphClipped(c, fg, bg);
        AdvanceCursor();
    }
}

void HandleText(const std::string& text, int32_t fg, int32_t bg) {
    for (char c : text) HandleChar(static_cast<unsigned char>(c), fg, bg);
}

// The value is cut to its low bits before printing, so the sign depends on the width. 65535 prints
// as -1 when signed with 16 bits and as 65535 when unsigned; 70000 prints as 4464 with 16 bits
// unsigned.
std::string NumberText(int64_t value, bool isSigned, int bits) {
    if (bits == 16) {
        if (isSigned) return std::to_string(static_cast<int16_t>(value));
        return std::to_string(static_cast<uint16_t>(value));
    }
    if (isSigned) return std::to_string(static_cast<int32_t>(value));
    return std::to_string(static_cast<uint32_t>(value));
}

// Shorter numbers get leading zeros (after a sign), longer ones keep their
// last `width` characters.
std::string ApplyWidth(std::string text, int width) {
    // For width 4, "-5" becomes "-005" and "7" becomes "0007"; for width 3, "12345" becomes "345".
    // A width of 0 or less means that none was given.
    int length = static_cast<int>(text.size());
    if (width <= 0 || length == width) return text;
    if (length > width) return text.substr(length - width);
    if (text[0] == '-') return "-" + std::string(width - length, '0') + text.substr(1);
    return std::string(width - length, '0') + text;
}

// The incoming colour has red in its lowest byte, the engine's pixels have it in bits 16-23, so
// red and blue change places: 0x000000FF becomes 0x00FF0000. Targets of other depths than 32 get
// this value converted to 5:6:5.
uint32_t FromColorRef(uint32_t colorRef) {
    uint32_t r = colorRef & 0xFF, g = (colorRef >> 8) & 0xFF, b = (colorRef >> 16) & 0xFF;
    uint32_t xrgb = r << 16 | g << 8 | b;
    return Drawing().bitsPerPixel == 32 ? xrgb : XrgbToRgb565(xrgb);
}

// Null for an unlisted code tells `DDErrorText` to print the number instead. Each text ends with a
// newline.
const char* ErrorTextOf(uint32_t result) {
    switch (result) {
        case 0x80004001:
            return "Function Not Supported!!!\n";
        case 0x80004005:
            return "Generic ERROR!\n";
        case 0x8007000E:
            return "Out Of Memory!!!\n";
        case 0x80070057:
            return "Invalid Parameter!!!\n";
        case 0x8876006E:
            return "Invalid Clip List!!!\n";
        case 0x88760082:
            return "Invalid Object!!!\n";
        case 0x88760096:
            return "Invalid Rectangle!!!\n";
        case 0x887600A0:
            return "Attempt to lock already locked Surface!!!\n";
        case 0x887600B4:
            return "No Alpha Acceleration Hardware!!!\n";
        case 0x887600CD:
            return "No Clip List Available!!!\n";
        case 0x887601AE:
            return "Surface Busy!!!\n";
        case 0x887601B3:
            return "Attempt to lock Primary Surface!!!\n";
        case 0x887601C2:
            return "Surface lost!!!\n";
        case 0x8876021C:
            return "Was drawing!!!\n";
        case 0x8876023F:
            return "No Blitter Hardware!!!\n";
        case 0x88760250:
            return "Wrong Surface Type!!!\n";
        case 0x8876026C:
            return "Devicekontext exists !!!\n";
        default:
            return nullptr;
    }
}

int ShowInfo(void* owner, const char* tooLongCaption, const char* format, va_list args) {
    char text[256];
    // `needed` is the full length without the terminator, even when the buffer was too small.
    // Above 255 the text has been cut, and an extra box says so before the shortened text appears.
    // A negative value is a formatting failure, after which the buffer is emptied rather than
    // shown.
    int needed = std::vsnprintf(text, sizeof text, format, args);
    if (needed < 0) text[0] = '\0';
    MessageBoxHandler box = GetMessageBoxHandler();
    if (needed > 255) box(nullptr, "WinInfoMsg: StringTooLarge", tooLongCaption, BoxIcon::Error);
    return box(owner, text, "INFO", BoxIcon::Warning);
}

}  // namespace

void SvgahiTrace(int level, const char* format, ...) {
    // With log level 0 neither of the levels used here, 1 and 10, is written; level 1 lets through
    // the first, level 10 both. The test comes before any formatting, so a silent trace costs
    // little.
    if (s.logLevel < level) return;
    va_list args;
    va_start(args, format);
    ErrorHandler::WriteLogV("SVGAHI.LOG", format, args);
    va_end(args);
}

svgahi::svgahi() {
    // The setting counts as soon as it exists, whatever its value.
    if (std::getenv(kPlatformTraceSetting)) {
        std::printf("svgahi: display trace on, video backend \"%s\"\n", Video().Name());
    }
    // The state is shared, so constructing an object discards the window, target and log level set
    // through an earlier one.
    ResetState(this);
    for (int i = 0; i < 360; ++i) {
        constexpr double kPi = 3.14159265359;
        // The angle is computed in double and narrowed only when stored. The index is the degree
        // itself, so callers must bring angles into 0-359 first.
        SinTable[i] = static_cast<float>(std::sin(i * kPi / 180.0));
        CosTable[i] = static_cast<float>(std::cos(i * kPi / 180.0));
    }
    tnfs::Remove("SVGAHI.LOG");
}

svgahi::~svgahi() {
    // Destroying an older object must not detach the window of the one constructed after it.
    if (s.self == this) {
        s.self = nullptr;
        s.window = nullptr;
    }
}

WindowRecord* svgahi::CurrentWindowRecord() {
    return s.window;
}

WindowRecord* svgahi::SetWindowRecord(WindowRecord* record) {
    // The record has to be stored first, because `FlipToGdi` and `SetPageAdr` below work on
    // `s.window`. Null is allowed: it detaches the window from the display and from the error
    // boxes, and the draw target stays as it is.
    s.window = record;
    ErrorHandler::SetErrorWindow(record ? record->window : nullptr);
    if (record && record->directDraw) {
        // Our surfaces are always 32-bit; their 16-bit colours are 5:6:5.
        s.screenPixelFormat = 16;
        Drawing().screenPixelFormat = 16;
        SvgahiTrace(1, "Pixelformat: %d (svgahi) \n ", s.screenPixelFormat);
        FlipToGdi();
    }
    // Comes after `FlipToGdi`, which may have switched the target to a page of another size. The
    // clip and the view rectangles are to cover the new size.
    SetClipRect(0, 0, s.target.width, s.target.height);
    s.srcLeft = 0;
    s.srcTop = 0;
    s.srcRight = s.target.width;
    s.srcBottom = s.target.height;
    int originX = record ? record->clientX : 0, originY = record ? record->clientY : 0;
    s.dstLeft = originX;
    s.dstTop = originY;
    s.dstRight = originX + s.target.width;
    s.dstBottom = originY + s.target.height;
    return record;
}

void svgahi::SetWindowRecordOnly(WindowRecord* record) {
    // Neither the draw target, the clip, the view rectangles nor the error window follow this
    // change. Use `SetWindowRecord` when they should.
    s.window = record;
}

void svgahi::SetDrawTarget(const DrawTargetRecord& target) {
    if (!target.address) return;
    // The whole record is stored before `SetScreenSize` runs, since that method takes the pixel
    // depth from it to check the pitch.
    s.target = target;
    SetDrawBuffer(target.address);
    SetScreenSize(target.width, target.height, target.pitch);
}

void svgahi::ClearDrawTarget() {
    s.target.address = nullptr;
    SetDrawBuffer(nullptr);
}

void svgahi::RestoreDrawTarget(const DrawTargetRecord& target) {
    // Bypasses `SetScreenSize`, so the size and pitch come back exactly as saved, without its
    // limits, and a null address is accepted.
    s.target = target;
    SetDrawBuffer(target.address);
    SetDrawGeometry(target.width, target.height, target.pitch, target.bitsPerPixel);
}

int svgahi::GetDrawTarget(DrawTargetRecord* target) {
    if (target) *target = s.target;
    return s.target.pitch;
}

void svgahi::SetScreenSize(int width, int height, int pitchBytes) {
    // A pitch that is too small for a row is raised, a larger one is kept: 640 pixels at 32 bits
    // with pitch 0 give 2560, while 4096 stays 4096. The width is limited to 0 or more before it
    // enters that calculation. A depth other than 16 counts as four bytes per pixel.
    int bytes = s.target.bitsPerPixel == 16 ? 2 : 4;
    s.target.width = std::max(0, width);
    s.target.height = std::max(0, height);
    s.target.pitch = std::max(pitchBytes, s.target.width * bytes);
    SetDrawGeometry(s.target.width, s.target.height, s.target.pitch, s.target.bitsPerPixel);
}

void svgahi::GetScreenSize(int* width, int* height, int* pitchBytes) {
    if (width) *width = s.target.width;
    if (height) *height = s.target.height;
    if (pitchBytes) *pitchBytes = s.target.pitch;
}

int svgahi::GetScreenPixelFormat() {
    return s.screenPixelFormat;
}

void svgahi::SetScreenPixelFormat(int format) {
    // Anything but 15 counts as 16. The two copies must stay equal: `MapColor` reads ours, the
    // primitives read theirs.
    s.screenPixelFormat = format == 15 ? 15 : 16;
    Drawing().screenPixelFormat = s.screenPixelFormat;
}

void svgahi::ClearScreen(uint32_t colour) {
    FillScreen(colour);
}

void svgahi::ClearScreenRows(uint32_t colour) {
    FillRows(colour);
}

void svgahi::ClearAllPages(uint32_t colour) {
    WindowRecord* r = s.window;
    if (!r) return;
    // `FillScreen` works on the current target, so each page becomes the target for a moment. The
    // saved one is put back at the end even if it was null.
    DrawTargetRecord saved = s.target;
    for (int page = 0; page < 4; ++page) {
        // In a window page 1 is the screen again and has been cleared as page 0.
        if (page == 1 && r->windowed) continue;
        if (page >= 2 && !InSurfaceModeWithBackPages(r)) continue;
        if (!r->pages[page].address) continue;
        SetDrawTarget(r->pages[page]);
        FillScreen(colour);
    }
    RestoreDrawTarget(saved);
}

void svgahi::SetPageAdr() {
    WindowRecord* r = s.window;
    if (!r) return;
    // The records are rebuilt from the surfaces each time. A surface that is gone leaves an empty
    // record, so its old address does not remain in `pages`.
    for (int page = 0; page < 4; ++page) {
        const PageSurface* surface = r->surfaces[page];
        r->pages[page] = surface ? DrawTargetRecord{surface->memory, surface->width,
                                                    surface->height, surface->pitch, 32}
                                 : DrawTargetRecord{};
    }
    SvgahiTrace(10, "Get Primary Surface Adress: %p (svgahi) \n ",
                static_cast<void*>(r->pages[0].address));
    int draw;
    // Must agree with `GetDrawPageIndex`. With back pages the target is `backPage`, say 2; in mode
    // 0 it is page 1 in full screen with front page 0, and page 0 otherwise.
    if (InSurfaceModeWithBackPages(r)) {
        draw = r->backPage;
    } else {
        draw = (!r->windowed && r->frontPage == 0) ? 1 : 0;
    }
    // `backPage` comes from the record unchecked, so it is brought into the range of the array
    // before use.
    if (draw < 0 || draw > 3) draw = 0;
    if (r->pages[draw].address) {
        SetDrawTarget(r->pages[draw]);
    } else {
        SvgahiTrace(1, "NULL PTR in Surface[%d](svgahi::SetPageAdr) \n ", draw);
    }
}

int svgahi::GetPageRecord(DrawTargetRecord* record, int page) {
    WindowRecord* r = s.window;
    // On a 0 result the caller's record is left untouched. Page 1 of a window is refused as well,
    // since it is only the screen under a second number.
    if (!r || !record || page < 0 || page > 3 || !r->pages[page].address) return 0;
    if (page == 1 && r->windowed) return 0;
    *record = r->pages[page];
    return 1;
}

int svgahi::GetBackPageIndex() {
    return s.window ? s.window->backPage : 0;
}

int svgahi::NextBackPageIndex() {
    // Tells which back page follows without switching to it. Any value other than 2 leads to 2.
    return GetBackPageIndex() == 2 ? 3 : 2;
}

int svgahi::GetFrontPageIndex() {
    return s.window ? s.window->frontPage : 0;
}

int svgahi::GetDrawPageIndex() {
    WindowRecord* r = s.window;
    if (!r) return 0;
    // The same choice as in `SetPageAdr`, without its range limit; change both together.
    if (InSurfaceModeWithBackPages(r)) return r->backPage;
    return (!r->windowed && r->frontPage == 0) ? 1 : 0;
}

int svgahi::IsWindowed() {
    return s.window ? s.window->windowed : 0;
}

uint32_t svgahi::GetPrimaryPixelFormat(PixelFormatRecord* format) {
    if (!format) return kDdErrInvalidParams;
    if (!SurfaceOf(0)) return kDdErrInvalidObject;
    *format = PixelFormatRecord{
        sizeof(PixelFormatRecord), kPixelFormatRgb, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    return kDdOk;
}

uint32_t svgahi::ClearSurfaceRect(int page, const WindowRect* rect) {
    // Any negative number picks the page being drawn. The pixels are written straight into the
    // surface, so the draw target and the clip rectangle play no part. A rectangle reaching
    // outside is refused, not trimmed.
    PageSurface* surface = SurfaceOf(page < 0 ? GetDrawPageIndex() : page);
    if (!surface) return kDdErrInvalidObject;
    WindowRect area;
    if (!AreaOf(*surface, rect, area)) return kDdErrInvalidRect;
    for (int y = area.top; y < area.bottom; ++y) {
        std::fill(PixelRow(*surface, y) + area.left, PixelRow(*surface, y) + area.right, 0u);
    }
    return kDdOk;
}

uint32_t svgahi::BltColorKeyed(int destinationPage, const WindowRect* destinationRect,
                               int sourcePage, const WindowRect* sourceRect, uint32_t colourKey) {
    // The source is looked up first, and only its absence is traced. `BlitArea` copies the source
    // pixels before writing, so both page numbers may be the same.
    const PageSurface* source = SurfaceOf(sourcePage);
    if (!source) {
        SvgahiTrace(1, "out->SetColorKey Failed! \n ");
        return kDdErrInvalidObject;
    }
    PageSurface* destination = SurfaceOf(destinationPage);
    if (!destination) return kDdErrInvalidObject;
    return BlitArea(*destination, destinationRect, *source, sourceRect, &colourKey);
}

void svgahi::PresentWindowed() {
    WindowRecord* r = s.window;
    if (!r || !r->directDraw) return;
    if (InSurfaceModeWithBackPages(r)) {
        // The number is taken before the switch: the page just drawn is shown while drawing moves
        // to the other. With `backPage` 2, page 2 is shown and page 3 is drawn next.
        int source = r->backPage;
        r->backPage = r->backPage == 2 ? 3 : 2;
        // The destination is page 1: the screen in a window, the flip back
        // buffer in full screen (shown by the flip that follows).
        if (r->windowed) {
            ShowPage(source);
        } else {
            s.flipSource = source;
        }
    } else {
        ShowPage(1);
    }
    // Needed after the switch of `backPage`; without it the engine would go on drawing into the
    // page just handed over.
    SetPageAdr();
}

void svgahi::FlipFullscreen() {
    WindowRecord* r = s.window;
    if (!r || !r->directDraw) return;
    // In mode 2 this only queues the back page, and `Flip` then shows it. Starting with `backPage`
    // 2: `flipSource` becomes 2, page 3 becomes the draw page, page 2 is shown and `flipSource`
    // returns to 1.
    if (r->surfaceMode == 2) PresentWindowed();
    if (r->windowed) return;
    BlitSyncPixels();
    Flip();
    SetPageAdr();
}

void svgahi::FlipFullscreen555() {
    WindowRecord* r = s.window;
    if (!r || !r->directDraw) return;
    if (r->surfaceMode == 2 && r->pages[1].address) {
        int rows = std::clamp(s.target.height, 0, s.target.width);
        // The copy gets page 1 as its destination, so the next flip has to show page 1 and not the
        // back page that `PresentWindowed` would queue. It must run before `SetPageAdr`, which
        // moves the draw target to the other back page.
        CopyPage565To555(r->pages[1].address, rows);
        r->backPage = r->backPage == 2 ? 3 : 2;
        s.flipSource = 1;
        SetPageAdr();
    }
    if (r->windowed) return;
    Flip();
    SetPageAdr();
}

void svgahi::FlipOnly() {
    WindowRecord* r = s.window;
    if (!r || !r->directDraw || r->windowed) return;
    // The page numbers and the draw target stay as they are, so the engine continues on the same
    // page.
    Flip();
}

int svgahi::FlipToGdi() {
    WindowRecord* r = s.window;
    if (!r) return 0;
    // Having a window but no display still counts as success, with nothing to reset. Only a
    // missing window returns 0.
    if (!r->directDraw) return 1;
    // Brings the page order back to its start and drops a queued page. Nothing is presented here;
    // the draw target then follows from the new numbers.
    r->frontPage = 0;
    r->backPage = 2;
    s.flipSource = 1;
    SetPageAdr();
    return 1;
}

void svgahi::RestoreSurfaces() {
    // The page memory is ours and keeps its contents, so only the records and the draw target are
    // derived again.
    SetPageAdr();
}

uint32_t svgahi::PresentRects(const WindowRect* source, const WindowRect* destination) {
    WindowRecord* r = s.window;
    if (!r || !r->directDraw) return kDdErrInvalidObject;
    // In mode 0 page 1 goes to the screen. With back pages the page just drawn goes to page 1, and
    // the turn passes to the other back page whether or not the copy succeeds.
    int from = 1, to = 0;
    if (InSurfaceModeWithBackPages(r)) {
        from = r->backPage;
        r->backPage = r->backPage == 2 ? 3 : 2;
        to = 1;
    }
    const PageSurface* sourceSurface = SurfaceOf(from);
    PageSurface* destinationSurface = SurfaceOf(to);
    // This result stands when either surface is missing; otherwise `BlitArea` replaces it.
    uint32_t result = kDdErrInvalidObject;
    if (sourceSurface && destinationSurface) {
        result = BlitArea(*destinationSurface, destination, *sourceSurface, source, nullptr);
    }
    if (result == kDdOk) {
        // Page 1 of a window is its screen; in full screen it is the flip
        // back buffer, which the next flip shows.
        if (r->windowed || to == 0) {
            ShowPage(to);
        } else {
            // Replaces a back page queued by an earlier `PresentWindowed`, so that the flip shows
            // the copy made here.
            s.flipSource = 1;
        }
    }
    SetPageAdr();
    return result;
}

void svgahi::SetPresentFormat(FrameFormat format) {
    s.presentFormat = format;
}

FrameFormat svgahi::GetPresentFormat() {
    return s.presentFormat;
}

uint32_t svgahi::WaitBltDone(int) {
    return kDdOk;
}
uint32_t svgahi::WaitFlipDone() {
    return kDdOk;
}
uint32_t svgahi::WaitAllBlts() {
    return kDdOk;
}
// Presents copy the whole frame at once; there is no blitter to keep busy.
void svgahi::BlitSyncPixels() {}
uint32_t svgahi::WaitVBlankBegin() {
    return kDdOk;
}
uint32_t svgahi::WaitVBlankEnd() {
    return kDdOk;
}
uint32_t svgahi::WaitVBlanks(int) {
    return kDdOk;
}
int svgahi::GetVBlankStatus() {
    return 0;
}
int svgahi::ReadScanLine() {
    return 0;
}

void svgahi::SetTextAttrs(const void* fontBlock) {
    if (!fontBlock) return;
    const auto* b = static_cast<const uint8_t*>(fontBlock);
    // The header stores its numbers with the low byte first. They are put together byte by byte,
    // so the block needs no alignment.
    auto u16 = [&](int offset) { return static_cast<int>(b[offset] | b[offset + 1] << 8); };
    // The top byte is widened to unsigned before the shift, because 128 or more shifted by 24 does
    // not fit a signed int.
    uint32_t dataSize = b[4] | b[5] << 8 | b[6] << 16 | static_cast<uint32_t>(b[7]) << 24;
    int first = u16(10), end = u16(12), width = u16(14), height = u16(16);
    // Rows are whole bytes, hence the multiple of 8. A header that fails a check leaves the
    // current font and step in place.
    if (width <= 0 || width % 8 != 0 || height <= 0 || end < first || u16(18) != 0) return;
    // Never read glyphs beyond the data the font carries.
    int64_t glyphBytes = static_cast<int64_t>(height) * (width / 8);
    // `end` is exclusive. Glyphs of 8 × 8 take 8 bytes, so 768 bytes hold 96 of them; with first
    // code 32, `end` is at most 128.
    end = static_cast<int>(std::min<int64_t>(end, first + dataSize / glyphBytes));
    SetFont(b + 20, width, height, first, end);
    Drawing().stepX = width;
    Drawing().stepY = 0;
}

void svgahi::GetTextAttrs(int* stepX, int* stepY, int* glyphWidth, int* glyphHeight) {
    const DrawState& d = Drawing();
    if (stepX) *stepX = d.stepX;
    if (stepY) *stepY = d.stepY;
    if (glyphWidth) *glyphWidth = d.glyphWidth;
    if (glyphHeight) *glyphHeight = d.glyphHeight;
}

void svgahi::SetTextAdvance(int dx, int dy) {
    DrawState& d = Drawing();
    // A step of 255 is locked: later calls leave it alone until something else, such as
    // `SetTextAttrs`, writes the step.
    if (d.stepX != 255) d.stepX = dx;
    if (d.stepY != 255) d.stepY = dy;
}

void svgahi::GfxPrintfArgs(int x, int y, int32_t fg, int32_t bg, const char* format,
                           const GfxArg* args, size_t count) {
    if (!format) return;
    if (Drawing().bitsPerPixel == 16) {
        // A 16-bit target takes its colours through `MapColor`. The mask turns a foreground of -1
        // into 0xFFFF, which is white in 5:6:5, but a negative background must stay negative to
        // remain transparent.
        fg = static_cast<int32_t>(MapColor(static_cast<uint32_t>(fg) & 0xFFFF));
        if (bg >= 0) bg = static_cast<int32_t>(MapColor(static_cast<uint32_t>(bg) & 0xFFFF));
    }
    DrawState& d = Drawing();
    d.cursorX = x;
    d.cursorY = y;
    d.lineStartX = x;
    d.nextLineY = y + d.glyphHeight + 2;
    size_t next = 0;
    // When the values run out the conversion prints nothing. A value of the wrong kind is used up
    // all the same, so the ones after it keep their places.
    auto takeArg = [&]() -> const GfxArg* { return next < count ? &args[next++] : nullptr; };
    constexpr int kMaxWidth = 1000;
    for (size_t i = 0; format[i];) {
        auto c = static_cast<unsigned char>(format[i++]);
        if (c != '%') {
            HandleChar(c, fg, bg);
            continue;
        }
        int width = 0;
        bool hasWidth = false;
        while (format[i] >= '0' && format[i] <= '9') {
            // The limit is applied at each digit, so a long run of digits cannot overflow: "99999"
            // ends as 1000. A leading zero is just a digit, and "%05d" means width 5.
            width = std::min(width * 10 + (format[i] - '0'), kMaxWidth);
            hasWidth = true;
            ++i;
        }
        char conversion = format[i];
        // A "%" or an unfinished width at the end of the format ends the text without printing
        // anything.
        if (!conversion) break;
        ++i;
        switch (conversion) {
            case '%':
                HandleChar('%', fg, bg);
                break;
            case 'd':
            case 'u': {
                const GfxArg* a = takeArg();
                if (a && !a->isText) {
                    HandleText(ApplyWidth(NumberText(a->value, conversion == 'd', 16), width), fg,
                               bg);
                }
                break;
            }
            case 'l': {
                bool isUnsigned = format[i] == 'u';
                if (isUnsigned) ++i;
                const GfxArg* a = takeArg();
                if (a && !a->isText) {
                    HandleText(ApplyWidth(NumberText(a->value, !isUnsigned, 32), width), fg, bg);
                }
                // The character after a plain "l" is an ordinary character.
                if (!isUnsigned && format[i]) {
                    HandleChar(static_cast<unsigned char>(format[i++]), fg, bg);
                }
                break;
            }
            case 's': {
                const GfxArg* a = takeArg();
                if (a && a->isText && a->text) {
                    // With a width at most that many bytes are read, so the text needs no
                    // terminator within them. "%0s" prints nothing, which is why `hasWidth` is
                    // kept apart from `width`.
                    size_t length = hasWidth ? strnlen(a->text, width) : std::strlen(a->text);
                    HandleText(std::string(a->text, length), fg, bg);
                }
                break;
            }
            default:
                // An unknown conversion character is dropped and takes no value.
                break;
        }
    }
}

void svgahi::DrawGlyph(int character, int32_t foreground, int32_t background) {
    DrawGlyphClipped(character, foreground, background);
}

void svgahi::SetTextCursor(int x, int y) {
    DrawState& d = Drawing();
    d.cursorX = x;
    d.cursorY = y;
    d.lineStartX = x;
    // The line distance uses the current glyph height, so choose the font before setting the
    // cursor. A font set later leaves `nextLineY` unchanged.
    d.nextLineY = y + d.glyphHeight + 2;
}

void svgahi::PutChar(int character, int32_t foreground, int32_t background) {
    // Only the low byte counts. The colours go to the glyph as given, without the mapping that
    // `GfxPrintfArgs` does for 16-bit targets.
    HandleChar(static_cast<unsigned char>(character), foreground, background);
}

void svgahi::PutCharAt(int x, int y, int character, int32_t foreground, int32_t background) {
    SetTextCursor(x, y);
    PutChar(character, foreground, background);
}

void svgahi::AdvanceTextCursor() {
    AdvanceCursor();
}

void svgahi::GdiTextOut(int x, int y, uint32_t textColour, uint32_t background, const char* text) {
    if (!text) return;
    // The built-in font is borrowed for this one text. Font, step and cursor are put back at the
    // end, so text begun with `PutChar` can continue where it was.
    DrawState saved = Drawing();
    SetTextAttrs(BuiltinFontBlock());
    // Overrides the step that `SetTextAttrs` has just set to the glyph width, so it must come
    // after that call. Characters then stand 6 pixels apart.
    Drawing().stepX = 6;
    Drawing().cursorX = x;
    Drawing().cursorY = y;
    int32_t fg = static_cast<int32_t>(FromColorRef(textColour));
    int32_t bg = (background & 1) ? -1 : static_cast<int32_t>(FromColorRef(background));
    for (const char* p = text; *p; ++p) {
        auto c = static_cast<unsigned char>(*p);
        // Control codes are skipped, so a newline does not start a new line here. Codes from 128
        // to 254 reach the glyph drawing, unlike in `HandleChar`.
        if (c >= 32 && c < 255) {
            DrawGlyphClipped(c, fg, bg);
            AdvanceCursor();
        }
    }
    DrawState& d = Drawing();
    d.glyphs = saved.glyphs;
    d.glyphWidth = saved.glyphWidth;
    d.glyphHeight = saved.glyphHeight;
    d.firstCode = saved.firstCode;
    d.endCode = saved.endCode;
    d.stepX = saved.stepX;
    d.stepY = saved.stepY;
    d.cursorX = saved.cursorX;
    d.cursorY = saved.cursorY;
}

void svgahi::GdiDrawText(int left, int top, int, int, uint32_t textColour, uint32_t background,
                         const char* text) {
    // Only the left and top edges are used: the text is neither wrapped nor cut at the right and
    // bottom of the box.
    GdiTextOut(left, top, textColour, background, text);
}

size_t svgahi::CopyText(char* destination, const char* source) {
    if (!destination || !source) return 0;
    size_t length = std::strlen(source);
    // The terminator is copied too, so the destination needs one byte more than the returned
    // length. The two ranges may overlap.
    std::memmove(destination, source, length + 1);
    return length;
}

size_t svgahi::ScanText(const char* text) {
    return text ? std::strlen(text) : 0;
}

uint32_t svgahi::MapColor(uint32_t colour) {
    // Outside 15-bit mode the colour passes through whole, with all 32 bits. In 15-bit mode only
    // its low 16 bits are used.
    if (s.screenPixelFormat != 15) return colour;
    return MapColor565(static_cast<uint16_t>(colour), 15);
}

void svgahi::SetDrawMode(int mode) {
    Drawing().pixelMode = mode;
}

void svgahi::SetClipRect(int x0, int y0, int x1, int y1) {
    SetClipRegion(x0, y0, x1, y1);
}

void svgahi::GetClipRect(int* x0, int* y0, int* x1, int* y1) {
    const DrawState& d = Drawing();
    if (x0) *x0 = d.clipX0;
    if (y0) *y0 = d.clipY0;
    if (x1) *x1 = d.clipX1;
    if (y1) *y1 = d.clipY1;
}

int svgahi::DDErrorText(char* buffer, size_t size, uint32_t result) {
    if (!buffer || size == 0) return 0;
    const char* text = ErrorTextOf(result);
    int written = text ? std::snprintf(buffer, size, "%s", text)
                       : std::snprintf(buffer, size, "Unknown Errorcode!!: %x\n", result);
    // `snprintf` reports the length it wanted, not what fitted. "Generic ERROR!\n" has 15
    // characters, so with a size of 10 the result is 9, the number actually stored before the
    // terminator.
    return std::clamp(written, 0, static_cast<int>(size) - 1);
}

std::string svgahi::DDErrorText(uint32_t result) {
    // The longest listed text has 42 characters and the line for an unknown code at most 30, so
    // nothing is cut.
    char buffer[64];
    DDErrorText(buffer, sizeof buffer, result);
    return buffer;
}

void svgahi::SetViewOffsetX(int offset) {
    int originX = s.window ? s.window->clientX : 0;
    // The destination stays at the client origin and only the source moves: offset 100 with a
    // width of 640 gives source columns 100 to 740. The offset is not limited to the page.
    s.dstLeft = originX;
    s.dstRight = originX + ClientWidth();
    s.srcLeft = offset;
    s.srcRight = offset + ClientWidth();
}

void svgahi::SetViewOffsetY(int offset) {
    int originY = s.window ? s.window->clientY : 0;
    s.dstTop = originY;
    s.dstBottom = originY + ClientHeight();
    s.srcTop = offset;
    s.srcBottom = offset + ClientHeight();
}

void svgahi::GetViewOffset(int* x, int* y) {
    if (x) *x = s.srcLeft;
    if (y) *y = s.srcTop;
}

void svgahi::SetSvgahiLogLevel(int level) {
    // Only 1 and 10 are accepted; any other value switches tracing off.
    s.logLevel = (level == 1 || level == 10) ? level : 0;
}

int svgahi::GetSvgahiLogLevel() {
    return s.logLevel;
}

int svgahi::PumpMessages() {
    return PumpWindowMessages();
}

int svgahi::InfoBox(const char* format, ...) {
    // Page order and draw target are reset before the box opens, and they stay reset after it
    // closes.
    FlipToGdi();
    va_list args;
    va_start(args, format);
    int result = ShowInfo(s.window ? s.window->window : nullptr, "INFO", format, args);
    va_end(args);
    return result;
}

int svgahi::InfoBoxOwned(WindowHandle owner, const char* format, ...) {
    FlipToGdi();
    va_list args;
    va_start(args, format);
    // "ERROR" is the caption of the extra box for a text that was too long. The message itself
    // appears under "INFO", as in `InfoBox`.
    int result = ShowInfo(owner, "ERROR", format, args);
    va_end(args);
    return result;
}
