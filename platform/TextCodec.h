#pragma once
// The system keeps its texts as Windows-1252 bytes, as its files store them;
// these conversions serve the host's windows and boxes and the texts that come
// from the host system.

#include <cstdint>
#include <string>
#include <string_view>

// Windows-1252 bytes to UTF-8. The five bytes that Windows-1252 leaves
// undefined map to the C1 control characters of the same value.
std::string Cp1252ToUtf8(std::string_view bytes);

// UTF-8 to Windows-1252; characters without a Windows-1252 byte and malformed
// sequences become '?'.
std::string Utf8ToCp1252(std::string_view text);

// One UTF-16 code unit sequence (as stored by the 16-bit string form of the
// database) to Windows-1252; unmappable characters become '?'.
std::string Utf16ToCp1252(const std::u16string& text);
