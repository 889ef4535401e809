// The editor's overlay: the clipboard's values as text, its textures as
// previews along the bottom of the screen, and the texture axes of the object
// under the screen centre; Space pastes the clipboard there first.

#include <algorithm>
#include <cmath>

#include "Editor.h"
#include "EngineGlobals.h"
#include "FrameStages.h"
#include "PictureDrawing.h"
#include "RayCalclight.h"
#include "RenderBuffers.h"
#include "ScreenModes.h"
#include "TextureTable.h"
#include "VirtualKeys.h"
#include "svgahi.h"

namespace {

constexpr int32_t kLargePreview = 128;
constexpr int32_t kSmallPreview = 64;
constexpr int32_t kPreviewGap = 2;
// Equals kLargePreview + kPreviewGap: the large preview starts this far from the right and the
// bottom edge, so it ends 2 pixels short of both.
constexpr int32_t kPanelX = 130;  // the panel's column: ScreenWidth - 130
constexpr int32_t kAxisLength = 40;
constexpr int32_t kCrossSize = 6;
constexpr uint32_t kCrossColour = 0xFFFFFF;
constexpr uint32_t kUAxisColour = 0xFF4040;
constexpr uint32_t kVAxisColour = 0x40FF40;
// Texel 0 of a preview where its flag says the texel matters: holes for view
// rays in the texture, no diffuse or specular light where the maps are on.
constexpr uint32_t kHoleMarker = 0xFF00FF;
constexpr uint32_t kDiffuseMarker = 0x00FFFF;
constexpr uint32_t kSpecularMarker = 0xFFFF00;
constexpr const char* kTextureTypeTexts[3] = {"TextureTyp: xz", "TextureTyp: xy", "TextureTyp: yz"};

// A Screen whose pixels is null stands for "nothing to draw on". Callers test that one field
// before they use the rest.
struct Screen {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;  // in pixels
    int32_t width = 0;
    int32_t height = 0;
};

// Gives the empty Screen for a missing target or one that is not 32 bits per pixel. The target's
// pitch is divided by 4 to count pixels instead of bytes, and the size is the smaller of target
// and startup size, so a loop bounded by it stays inside both.
Screen FetchScreen() {
    DrawTargetRecord target;
    svgahi::GetDrawTarget(&target);
    if (!target.address || target.bitsPerPixel != 32) return {};
    return {reinterpret_cast<uint32_t*>(target.address), target.pitch / 4,
            std::min(target.width, Startup.ScreenWidth),
            std::min(target.height, Startup.ScreenHeight)};
}

// The mask clears the lowest bit of each channel so that the shift cannot push it into the channel
// below. White over black gives 0x7F7F7F, white over white 0xFEFEFE; the top byte comes out as 0.
inline uint32_t HalfBlend(uint32_t a, uint32_t b) {
    return ((a & 0xFEFEFE) >> 1) + ((b & 0xFEFEFE) >> 1);
}

// Texture t scaled to size x size at (x0, y0), each pixel half frame, half
// texel; texel 0 shows `marker` when it is not 0.
void DrawPreview(const Screen& s, int32_t t, int32_t x0, int32_t y0, int32_t size,
                 uint32_t marker) {
    // The number is checked first because it indexes the table in the second test.
    if (!IsTextureNumber(t) || !TextureTable.TexPixels[t]) return;
    const uint16_t* texels = TextureTable.TexPixels[t];
    // The table holds masks, one less than the size: a mask of 255 means 256 texels.
    const int32_t w = TextureTable.TexWidthMask[t] + 1;
    const int32_t h = TextureTable.TexHeightMask[t] + 1;
    const int32_t shift = TextureTable.TexShift[t];
    // The loops are cut to the screen, but texels are still counted from y0 and x0, so a preview
    // partly off screen keeps its scale instead of being squeezed.
    for (int32_t y = std::max(y0, 0); y < std::min(y0 + size, s.height); ++y) {
        // Nearest texel, multiplied before the division to keep the fraction. With h = 256 and
        // size = 64, the second row reads texel row 4 and the last one 252, so the result stays
        // below h.
        const int32_t ty = (y - y0) * h / size;
        uint32_t* row = s.pixels + static_cast<ptrdiff_t>(y) * s.pitch;
        for (int32_t x = std::max(x0, 0); x < std::min(x0 + size, s.width); ++x) {
            const int32_t tx = (x - x0) * w / size;
            const uint16_t texel = texels[(ty << shift) + tx];
            // Texel 0 without a marker leaves the frame as it is.
            if (texel != 0) {
                row[x] = HalfBlend(row[x], ExpandTexel(texel));
            } else if (marker != 0) {
                row[x] = marker;
            }
        }
    }
}

void DrawPreviews(const Screen& s) {
    const AttributeClipboard& c = Editor.clipboard;
    DrawPreview(s, c.textures[0], s.width - kPanelX, s.height - kPanelX, kLargePreview,
                (c.rayFlags & 1) != 0 ? kHoleMarker : 0);
    // Indexed like the clipboard's textures: slot 4 depends on the diffuse map flag, slot 5 on the
    // specular one. Slot 0 takes its marker from rayFlags above.
    const uint32_t markers[7] = {0,
                                 0,
                                 0,
                                 0,
                                 c.diffuseMapFlag != 0 ? kDiffuseMarker : 0u,
                                 c.specularMapFlag != 0 ? kSpecularMarker : 0u,
                                 0};
    // The small previews run from the left edge, 66 pixels apart: slot 1 starts at x = 2, slot 6
    // at x = 332.
    for (int32_t k = 1; k < 7; ++k) {
        const int32_t x = kPreviewGap + (k - 1) * (kSmallPreview + kPreviewGap);
        DrawPreview(s, c.textures[k], x, s.height - kSmallPreview - kPreviewGap, kSmallPreview,
                    markers[k]);
    }
}

void DrawTexts(const Screen& s, int32_t keyCode) {
    const AttributeClipboard& c = Editor.clipboard;
    const int32_t right = s.width - kPanelX;
    // The lines on the right climb upwards from just above the 130-pixel panel. The clamp keeps a
    // texture type outside 0..2 from reading past the three texts; a type of 5 shows the last one.
    svgahi::GfxPrintf(right, s.height - 137, -1, -1, "%s",
                      kTextureTypeTexts[std::clamp(c.textureType, 0, 2)]);
    svgahi::GfxPrintf(right, s.height - 145, -1, -1, "Animate: %d", c.animationFrames);
    // The Bd and D values are read from AreaLight, not from the clipboard like the others on this
    // line.
    svgahi::GfxPrintf(right, s.height - 152, -1, -1, "Radiosity: %d - Md:%d Bd:%d D:%d",
                      c.radiosity, c.radiosityMode, AreaLight.AreaJitterPercent,
                      AreaLight.AreaNodeWeighting);
    svgahi::GfxPrintf(right, s.height - 159, -1, -1, "   Detail: %d/%d/%d", c.radiosityDetail[0],
                      c.radiosityDetail[1], c.radiosityDetail[2]);
    svgahi::GfxPrintf(0, s.height - 204, -1, -1, "RotAdd: %d", static_cast<int32_t>(c.add));
    svgahi::GfxPrintf(0, s.height - 210, -1, -1, "LightIntensity: %d/%d", c.diffuseBase,
                      c.specularBase);
    svgahi::GfxPrintf(0, s.height - 216, -1, -1, "LightModel    : %d/%d", c.diffuseTable,
                      c.specularTable);
    svgahi::GfxPrintf(0, s.height - 222, -1, -1, "Bump:%d/%d/%d/%d/%d", c.bumpKind, c.bumpStrength,
                      c.bumpSecond, static_cast<int32_t>(c.bumpSignX),
                      static_cast<int32_t>(c.bumpSignY));
    svgahi::GfxPrintf(0, 0, -1, -1, "Key: %d", keyCode);
    svgahi::GfxPrintf(80, 0, -1, -1, "Key: %d  TextureMode:%d", keyCode,
                      static_cast<int32_t>(Editor.moveTarget));
}

// The screen directions in which u and v grow at the render area's centre,
// from the sample records right of and below it (same object only).
void DrawTextureAxes() {
    const FrameGeometry g =
        ComputeFrameGeometry(Startup.ScreenMode, Config.screenhalf, Config.sizefactor);
    const int32_t w = g.renderWidth, h = g.renderHeight;
    const auto cx = static_cast<float>(w / 2), cy = static_cast<float>(h / 2);
    // The cross is drawn before the checks below, so it shows even when there are no samples to
    // take axes from.
    DrawClippedLine(cx - kCrossSize, cy, cx + kCrossSize, cy, kCrossColour);
    DrawClippedLine(cx, cy - kCrossSize, cx, cy + kCrossSize, kCrossColour);
    if (!Buffers.Allocated() || w < 2 || h < 2 || w > Buffers.width || h > Buffers.height) return;
    // Sample rows are w records apart, the current render width and not Buffers.width. That is why
    // centre + w is the record one row down.
    const SampleRecord* centre = &Buffers.SampleBuffer[static_cast<size_t>(h / 2) * w + w / 2];
    const SampleRecord* right = centre + 1;
    const SampleRecord* below = centre + w;
    const int32_t id = centre->words[0];
    // The axes are differences between neighbouring samples. Across the border of two objects such
    // a difference would say nothing about the texture, so all three must carry the same id.
    if (id < 0 || right->words[0] != id || below->words[0] != id) return;
    for (int axis = 0; axis < 2; ++axis) {
        const int word = 4 + axis;  // u, then v (16.16)
        // gx is the change of the coordinate one pixel to the right, gy one pixel down; together
        // they point where it grows fastest. Scaled to kAxisLength, gx = 3 and gy = 4 have length
        // 5 and end the line at cx + 24, cy + 32.
        const auto gx = static_cast<float>(right->words[word] - centre->words[word]);
        const auto gy = static_cast<float>(below->words[word] - centre->words[word]);
        const float length = std::sqrt(gx * gx + gy * gy);
        // A coordinate that does not change has no direction, and dividing by its length would
        // give no usable end point.
        if (!(length > 0.0f)) continue;
        DrawClippedLine(cx, cy, cx + gx / length * kAxisLength, cy + gy / length * kAxisLength,
                        axis == 0 ? kUAxisColour : kVAxisColour);
    }
}

// Cuts the segment to the rectangle (Liang-Barsky); false when nothing of it
// is inside. Keeps the walk along a far-reaching line to the screen.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double w, double h) {
    const double dx = x1 - x0, dy = y1 - y0;
    double t0 = 0.0, t1 = 1.0;
    const double p[4] = {-dx, dx, -dy, dy};
    // Distances from the start to the left, right, top and bottom edge, in the order of p. The
    // rectangle begins at -1 and includes w and h, so it is slightly larger than the screen and
    // the caller still has to test each pixel.
    const double q[4] = {x0 + 1.0, w - x0, y0 + 1.0, h - y0};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: the segment lies wholly on one side of it, and only the outer
        // side rules it out.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double r = q[i] / p[i];
        // A negative p means the segment enters across this edge, a positive one that it leaves.
        // Going from x = -11 to 9, the left edge gives r = -10 / -20 = 0.5, which moves the start
        // to x = -1.
        if (p[i] < 0.0) {
            t0 = std::max(t0, r);
        } else {
            t1 = std::min(t1, r);
        }
    }
    if (t0 > t1) return false;
    // The end goes first: both ends are computed from the original start, which the lines after it
    // overwrite.
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 += t0 * dx;
    y0 += t0 * dy;
    return true;
}

}  // namespace

