#include "CdImageChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

namespace cdimage {

namespace {

constexpr int kMaxTracks = 99;
const char* const kTooManyTracks = "names more than 99 tracks";
const char* const kNoTrack = "names no track";

std::string Number(uint64_t n) {
    return std::to_string(n);
}

// ---- Cue sheets and TOC files -------------------------------------------

// No sheet of a real disc comes near this; a larger file is no sheet, and a
// device that never ends must not hold the open up.
constexpr uintmax_t kMaxSheetBytes = uintmax_t{1} << 20;

// libcdio reads a sheet with fgets into a buffer of a fixed size: a longer
// line reaches its parser in pieces, each parsed as a line of its own, so
// that the rest of a comment can start a track. Its tokenizer ends a piece
// at a NUL byte.
constexpr size_t kCuePieceBytes = 4096 - 1;
constexpr size_t kTocPieceBytes = 512 - 1;

struct Sheet {
    std::string text;
    Fault fault;
};

// An image is read as a file: opening a named pipe of that name would wait
// for ever for its other end, and a device never ends.
Fault FileFault(const std::string& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error) return "cannot be read";
    if (!std::filesystem::is_regular_file(status)) return "is not a regular file";
    return std::nullopt;
}

Sheet ReadSheet(const std::string& path) {
    if (Fault fault = FileFault(path)) return {"", std::move(fault)};
    std::ifstream in(path, std::ios::binary);
    if (!in) return {"", "cannot be read"};
    // One byte more than allowed tells a file that is too large.
    std::string text(kMaxSheetBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxSheetBytes) return {"", "is larger than a sheet of a disc can be"};
    return {std::move(text), std::nullopt};
}

// The lines as libcdio's parser meets them.
std::vector<std::string_view> Pieces(std::string_view text, size_t pieceBytes) {
    std::vector<std::string_view> pieces;
    size_t at = 0;
    while (at < text.size()) {
        const size_t lineEnd = text.find('\n', at);
        const size_t end = std::min(lineEnd == std::string_view::npos ? text.size() : lineEnd + 1,
                                    at + pieceBytes);
        const std::string_view piece = text.substr(at, end - at);
        pieces.push_back(piece.substr(0, piece.find('\0')));
        at = end;
    }
    return pieces;
}

// The first `most` words of a piece, split where libcdio's parser splits.
std::vector<std::string_view> Words(std::string_view piece, size_t most) {
    constexpr std::string_view kBlanks = " \t\n\r";
    std::vector<std::string_view> words;
    size_t at = piece.find_first_not_of(kBlanks);
    while (at != std::string_view::npos && words.size() < most) {
        const size_t end = std::min(piece.find_first_of(kBlanks, at), piece.size());
        words.push_back(piece.substr(at, end - at));
        at = piece.find_first_not_of(kBlanks, end);
    }
    return words;
}

// A word of the file as error.log may show it.
std::string Shown(std::string_view word) {
    std::string shown(word.substr(0, 32));
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) c = '?';
    }
    return shown;
}

bool IsOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The words after TRACK on one of a sheet's TRACK lines.
using TrackWords = std::vector<std::string_view>;

// libcdio divides by the sector size of a track's mode, and leaves it 0 for
// a mode it cannot size.
Fault ModeFault(int track, const TrackWords& words, size_t at,
                std::initializer_list<std::string_view> sized) {
    if (words.size() <= at) return "gives track " + Number(track) + " no mode";
    if (IsOneOf(words[at], sized)) return std::nullopt;
    return "gives track " + Number(track) + " the mode " + Shown(words[at]) +
           ", which libcdio cannot size";
}

