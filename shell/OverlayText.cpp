// Text of the frame driver's diagnostics overlay, in the display's current
// font and text colours.

#include "FrameStages.h"
#include "svgahi.h"

void DrawOverlayText(int32_t x, int32_t y, const char* text) {
    if (text) svgahi::GfxPrintf(x, y, -1, -1, "%s", text);
}