// Returns 0 when a coordinate is not finite or both ends lie beyond the same side of the startup
// screen size, otherwise 1. A 1 does not promise a drawn pixel: it is also returned without a
// usable target or when the clipping leaves nothing.
int32_t DrawClippedLine(float x0, float y0, float x1, float y1, uint32_t colour) {
    const auto w = static_cast<float>(Startup.ScreenWidth);
    const auto h = static_cast<float>(Startup.ScreenHeight);
    // Must come before the conversions to integers below, which are undefined for infinities and
    // NaN.
    if (!(std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)))
        return 0;
    if ((x0 < 0 && x1 < 0) || (x0 >= w && x1 >= w) || (y0 < 0 && y1 < 0) || (y0 >= h && y1 >= h))
        return 0;
    const Screen s = FetchScreen();
    double ax = x0, ay = y0, bx = x1, by = y1;
    if (!s.pixels || !ClipSegment(ax, ay, bx, by, s.width, s.height)) return 1;
    const double dx = bx - ax, dy = by - ay;
    // At least 1, so a segment shorter than a pixel still draws and the steps never divide by
    // zero.
    const auto length = std::max<int64_t>(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)), 1);
    // 16.16 fixed point from start to end.
    auto x = static_cast<int64_t>(ax * 65536.0), y = static_cast<int64_t>(ay * 65536.0);
    // Each step advances about one pixel along the line. For dx = 3 and dy = 4 the length is 5,
    // the steps are 39321 and 52428 (0.6 and 0.8), and the loop sets six points, both ends
    // included.
    const auto stepX = static_cast<int64_t>(dx * 65536.0 / static_cast<double>(length));
    const auto stepY = static_cast<int64_t>(dy * 65536.0 / static_cast<double>(length));
    for (int64_t k = 0; k <= length; ++k, x += stepX, y += stepY) {
        const int64_t px = x >> 16, py = y >> 16;
        if (px < 0 || py < 0 || px >= s.width || py >= s.height) continue;
        s.pixels[py * s.pitch + px] = colour;
    }
    return 1;
}

// The paste comes before the screen is fetched, so it takes effect even when nothing can be drawn,
// and the previews and texts of the same call are drawn after it.
void ShowObjectInfo(int32_t keyCode) {
    if (keyCode == kVkSpace) PasteClipboard(CentreObject());
    const Screen s = FetchScreen();
    if (!s.pixels) return;
    DrawPreviews(s);
    DrawTexts(s, keyCode);
    DrawTextureAxes();
}
