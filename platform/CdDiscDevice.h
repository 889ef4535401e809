#pragma once
// An audio CD read digitally through libcdio, from a drive or a disc image
// (BIN/CUE and the other image kinds libcdio reads), played through the
// sound system's stream channel 17. Positions are MSF (absolute disc time)
// until the time format is set to TMSF (track, then time within it);
// lengths are MSF. A play ends with a successful notice once the output
// has had its last sector; a stop, a pause and a new play end the pending
// notice as aborted or superseded.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "MciDevice.h"

// The stream channel the CD plays on.
constexpr int kCdStreamChannel = 17;

class CdDiscDevice : public MciDevice {
  public:
    // `source`: a drive or an image (host path); empty for the first drive.
    // Null when libcdio cannot open it.
    static std::unique_ptr<CdDiscDevice> Open(uint16_t id, const std::string& source);
    ~CdDiscDevice() override;

    bool SetTimeFormatTmsf() override;
    bool Play(WindowHandle notify, std::optional<uint32_t> from,
              std::optional<uint32_t> to) override;
    std::optional<uint32_t> Status(MciStatusItem item, uint32_t track) override;
    bool SetDoor(bool open) override;

    // Volume of the CD output: low word left, high word right.
    static void SetVolume(uint32_t volume);
    static uint32_t Volume();

  private:
    struct Track {
        int32_t start = 0;    // first sector (LSN)
        int32_t sectors = 0;  // length in sectors
        bool audio = true;
    };

    CdDiscDevice(uint16_t id, void* cdio, std::string source, bool image);
    bool ReadToc();
    int32_t Leadout() const;
    // The track holding a sector (the last track for the lead-out).
    int TrackOf(int32_t lsn) const;
    // Sector of a position in the current time format; nothing when it is
    // not on the disc. `end` lets a track one past the last stand for the
    // lead-out (the end of a range that reaches the end of the disc).
    std::optional<int32_t> SectorOf(uint32_t position, bool end) const;
    uint32_t PositionOf(int32_t lsn) const;
    int32_t CurrentSectorLocked() const;
    bool OwnsStreamLocked() const;
    void HaltLocked(Mode mode, uintptr_t notice) override;

    static void FillStream(uint8_t* buffer, uint32_t bytes);
    static void StreamEnded();
    void FillLocked(uint8_t* buffer, uint32_t bytes);

    void* cdio_;  // CdIo_t
    std::string source_;
    bool image_;
    bool tmsf_ = false;
    int firstTrack_ = 1;
    std::vector<Track> tracks_;  // tracks_[0] is track firstTrack_
    int32_t leadout_ = 0;

    // Guarded by the sound system's lock.
    int32_t position_ = 0;   // sector while not playing
    int32_t playStart_ = 0;  // first sector of the stream
    int32_t playEnd_ = 0;    // sector after the last one
    uint64_t readByte_ = 0;  // bytes handed to the stream so far
    std::vector<uint8_t> staged_;
    int32_t stagedSector_ = 0;  // first sector in staged_
};
