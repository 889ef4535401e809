#include "VideoBackend.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "NullBackend.h"
#include "SdlBackend.h"

namespace {

// A setting nobody understands must not quietly pick a display: every window
// fails and says why.
class UnknownSettingBackend : public NullBackend {
  public:
    explicit UnknownSettingBackend(std::string_view name)
        : reason_("unknown " + std::string(kVideoSetting) + " \"" + std::string(name) +
                  "\" (use sdl or null)") {}
    bool OpenWindow(const WindowSpec&) override {
        failure_ = reason_;
        return false;
    }
    bool SetMode(int, int, bool) override {
        failure_ = reason_;
        return false;
    }
    std::string LastError() const override { return failure_; }

  private:
    std::string reason_;
    std::string failure_;
};

std::unique_ptr<VideoBackend>& Current() {
    static std::unique_ptr<VideoBackend> backend;
    return backend;
}

// Windows-1252 code points of the bytes 0x80-0x9F; 0 marks the five unused ones.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

int BytesPerPixel(FrameFormat format) {
    return format == FrameFormat::Rgb24 ? 3 : 4;
}

uint64_t FrameChecksum(const FrameView& frame) {
    uint64_t hash = 14695981039346656037ull;
    if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return hash;
    constexpr uint64_t kPrime = 1099511628211ull;
    size_t rowBytes = static_cast<size_t>(frame.width) * BytesPerPixel(frame.format);
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.pixels + static_cast<ptrdiff_t>(y) * frame.pitch;
        // Eight bytes a step keeps a headless present cheap; the tail byte
        // by byte.
        size_t i = 0;
        for (; i + 8 <= rowBytes; i += 8) {
            uint64_t word;
            std::memcpy(&word, row + i, 8);
            hash ^= word;
            hash *= kPrime;
        }
        for (; i < rowBytes; ++i) {
            hash ^= row[i];
            hash *= kPrime;
        }
    }
    return hash;
}

VideoBackend& Video() {
    auto& backend = Current();
    if (!backend) {
        const char* setting = std::getenv(kVideoSetting);
        backend = MakeVideoBackend(setting ? setting : "");
    }
    return *backend;
}

void SetVideoBackend(std::unique_ptr<VideoBackend> backend) {
    Current() = std::move(backend);
}

std::unique_ptr<VideoBackend> MakeVideoBackend(std::string_view name) {
    if (name.empty() || name == "sdl") return std::make_unique<SdlBackend>();
    if (name == "null") return std::make_unique<NullBackend>();
    return std::make_unique<UnknownSettingBackend>(name);
}

NullBackend* NullVideo() {
    return dynamic_cast<NullBackend*>(&Video());
}

std::string Cp1252ToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x80 && byte < 0xA0) {
            uint16_t cp = kCp1252High[byte - 0x80];
            AppendUtf8(out, cp ? cp : 0xFFFD);
        } else {
            AppendUtf8(out, byte);
        }
    }
    return out;
}
