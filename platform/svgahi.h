#pragma once
// The drawing side of the display: the page records of the surfaces that
// NormalWin builds, the page the engine draws into (its draw target), the
// presentation of finished pages (window present, full-screen flip), text
// output with a bitmap font, 15-bit colour mapping and information boxes.
//
// Pages are our own 32-bit buffers (pitch = width × 4, pixels 0x00RRGGBB)
// that live until the NormalWin object is deleted, even when the window is
// closed or an error tears the display down; a released page is never the
// draw target again. The display's state is process-wide, so the operations
// are static: call them through the engine's NormalWin object or the class.

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "DrawPrimitives.h"
#include "ErrorHandler.h"
#include "VideoBackend.h"
#include "WindowMessages.h"

// The frame buffer a page or the draw target describes.
struct DrawTargetRecord {
    uint8_t* address = nullptr;  // first byte; null = no page
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes from one row to the next
    int32_t bitsPerPixel = 32;
};

struct WindowRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Memory of one surface; owned by the display until NormalWin is deleted.
struct PageSurface {
    uint8_t* memory = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    bool inUse = false;
};

struct WindowRecord {
    WindowHandle window = nullptr;
    void* menu = nullptr;
    bool directDraw = false;  // the display object exists
    // [0] the screen; [1] the page shown next (the flip back buffer in full
    // screen, the screen again in a window); [2], [3] the back pages.
    PageSurface* surfaces[4] = {};
    DrawTargetRecord pages[4];
    int16_t frontPage = 0;
    int16_t backPage = 0;
    int32_t clientX = 0;
    int32_t clientY = 0;
    int32_t windowed = 0;
    uint8_t surfaceMode =
        0;  // 1 window + two back pages; 0 full screen; 2 full screen + two back pages
};

// DirectDraw-style result codes that the display reports.
enum : uint32_t {
    kDdOk = 0,
    kDdErrUnsupported = 0x80004001,
    kDdErrGeneric = 0x80004005,
    kDdErrOutOfMemory = 0x8007000E,
    kDdErrInvalidParams = 0x80070057,
    kDdErrInvalidObject = 0x88760082,
    kDdErrInvalidRect = 0x88760096,
    kDdErrInvalidMode = 0x88760078,
    kDdErrSurfaceLost = 0x887601C2,
    kDdErrWasStillDrawing = 0x8876021C,
};

// A surface's pixel format, laid out as the display API's record of it.
constexpr uint32_t kPixelFormatRgb = 0x40;  // the masks are valid
struct PixelFormatRecord {
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t fourCC = 0;
    uint32_t rgbBitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;
};
static_assert(sizeof(PixelFormatRecord) == 32);

// One value for GfxPrintf, read by its own type.
struct GfxArg {
    bool isText = false;
    int64_t value = 0;
    const char* text = nullptr;

    template <typename T>
    GfxArg(const T& v) {  // NOLINT: implicit on purpose
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
            isText = true;
            text = v.data();
        } else if constexpr (std::is_convertible_v<U, const char*>) {
            isText = true;
            text = v;
        } else if constexpr (std::is_enum_v<U>) {
            value = static_cast<int64_t>(v);
        } else if constexpr (std::is_floating_point_v<U>) {
            value = static_cast<int64_t>(v);
        } else if constexpr (std::is_integral_v<U>) {
            value = static_cast<int64_t>(v);
        } else if constexpr (std::is_pointer_v<U>) {
            value = static_cast<int64_t>(reinterpret_cast<intptr_t>(v));
        } else {
            static_assert(sizeof(U) == 0, "GfxPrintf takes numbers and texts");
        }
    }
};

class svgahi : public ErrorHandler {
  public:
    svgahi();
    ~svgahi();
    svgahi(const svgahi&) = delete;
    svgahi& operator=(const svgahi&) = delete;

    // --- window and pages ---
    static WindowRecord* SetWindowRecord(WindowRecord* record);
    static void SetWindowRecordOnly(WindowRecord* record);
    // A record with a null address changes nothing.
    static void SetDrawTarget(const DrawTargetRecord& target);
    // No page to draw into: the target's address becomes null (the size
    // stays), so the engine stops drawing.
    static void ClearDrawTarget();
    // Puts back a target taken with GetDrawTarget, a null one included.
    static void RestoreDrawTarget(const DrawTargetRecord& target);
    // Copies the current target; returns its pitch in bytes.
    static int GetDrawTarget(DrawTargetRecord* target);
    static void SetScreenSize(int width, int height, int pitchBytes);
    static void GetScreenSize(int* width, int* height, int* pitchBytes);
    static int GetScreenPixelFormat();
    static void SetScreenPixelFormat(int format);
    static void ClearScreen(uint32_t colour);
    static void ClearScreenRows(uint32_t colour);
    static void ClearAllPages(uint32_t colour);
    static void SetPageAdr();
    static int GetPageRecord(DrawTargetRecord* record, int page);
    static int GetBackPageIndex();
    static int NextBackPageIndex();
    static int GetFrontPageIndex();
    static int GetDrawPageIndex();
    static int IsWindowed();
    // The pages' format: 32 bits, 0x00RRGGBB.
    static uint32_t GetPrimaryPixelFormat(PixelFormatRecord* format);
    // Fills a rectangle of page 0-3 (-1: the page being drawn; a null
    // rectangle: the whole page) with 0.
    static uint32_t ClearSurfaceRect(int page = -1, const WindowRect* rect = nullptr);
    // Copies a rectangle of one page into a rectangle of another (null: the
    // whole page), scaled when the sizes differ, leaving out the source
    // pixels of the key colour. Rectangles hold at least one pixel and lie
    // inside their page, else nothing is drawn and the result says so.
    static uint32_t BltColorKeyed(int destinationPage, const WindowRect* destinationRect,
                                  int sourcePage, const WindowRect* sourceRect, uint32_t colourKey);