// libcdio takes the track number from the sheet and places the first track
// of its table by it: a disc must start at track 1 and count up from there.
Fault CueNumberFault(int track, const TrackWords& words) {
    if (words.empty()) return "gives track " + Number(track) + " no number";
    const std::string_view number = words[0];
    int value = 0;
    for (const char c : number) {
        if (c < '0' || c > '9' || value > kMaxTracks) {
            value = -1;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (value == track) return std::nullopt;
    return "numbers track " + Number(track) + " as " + Shown(number) + ", not " + Number(track);
}

Fault CueTracksFault(const std::vector<TrackWords>& tracks) {
    if (tracks.empty()) return kNoTrack;
    if (tracks.size() > kMaxTracks) return kTooManyTracks;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int track = static_cast<int>(i) + 1;
        if (Fault fault = CueNumberFault(track, tracks[i])) return fault;
        Fault fault = ModeFault(track, tracks[i], 1,
                                {"AUDIO", "MODE1/2048", "MODE1/2352", "MODE2/2048", "MODE2/2324",
                                 "MODE2/2336", "MODE2/2352"});
        if (fault) return fault;
    }
    return std::nullopt;
}

// The statements of one track in a TOC file. libcdio keeps one that comes
// before the first TRACK in front of its track table.
bool IsTrackStatement(std::string_view word) {
    return IsOneOf(
        word, {"AUDIOFILE", "COPY", "DATAFILE", "FILE", "FOUR_CHANNEL_AUDIO", "INDEX", "ISRC", "NO",
               "PREGAP", "PRE_EMPHASIS", "SILENCE", "START", "TWO_CHANNEL_AUDIO", "ZERO"});
}

// ---- NRG images ---------------------------------------------------------

// A list holds a few chunks for each session, and a disc has at most 99
// sessions; a list longer than this is damaged, and would take long to walk.
constexpr int kMaxChunks = 4096;
constexpr uint64_t kChunkHeadBytes = 8;
constexpr uint64_t kCueEntryBytes = 8;
// A DAOI or DAOX chunk: a head, then one entry for each track.
constexpr uint64_t kDaoHeadBytes = 22;

uint64_t BigEndian(const unsigned char* at, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value = (value << 8) | at[i];
    return value;
}

bool ReadAt(std::ifstream& in, uint64_t at, unsigned char* out, size_t bytes) {
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(bytes));
    return in.gcount() == static_cast<std::streamsize>(bytes);
}

bool IsId(const unsigned char* head, const char* id) {
    return std::memcmp(head, id, 4) == 0;
}

struct NrgFooter {
    uint64_t start = 0;  // where the footer begins: the chunk list ends there
    uint64_t list = 0;   // where the chunk list begins
};

std::optional<NrgFooter> ReadNrgFooter(std::ifstream& in, uint64_t size) {
    unsigned char tail[12];
    if (size >= 12 && ReadAt(in, size - 12, tail, 12) && IsId(tail, "NER5")) {
        return NrgFooter{size - 12, BigEndian(tail + 4, 8)};
    }
    if (size >= 8 && ReadAt(in, size - 8, tail, 8) && IsId(tail, "NERO")) {
        return NrgFooter{size - 8, BigEndian(tail + 4, 4)};
    }
    return std::nullopt;
}

struct NrgChunk {
    char id[5] = {};
    uint64_t data = 0;  // where its data begins
    uint64_t length = 0;
};

// libcdio's count of the tracks in the image so far. It adds the tracks of
// every list to its table (a cue list starts the count again, but what the
// lists before it wrote stays written), so the sum is what the table must
// hold.
struct NrgTracks {
    int named = 0;
};

// The track modes of ETNF and ETN2 entries that libcdio knows the sector
// size of: mode 1, mode 2 form 1, mode 2, mode 2 mixed, audio, raw mode 2.
bool IsKnownNrgMode(uint64_t mode) {
    return mode == 0 || mode == 2 || mode == 3 || mode == 6 || mode == 7 || mode == 0x20;
}

Fault NrgTrackListFault(std::ifstream& in, const NrgChunk& chunk, uint64_t entryBytes,
                        uint64_t modeAt, NrgTracks& tracks) {
    const uint64_t count = chunk.length / entryBytes;
    if (count == 0) return std::string("has an ") + chunk.id + " chunk that names no track";
    if (count > static_cast<uint64_t>(kMaxTracks - tracks.named)) return kTooManyTracks;
    std::vector<unsigned char> entries(count * entryBytes);
    if (!ReadAt(in, chunk.data, entries.data(), entries.size())) return "cannot be read";
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t mode = BigEndian(&entries[i * entryBytes + modeAt], 4);
        if (!IsKnownNrgMode(mode)) {
            return std::string("has an ") + chunk.id + " chunk that gives track " +
                   Number(tracks.named + i + 1) + " the mode " + Number(mode) +
                   ", which libcdio cannot size";
        }
    }
    tracks.named += static_cast<int>(count);
    return std::nullopt;
}

// libcdio reads the cue entries in pairs after the lead-in.
Fault NrgCueListFault(const NrgChunk& chunk, NrgTracks& tracks) {
    const uint64_t entries = chunk.length / kCueEntryBytes;
    const uint64_t count = entries == 0 ? 0 : (entries - 1) / 2;
    if (count == 0) return std::string("has a ") + chunk.id + " chunk that names no track";
    if (count > static_cast<uint64_t>(kMaxTracks - tracks.named)) return kTooManyTracks;
    tracks.named += static_cast<int>(count);
    return std::nullopt;
}

// libcdio reads an entry for each track it has counted, and the first one
// even when it has counted none.
Fault NrgDaoFault(const NrgChunk& chunk, uint64_t entryBytes, const NrgTracks& tracks) {
    const uint64_t needed = kDaoHeadBytes + entryBytes * std::max(tracks.named, 1);
    if (chunk.length >= needed) return std::nullopt;
    return std::string("has a ") + chunk.id +
           " chunk that describes fewer tracks than the image names before it";
}

