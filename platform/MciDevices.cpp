#include "MciDevices.h"

#include <algorithm>

#include "CdAudio.h"
#include "MidiMusic.h"

namespace {

// No CD drive and no MIDI synthesiser are reachable here.
class HostMciBackend : public MciBackend {
  public:
    int MidiOutputCount() override { return 0; }
    std::optional<uint16_t> Open(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    bool SetTimeFormatTmsf(uint16_t) override { return false; }
    bool Play(uint16_t, WindowHandle, std::optional<uint32_t>, std::optional<uint32_t>) override {
        return false;
    }
    bool Pause(uint16_t) override { return false; }
    bool Stop(uint16_t) override { return false; }
    bool Close(uint16_t) override { return false; }
    bool SetCdAuxVolume(uint32_t) override { return false; }
    std::optional<uint32_t> CdAuxVolume() override { return std::nullopt; }
    bool SetMidiMapperVolume(uint32_t) override { return false; }
    std::optional<uint32_t> MidiMapperVolume() override { return std::nullopt; }
};

std::unique_ptr<MciBackend>& Slot() {
    static std::unique_ptr<MciBackend> backend;
    return backend;
}

}  // namespace

std::unique_ptr<MciBackend> MakeHostMciBackend() {
    return std::make_unique<HostMciBackend>();
}

MciBackend& Mci() {
    auto& slot = Slot();
    if (!slot) slot = MakeHostMciBackend();
    return *slot;
}

void SetMciBackend(std::unique_ptr<MciBackend> backend) {
    Slot() = backend ? std::move(backend) : MakeHostMciBackend();
}

uint32_t StereoVolumeFromLevel(int level) {
    const uint32_t v = static_cast<uint32_t>(std::clamp(level, 0, 255)) * 257u;
    return v | (v << 16);
}

int LevelFromStereoVolume(uint32_t volume) {
    return static_cast<int>((volume & 0xFFFF) / 257u);
}

intptr_t OnMciNotify(WindowHandle window, uintptr_t wParam, intptr_t lParam) {
    CdAudio::CdNotify(window, wParam, lParam);
    MidiMusic::MidiNotify(window, wParam, lParam);
    return 0;
}

void RouteMciNotices() {
    RegisterMsgHandler({MM_MCINOTIFY, OnMciNotify});
}