    // --- presenting; each shows the frame at once, without waiting for
    // the vertical blank ---
    static void PresentWindowed();
    static void FlipFullscreen();
    static void FlipFullscreen555();
    static void FlipOnly();
    static int FlipToGdi();
    static void RestoreSurfaces();
    // PresentWindowed with the caller's rectangles (null: the whole page):
    // the source rectangle of the drawn page goes into the destination
    // rectangle of the page shown next, scaled when the sizes differ; the
    // rest of that page stays as it was.
    static uint32_t PresentRects(const WindowRect* source, const WindowRect* destination);
    // How the engine's finished frames are laid out: 32-bit pixels, or packed
    // three-byte red, green, blue (rows without the pitch) for 24-bit runs.
    static void SetPresentFormat(FrameFormat format);
    static FrameFormat GetPresentFormat();
    // Presents are synchronous, so these never wait.
    static uint32_t WaitBltDone(int page);
    static uint32_t WaitFlipDone();
    static uint32_t WaitAllBlts();
    static void BlitSyncPixels();
    static uint32_t WaitVBlankBegin();
    static uint32_t WaitVBlankEnd();
    static uint32_t WaitVBlanks(int count);
    static int GetVBlankStatus();
    static int ReadScanLine();

    // --- text ---
    // Font block: a TFF image (20-byte header, then the glyph bitmaps).
    static void SetTextAttrs(const void* fontBlock);
    static void GetTextAttrs(int* stepX, int* stepY, int* glyphWidth, int* glyphHeight);
    static void SetTextAdvance(int dx, int dy);
    // printf-like text at (x, y): %d and %u print the low 16 bits, %lu and
    // %l the 32-bit value, %s a text, an optional width pads numbers with
    // leading zeros or keeps their last digits. Colours are in the target's
    // format (0x00RRGGBB on the engine's frame); a negative background is
    // transparent, a negative foreground white.
    template <typename... Args>
    static void GfxPrintf(int x, int y, int32_t foreground, int32_t background, const char* format,
                          const Args&... values) {
        const GfxArg args[] = {GfxArg(values)..., GfxArg(0)};
        GfxPrintfArgs(x, y, foreground, background, format, args, sizeof...(Args));
    }
    static void GfxPrintfArgs(int x, int y, int32_t foreground, int32_t background,
                              const char* format, const GfxArg* args, size_t count);
    static void DrawGlyph(int character, int32_t foreground, int32_t background);
    static void SetTextCursor(int x, int y);
    static void PutChar(int character, int32_t foreground, int32_t background);
    static void PutCharAt(int x, int y, int character, int32_t foreground, int32_t background);
    static void AdvanceTextCursor();
    // Text in the built-in font standing in for the system's small font;
    // a background with bit 0 set is transparent.
    static void GdiTextOut(int x, int y, uint32_t textColour, uint32_t background,
                           const char* text);
    static void GdiDrawText(int left, int top, int right, int bottom, uint32_t textColour,
                            uint32_t background, const char* text);
    static size_t CopyText(char* destination, const char* source);
    static size_t ScanText(const char* text);

    // --- colours, clipping, drawing mode ---
    static uint32_t MapColor(uint32_t colour);
    static void SetDrawMode(int mode);
    static void SetClipRect(int x0, int y0, int x1, int y1);
    static void GetClipRect(int* x0, int* y0, int* x1, int* y1);

    // --- messages, boxes, logs ---
    static int DDErrorText(char* buffer, size_t size, uint32_t result);
    static std::string DDErrorText(uint32_t result);
    static void SetViewOffsetX(int offset);
    static void SetViewOffsetY(int offset);
    static void GetViewOffset(int* x, int* y);
    static void SetSvgahiLogLevel(int level);
    static int GetSvgahiLogLevel();
    static int PumpMessages();
    static int InfoBox(const char* format, ...) TN_PRINTF(1, 2);
    static int InfoBoxOwned(WindowHandle owner, const char* format, ...) TN_PRINTF(2, 3);

    static WindowRecord* CurrentWindowRecord();

    // sin and cos of whole degrees 0-359.
    float SinTable[360];
    float CosTable[360];
};

// Writes a trace line to "SVGAHI.LOG" when its level is at least `level`.
void SvgahiTrace(int level, const char* format, ...) TN_PRINTF(2, 3);
