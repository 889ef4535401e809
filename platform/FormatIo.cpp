/*
 * Unpacks and packs the run-length image data of the resource formats, and supplies the stream,
 * file name, console and trace helpers around that work. Unpacking pulls blocks from the stream
 * through a read-ahead buffer, expands them into the caller's memory up to a fixed size, and seeks
 * back over what was read but not used, so the stream must be seekable. Packing goes the other
 * way, from memory into a growing byte vector that can then be written as one whole file. The file
 * manager's settings and list of open streams live in one shared state object, created on first
 * use.
 */
#include "FormatIo.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include "ErrorHandler.h"
#include "FileManager.h"
#include "PathResolver.h"

namespace formatio {
namespace {

// Packed data is read in blocks rather than byte by byte.
constexpr size_t kByteRunBlock = 63990;
constexpr size_t kWordRunBlock = 31990 * 2;
// A run length must fit a signed 16-bit control word both as it is and negated, since the sign
// tells repeats from literals.
constexpr size_t kMaxWordRun = 32766;

// Only A to Z are folded, so the result does not depend on the locale.
bool IEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

size_t LastComponentStart(std::string_view name) {
    size_t sep = name.find_last_of("\\/");
    return sep == std::string_view::npos ? 0 : sep + 1;
}

// Buffered reading of packed data; what was read ahead but not used is
// given back to the file at the end, so the stream stands right behind the
// consumed data.
class BlockReader {
  public:
    // Ensure leaves the 8 extra bytes unfilled, so a request for more than blockSize bytes can
    // never be met.
    BlockReader(FILE* file, size_t blockSize) : file_(file), buffer_(blockSize + 8) {}
    ~BlockReader() {
        size_t unused = end_ - pos_;
        if (unused) std::fseek(file_, -static_cast<long>(unused), SEEK_CUR);
    }
    // Makes at least n bytes available; false at the end of the file.
    bool Ensure(size_t n) {
        if (end_ - pos_ >= n) return true;
        if (atEnd_) return false;
        // The unread rest moves to the front before the refill, so an item split across two blocks
        // becomes contiguous. Pointers taken from Data() earlier are no longer valid after this.
        std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        size_t want = buffer_.size() - 8 - end_;
        size_t got = std::fread(buffer_.data() + end_, 1, want, file_);
        // A short read is remembered, so later calls fail at once. Leftover bytes too few for the
        // request stay available and are given back by the destructor.
        if (got < want) atEnd_ = true;
        end_ += got;
        return end_ - pos_ >= n;
    }
    size_t Available() const { return end_ - pos_; }
    const uint8_t* Data() const { return buffer_.data() + pos_; }
    void Consume(size_t n) { pos_ += n; }

  private:
    FILE* file_;
    std::vector<uint8_t> buffer_;
    size_t pos_ = 0;
    size_t end_ = 0;
    bool atEnd_ = false;
};

// Writes the low byte first whatever the host's byte order. An odd byte count ends with the low
// byte alone.
void FillWords(uint8_t* destination, size_t bytes, uint16_t value) {
    const uint8_t low = static_cast<uint8_t>(value);
    const uint8_t high = static_cast<uint8_t>(value >> 8);
    if (low == high) {
        std::memset(destination, low, bytes);
        return;
    }
    size_t i = 0;
    for (; i + 1 < bytes; i += 2) {
        destination[i] = low;
        destination[i + 1] = high;
    }
    if (i < bytes) destination[i] = low;
}

// Writes each group as a negative word count followed by the words themselves, and nothing for a
// count of 0. 40000 words become two groups, -32766 and -7234.
void EmitLiterals(const std::vector<uint16_t>& words, size_t start, size_t count,
                  std::vector<uint8_t>& out) {
    while (count > 0) {
        size_t n = std::min(count, kMaxWordRun);
        AppendLe16(out, static_cast<uint16_t>(-static_cast<int32_t>(n)));
        for (size_t i = 0; i < n; ++i) AppendLe16(out, words[start + i]);
        start += n;
        count -= n;
    }
}

}  // namespace

FileState& Files() {
    static FileState state;
    return state;
}

// A size of 0 succeeds without touching the buffer, but a null stream fails even then.
bool ReadExact(FILE* file, void* buffer, size_t size) {
    if (!file) return false;
    if (size == 0) return true;
    return std::fread(buffer, 1, size, file) == size;
}

bool WriteAll(FILE* file, const void* data, size_t size) {
    if (!file) return false;
    if (size == 0) return true;
    return std::fwrite(data, 1, size, file) == size;
}

long FileLength(FILE* file) {
    if (!file) return -1;
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
    long length = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return length;
}

long Remaining(FILE* file) {
    long here = file ? std::ftell(file) : -1;
    long length = FileLength(file);
    if (here < 0 || length < 0) return -1;
    // A position beyond the end counts as nothing left, not as a failure.
    return length > here ? length - here : 0;
}

std::string PrepareName(std::string_view name) {
    std::string copy(name);
    FileManager::NormalizeFileName(copy);
    return copy;
}

size_t ExtensionDot(std::string_view name) {
    // The search starts behind the last separator, so a dot in a folder name is not taken for an
    // extension: "a.b\pic" yields npos.
    size_t start = LastComponentStart(name);
    size_t dot = name.find('.', start);
    return dot;
}

// Everything behind the first dot goes, so "pic.old.tbf" with "TFF" becomes "pic.TFF", while
// "pic.tff" stays as it is.
std::string ForceExtension(std::string_view name, std::string_view extension) {
    size_t dot = ExtensionDot(name);
    if (dot == std::string_view::npos) return std::string(name) + "." + std::string(extension);
    if (IEqual(name.substr(dot + 1), extension)) return std::string(name);
    return std::string(name.substr(0, dot + 1)) + std::string(extension);
}

std::string DefaultExtension(std::string_view name, std::string_view extension) {
    if (ExtensionDot(name) != std::string_view::npos) return std::string(name);
    return std::string(name) + "." + std::string(extension);
}

int ReadConsoleKey() {
    std::fflush(stdout);
    if (::isatty(STDIN_FILENO)) {
        termios saved{};
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios raw = saved;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            // The read blocks until one byte has arrived, with no timeout.
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            unsigned char c = 0;
            ssize_t got = ::read(STDIN_FILENO, &c, 1);
            ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            return got == 1 ? c : -1;
        }
    }
    // Input that is not a terminal, or whose settings cannot be read, comes through the buffered
    // stream instead.
    int c = std::getchar();
    return c == EOF ? -1 : c;
}

