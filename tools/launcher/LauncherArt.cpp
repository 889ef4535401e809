/*
 * Paints the launcher's background and button faces in code. The background starts as a small
 * ray-traced scene: each pixel averages several camera rays, and each ray takes the nearest sphere
 * or floor hit, its sunlight and shadow, and a limited chain of reflections. Dark panels, button
 * labels and the name are then blended over it in that order, with label positions taken from the
 * starter's own button layout. TextPainter owns the fonts, and a size must be loaded before text
 * in it can be drawn. Button faces use neither the tracer nor the fonts.
 */
#include "LauncherArt.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "OptionButtons.h"

namespace launcher_content {
namespace {

struct Vec {
    double x, y, z;
};
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// With y up and z forward this gives x to the right: Cross({0, 1, 0}, {0, 0, 1}) is {1, 0, 0}.
// RenderScene relies on that order of arguments, and swapping them would mirror the picture.
Vec Cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The vector must not be zero, as its length is the divisor.
Vec Normalise(Vec a) {
    return a * (1.0 / std::sqrt(Dot(a, a)));
}

struct Sphere {
    Vec centre;
    double radius;
    Colour colour;
    // Weight of the reflection against the sphere's own lit colour, handed to Mix in Trace.
    float mirror;
};

// Each centre's y equals its radius, so the spheres stand on the floor plane y = 0. A changed
// radius needs the same change in y.
const Sphere kSpheres[] = {
    {{1.6, 1.1, 1.4}, 1.1, {0.9f, 0.9f, 0.95f}, 0.85f},
    {{-0.3, 0.6, 0.3}, 0.6, {0.85f, 0.2f, 0.15f}, 0.25f},
    {{3.3, 0.5, -0.2}, 0.5, {0.2f, 0.45f, 0.9f}, 0.3f},
    {{0.6, 0.35, -0.9}, 0.35, {0.95f, 0.75f, 0.2f}, 0.35f},
    {{4.6, 0.8, 3.2}, 0.8, {0.3f, 0.8f, 0.45f}, 0.3f},
};

// Points from the scene towards the sun, at unit length, so its dot product with a unit normal is
// directly the cosine used as brightness.
const Vec kSunDirection = Normalise({-0.5, 0.8, -0.45});
const Colour kSunColour = {1.0f, 0.92f, 0.8f};
constexpr double kFar = 1e30;

// The nearest hit so far. The Hit functions replace it when they find something closer, so they
// can run in either order; a distance still at kFar means the ray met nothing.
struct Hit {
    double distance = kFar;
    Vec point{};
    Vec normal{};
    Colour colour{};
    float mirror = 0;
};

// Solves t * t + 2 * b * t + c = 0 for the distance along the ray, which holds for a dir of unit
// length. Five units in front of a sphere of radius 1, b is -5 and c is 24, so disc is 1 and t is
// 4. The nearer root alone is used, so a ray starting inside a sphere does not hit that sphere.
void HitSpheres(Vec origin, Vec dir, Hit& hit) {
    for (const Sphere& s : kSpheres) {
        Vec oc = origin - s.centre;
        double b = Dot(oc, dir);
        double c = Dot(oc, oc) - s.radius * s.radius;
        double disc = b * b - c;
        if (disc < 0) continue;
        double t = -b - std::sqrt(disc);
        // Drops hits behind the ray or at its very start, and those farther than one already
        // found.
        if (t <= 1e-6 || t >= hit.distance) continue;
        hit.distance = t;
        hit.point = origin + dir * t;
        hit.normal = (hit.point - s.centre) * (1.0 / s.radius);
        hit.colour = s.colour;
        hit.mirror = s.mirror;
    }
}

void HitFloor(Vec origin, Vec dir, Hit& hit) {
    // Level and rising rays miss the floor, which also keeps the division below away from zero.
    if (dir.y >= -1e-9) return;
    double t = -origin.y / dir.y;
    if (t <= 1e-6 || t >= hit.distance) return;
    hit.distance = t;
    hit.point = origin + dir * t;
    hit.normal = {0, 1, 0};
    // One-unit checks. Using floor keeps them regular across zero, where a plain cast would make
    // -0.5 and 0.5 the same square. At x = -0.5, z = 0.5 the sum is -1 + 0, which is odd and so
    // dark.
    bool dark =
        (static_cast<int>(std::floor(hit.point.x)) + static_cast<int>(std::floor(hit.point.z))) & 1;
    hit.colour = dark ? Colour{0.08f, 0.12f, 0.16f} : Colour{0.75f, 0.72f, 0.66f};
    hit.mirror = 0.3f;
}

Colour Sky(Vec dir) {
    float up = static_cast<float>(std::clamp(dir.y, 0.0, 1.0));
    Colour horizon = {0.9f, 0.55f, 0.35f};
    Colour zenith = {0.02f, 0.04f, 0.14f};
    // The 0.3 power squeezes the sunset band low: at a height of 0.1 the weight is already about
    // 0.5.
    Colour sky = Mix(horizon, zenith, std::pow(up, 0.3f));
    // The high power makes a small disc with a soft edge: about 0.94 at one degree from the sun
    // and 0.22 at five. The even exponent would also light the point opposite the sun if negative
    // products were not cut to 0 first.
    float sun = static_cast<float>(std::pow(std::max(0.0, Dot(dir, kSunDirection)), 400.0));
    return sky + kSunColour * sun;
}

// The floor needs no test, as the sun direction points upwards. The caller passes a point lifted
// off its surface.
bool InShadow(Vec point) {
    Hit hit;
    HitSpheres(point, kSunDirection, hit);
    return hit.distance < kFar;
}

// Colour seen along a unit direction. Each reflection calls this again with depth one lower, so a
// start at 3 allows at most four surfaces in a row before the chain stops; meeting the sky ends it
// sooner.
Colour Trace(Vec origin, Vec dir, int depth) {
    Hit hit;
    HitSpheres(origin, dir, hit);
    HitFloor(origin, dir, hit);
    if (hit.distance >= kFar) return Sky(dir);

    // Shadow and mirror rays start slightly off the surface, since rounding could otherwise make
    // them hit the surface they leave and speckle it.
    Vec lift = hit.point + hit.normal * 1e-4;
    float light =
        InShadow(lift) ? 0.0f : static_cast<float>(std::max(0.0, Dot(hit.normal, kSunDirection)));
    // Turns round the part of dir along the normal. On the floor, {0.6, -0.8, 0} becomes {0.6,
    // 0.8, 0}, still of unit length as HitSpheres needs.
    Vec reflected = dir - hit.normal * (2 * Dot(dir, hit.normal));
    // The highlight depends on light, so none appears in shadow or on a side turned away from the
    // sun.
    float shine =
        light > 0 ? static_cast<float>(std::pow(std::max(0.0, Dot(reflected, kSunDirection)), 60.0))
                  : 0.0f;
    Colour lit = Colour{hit.colour.r * kSunColour.r, hit.colour.g * kSunColour.g,
                        hit.colour.b * kSunColour.b} *
                     light +
                 hit.colour * 0.12f + kSunColour * shine;
    if (depth > 0 && hit.mirror > 0) lit = Mix(lit, Trace(lift, reflected, depth - 1), hit.mirror);
    // Distance haze towards the horizon colour.
    float haze = 1.0f - static_cast<float>(std::exp(-hit.distance * 0.025));
    return Mix(lit, Sky({dir.x, 0.02, dir.z}), haze);
}

Picture RenderScene() {
    Picture picture(kBackgroundWidth, kBackgroundHeight);
    const Vec eye = {-1.2, 3.2, -7.0};
    const Vec target = {1.1, 1.3, 1.0};
    Vec forward = Normalise(target - eye);
    Vec right = Normalise(Cross({0, 1, 0}, forward));
    // Already of unit length, because forward and right are unit vectors at right angles.
    Vec up = Cross(forward, right);
    // Half the width of an image plane one unit ahead, giving a view about 64 degrees wide.
    // Multiplying by aspect makes the half height 0.465, so pixels stay square.
    const double halfWidth = 0.62;
    const double aspect = static_cast<double>(kBackgroundHeight) / kBackgroundWidth;
    constexpr int kSamples = 3;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            Colour sum;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    // Samples sit at 1/6, 1/2 and 5/6 of the pixel. u runs from left to right over
                    // -0.62 to 0.62, while v is turned over because picture rows count downwards.
                    double u = ((x + (sx + 0.5) / kSamples) / picture.width * 2 - 1) * halfWidth;
                    double v =
                        (1 - (y + (sy + 0.5) / kSamples) / picture.height * 2) * halfWidth * aspect;
                    Vec dir = Normalise(forward + right * u + up * v);
                    sum = sum + Trace(eye, dir, 3);
                }
            }
            picture.At(x, y) = sum * (1.0f / (kSamples * kSamples));
        }
    }
    return picture;
}

