/*
 * Plays audio CDs, from a drive or a disc image, as a callback stream of the sound system. Open
 * picks the libcdio driver and ReadToc builds the track table, on which all position arithmetic
 * rests. Play turns positions into a sector range and starts the stream; FillStream then pulls
 * sectors through a one-second stage, and StreamEnded reports completion. The stream callbacks
 * carry no device pointer, so g_playing tells them which device is meant. Methods ending in Locked
 * expect the caller to hold the sound lock.
 */
#include "CdDiscDevice.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "CdImageChecks.h"
#include "ErrorHandler.h"
#include "SoundState.h"

using namespace sound;

namespace {

constexpr uint32_t kSectorBytes = CDIO_CD_FRAMESIZE_RAW;  // 588 stereo frames
constexpr int32_t kSectorsPerSecond = 75;
constexpr int32_t kPregapSectors = 150;  // absolute disc time starts 2 s before sector 0
// Sectors read at once: a second of audio, so a drive is asked seldom.
constexpr int32_t kStageSectors = 75;
// A disc image claiming more than this is damaged (100 minutes).
constexpr int32_t kMaxSectors = 100 * 60 * kSectorsPerSecond;

// This is the layout of the raw sectors, so they need no conversion: 75 sectors of 2352 bytes make
// the 176400 bytes of one second.
const WaveFormat kCdFormat{kWaveFormatPcm, 2, 44100, 44100 * 4, 4, 16};

// Low half for the first channel, high half for the second, shared by all devices. It is atomic
// because SetVolume and Volume do not take the sound lock.
std::atomic<uint32_t> g_volume{0xFFFFFFFFu};
// The device whose stream plays; guarded by the sound lock.
CdDiscDevice* g_playing = nullptr;

CdIo_t* Handle(void* cdio) {
    return static_cast<CdIo_t*>(cdio);
}

// Only the text is lowered, so the suffix must be given in lower case.
bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    if (text.size() < n) return false;
    for (size_t i = 0; i < n; ++i) {
        const char c = text[text.size() - n + i];
        if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
    }
    return true;
}

// libcdio's warnings about drives and images go nowhere: a failure reaches
// the caller through the device's own error.
void QuietLog(cdio_log_level_t, const char[]) {}

// The caller learns only that the device did not open; why an image did
// not is for error.log.
void NoteImageNotOpened(const std::string& image, const std::string& why) {
    ErrorHandler::WriteLog("error.log", "CD image %s not opened: %s \n ", image.c_str(),
                           why.c_str());
}

// The check runs before libcdio sees the image, and its fault text has to read on from "it ".
// Either failure is logged and gives null.
CdIo_t* OpenImage(const std::string& image, cdimage::Fault (*check)(const std::string&),
                  CdIo_t* (*open)(const char*)) {
    if (const cdimage::Fault fault = check(image)) {
        NoteImageNotOpened(image, "it " + *fault);
        return nullptr;
    }
    CdIo_t* cdio = open(image.c_str());
    if (!cdio) NoteImageNotOpened(image, "libcdio cannot read it");
    return cdio;
}

CdIo_t* OpenSource(const std::string& source) {
    // The static makes the handler go in once, before the first open can log anything.
    static const bool quiet = (cdio_log_set_handler(QuietLog), true);
    (void)quiet;
    if (source.empty()) return cdio_open(nullptr, DRIVER_DEVICE);
    if (EndsWith(source, ".cue")) return OpenImage(source, cdimage::CueSheetFault, cdio_open_cue);
    if (EndsWith(source, ".bin")) {
        return OpenImage(source, cdimage::BinFileFault, cdio_open_bincue);
    }
    if (EndsWith(source, ".toc")) {
        return OpenImage(source, cdimage::TocFileFault, cdio_open_cdrdao);
    }
    if (EndsWith(source, ".nrg")) return OpenImage(source, cdimage::NrgImageFault, cdio_open_nrg);
    return cdio_open(source.c_str(), DRIVER_DEVICE);
}

