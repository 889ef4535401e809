#pragma once
// Shared pieces of the engine tests: pictures and pools written with the
// platform's own writers, configuration records as the launcher writes them,
// and a fixture that gives each test a fresh engine on the headless display
// in its own working folder.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "EngineGlobals.h"
#include "ErrorHandler.h"
#include "FileManager.h"
#include "NullBackend.h"
#include "PathResolver.h"
#include "ResourceFormats.h"
#include "SceneState.h"
#include "TempFolder.h"
#include "Timer.h"
#include "VideoBackend.h"
#include "WindowMessages.h"
#include "raymoveprimitive.h"

namespace enginetest {

// A picture block (int16 width, int16 height, RGB565 texels) filled with one
// texel value, or with a pattern when `pattern` is set.
inline std::vector<uint8_t> MakePicture(int width, int height, uint16_t texel,
                                        bool pattern = false) {
    std::vector<uint8_t> block(4 + static_cast<size_t>(width) * height * 2);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = static_cast<int16_t>(width);
    header->height = static_cast<int16_t>(height);
    uint16_t* texels = PicturePixels16(header);
    for (int i = 0; i < width * height; ++i) {
        texels[i] = pattern ? static_cast<uint16_t>(texel + (i % 7 == 0 ? 0 : i)) : texel;
    }
    return block;
}

struct PoolPicture {
    std::vector<uint8_t> block;
    int16_t packing = kPackWordRuns;
};

// A "KWS" pool of 16-bit pictures, written as the pool tool writes it.
inline void WritePool(const std::string& name, const std::vector<PoolPicture>& pictures) {
    const size_t slash = name.find_last_of('/');
    if (slash != std::string::npos && !tnfs::IsFolder(name.substr(0, slash)))
        tnfs::MakeFolder(name.substr(0, slash));
    tnfs::AtomicWriter writer(name);
    ASSERT_NE(writer.File(), nullptr) << name;
    FileManager::WritePoolHeader(writer.File());
    for (const PoolPicture& p : pictures) {
        FileManager::WritePoolTbf(writer.File(),
                                  reinterpret_cast<const PictureHeader*>(p.block.data()), nullptr,
                                  p.packing, 16);
    }
    FileManager::WritePoolTable(writer.File());
    ASSERT_EQ(ErrorCode, 0);
    ASSERT_TRUE(writer.Commit());
}

// Texel colours of the gfx pool below (RGB565) and what they expand to.
constexpr uint16_t kBannerTexel = 0x07E0;  // green
constexpr uint32_t kBannerPixel = 0x00FC00;
constexpr uint16_t kRateBannerTexel = 0x001F;  // blue
constexpr uint32_t kRateBannerPixel = 0x0000F8;
// Digit d is a solid 8 x 12 block of texel 0xF800 + d (red, a little blue).
constexpr uint16_t DigitTexel(int d) {
    return static_cast<uint16_t>(0xF800 + d + 1);
}
constexpr uint32_t DigitPixel(int d) {
    return 0xF80000 | static_cast<uint32_t>((d + 1) * 8);
}

// A gfx pool laid out like the shipped one: 0-3 spare, 4-13 digits, 14-19
// banners, 20-25 frame-rate banners.
inline std::vector<PoolPicture> GfxPoolPictures() {
    std::vector<PoolPicture> pictures;
    for (int i = 0; i < 4; ++i) pictures.push_back({MakePicture(16, 16, 0x1234, true)});
    for (int d = 0; d < 10; ++d) pictures.push_back({MakePicture(8, 12, DigitTexel(d)), kPackRaw});
    for (int i = 0; i < 6; ++i)
        pictures.push_back({MakePicture(96, 12, kBannerTexel), kPackByteRuns});
    for (int i = 0; i < 6; ++i) pictures.push_back({MakePicture(160, 16, kRateBannerTexel)});
    return pictures;
}

// One 32-byte record: the text in columns 0-28, ";" in 29, CR LF.
inline std::string ConfigRecord(const std::string& text) {
    std::string record = text.substr(0, 29);
    record.resize(29, ' ');
    return record + ";\r\n";
}

inline std::string ConfigFile(const std::vector<std::string>& lines) {
    std::string file;
    for (const std::string& line : lines) file += ConfigRecord(line);
    return file + ConfigRecord("end");
}

// The smallest scene a run is made of: one small sphere, far from the camera
// and under no light, so the rendered picture stays black.
inline std::string OneObjectScene() {
    return "LWSC\r\n1\r\n\r\nFirstFrame 1\r\nLastFrame 300\r\n"
           "LoadObject obj\\sphere.lwo\r\nShowObject 6 7\r\n"
           "ObjectMotion (unnamed)\r\n  9\r\n  1\r\n"
           "  0 0 -5000 0 0 0 1 1 1\r\n  0 0 0 0 0\r\n"
           "EndBehavior 1\r\nShadowOptions 1\r\nShowField 1\r\n";
}

// The last frame the headless display wrote, as rows of 0x00RRGGBB.
struct ShownFrame {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    // 0xFFFFFFFF where there is no such pixel.
    uint32_t At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
        return pixels[static_cast<size_t>(y * width + x)];
    }
};

inline ShownFrame LastShownFrame(const TempFolder& folder) {
    const std::vector<std::string> files = tnfs::ListFolder("frames");
    ShownFrame frame;
    if (files.empty()) return frame;
    const std::string ppm = folder.ReadHostFile("frames/" + files.back());
    int maxValue = 0, offset = 0;
    std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &frame.width, &frame.height, &maxValue, &offset);
    if (ppm.size() < static_cast<size_t>(offset) + 1 + 3u * frame.width * frame.height) return {};
    const auto* p = reinterpret_cast<const uint8_t*>(ppm.data()) + offset + 1;
    for (int i = 0; i < frame.width * frame.height; ++i, p += 3)
        frame.pixels.push_back(static_cast<uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
    return frame;
}

// A fresh engine in its own working folder on a fresh headless display.
class EngineTest : public ::testing::Test {
  protected:
    EngineTest() {
        auto backend = std::make_unique<NullBackend>();
        null_ = backend.get();
        SetVideoBackend(std::move(backend));
        ResetAll();
    }
    ~EngineTest() override {
        ResetAll();
        UseSystemDate();
        SetVideoBackend(nullptr);
        ResetWindowMessages();
    }

    static void ResetAll() {
        ResetEngineState();
        ResetSceneState(Scene);
        ResetMotionState();
        AttributeFiles = AttributeFileState{};
        ErrorCode = 0;
        ErrorHandler::SetErrorMessage(nullptr);
    }

    NullBackend& Null() { return *null_; }

    TempFolder folder_;
    NullBackend* null_ = nullptr;
};

}  // namespace enginetest
