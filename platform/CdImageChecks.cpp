#include "CdImageChecks.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

namespace cdimage {

namespace {

constexpr int kMaxTracks = 99;
// A list holds a few chunks for each session, and a disc has at most 99
// sessions; a list longer than this is damaged, and would take long to walk.
constexpr int kMaxChunks = 4096;
constexpr uint64_t kChunkHeadBytes = 8;
// One entry of the cue chunk; a shorter chunk takes libcdio's reader down.
constexpr uint64_t kCueEntryBytes = 8;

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

// Chunks whose data libcdio mishandles however they fit in the file.
bool NrgChunkIsReadable(const unsigned char* head, uint64_t length) {
    if (IsId(head, "CUES")) return length >= kCueEntryBytes;
    // libcdio aborts on a CD-TEXT chunk whatever it holds (its memory is
    // freed twice), so no image with one could be opened anyway.
    if (IsId(head, "CDTX")) return false;
    return true;
}

bool NrgChunksFit(std::ifstream& in, const NrgFooter& footer) {
    uint64_t at = footer.list;
    if (at > footer.start) return false;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        if (at == footer.start) return true;
        unsigned char head[kChunkHeadBytes];
        if (footer.start - at < kChunkHeadBytes || !ReadAt(in, at, head, kChunkHeadBytes)) {
            return false;
        }
        const uint64_t length = BigEndian(head + 4, 4);
        if (length > footer.start - at - kChunkHeadBytes) return false;
        if (IsId(head, "END!")) return true;
        if (!NrgChunkIsReadable(head, length)) return false;
        at += kChunkHeadBytes + length;
    }
    return false;
}

}  // namespace

bool NrgImageIsWhole(const std::string& path) {
    std::error_code error;
    const uint64_t size = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in) return false;
    const std::optional<NrgFooter> footer = ReadNrgFooter(in, size);
    return footer && NrgChunksFit(in, *footer);
}

bool TocFileIsWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // A file naming more tracks than a disc holds makes libcdio's reader
    // write past its memory. The word is counted wherever it stands, in
    // comments and strings too: libcdio reads a long line in pieces, so that
    // even a word behind a comment marker can start a track, and no real
    // file holds that many of the word besides its tracks.
    constexpr std::string_view kWord = "TRACK";
    size_t matched = 0;
    int tracks = 0;
    char block[4096];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        for (size_t i = 0; i < got; ++i) {
            if (block[i] == kWord[matched]) {
                if (++matched < kWord.size()) continue;
                if (++tracks > kMaxTracks) return false;
                matched = 0;
            } else {
                matched = block[i] == kWord[0] ? 1 : 0;
            }
        }
    }
    return true;
}

}  // namespace cdimage