// 10000 sectors give 2 minutes, 13 seconds and 25 frames, as 133 full seconds take 9975. Negative
// counts become zero.
uint32_t MsfOfSectors(int32_t sectors) {
    const auto s = static_cast<uint32_t>(std::max(sectors, 0));
    return MakeMsf(s / (60 * kSectorsPerSecond), (s / kSectorsPerSecond) % 60,
                   s % kSectorsPerSecond);
}

int32_t SectorsOfTime(uint32_t minutes, uint32_t seconds, uint32_t frames) {
    return static_cast<int32_t>((minutes * 60 + seconds) * kSectorsPerSecond + frames);
}

// The first sample must belong to the first channel, since the gains alternate from there. A
// volume of 0xFFFF0000 silences the first channel and keeps the second. An odd last byte is left
// alone.
void ScaleSamples(uint8_t* at, size_t bytes, uint32_t volume) {
    const float gains[2] = {(volume & 0xFFFF) / 65535.0f, (volume >> 16) / 65535.0f};
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        const auto v = static_cast<int16_t>(at[i] | (at[i + 1] << 8));
        const auto scaled = static_cast<int16_t>(static_cast<float>(v) * gains[(i / 2) & 1]);
        at[i] = static_cast<uint8_t>(scaled & 0xFF);
        at[i + 1] = static_cast<uint8_t>((scaled >> 8) & 0xFF);
    }
}

}  // namespace

std::unique_ptr<CdDiscDevice> CdDiscDevice::Open(uint16_t id, const std::string& source) {
    {
        // The lock covers only this test, so opening a slow drive does not hold up the sound
        // system.
        CallerLock lock;
        if (!State().device) return nullptr;  // nothing could play the disc
    }
    CdIo_t* cdio = OpenSource(source);
    if (!cdio) return nullptr;
    std::string name = source;
    if (name.empty()) {
        // The drive found, so that its door can be closed again by name.
        char* found = cdio_get_default_device(cdio);
        if (found) name = found;
        cdio_free(found);
    }
    const bool image = cdio_get_driver_id(cdio) == DRIVER_BINCUE ||
                       cdio_get_driver_id(cdio) == DRIVER_CDRDAO ||
                       cdio_get_driver_id(cdio) == DRIVER_NRG;
    // From here the object owns the handle, so the early return below also destroys it.
    std::unique_ptr<CdDiscDevice> device(new CdDiscDevice(id, cdio, name, image));
    // An image is its disc; a drive may be empty now and hold a disc later.
    if (!device->ReadToc() && image) {
        NoteImageNotOpened(name, "libcdio reads no usable track table from it");
        return nullptr;
    }
    return device;
}

CdDiscDevice::CdDiscDevice(uint16_t id, void* cdio, std::string source, bool image)
    : MciDevice(id), cdio_(cdio), source_(std::move(source)), image_(image) {}

CdDiscDevice::~CdDiscDevice() {
    {
        // The stream is stopped under the lock, so no fill can still be using the handle when it
        // is destroyed below.
        CallerLock lock;
        if (mode_ != Mode::Stopped) HaltLocked(Mode::Stopped, kMciNotifyAborted);
        if (g_playing == this) g_playing = nullptr;
    }
    if (cdio_) cdio_destroy(Handle(cdio_));
}

// The table is built aside and stored only when all of it holds up. After a failure tracks_ stays
// empty, which the other methods take as a sign to read the disc again.
bool CdDiscDevice::ReadToc() {
    tracks_.clear();
    if (!cdio_) return false;
    CdIo_t* cdio = Handle(cdio_);
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0 ||
        first + count - 1 > 99) {
        return false;
    }
    std::vector<Track> tracks(count);
    for (track_t i = 0; i < count; ++i) {
        const lsn_t lsn = cdio_get_track_lsn(cdio, static_cast<track_t>(first + i));
        if (lsn == CDIO_INVALID_LSN || lsn < 0) return false;
        tracks[i].start = lsn;
        tracks[i].audio =
            cdio_get_track_format(cdio, static_cast<track_t>(first + i)) == TRACK_FORMAT_AUDIO;
    }
    const lsn_t leadout = cdio_get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK);
    if (leadout == CDIO_INVALID_LSN || leadout > kMaxSectors) return false;
    // Tracks must follow one another, each at least a sector long.
    for (track_t i = 0; i < count; ++i) {
        // With starts at 0 and 15000 and a lead-out at 40000, the tracks get 15000 and 25000
        // sectors.
        const int32_t next = i + 1 < count ? tracks[i + 1].start : leadout;
        if (next <= tracks[i].start) return false;
        tracks[i].sectors = next - tracks[i].start;
    }
    firstTrack_ = first;
    leadout_ = leadout;
    tracks_ = std::move(tracks);
    return true;
}

