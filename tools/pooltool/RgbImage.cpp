/*
 * Moves pictures between host files, 24-bit RgbImage pixels and the pools' picture blocks.
 * ReadImageFile loads a file into memory, looks at its first two bytes and hands it to the PPM or
 * BMP reader; both check the header and the data length before they allocate the image. ToPicture
 * and FromPicture convert to and from block texels in memory, and WritePpm builds the complete PPM
 * before writing it. A failed read returns false with a message in `error`.
 */
#include "RgbImage.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "HostPath.h"
#include "PathResolver.h"

namespace pooltool {
namespace {

constexpr size_t kMaxImageFile = 256u << 20;

bool Fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}
// Checked before any data size is computed from the sides: the largest case, 16384 x 16384 at 32
// bits, is 2^30 bytes and still fits a 32-bit size_t.
constexpr int kMaxSide = 16384;

// Reads a little-endian number from its last byte down, so the bytes 34 12 give 0x1234. The caller
// must have checked that `at + bytes` lies within the string.
uint32_t Le(const std::string& b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
    return v;
}

bool ReadPpm(const std::string& bytes, RgbImage& image, std::string& error) {
    size_t at = 2;
    // Skips blanks and # comments in any mix, then reads digits. It takes no more digits once the
    // value reaches 1000000, so a long cannot overflow and the range check below still rejects the
    // number.
    auto number = [&](long& out) {
        for (;;) {
            while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                continue;
            }
            break;
        }
        if (at >= bytes.size() || !std::isdigit(static_cast<unsigned char>(bytes[at])))
            return false;
        out = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])) &&
               out < 1000000) {
            out = out * 10 + (bytes[at++] - '0');
        }
        return true;
    };
    long w, h, maxval;
    if (!number(w) || !number(h) || !number(maxval)) return Fail(error, "damaged PPM header");
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide || maxval < 1 || maxval > 255) {
        return Fail(error, "PPM size or depth not supported");
    }
    ++at;  // the single blank after the header
    // The first test matters when the header ends the file: `at` is then one past the end and the
    // subtraction would wrap around.
    if (bytes.size() < at || bytes.size() - at < size_t(w) * h * 3)
        return Fail(error, "PPM data cut short");
    image = RgbImage(static_cast<int>(w), static_cast<int>(h));
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        auto channel = [&](int c) {
            return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3 * i + c]) * 255 /
                                         maxval);
        };
        image.pixels[i] = (channel(0) << 16) | (channel(1) << 8) | channel(2);
    }
    return true;
}

bool ReadBmp(const std::string& b, RgbImage& image, std::string& error) {
    if (b.size() < 54) return Fail(error, "BMP header cut short");
    const uint32_t dataAt = Le(b, 10, 4);
    const int32_t w = static_cast<int32_t>(Le(b, 18, 4));
    const int32_t rawHeight = static_cast<int32_t>(Le(b, 22, 4));
    const uint32_t bits = Le(b, 28, 2);
    const uint32_t compression = Le(b, 30, 4);
    const bool topDown = rawHeight < 0;
    // Negated in 64 bits, because the lowest int32_t value has no positive counterpart in 32.
    const int64_t h = topDown ? -int64_t{rawHeight} : rawHeight;
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return Fail(error, "BMP size not supported");
    if ((bits != 8 && bits != 24 && bits != 32) || (compression != 0 && compression != 3)) {
        return Fail(error, "only uncompressed 8, 24 and 32-bit BMP files are read");
    }
    // Rows are padded to whole 4-byte units: 3 pixels at 24 bits are 72 bits, so 103 / 32 = 3
    // units, or 12 bytes.
    const size_t stride = ((size_t(w) * bits + 31) / 32) * 4;
    if (dataAt > b.size() || b.size() - dataAt < stride * size_t(h))
        return Fail(error, "BMP data cut short");
    const size_t paletteAt = 14 + Le(b, 14, 4);
    image = RgbImage(w, static_cast<int>(h));
    for (int64_t row = 0; row < h; ++row) {
        const size_t line = dataAt + stride * size_t(topDown ? row : h - 1 - row);
        for (int x = 0; x < w; ++x) {
            uint32_t rgb;
            if (bits == 8) {
                const size_t entry = paletteAt + 4 * size_t(static_cast<uint8_t>(b[line + x]));
                // The entry must end before the pixel data, whose offset was checked against the
                // file size. On this failure the image has already been resized and partly filled.
                if (entry + 3 > dataAt) return Fail(error, "BMP palette cut short");
                rgb = Le(b, entry, 3);
            } else {
                // The bytes lie as blue, green, red, so the little-endian read gives 0x00RRGGBB
                // directly; a fourth byte is skipped.
                rgb = Le(b, line + size_t(x) * (bits / 8), 3);
            }
            image.At(x, static_cast<int>(row)) = rgb;
        }
    }
    return true;
}

}  // namespace

std::vector<uint8_t> ToPicture(const RgbImage& image) {
    std::vector<uint8_t> block(sizeof(PictureHeader) + image.pixels.size() * 2);
    auto* header = reinterpret_cast<PictureHeader*>(block.data());
    header->width = static_cast<int16_t>(image.width);
    header->height = static_cast<int16_t>(image.height);
    uint16_t* texels = PicturePixels16(header);
    for (size_t i = 0; i < image.pixels.size(); ++i) texels[i] = ToRgb565(image.pixels[i]);
    return block;
}

// Any `bits` other than 16 is read as 8-bit indices. Palette values are multiplied by 4, so the
// brightest, 63, becomes 252 and not 255.
RgbImage FromPicture(const PictureHeader* picture, int bits, const uint8_t* palette) {
    RgbImage image(picture->width, picture->height);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        if (bits == 16) {
            image.pixels[i] = FromRgb565(PicturePixels16(picture)[i]);
        } else {
            const uint8_t index = PicturePixels8(picture)[i];
            // Palettes hold 6-bit values; without one, indices show as grey.
            image.pixels[i] = palette ? (uint32_t(palette[3 * index] * 4) << 16) |
                                            (uint32_t(palette[3 * index + 1] * 4) << 8) |
                                            uint32_t(palette[3 * index + 2] * 4)
                                      : index * 0x010101u;
        }
    }
    return image;
}

bool ReadImageFile(const std::string& path, RgbImage& image, std::string& error) {
    auto bytes = tnfs::ReadWholeFile(tooling::HostName(path), kMaxImageFile);
    if (!bytes) return Fail(error, "cannot read " + path);
    if (bytes->size() >= 2 && (*bytes)[0] == 'P' && (*bytes)[1] == '6')
        return ReadPpm(*bytes, image, error);
    if (bytes->size() >= 2 && (*bytes)[0] == 'B' && (*bytes)[1] == 'M')
        return ReadBmp(*bytes, image, error);
    return Fail(error, path + " is neither a PPM (P6) nor a BMP file");
}

bool WritePpm(const std::string& path, const RgbImage& image) {
    std::string bytes =
        "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    bytes.reserve(bytes.size() + image.pixels.size() * 3);
    for (uint32_t rgb : image.pixels) {
        bytes += static_cast<char>(rgb >> 16);
        bytes += static_cast<char>(rgb >> 8);
        bytes += static_cast<char>(rgb);
    }
    return tnfs::WriteWholeFile(tooling::HostName(path), bytes);
}

}  // namespace pooltool