bool WriteFileAtomically(std::string_view name, const std::vector<uint8_t>& bytes) {
    tnfs::AtomicWriter writer(name);
    if (!writer.File()) {
        ErrorCode = 8;
        return false;
    }
    if (!writer.Write(
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) ||
        !writer.Commit()) {
        ErrorCode = 10;
        return false;
    }
    return true;
}

// Each pair is a count and a value, and output byte n lands at destination + n * stride, which
// allows interleaved planes. `wanted` receives the sum of the counts read, even where the last run
// was cut: with size 10 and runs of 6 and 7, 10 bytes are produced and 13 wanted, so a caller can
// detect data that does not fit exactly.
uint32_t UnpackByteRuns(FILE* file, uint32_t size, uint8_t* destination, size_t stride,
                        uint64_t* wanted) {
    BlockReader reader(file, kByteRunBlock);
    uint32_t produced = 0;
    uint64_t asked = 0;
    // Pairs are expanded straight out of the read buffer; most runs of
    // 16-bit pictures are short, so they are written without memset.
    while (produced < size && reader.Ensure(2)) {
        const uint8_t* begin = reader.Data();
        const uint8_t* pair = begin;
        // An odd last byte is the first half of a pair. It is left unconsumed, and the next Ensure
        // joins it to its value.
        const uint8_t* end = begin + (reader.Available() & ~size_t{1});
        while (pair < end && produced < size) {
            const uint32_t count = pair[0];
            const uint8_t value = pair[1];
            pair += 2;
            asked += count;
            const uint32_t take = std::min(count, size - produced);
            uint8_t* out = destination + size_t{produced} * stride;
            if (take == 1) {
                *out = value;
            } else if (stride == 1 && take > 16) {
                std::memset(out, value, take);
            } else {
                for (uint32_t i = 0; i < take; ++i) out[i * stride] = value;
            }
            produced += take;
        }
        // Pairs behind the one that filled the destination stay unconsumed, so the stream ends up
        // right behind the last pair used.
        reader.Consume(static_cast<size_t>(pair - begin));
    }
    if (wanted) *wanted = asked;
    return produced;
}

