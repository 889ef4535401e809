/*
 * Chooses, holds and hands out the one video backend of the process, and computes frame checksums.
 * Video() creates the backend on first use by passing the environment setting to
 * MakeVideoBackend(); SetVideoBackend() replaces what the shared holder owns, which destroys the
 * previous backend. An unknown setting yields a backend that refuses windows and modes with a
 * stated reason. The holder has no lock of its own.
 */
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
    bool DesktopMode(DisplayModeInfo&) override {
        failure_ = reason_;
        return false;
    }
    // Empty until one of the overridden calls has failed.
    std::string LastError() const override { return failure_; }

  private:
    std::string reason_;
    std::string failure_;
};

std::unique_ptr<VideoBackend>& Current() {
    static std::unique_ptr<VideoBackend> backend;
    return backend;
}

}  // namespace

int BytesPerPixel(FrameFormat format) {
    return format == FrameFormat::Rgb24 ? 3 : 4;
}

// Rows are hashed separately, so a row's tail never joins the next row. Three Rgb24 pixels make 9
// bytes: one 8-byte step, then one single byte. An empty frame gives the bare start value.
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
        // getenv gives null for an unset variable, and a string_view must not be built from null.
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

// The unknown-setting backend derives from NullBackend, so it is returned here too. The call
// creates the backend if there is none yet.
NullBackend* NullVideo() {
    return dynamic_cast<NullBackend*>(&Video());
}
