/*
 * Maps colour depth to picture ids by descending thresholds, so a 24-bit display still gets the
 * 8-bit pictures and one below 4 bits gets none.
 */
#include "DialogPictures.h"

namespace browser {

int LogoPictureFor(int bitsPerPixel) {
    if (bitsPerPixel >= 32) return kLogo24;
    if (bitsPerPixel >= 8) return kLogo8;
    if (bitsPerPixel >= 4) return kLogo4;
    return 0;
}

AboutPictures AboutPicturesFor(int bitsPerPixel) {
    if (bitsPerPixel >= 32) return {kSide24, kLogo24};
    if (bitsPerPixel >= 8) return {kSide8, kLogo8};
    if (bitsPerPixel >= 4) return {kSide4, kLogo4};
    return {};
}

}  // namespace browser
