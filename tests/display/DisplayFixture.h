#pragma once
// A fresh headless display for each test: a new null backend, a temporary
// working folder for the logs, a clear error report.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ErrorHandler.h"
#include "NullBackend.h"
#include "TempFolder.h"
#include "VideoBackend.h"
#include "WindowMessages.h"

class NullDisplayTest : public ::testing::Test {
  protected:
    NullDisplayTest() {
        auto backend = std::make_unique<NullBackend>();
        null_ = backend.get();
        SetVideoBackend(std::move(backend));
        ErrorCode = 0;
    }
    ~NullDisplayTest() override {
        SetVideoBackend(nullptr);
        ResetWindowMessages();
    }

    NullBackend& Null() { return *null_; }

    TempFolder folder_;
    NullBackend* null_ = nullptr;
};

// Builds a font image in the in-memory layout of a font file: 20-byte
// header (magic, data size, count, first code, first + count, width,
// height, 0), then the glyph bitmaps.
inline std::vector<uint8_t> MakeFontImage(int first, int count, int width, int height,
                                          const std::vector<uint8_t>& bitmaps,
                                          uint32_t dataSize = UINT32_MAX) {
    std::vector<uint8_t> image(20 + bitmaps.size(), 0);
    auto put16 = [&](int offset, int v) {
        image[offset] = static_cast<uint8_t>(v);
        image[offset + 1] = static_cast<uint8_t>(v >> 8);
    };
    image[0] = 'T';
    image[1] = 'F';
    image[2] = 'F';
    if (dataSize == UINT32_MAX) dataSize = static_cast<uint32_t>(bitmaps.size());
    for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<uint8_t>(dataSize >> (8 * i));
    put16(8, count);
    put16(10, first);
    put16(12, first + count);
    put16(14, width);
    put16(16, height);
    for (size_t i = 0; i < bitmaps.size(); ++i) image[20 + i] = bitmaps[i];
    return image;
}

// A 16-bit picture block: width, height, RGB565 texels.
inline std::vector<uint8_t> Picture565(int width, int height, const std::vector<uint16_t>& pixels) {
    std::vector<uint8_t> block(4 + pixels.size() * 2);
    const int16_t size[2] = {static_cast<int16_t>(width), static_cast<int16_t>(height)};
    std::memcpy(block.data(), size, 4);
    std::memcpy(block.data() + 4, pixels.data(), pixels.size() * 2);
    return block;
}