// Coverage of a rounded rectangle at a pixel centre, softened over one pixel.
float RoundedCover(double px, double py, double left, double top, double right, double bottom,
                   double radius) {
    // The nearest point of the rectangle shrunk by the radius; the distance from it, less the
    // radius, is how far the pixel lies outside. A pixel on the edge gets 0.5, and half a pixel
    // further in gets 1. Both sides must be at least twice the radius, or clamp would get its
    // limits in the wrong order.
    double cx = std::clamp(px, left + radius, right - radius);
    double cy = std::clamp(py, top + radius, bottom - radius);
    double dx = px - cx;
    double dy = py - cy;
    double outside = std::sqrt(dx * dx + dy * dy) - radius;
    return static_cast<float>(std::clamp(0.5 - outside, 0.0, 1.0));
}

struct Panel {
    double left, top, right, bottom;
};

// The dark panels behind the buttons and the scene text, darkened once where
// they overlap.
void DarkenPanels(Picture& picture) {
    // A top of -20 puts the upper rounded corners outside the picture, so those panels run
    // straight off its edge.
    const Panel panels[] = {
        {40, -20, 238, 478},  // first column of buttons and their labels
        {200, -20, 382, 70},  // second column and its labels
        {380, 28, 636, 184},  // scene title and description
    };
    const Colour tint = {0.01f, 0.02f, 0.05f};
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            float cover = 0;
            for (const Panel& p : panels) {
                // The largest cover is kept rather than a sum, so the strip shared by the two
                // button columns is no darker than the rest.
                cover = std::max(
                    cover, RoundedCover(x + 0.5, y + 0.5, p.left, p.top, p.right, p.bottom, 10));
            }
            picture.Blend(x, y, tint, cover * 0.72f);
        }
    }
}