Fault NrgChunkFault(std::ifstream& in, const NrgChunk& chunk, NrgTracks& tracks) {
    const std::string_view id = chunk.id;
    if (id == "ETNF") return NrgTrackListFault(in, chunk, 20, 8, tracks);
    if (id == "ETN2") return NrgTrackListFault(in, chunk, 32, 16, tracks);
    if (id == "CUES" || id == "CUEX") return NrgCueListFault(chunk, tracks);
    if (id == "DAOI") return NrgDaoFault(chunk, 30, tracks);
    if (id == "DAOX") return NrgDaoFault(chunk, 42, tracks);
    // libcdio aborts on a CD-TEXT chunk whatever it holds (its memory is
    // freed twice), so no image with one could be opened anyway.
    if (id == "CDTX") return "has a CD-TEXT chunk, which libcdio cannot read";
    return std::nullopt;
}

Fault NrgChunksFault(std::ifstream& in, const NrgFooter& footer) {
    uint64_t at = footer.list;
    if (at > footer.start) return "has a footer that points past itself";
    NrgTracks tracks;
    for (int i = 0; i < kMaxChunks; ++i) {
        if (at == footer.start) return tracks.named == 0 ? Fault(kNoTrack) : std::nullopt;
        unsigned char head[kChunkHeadBytes];
        if (footer.start - at < kChunkHeadBytes || !ReadAt(in, at, head, kChunkHeadBytes)) {
            return "has a chunk that reaches past its footer";
        }
        NrgChunk chunk;
        std::memcpy(chunk.id, head, 4);
        chunk.data = at + kChunkHeadBytes;
        chunk.length = BigEndian(head + 4, 4);
        if (chunk.length > footer.start - chunk.data)
            return "has a chunk that reaches past its footer";
        if (IsId(head, "END!")) return tracks.named == 0 ? Fault(kNoTrack) : std::nullopt;
        if (Fault fault = NrgChunkFault(in, chunk, tracks)) return fault;
        at = chunk.data + chunk.length;
    }
    return "has a chunk list that does not end";
}

}  // namespace

Fault CueSheetFault(const std::string& path) {
    const Sheet sheet = ReadSheet(path);
    if (sheet.fault) return sheet.fault;
    std::vector<TrackWords> tracks;
    for (const std::string_view piece : Pieces(sheet.text, kCuePieceBytes)) {
        TrackWords words = Words(piece, 3);
        if (words.empty() || words[0] != "TRACK") continue;
        words.erase(words.begin());
        tracks.push_back(std::move(words));
        if (tracks.size() > kMaxTracks) break;
    }
    return CueTracksFault(tracks);
}

Fault BinFileFault(const std::string& path) {
    if (Fault fault = FileFault(path)) return fault;
    // libcdio turns only these two spellings into the sheet's name.
    const size_t stem = path.size() >= 4 ? path.size() - 3 : 0;
    const std::string_view suffix = std::string_view(path).substr(stem);
    if (stem == 0 || (suffix != "bin" && suffix != "BIN")) return "has no cue sheet beside it";
    const std::string sheet = path.substr(0, stem) + (suffix == "bin" ? "cue" : "CUE");
    std::error_code error;
    if (!std::filesystem::exists(sheet, error)) return "has no cue sheet " + sheet + " beside it";
    if (Fault fault = CueSheetFault(sheet)) {
        return "has the cue sheet " + sheet + " beside it, which " + *fault;
    }
    return std::nullopt;
}

Fault TocFileFault(const std::string& path) {
    const Sheet sheet = ReadSheet(path);
    if (sheet.fault) return sheet.fault;
    int tracks = 0;
    Fault fault;
    for (std::string_view piece : Pieces(sheet.text, kTocPieceBytes)) {
        piece = piece.substr(0, piece.find("//"));
        const std::vector<std::string_view> words = Words(piece, 2);
        if (words.empty()) continue;
        if (words[0] == "TRACK") {
            if (++tracks > kMaxTracks) return kTooManyTracks;
            if (!fault) {
                fault = ModeFault(tracks, words, 1,
                                  {"AUDIO", "MODE1", "MODE1_RAW", "MODE2_FORM_MIX", "MODE2_RAW"});
            }
        } else if (tracks == 0 && !fault && IsTrackStatement(words[0])) {
            fault = "has " + Shown(words[0]) + " before its first track";
        }
    }
    if (tracks == 0) return kNoTrack;
    return fault;
}

Fault NrgImageFault(const std::string& path) {
    if (Fault fault = FileFault(path)) return fault;
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) return "cannot be read";
    const std::optional<NrgFooter> footer = ReadNrgFooter(in, size);
    if (!footer) return "has no NRG footer";
    return NrgChunksFault(in, *footer);
}

}  // namespace cdimage
