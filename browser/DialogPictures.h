#pragma once
// Which of the browser's pictures a display of a given colour depth shows.
// Every picture exists in three depths; the ids are those of the pictures
// (the main dialog's logo is the About dialog's middle picture).

namespace browser {

// Pictures by id: 24, 8, 4 are the 112 × 64 logo in 24, 8 and 4 bits;
// 208, 196, 197 the 64 × 64 side picture in 24, 8 and 4 bits.
inline constexpr int kLogo24 = 24;
inline constexpr int kLogo8 = 8;
inline constexpr int kLogo4 = 4;
inline constexpr int kSide24 = 208;
inline constexpr int kSide8 = 196;
inline constexpr int kSide4 = 197;

// The logo for a display of `bitsPerPixel`: 32 bits or more the 24-bit one,
// 8 to 31 the 8-bit one, 4 to 7 the 4-bit one; 0 (none) below 4 bits.
int LogoPictureFor(int bitsPerPixel);

struct AboutPictures {
    int side = 0;    // left and right
    int middle = 0;  // 0: no pictures at all
};
AboutPictures AboutPicturesFor(int bitsPerPixel);

}  // namespace browser
