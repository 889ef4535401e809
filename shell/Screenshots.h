#pragma once
// Screenshots: the frame saved as a 24-bit BMP "shots\pic%05d.bmp" (bottom
// row first, each pixel blue, green, red).

#include <array>
#include <cstdint>
#include <string>

constexpr size_t kBmpHeaderSize = 54;

// "shots\pic00042.bmp" for 42.
std::string ScreenshotName(int32_t number);

// Bytes of one pixel row; rows are padded to whole 4-byte groups (no padding
// for any screen width of the engine).
uint32_t BmpRowBytes(int32_t width);
std::array<uint8_t, kBmpHeaderSize> BmpHeader(int32_t width, int32_t height);
// The pixel rows of a 32-bit frame (row step = pitch pixels), bottom row first.
void FillBmpPixels(const uint32_t* frame, int32_t pitch, int32_t width, int32_t height,
                   uint8_t* out);

// Saves the draw target's top-left width x height pixels as screenshot
// `number`. The folder "shots" is made when missing; a file that cannot be
// written is reported once in "error.log" and false is returned.
bool SaveScreenshot(int32_t number, int32_t width, int32_t height);
// Releases the screenshot buffer (end of the run).
void FreeScreenshotBuffer();
