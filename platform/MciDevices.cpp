#include "MciDevices.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "CdAudio.h"
#include "CdDiscDevice.h"
#include "MidiMusic.h"
#include "MidiSequencerDevice.h"
#include "PathResolver.h"

namespace {

// A drive letter ("D:", "D:\\") names nothing here.
bool IsDriveLetter(const std::string& element) {
    return (element.size() == 2 ||
            (element.size() == 3 && (element[2] == '\\' || element[2] == '/'))) &&
           std::isalpha(static_cast<unsigned char>(element[0])) && element[1] == ':';
}

// The drive or image a CD device opens: an element that names a file below
// the working folder or a host path, else TESSARION_CD_DEVICE, else the
// first drive (empty). Nothing when the element names nothing that exists.
std::optional<std::string> CdSource(const std::string& element) {
    if (!element.empty() && !IsDriveLetter(element)) {
        if (const std::optional<std::string> path = tnfs::Resolve(element, tnfs::Access::Read)) {
            return path;
        }
        std::error_code error;
        if (std::filesystem::exists(element, error)) return element;
        return std::nullopt;
    }
    const char* named = std::getenv("TESSARION_CD_DEVICE");
    return std::string(named ? named : "");
}

// CD drives and images through libcdio, MIDI files through FluidSynth; both
// play through the sound system, so neither opens before it has started.
class HostMciBackend : public MciBackend {
  public:
    int MidiOutputCount() override { return 1; }

    std::optional<uint16_t> Open(const std::string& type, const std::string& element) override {
        const uint16_t id = NextId();
        std::unique_ptr<MciDevice> device;
        if (type == "cdaudio") {
            if (const std::optional<std::string> source = CdSource(element)) {
                device = CdDiscDevice::Open(id, *source);
            }
        } else if (type == "sequencer" && !element.empty()) {
            device = MidiSequencerDevice::Open(id, element);
        }
        if (!device) return std::nullopt;
        devices_[id] = std::move(device);
        return id;
    }
    bool SetTimeFormatTmsf(uint16_t id) override {
        MciDevice* d = Find(id);
        return d && d->SetTimeFormatTmsf();
    }
    bool Play(uint16_t id, WindowHandle notify, std::optional<uint32_t> from,
              std::optional<uint32_t> to) override {
        MciDevice* d = Find(id);
        return d && d->Play(notify, from, to);
    }
    bool Pause(uint16_t id) override {
        MciDevice* d = Find(id);
        return d && d->Pause();
    }
    bool Stop(uint16_t id) override {
        MciDevice* d = Find(id);
        return d && d->Stop();
    }
    bool Close(uint16_t id) override { return devices_.erase(id) > 0; }
    std::optional<uint32_t> Status(uint16_t id, MciStatusItem item, uint32_t track) override {
        MciDevice* d = Find(id);
        return d ? d->Status(item, track) : std::nullopt;
    }
    bool SetDoor(uint16_t id, bool open) override {
        MciDevice* d = Find(id);
        return d && d->SetDoor(open);
    }
    bool SetCdAuxVolume(uint32_t volume) override {
        CdDiscDevice::SetVolume(volume);
        return true;
    }
    std::optional<uint32_t> CdAuxVolume() override { return CdDiscDevice::Volume(); }
    bool SetMidiMapperVolume(uint32_t volume) override {
        MidiSequencerDevice::SetVolume(volume);
        return true;
    }
    std::optional<uint32_t> MidiMapperVolume() override { return MidiSequencerDevice::Volume(); }

  private:
    MciDevice* Find(uint16_t id) {
        const auto it = devices_.find(id);
        return it == devices_.end() ? nullptr : it->second.get();
    }
    uint16_t NextId() {
        do {
            if (++lastId_ == kMciNoDevice) lastId_ = 1;
        } while (devices_.count(lastId_) > 0);
        return lastId_;
    }

    std::map<uint16_t, std::unique_ptr<MciDevice>> devices_;
    uint16_t lastId_ = 0;
};

// Never destroyed: an open device's teardown needs the sound system, which
// may be gone by the time the process's statics are.
std::unique_ptr<MciBackend>& Slot() {
    static auto* backend = new std::unique_ptr<MciBackend>();
    return *backend;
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
