/*
 * Copies the top-left part of the current draw target into a 24-bit picture file. SaveScreenshot
 * limits the size to the page, has the pixels converted into one buffer, makes the folder and then
 * writes header and pixels to the file. Buffer and failure mark live in one shared record, so
 * shots of an unchanged size allocate nothing new. FreeScreenshotBuffer empties that record and is
 * also called when a shot needs another size.
 */
#include "Screenshots.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string_view>

#include "EngineGlobals.h"
#include "ErrorHandler.h"
#include "MemoryManager.h"
#include "PathResolver.h"
#include "svgahi.h"

namespace {

constexpr const char* kShotsFolder = "shots";
constexpr uint32_t kPixelsPerMetre = 76'200;

struct ScreenshotState {
    uint8_t* buffer = nullptr;  // counted memory, reused from shot to shot
    uint32_t bufferSize = 0;
    bool failureReported = false;
};
ScreenshotState g_shots;

// Stores the low 16 bits, low byte first, whatever the byte order of the processor. Put32 builds
// on it, so 921654 (0xE1036) is stored as 36 10 0E 00.
void Put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
    Put16(p, v);
    Put16(p + 2, v >> 16);
}

uint8_t* ScreenshotBuffer(uint32_t size) {
    // The size must match exactly: a larger buffer is not reused either.
    if (g_shots.buffer && g_shots.bufferSize == size) return g_shots.buffer;
    FreeScreenshotBuffer();
    g_shots.buffer = static_cast<uint8_t*>(MemoryManager::MemAlloc(size));
    g_shots.bufferSize = g_shots.buffer ? size : 0;
    return g_shots.buffer;
}

bool ReportFailure(const std::string& name, const std::string& reason) {
    if (!g_shots.failureReported) {
        // Said once, without a box: a box would stop the run it is saving.
        ErrorHandler::WriteLog("error.log", "Screenshot %s could not be written: %s \n ",
                               name.c_str(), reason.c_str());
        std::fprintf(stderr, "Screenshot %s could not be written: %s\n", name.c_str(),
                     reason.c_str());
        g_shots.failureReported = true;
    }
    return false;
}

}  // namespace

std::string ScreenshotName(int32_t number) {
    char name[32];
    std::snprintf(name, sizeof name, "shots\\pic%05d.bmp", number);
    return name;
}

uint32_t BmpRowBytes(int32_t width) {
    // Rounds up to a multiple of 4: 5 pixels give 15 bytes, 15 + 3 = 18, and clearing the two low
    // bits leaves 16.
    return (static_cast<uint32_t>(std::max(width, 0)) * 3u + 3u) & ~3u;
}

std::array<uint8_t, kBmpHeaderSize> BmpHeader(int32_t width, int32_t height) {
    // Sizes are cut to 16 bits here; SaveScreenshot's limit of 0xFFFF keeps them equal to those of
    // the pixel rows.
    const uint32_t w = static_cast<uint16_t>(width);
    const uint32_t h = static_cast<uint16_t>(height);
    const uint32_t imageSize = BmpRowBytes(static_cast<int32_t>(w)) * h;
    // Fields not set below stay 0, among them the compression field, where 0 means uncompressed
    // pixels.
    std::array<uint8_t, kBmpHeaderSize> header{};
    header[0] = 'B';
    header[1] = 'M';
    Put32(&header[2], static_cast<uint32_t>(kBmpHeaderSize) + imageSize);
    Put32(&header[10], static_cast<uint32_t>(kBmpHeaderSize));
    Put32(&header[14], 40);
    Put32(&header[18], w);
    // A positive height tells readers that the bottom row comes first, the order FillBmpPixels
    // writes.
    Put32(&header[22], h);
    Put16(&header[26], 1);
    Put16(&header[28], 24);
    Put32(&header[34], imageSize);
    Put32(&header[38], kPixelsPerMetre);
    Put32(&header[42], kPixelsPerMetre);
    return header;
}

void FillBmpPixels(const uint32_t* frame, int32_t pitch, int32_t width, int32_t height,
                   uint8_t* out) {
    const uint32_t rowBytes = BmpRowBytes(width);
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint32_t* row = frame + static_cast<ptrdiff_t>(y) * pitch;
        uint8_t* p = out;
        for (int32_t x = 0; x < width; ++x) {
            *p++ = static_cast<uint8_t>(row[x]);
            *p++ = static_cast<uint8_t>(row[x] >> 8);
            *p++ = static_cast<uint8_t>(row[x] >> 16);
        }
        // The padding is written too, so no leftover bytes of the buffer reach the file.
        std::fill(p, out + rowBytes, uint8_t{0});
        out += rowBytes;
    }
}

bool SaveScreenshot(int32_t number, int32_t width, int32_t height) {
    DrawTargetRecord target;
    svgahi::GetDrawTarget(&target);
    if (!target.address) return false;
    // Never read past the page, whatever size is asked for.
    width = std::clamp(width, 0, std::min<int32_t>(target.width, 0xFFFF));
    height = std::clamp(height, 0, std::min<int32_t>(target.height, 0xFFFF));
    Startup.DisplayWidth = static_cast<int16_t>(width);
    Startup.DisplayHeight = static_cast<int16_t>(height);
    const std::string name = ScreenshotName(number);
    const uint32_t imageSize = BmpRowBytes(width) * static_cast<uint32_t>(height);
    uint8_t* pixels = ScreenshotBuffer(imageSize);
    if (!pixels) return ReportFailure(name, tnfs::SystemErrorText(ENOMEM));
    // The target's pitch is in bytes, the row step in pixels: 2560 becomes 640.
    FillBmpPixels(reinterpret_cast<const uint32_t*>(target.address), target.pitch / 4, width,
                  height, pixels);
    // A folder that cannot be made is the reason, unless something of its
    // name is in the way: the save then says what that is.
    std::string folderReason;
    if (!tnfs::MakeFolder(kShotsFolder, folderReason) && !tnfs::Exists(kShotsFolder)) {
        return ReportFailure(name, folderReason);
    }
    const auto header = BmpHeader(width, height);
    tnfs::AtomicWriter file(name);
    // Commit is reached only when both writes have succeeded.
    const bool written =
        file.Write({reinterpret_cast<const char*>(header.data()), header.size()}) &&
        file.Write({reinterpret_cast<const char*>(pixels), imageSize}) && file.Commit();
    return written || ReportFailure(name, file.FailureReason());
}

void FreeScreenshotBuffer() {
    if (g_shots.buffer) MemoryManager::MemFree(g_shots.buffer);
    g_shots = ScreenshotState{};
}