enum class Align { Left, Right };

// Owns the font library session and the opened fonts. Copying is forbidden because two owners
// would close the same fonts twice.
class TextPainter {
  public:
    TextPainter() { started_ = TTF_Init() == 0; }
    ~TextPainter() {
        // Fonts must be closed before the library shuts down, and TTF_Quit is owed only where
        // TTF_Init succeeded.
        for (auto& [size, font] : fonts_) TTF_CloseFont(font);
        if (started_) TTF_Quit();
    }
    TextPainter(const TextPainter&) = delete;
    TextPainter& operator=(const TextPainter&) = delete;

    bool Load(std::initializer_list<int> sizes) {
        if (!started_) return false;
        for (int size : sizes) {
            TTF_Font* font = TTF_OpenFont(kLabelFontPath, size);
            // Sizes opened before a failure stay in fonts_ and are closed by the destructor.
            if (!font) return false;
            fonts_.push_back({size, font});
        }
        return true;
    }

    // Draws UTF-8 text with its top at y; x is its left or right edge.
    void Draw(Picture& picture, const char* text, int size, int x, int y, Colour colour,
              Align align = Align::Left) {
        TTF_Font* font = Font(size);
        if (!font) return;
        // Rendered in white because just the alpha is used; the colour comes in through Blend. A
        // size that was not loaded, or a failed render, leaves the picture unchanged.
        SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
        if (!rendered) return;
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(rendered);
        if (!argb) return;
        int left = align == Align::Left ? x : x - argb->w;
        for (int row = 0; row < argb->h; ++row) {
            // pitch is the row length in bytes and may exceed four times the width, so rows are
            // stepped in bytes. The ARGB8888 conversion puts alpha in the top eight bits of each
            // pixel.
            const Uint32* line = reinterpret_cast<const Uint32*>(
                static_cast<const Uint8*>(argb->pixels) + row * argb->pitch);
            for (int col = 0; col < argb->w; ++col) {
                float alpha = static_cast<float>(line[col] >> 24) / 255.0f;
                picture.Blend(left + col, y + row, colour, alpha);
            }
        }
        SDL_FreeSurface(argb);
    }