int32_t CdDiscDevice::Leadout() const {
    return leadout_;
}

// Finds the last track starting at or before the sector, relying on the ascending order ReadToc
// enforces. A sector before the first track counts as the first, one past the end as the last.
int CdDiscDevice::TrackOf(int32_t lsn) const {
    int track = firstTrack_;
    for (size_t i = 0; i < tracks_.size(); ++i) {
        if (lsn >= tracks_[i].start) track = firstTrack_ + static_cast<int>(i);
    }
    return track;
}

// Gives the sector of a packed position in the current time format, or nothing when it lies off
// the disc. The lead-out itself is accepted.
std::optional<int32_t> CdDiscDevice::SectorOf(uint32_t position, bool end) const {
    if (tracks_.empty()) return std::nullopt;
    const int lastTrack = firstTrack_ + static_cast<int>(tracks_.size()) - 1;
    int32_t lsn = 0;
    if (tmsf_) {
        const int track = static_cast<int>(TmsfTrack(position));
        const int32_t offset =
            SectorsOfTime(TmsfMinutes(position), TmsfSeconds(position), TmsfFrames(position));
        // A range may end at the start of the track after the last, which is how a caller names
        // the end of the disc: on a 10-track disc, track 11 gives the lead-out.
        if (end && track == lastTrack + 1 && offset == 0) return leadout_;
        if (track < firstTrack_ || track > lastTrack) return std::nullopt;
        // The offset is not held to the track's length; one that is too long runs on into the next
        // track.
        lsn = tracks_[track - firstTrack_].start + offset;
    } else {
        // Absolute time 0:02:00 is 150 sectors, which less the pregap is sector 0.
        lsn = SectorsOfTime(position & 0xFF, (position >> 8) & 0xFF, (position >> 16) & 0xFF) -
              kPregapSectors;
    }
    if (lsn < tracks_.front().start || lsn > leadout_) return std::nullopt;
    return lsn;
}

uint32_t CdDiscDevice::PositionOf(int32_t lsn) const {
    if (!tmsf_) return MsfOfSectors(lsn + kPregapSectors);
    if (tracks_.empty()) return 0;
    const int track = TrackOf(lsn);
    const uint32_t msf = MsfOfSectors(lsn - tracks_[track - firstTrack_].start);
    return MakeTmsf(static_cast<uint32_t>(track), msf & 0xFF, (msf >> 8) & 0xFF, msf >> 16);
}

// g_playing alone proves too little, because the sound system may have ended the stream or given
// the channel to another sound. The buffer and the fill function show whether it is still ours.
bool CdDiscDevice::OwnsStreamLocked() const {
    const SoundState& s = State();
    return g_playing == this && s.channels[kCdStreamChannel].buffer &&
           s.streams[kCdStreamChannel - kFirstStreamChannel].fill == FillStream;
}

int32_t CdDiscDevice::CurrentSectorLocked() const {
    if (mode_ != Mode::Playing || !OwnsStreamLocked()) return position_;
    // Counts what was played, not readByte_, which tells only what was handed over. From sector
    // 1000, 441000 bytes are 187 whole sectors, giving 1187.
    const uint64_t played = StreamPlayedBytesLocked(kCdStreamChannel) / kSectorBytes;
    return static_cast<int32_t>(std::min<uint64_t>(playStart_ + played, playEnd_));
}

void CdDiscDevice::HaltLocked(Mode mode, uintptr_t notice) {
    // The position must be taken first: once the stream is stopped or the mode changed,
    // CurrentSectorLocked only returns the old position_.
    position_ = CurrentSectorLocked();
    if (OwnsStreamLocked()) StopStreamLocked(kCdStreamChannel);
    if (g_playing == this) g_playing = nullptr;
    mode_ = mode;
    Notify(notice);
}

