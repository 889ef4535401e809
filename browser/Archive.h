#pragma once
// The old framework's archive format, without class information: fields one
// after another, 32-bit little-endian integers and floats, and strings as a
// length (1 byte; 0xFF + 16-bit; 0xFF 0xFFFF + 32-bit) followed by the bytes.
// A 16-bit length of 0xFFFE announces a string of 16-bit characters; it is
// read (and turned into Windows-1252) but never written.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace browser {

// Raised when the bytes do not hold what is read: the file ends early or a
// length is larger than what is left.
class ArchiveError : public std::runtime_error {
  public:
    enum class Kind { EndOfFile, StringTooLong };
    ArchiveError(Kind kind, const char* what) : std::runtime_error(what), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

class CArchiveReader {
  public:
    explicit CArchiveReader(std::string_view bytes) : bytes_(bytes) {}

    int32_t ReadInt();
    float ReadFloat();
    std::string ReadString();

    size_t Remaining() const { return bytes_.size() - pos_; }
    size_t Position() const { return pos_; }

  private:
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    uint32_t ReadLength(bool& wide);
    void Need(uint64_t count) const;

    std::string_view bytes_;
    size_t pos_ = 0;
};

class CArchiveWriter {
  public:
    void WriteInt(int32_t value);
    void WriteFloat(float value);
    void WriteString(std::string_view text);

    const std::string& Bytes() const { return bytes_; }
    std::string TakeBytes() { return std::move(bytes_); }
    void Reserve(size_t n) { bytes_.reserve(n); }

  private:
    void WriteDword(uint32_t value);
    std::string bytes_;
};

}  // namespace browser