    int Height(int size) {
        TTF_Font* font = Font(size);
        return font ? TTF_FontHeight(font) : 0;
    }

  private:
    TTF_Font* Font(int size) {
        for (auto& [s, font] : fonts_) {
            if (s == size) return font;
        }
        return nullptr;
    }
    bool started_ = false;
    std::vector<std::pair<int, TTF_Font*>> fonts_;
};

// A button's id and its label in UTF-8, as Draw expects. In the table, \xC3\x97 is the
// multiplication sign, and the space after it also ends the escape, which would otherwise take in
// the digits that follow.
struct Label {
    int id;
    const char* text;
};

// The screen sizes are the engine's for scrmode 0, 1, 2 and 4.
const Label kLabels[] = {
    {starter::kBenchmarkButton, "Start benchmark"},
    {starter::kBrowserButton, "Result browser"},
    {starter::kScreenMode0Button, "512 \xC3\x97 384"},
    {starter::kScreenMode1Button, "640 \xC3\x97 480"},
    {starter::kScreenMode2Button, "1024 \xC3\x97 768"},
    {starter::kScreenMode4Button, "1280 \xC3\x97 1024"},
    {starter::kShadowsButton, "Shadows"},
    {starter::kReflectionButton, "Reflections"},
    {starter::kAntiAliasButton, "Anti-aliasing"},
    {starter::kDepthOfFieldButton, "Depth of field"},
    {starter::kAreaLightsButton, "Area lights"},
    {starter::kRadiosityButton, "Radiosity"},
    {starter::kExitButton, "Exit"},
    {starter::kDemoLoopButton, "Demo loop"},
    {starter::kNextSceneButton, "Next scene"},
};

constexpr int kLabelSize = 13;
constexpr int kLabelGap = 8;

void DrawLabels(Picture& picture, TextPainter& text) {
    // Being static, the layout outlives the call, so it is reset before the buttons are placed.
    // Button may be asked for positions only after both steps.
    static starter::LauncherState layout;
    starter::ResetLauncherState(layout);
    starter::LayoutOptionButtons(layout, kBackgroundWidth);
    const Colour labelColour = {0.86f, 0.88f, 0.92f};
    int lineHeight = text.Height(kLabelSize);
    for (const Label& label : kLabels) {
        const starter::OptionButton& b = starter::Button(layout, label.id);
        // Centres the line on the button: a 32 pixel button and a 16 pixel line put the text 8
        // pixels below the button's top.
        int top = b.y + (starter::kButtonSize - lineHeight) / 2;
        // The second column has the scene's title to its right.
        bool leftOfButton =
            label.id == starter::kDemoLoopButton || label.id == starter::kNextSceneButton;
        if (leftOfButton) {
            text.Draw(picture, label.text, kLabelSize, b.x - kLabelGap, top, labelColour,
                      Align::Right);
        } else {
            text.Draw(picture, label.text, kLabelSize, b.x + starter::kButtonSize + kLabelGap, top,
                      labelColour);
        }
    }
    // Thin rules between the groups of the first column.
    const Colour rule = {0.35f, 0.4f, 0.5f};
    for (int y : {71, 216, 433}) {
        for (int x = 50; x < 226; ++x) picture.Blend(x, y, rule, 0.8f);
    }
}

