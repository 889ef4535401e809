#include "CdImageChecks.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "PathResolver.h"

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

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// An image and every file libcdio opens for it are read as files: opening a
// named pipe would wait for ever for its other end, and a device never ends.
// libcdio follows links, and so does this.
Fault FileFault(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return "does not exist";
        return "cannot be read (" + tnfs::SystemErrorText(errno) + ")";
    }
    if (!S_ISREG(st.st_mode)) return std::string("is ") + KindOf(st.st_mode);
    return std::nullopt;
}

// A path as error.log may show it: whole, so that the user finds the file,
// but without the control characters a sheet could put in a name.
std::string ShownPath(const std::string& path) {
    std::error_code error;
    std::string shown = std::filesystem::absolute(path, error).string();
    if (error) shown = path;
    for (char& c : shown) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return shown;
}

Fault NamedFileFault(const char* names, const std::string& path) {
    const Fault fault = FileFault(path);
    if (!fault) return std::nullopt;
    return std::string(names) + " " + ShownPath(path) + ", which " + *fault;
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

// libcdio's parser splits a piece as strtok does: a word ends at the first
// of the delimiters asked for, which is used up, and the next word starts
// after it. A file name ends only at a quote or a line's end, so that it
// may hold blanks, quoted or not.
constexpr std::string_view kBlanks = " \t\n\r";
constexpr std::string_view kNameEnds = "\"\t\n\r";

class Tokens {
  public:
    explicit Tokens(std::string_view piece) : rest_(piece) {}

    std::optional<std::string_view> Next(std::string_view delimiters) {
        const size_t at = rest_.find_first_not_of(delimiters);
        if (at == std::string_view::npos) {
            rest_ = {};
            return std::nullopt;
        }
        const size_t end = std::min(rest_.find_first_of(delimiters, at), rest_.size());
        const std::string_view word = rest_.substr(at, end - at);
        rest_ = rest_.substr(std::min(end + 1, rest_.size()));
        return word;
    }

  private:
    std::string_view rest_;
};

// The first `most` words of a piece, split at blanks.
std::vector<std::string_view> Words(std::string_view piece, size_t most) {
    Tokens tokens(piece);
    std::vector<std::string_view> words;
    while (words.size() < most) {
        const std::optional<std::string_view> word = tokens.Next(kBlanks);
        if (!word) break;
        words.push_back(*word);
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

// ---- The files a sheet makes libcdio open -------------------------------

// The other file of a BIN/CUE pair, as libcdio names it: by the end of the
// name only, "cue" for "bin" and "CUE" for "BIN" and back; for any other
// spelling it finds none.
std::optional<std::string> PairedName(const std::string& path) {
    constexpr std::string_view kPairs[][2] = {
        {"bin", "cue"}, {"cue", "bin"}, {"BIN", "CUE"}, {"CUE", "BIN"}};
    if (path.size() < 4) return std::nullopt;
    const size_t stem = path.size() - 3;
    for (const auto& pair : kPairs) {
        if (std::string_view(path).substr(stem) == pair[0]) {
            return path.substr(0, stem) + std::string(pair[1]);
        }
    }
    return std::nullopt;
}

// A CD-TEXT file (of a cue sheet) or a DATAFILE (of a TOC file, looked at
// before it is opened) libcdio finds beside the sheet, an absolute name as
// it stands.
std::string BesideSheet(const std::string& sheet, std::string_view name) {
    return (std::filesystem::path(sheet).parent_path() / name).string();
}

// A data file statement of a TOC file, in a track.
struct TocData {
    int track = 0;
    std::string_view mode;  // the track's
    std::string_view keyword;
    std::string name;
    std::optional<std::string_view> start, length;
};

TocData ReadTocData(std::string_view piece, int track, std::string_view mode) {
    TocData data;
    data.track = track;
    data.mode = mode;
    Tokens tokens(piece);
    data.keyword = tokens.Next(kBlanks).value_or("");
    data.name = tokens.Next(kNameEnds).value_or("");
    data.start = tokens.Next(kBlanks);
    data.length = tokens.Next(kBlanks);
    return data;
}

// A position or length of a TOC file: "0", or minutes:seconds:frames. This
// reads more than libcdio takes (any number of digits, any values), so that
// no length libcdio reads escapes the rule below; libcdio refuses the rest
// itself, holding no file. Huge numbers stop at a size past any file.
std::optional<uint64_t> TocSectors(std::string_view word) {
    constexpr uint64_t kHuge = 1000000000;
    if (word == "0") return 0;
    uint64_t parts[3] = {};
    int part = 0;
    for (const char c : word) {
        if (c == ':' && part < 2) {
            ++part;
        } else if (c >= '0' && c <= '9') {
            parts[part] = std::min(parts[part] * 10 + static_cast<uint64_t>(c - '0'), kHuge);
        } else {
            return std::nullopt;
        }
    }
    if (part != 2) return std::nullopt;
    return (parts[0] * 60 + parts[1]) * 75 + parts[2];
}

// The bytes libcdio counts for a sector of each mode when it holds a track's
// length against its data file.
uint64_t TocSectorBytes(std::string_view mode) {
    if (mode == "AUDIO") return 2352;
    if (mode == "MODE2_FORM_MIX") return 2336;
    return 2048;
}

// A FILE or AUDIOFILE names its track's sectors from a start, for a length
// (none or 0: the rest of the file). libcdio refuses a length longer than
// the whole file, but keeps the file open; a track that starts too late for
// its length it takes without a word, and would play what is not there.
Fault TocTrackEndFault(const TocData& data) {
    const std::optional<uint64_t> start = data.start ? TocSectors(*data.start) : 0;
    const std::optional<uint64_t> length = data.length ? TocSectors(*data.length) : 0;
    if (!start || !length) return std::nullopt;
    std::error_code error;
    const uint64_t bytes = std::filesystem::file_size(data.name, error);
    if (error) return std::nullopt;
    const uint64_t sectorBytes = TocSectorBytes(data.mode);
    const uint64_t end = *start + *length;
    if (end * sectorBytes <= bytes) return std::nullopt;
    return "lets track " + Number(data.track) + " run past the end of its data file " +
           ShownPath(data.name) + " (to sector " + Number(end) + " of " +
           Number(bytes / sectorBytes) + ")";
}

// libcdio opens FILE and AUDIOFILE from the current folder; a DATAFILE it
// looks at beside the sheet first, then opens it from the current folder.
Fault TocDataFault(const std::string& sheet, const TocData& data) {
    if (data.name.empty()) return std::nullopt;  // libcdio refuses it, opening nothing
    if (data.keyword == "DATAFILE") {
        if (Fault fault = NamedFileFault("names the data file", BesideSheet(sheet, data.name))) {
            return fault;
        }
    }
    if (Fault fault = NamedFileFault("names the data file", data.name)) return fault;
    // libcdio sizes a DATAFILE's track by the whole file.
    if (data.keyword == "DATAFILE") return std::nullopt;
    return TocTrackEndFault(data);
}

// The data file libcdio opens beside a cue sheet, and the CD-TEXT files the
// sheet names. libcdio reads no file a FILE statement of the sheet names.
Fault CueFilesFault(const std::string& sheet, const std::vector<std::string_view>& textFiles) {
    if (const std::optional<std::string> data = PairedName(sheet)) {
        if (Fault fault = NamedFileFault("needs the data file", *data)) return fault;
    }
    for (const std::string_view name : textFiles) {
        if (Fault fault = NamedFileFault("names the CD-TEXT file", BesideSheet(sheet, name))) {
            return fault;
        }
    }
    return std::nullopt;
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
    std::vector<std::string_view> textFiles;
    for (const std::string_view piece : Pieces(sheet.text, kCuePieceBytes)) {
        Tokens tokens(piece);
        const std::string_view keyword = tokens.Next(kBlanks).value_or("");
        if (keyword == "CDTEXTFILE") {
            if (const std::optional<std::string_view> name = tokens.Next(kNameEnds)) {
                textFiles.push_back(*name);
            }
        }
        if (keyword != "TRACK") continue;
        TrackWords words = Words(piece, 3);
        words.erase(words.begin());
        tracks.push_back(std::move(words));
        if (tracks.size() > kMaxTracks) break;
    }
    if (Fault fault = CueTracksFault(tracks)) return fault;
    return CueFilesFault(path, textFiles);
}

Fault BinFileFault(const std::string& path) {
    if (Fault fault = FileFault(path)) return fault;
    const std::optional<std::string> sheet = PairedName(path);
    if (!sheet) return "has no cue sheet beside it";
    std::error_code error;
    if (!std::filesystem::exists(*sheet, error)) return "has no cue sheet " + *sheet + " beside it";
    if (Fault fault = CueSheetFault(*sheet)) {
        return "has the cue sheet " + *sheet + " beside it, which " + *fault;
    }
    return std::nullopt;
}

Fault TocFileFault(const std::string& path) {
    const Sheet sheet = ReadSheet(path);
    if (sheet.fault) return sheet.fault;
    int tracks = 0;
    std::string_view mode;
    Fault fault;
    std::vector<TocData> data;
    for (std::string_view piece : Pieces(sheet.text, kTocPieceBytes)) {
        piece = piece.substr(0, piece.find("//"));
        const std::vector<std::string_view> words = Words(piece, 2);
        if (words.empty()) continue;
        if (words[0] == "TRACK") {
            if (++tracks > kMaxTracks) return kTooManyTracks;
            mode = words.size() > 1 ? words[1] : "";
            if (!fault) {
                fault = ModeFault(tracks, words, 1,
                                  {"AUDIO", "MODE1", "MODE1_RAW", "MODE2_FORM_MIX", "MODE2_RAW"});
            }
        } else if (tracks == 0 && !fault && IsTrackStatement(words[0])) {
            fault = "has " + Shown(words[0]) + " before its first track";
        } else if (tracks > 0 && IsOneOf(words[0], {"AUDIOFILE", "DATAFILE", "FILE"})) {
            data.push_back(ReadTocData(piece, tracks, mode));
        }
    }
    if (tracks == 0) return kNoTrack;
    if (fault) return fault;
    for (const TocData& file : data) {
        if (Fault fileFault = TocDataFault(path, file)) return fileFault;
    }
    return std::nullopt;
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