bool CdDiscDevice::SetTimeFormatTmsf() {
    tmsf_ = true;
    return true;
}

// Without `from`, play goes on from the current sector; without `to`, it runs to the lead-out. The
// notice is sent when the range ends, or at once when it is empty.
bool CdDiscDevice::Play(WindowHandle notify, std::optional<uint32_t> from,
                        std::optional<uint32_t> to) {
    if (tracks_.empty() && !ReadToc()) return false;
    CallerLock lock;
    // A stream that the sound system ended or gave to another sound has
    // left the device where it was.
    if (mode_ == Mode::Playing && !OwnsStreamLocked()) HaltLocked(Mode::Stopped, kMciNotifyAborted);
    const std::optional<int32_t> start = from ? SectorOf(*from, false) : CurrentSectorLocked();
    const std::optional<int32_t> end = to ? SectorOf(*to, true) : leadout_;
    // A bad range is refused before the running stream is touched, so that one plays on.
    if (!start || !end || *start > *end) return false;
    if (OwnsStreamLocked()) StopStreamLocked(kCdStreamChannel);
    // The window is registered before either way of finishing, the empty range just below or the
    // end of the stream.
    AwaitNotice(notify);
    position_ = *start;
    mode_ = Mode::Stopped;
    if (*start == *end) {
        Notify(kMciNotifySuccessful);
        return true;
    }
    // The range and an empty stage must be in place before the stream starts, since FillStream
    // reads them through g_playing.
    g_playing = this;
    playStart_ = *start;
    playEnd_ = *end;
    readByte_ = 0;
    staged_.clear();
    // The lead-out limit of 450000 sectors keeps this below 1.06 billion bytes, well within 32
    // bits.
    const auto bytes = static_cast<uint32_t>(*end - *start) * kSectorBytes;
    if (StartCallbackStreamLocked(kCdStreamChannel, kCdFormat, FillStream, bytes, StreamEnded) <
        0) {
        g_playing = nullptr;
        DropNotice();
        return false;
    }
    mode_ = Mode::Playing;
    return true;
}

// Track 0 means the disc as a whole. A missing table is read again first, so a disc put in later
// is noticed; if that fails, only the mode and the media presence have an answer.
std::optional<uint32_t> CdDiscDevice::Status(MciStatusItem item, uint32_t track) {
    if (item == MciStatusItem::Mode && !cdio_) return kMciModeOpen;
    if (tracks_.empty() && !ReadToc()) {
        if (item == MciStatusItem::MediaPresent) return 0u;
        if (item == MciStatusItem::Mode) return kMciModeNotReady;
        return std::nullopt;
    }
    const int lastTrack = firstTrack_ + static_cast<int>(tracks_.size()) - 1;
    const bool hasTrack =
        static_cast<int>(track) >= firstTrack_ && static_cast<int>(track) <= lastTrack;
    if (track != 0 && !hasTrack) return std::nullopt;
    CallerLock lock;
    // Settles a stream lost to another sound before answering, so the mode does not still say
    // playing.
    if (mode_ == Mode::Playing && !OwnsStreamLocked()) HaltLocked(Mode::Stopped, kMciNotifyAborted);
    switch (item) {
        case MciStatusItem::Mode:
            return ModeStatus();
        case MciStatusItem::MediaPresent:
            return 1u;
        case MciStatusItem::NumberOfTracks:
            return static_cast<uint32_t>(tracks_.size());
        case MciStatusItem::Length:
            if (track != 0) return MsfOfSectors(tracks_[track - firstTrack_].sectors);
            return MsfOfSectors(leadout_ - tracks_.front().start);
        case MciStatusItem::Position:
            if (track != 0) return PositionOf(tracks_[track - firstTrack_].start);
            return PositionOf(CurrentSectorLocked());
        case MciStatusItem::CurrentTrack:
            return static_cast<uint32_t>(TrackOf(CurrentSectorLocked()));
    }
    return std::nullopt;
}

