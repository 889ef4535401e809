/*
 * Turns numbers and strings into archive bytes and back. The reader moves one position forward
 * through bytes it does not own, so the buffer must outlive it; its number reads throw before
 * moving when too little is left. The writer appends to one string. Nothing in the bytes marks a
 * field's type, so fields must be read in the order they were written.
 */
#include "Archive.h"

#include <cstring>

#include "TextCodec.h"

namespace browser {

// Compares with what is left rather than adding to the position, so a huge count cannot wrap round
// and pass.
void CArchiveReader::Need(uint64_t count) const {
    if (count > Remaining()) throw ArchiveError(ArchiveError::Kind::EndOfFile, "end of file");
}

uint8_t CArchiveReader::ReadByte() {
    Need(1);
    return static_cast<uint8_t>(bytes_[pos_++]);
}

uint16_t CArchiveReader::ReadWord() {
    Need(2);
    uint16_t value = static_cast<uint16_t>(static_cast<uint8_t>(bytes_[pos_]) |
                                           (static_cast<uint8_t>(bytes_[pos_ + 1]) << 8));
    pos_ += 2;
    return value;
}

uint32_t CArchiveReader::ReadDword() {
    Need(4);
    uint32_t value = 0;
    // Runs from the last byte to the first, as the lowest is stored first: 78 56 34 12 gives
    // 0x12345678.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes_[pos_ + i]);
    pos_ += 4;
    return value;
}

int32_t CArchiveReader::ReadInt() {
    return static_cast<int32_t>(ReadDword());
}

float CArchiveReader::ReadFloat() {
    uint32_t bits = ReadDword();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t CArchiveReader::ReadLength(bool& wide) {
    wide = false;
    uint8_t b = ReadByte();
    if (b < 0xFF) return b;
    uint16_t w = ReadWord();
    if (w == 0xFFFE) {
        // 16-bit characters; the length follows in the same form.
        wide = true;
        // Only one mark is recognised: a second 0xFFFE falls through below and counts as the
        // length 65534.
        b = ReadByte();
        if (b < 0xFF) return b;
        w = ReadWord();
    }
    if (w < 0xFFFF) return w;
    return ReadDword();
}

std::string CArchiveReader::ReadString() {
    bool wide = false;
    uint32_t length = ReadLength(wide);
    // Doubled in 64 bits, as a 32-bit product would wrap from 0x80000000 characters on, and
    // checked before the text is allocated.
    uint64_t byteCount = wide ? uint64_t{length} * 2 : uint64_t{length};
    if (byteCount > Remaining()) {
        throw ArchiveError(ArchiveError::Kind::StringTooLong, "string longer than the file");
    }
    if (!wide) {
        std::string text(bytes_.substr(pos_, length));
        pos_ += length;
        return text;
    }
    std::u16string units(length, u'\0');
    for (uint32_t i = 0; i < length; ++i) units[i] = static_cast<char16_t>(ReadWord());
    return Utf16ToCp1252(units);
}

void CArchiveWriter::WriteDword(uint32_t value) {
    const char le[4] = {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF),
                        static_cast<char>((value >> 16) & 0xFF),
                        static_cast<char>((value >> 24) & 0xFF)};
    bytes_.append(le, 4);
}

void CArchiveWriter::WriteInt(int32_t value) {
    WriteDword(static_cast<uint32_t>(value));
}

void CArchiveWriter::WriteFloat(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    WriteDword(bits);
}

void CArchiveWriter::WriteString(std::string_view text) {
    // The longest length the format can carry.
    if (text.size() > 0xFFFFFFFEu) text = text.substr(0, 0xFFFFFFFEu);
    size_t length = text.size();
    // 0xFFFE and 0xFFFF are marks in the 16-bit form, so lengths from 65534 up take the 32-bit
    // one; 300 is written as FF 2C 01.
    if (length < 0xFF) {
        bytes_ += static_cast<char>(length);
    } else if (length < 0xFFFE) {
        bytes_ += '\xFF';
        bytes_ += static_cast<char>(length & 0xFF);
        bytes_ += static_cast<char>((length >> 8) & 0xFF);
    } else {
        bytes_ += '\xFF';
        bytes_ += '\xFF';
        bytes_ += '\xFF';
        WriteDword(static_cast<uint32_t>(length));
    }
    bytes_.append(text);
}

}  // namespace browser