// Each shadow is drawn first, two pixels to the right and slightly lower, so the bright text
// covers all but its edge. Sizes 34 and 12 must be in the list RenderBackground loads.
void DrawName(Picture& picture, TextPainter& text) {
    const Colour shadow = {0, 0, 0};
    const Colour name = {1.0f, 0.97f, 0.88f};
    text.Draw(picture, "TESSARION", 34, 628, 412, shadow, Align::Right);
    text.Draw(picture, "TESSARION", 34, 626, 410, name, Align::Right);
    text.Draw(picture, "real-time ray-tracing benchmark", 12, 629, 453, shadow, Align::Right);
    text.Draw(picture, "real-time ray-tracing benchmark", 12, 627, 452, {0.95f, 0.9f, 0.8f},
              Align::Right);
}

}  // namespace

std::optional<Picture> RenderBackground(std::string& error) {
    TextPainter text;
    // Fonts come first so that a missing one is reported before the slow scene is rendered. The
    // list has to name each size the drawing functions use, as Draw skips unknown sizes without a
    // message.
    if (!text.Load({kLabelSize, 12, 34})) {
        error = std::string("cannot load the label font ") + kLabelFontPath +
                " (install the package fonts-dejavu-core)";
        return std::nullopt;
    }
    Picture picture = RenderScene();
    DarkenPanels(picture);
    DrawLabels(picture, text);
    DrawName(picture, text);
    return picture;
}

// Averages 16 samples a pixel. In each sample later layers overwrite or add to earlier ones: face,
// bevel, outline, glow, then lamp, so their order matters.
Picture RenderButton(bool on) {
    Picture picture(kButtonSide, kButtonSide);
    constexpr int kSub = 4;
    const double c = kButtonSide / 2.0;
    const Colour lampOn = {0.35f, 1.0f, 0.45f};
    const Colour lampOff = {0.22f, 0.12f, 0.12f};
    for (int y = 0; y < kButtonSide; ++y) {
        for (int x = 0; x < kButtonSide; ++x) {
            Colour sum;
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    double px = x + (sx + 0.5) / kSub;
                    double py = y + (sy + 0.5) / kSub;
                    // The key: a bevelled square, lit from the top left.
                    float face = 0.16f + 0.1f * static_cast<float>(1 - py / kButtonSide);
                    Colour colour = {face, face * 1.05f, face * 1.2f};
                    // Distance to the nearest side: below 2.5 is bevel, and below 0.8 the dark
                    // outline replaces it. The diagonal px + py = 32 parts the lit top and left
                    // from the shaded bottom and right.
                    double edge = std::min({px, py, kButtonSide - px, kButtonSide - py});
                    if (edge < 2.5) {
                        bool lit = px + py < kButtonSide;
                        colour = lit ? Colour{0.55f, 0.58f, 0.64f} : Colour{0.05f, 0.05f, 0.07f};
                    }
                    if (edge < 0.8) colour = {0.02f, 0.02f, 0.03f};
                    // The lamp, with a glow around it when lit.
                    double r = std::hypot(px - c, py - c);
                    // The glow starts at 0.35 on the lamp's rim, falls to about 0.12 three pixels
                    // out, and stops at the bevel.
                    if (on && r >= 8 && edge >= 2.5) {
                        colour =
                            colour + lampOn * static_cast<float>(0.35 * std::exp(-(r - 8) * 0.35));
                    }
                    if (r < 8) {
                        Colour lamp = on ? lampOn : lampOff;
                        // Darkens from full colour at the centre to 0.55 at radius 8, though the
                        // ring beyond 7 is replaced by a dark rim.
                        float shade = static_cast<float>(1.0 - 0.45 * r / 8);
                        colour = lamp * shade;
                        if (r > 7) colour = {0.03f, 0.03f, 0.04f};
                        // The highlight sits 2.5 pixels up and left of the centre, matching the
                        // light on the bevel, and is weaker on an unlit lamp.
                        double hx = px - (c - 2.5);
                        double hy = py - (c - 2.5);
                        double highlight = std::exp(-(hx * hx + hy * hy) / 3.0);
                        colour = colour +
                                 Colour{1, 1, 1} * static_cast<float>(highlight * (on ? 0.7 : 0.3));
                    }
                    sum = sum + colour;
                }
            }
            picture.At(x, y) = sum * (1.0f / (kSub * kSub));
        }
    }
    return picture;
}

}  // namespace launcher_content