bool CdDiscDevice::SetDoor(bool open) {
    if (image_) return false;
    if (open) {
        Stop();
        // Forgetting the table forces a fresh read for whatever disc comes next.
        tracks_.clear();
        if (!cdio_) return true;
        CdIo_t* cdio = Handle(cdio_);
        // Ejecting gives the handle back whether or not the door moved.
        const driver_return_code_t result = cdio_eject_media(&cdio);
        if (cdio) cdio_destroy(cdio);
        cdio_ = nullptr;
        return result == DRIVER_OP_SUCCESS;
    }
    // Opening the door gave up the handle, so closing it needs a new one from the same source.
    if (!cdio_) {
        driver_id_t driver = DRIVER_DEVICE;
        cdio_close_tray(source_.empty() ? nullptr : source_.c_str(), &driver);
        cdio_ = OpenSource(source_);
    }
    ReadToc();
    // An empty drive still counts as success, because the result of ReadToc is not looked at.
    return cdio_ != nullptr;
}

void CdDiscDevice::SetVolume(uint32_t volume) {
    g_volume = volume;
}

uint32_t CdDiscDevice::Volume() {
    return g_volume;
}

void CdDiscDevice::FillStream(uint8_t* buffer, uint32_t bytes) {
    if (g_playing) {
        g_playing->FillLocked(buffer, bytes);
    } else {
        std::memset(buffer, 0, bytes);
    }
}

// The range is over by itself, so nothing is stopped here. The position moves to its end and the
// state is settled before the notice goes out.
void CdDiscDevice::StreamEnded() {
    CdDiscDevice* device = g_playing;
    if (!device) return;
    g_playing = nullptr;
    device->mode_ = Mode::Stopped;
    device->position_ = device->playEnd_;
    device->Notify(kMciNotifySuccessful);
}

// Copies the next bytes of the range from the stage, refilling it when the wanted sector is
// outside. Whatever cannot be supplied becomes silence, so the buffer is always filled whole.
void CdDiscDevice::FillLocked(uint8_t* buffer, uint32_t bytes) {
    uint32_t done = 0;
    while (done < bytes) {
        // With playStart_ at 1000 and readByte_ at 5000, the sector is 1002 and reading goes on
        // 296 bytes into it.
        const int32_t sector = playStart_ + static_cast<int32_t>(readByte_ / kSectorBytes);
        if (sector >= playEnd_ || !cdio_) break;
        const int32_t stagedCount = static_cast<int32_t>(staged_.size() / kSectorBytes);
        if (sector < stagedSector_ || sector >= stagedSector_ + stagedCount) {
            // Stage up to a second, never past the range or the track.
            const int index = TrackOf(sector) - firstTrack_;
            const Track& t = tracks_[index];
            // With 200 sectors left in the range but 30 in the track, 30 are staged, so one stage
            // never mixes audio and data tracks.
            const int32_t count =
                std::min({kStageSectors, playEnd_ - sector, t.start + t.sectors - sector});
            // Nothing to stage would leave this loop spinning under the sound
            // lock; the rest of the request plays as silence instead.
            if (count <= 0) break;
            staged_.assign(size_t{kSectorBytes} * count, 0);
            stagedSector_ = sector;
            // Data tracks and sectors that cannot be read play as silence.
            if (t.audio &&
                cdio_read_audio_sectors(Handle(cdio_), staged_.data(), sector,
                                        static_cast<uint32_t>(count)) != DRIVER_OP_SUCCESS) {
                std::fill(staged_.begin(), staged_.end(), 0);
            }
        }
        const size_t offset =
            size_t{kSectorBytes} * (sector - stagedSector_) + readByte_ % kSectorBytes;
        const auto n =
            static_cast<uint32_t>(std::min<size_t>(bytes - done, staged_.size() - offset));
        std::memcpy(buffer + done, staged_.data() + offset, n);
        // Read anew for each piece, so a change is heard from the next piece on. Only the copy is
        // scaled; the stage keeps the original samples.
        const uint32_t volume = g_volume;
        if (volume != 0xFFFFFFFFu) ScaleSamples(buffer + done, n, volume);
        done += n;
        readByte_ += n;
    }
    if (done < bytes) std::memset(buffer + done, 0, bytes - done);
}