// A negative control word announces that many literal words, any other a single value to repeat; a
// count of 0 still carries its value word. `size` is in bytes, so the last word may be cut in
// half.
uint32_t UnpackWordRuns(FILE* file, uint32_t size, uint8_t* destination, uint64_t* wanted) {
    BlockReader reader(file, kWordRunBlock);
    uint32_t produced = 0;
    uint64_t asked = 0;
    while (produced < size && reader.Ensure(2)) {
        int16_t control = LeS16(reader.Data());
        reader.Consume(2);
        // The control word is widened before it is negated, so that -32768 correctly gives 32768
        // words.
        if (control < 0) {
            // Literal words, copied straight from the read buffer as they come.
            uint64_t bytes = uint64_t{2} * static_cast<uint32_t>(-int32_t{control});
            asked += bytes;
            while (bytes > 0 && reader.Ensure(2)) {
                size_t chunk = std::min<uint64_t>(bytes, reader.Available() & ~size_t{1});
                size_t room = size - produced;
                size_t copy = std::min(chunk, room);
                std::memcpy(destination + produced, reader.Data(), copy);
                produced += static_cast<uint32_t>(copy);
                // The whole chunk is consumed even if only part of it fitted, so the stream also
                // passes the surplus of a literal run. For size 5 and three literal words, 5 bytes
                // are copied and 6 consumed.
                reader.Consume(chunk);
                bytes -= chunk;
            }
            if (bytes > 0) break;
        } else {
            if (!reader.Ensure(2)) break;
            uint16_t value = Le16(reader.Data());
            reader.Consume(2);
            uint64_t bytes = uint64_t{2} * static_cast<uint32_t>(control);
            asked += bytes;
            size_t fill = static_cast<size_t>(std::min<uint64_t>(bytes, size - produced));
            FillWords(destination + produced, fill, value);
            produced += static_cast<uint32_t>(fill);
        }
    }
    // An odd size travels with one byte of padding in its last word.
    if (wanted) *wanted = (size % 2 == 1 && asked == uint64_t{size} + 1) ? size : asked;
    return produced;
}

// maxRun must lie between 1 and 255, because the run is stored in one byte. With a limit of 254,
// 300 equal bytes become runs of 254 and 46. There is no literal form, so data without repeats
// doubles in size.
void PackByteRuns(const uint8_t* data, size_t count, size_t stride, size_t maxRun,
                  std::vector<uint8_t>& out) {
    size_t i = 0;
    while (i < count) {
        uint8_t value = data[i * stride];
        size_t run = 1;
        while (i + run < count && run < maxRun && data[(i + run) * stride] == value) ++run;
        out.push_back(static_cast<uint8_t>(run));
        out.push_back(value);
        i += run;
    }
}

void PackWordRuns(const uint8_t* data, uint32_t size, std::vector<uint8_t>& out) {
    // An odd last byte travels in a word of its own, padded with 0.
    std::vector<uint16_t> words((size_t{size} + 1) / 2);
    for (size_t i = 0; i < words.size(); ++i) {
        // Words are put together low byte first, matching AppendLe16, so the original byte order
        // survives on any host.
        uint8_t low = data[2 * i];
        uint8_t high = 2 * i + 1 < size ? data[2 * i + 1] : 0;
        words[i] = static_cast<uint16_t>(low | (high << 8));
    }
    size_t literalStart = 0;
    size_t i = 0;
    while (i < words.size()) {
        size_t run = 1;
        while (i + run < words.size() && run < kMaxWordRun && words[i + run] == words[i]) ++run;
        // A repeat takes two words, so a run of two saves nothing and stays among the literals.
        // The words A A B C C C C become -3 A A B, then 4 C: 12 bytes instead of 14.
        if (run >= 3) {
            // The pending literals must go out before the repeat to keep the words in order.
            EmitLiterals(words, literalStart, i - literalStart, out);
            AppendLe16(out, static_cast<uint16_t>(run));
            AppendLe16(out, words[i]);
            i += run;
            literalStart = i;
        } else {
            i += run;
        }
    }
    // Literals behind the last repeat are still pending when the loop ends.
    EmitLiterals(words, literalStart, words.size() - literalStart, out);
}

void PackImage(int16_t packing, uint32_t size, const uint8_t* data, std::vector<uint8_t>& out) {
    if (packing == kPackByteRuns) {
        PackByteRuns(data, size, 1, 254, out);
    } else if (packing == kPackWordRuns) {
        PackWordRuns(data, size, out);
    } else {
        // Any other packing value stores the bytes unchanged.
        out.insert(out.end(), data, data + size);
    }
}

void TraceLoadStart(const char* operation, std::string_view name) {
    if (!MemoryTraceOn()) return;
    ErrorHandler::WriteLog("memory.log", "%s", "============================= \n ");
    if (name.empty()) {
        ErrorHandler::WriteLog("memory.log", "%s ..... \n ", operation);
    } else {
        // The view need not end with a null character, which the %s format requires, so it is
        // copied first.
        std::string text(name);
        ErrorHandler::WriteLog("memory.log", " %s: %s ..... \n ", operation, text.c_str());
    }
}

void TraceLoadEnd() {
    if (!MemoryTraceOn()) return;
    // The result is judged by ErrorCode alone, so this must run after the load, and a code left
    // from an earlier failure is also logged as an error.
    ErrorHandler::WriteLog("memory.log", "%s", ErrorCode != 0 ? " ERROR \n " : " OK \n ");
    ErrorHandler::WriteLog("memory.log", "%s", "============================= \n ");
}

}  // namespace formatio
