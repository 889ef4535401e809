/*
 * Renders one frame of a scene to packed RGB pixels with a small ray tracer. A Frame first
 * evaluates the camera splines, then places the objects and lights for that frame, and this order
 * matters because some nulls ride with the camera. Render sends one ray per pixel through Trace,
 * which keeps the nearest hit from Intersect, has Shade colour it and adds the glow of light
 * spheres. Shade may call Trace once more for a mirror or see-through surface. The placed objects
 * and the texture cache are shared by all these steps.
 */
#include "ScenePreview.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "DemoTextures.h"
#include "RgbImage.h"
#include "TestPictures.h"

namespace scenegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Serves as the least ray distance that counts as a hit and as the slack in box tests, both in
// scene units.
constexpr double kEps = 1e-3;

Vec3 Add(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 Mul(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector comes back unchanged instead of dividing by zero, so the result is not always of
// length 1.
Vec3 Unit(Vec3 a) {
    const double l = std::sqrt(Dot(a, a));
    return l > 0 ? Mul(a, 1 / l) : a;
}
// Gives write access to one component by number; anything other than 0 or 1 means z.
double& At(Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}
double At(const Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// ---- Motion, as the engine evaluates it.

struct SplineKey {
    // The camera fills all six channels with position and angles; one-value envelopes use channel
    // 0 and leave the rest at zero.
    double v[6];
    int frame;
    int linear;
    double t, c, b;
};

// The engine's Kochanek-Bartels evaluation.
void EvalTcb(const std::vector<SplineKey>& k, double t, double out[6]) {
    // Needs at least one key, because with none the segment below would read past the list. Sample
    // makes that check before calling.
    const int n = static_cast<int>(k.size());
    if (n == 1) {
        std::copy(k[0].v, k[0].v + 6, out);
        return;
    }
    // Finds the segment around t but stops at the last pair, so i1 + 1 stays a valid index. With
    // keys at 0, 100 and 200, t = 100 stays in the first segment with u = 1, and t = 150 takes the
    // second with u = 0.5.
    int i1 = 0;
    while (i1 + 2 < n && k[i1 + 1].frame < t) ++i1;
    const int i2 = i1 + 1;
    // Two keys on the same frame would give a span of 0; the floor of 1 keeps the division
    // defined.
    const double span = std::max(1, k[i2].frame - k[i1].frame);
    const double u = (t - k[i1].frame) / span;
    for (int c = 0; c < 6; ++c) {
        const double p1 = k[i1].v[c], p2 = k[i2].v[c];
        // The key at the end of a segment decides whether that segment is straight, not the key at
        // its start.
        if (k[i2].linear) {
            out[c] = p1 + (p2 - p1) * u;
            continue;
        }
        // Hermite weights: h0 and h1 blend the two key values, h2 and h3 the tangents leaving and
        // entering them. At u = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
        const double h1 = 3 * u * u - 2 * u * u * u, h0 = 1 - h1;
        const double h2 = u * u * u - 2 * u * u + u, h3 = u * u * u - u * u;
        const double a = (1 - k[i1].t) * (1 + k[i1].c) * (1 + k[i1].b);
        const double b = (1 - k[i1].t) * (1 - k[i1].c) * (1 - k[i1].b);
        const double cc = (1 - k[i2].t) * (1 - k[i2].c) * (1 + k[i2].b);
        const double d = (1 - k[i2].t) * (1 + k[i2].c) * (1 - k[i2].b);
        const double delta = p2 - p1;
        // The tangent leaving the first key of the segment. Without an earlier key it rests on
        // this segment's change alone; otherwise it mixes the changes before and after, scaled by
        // this span's share of both. For evenly spaced keys with zero terms that is their plain
        // average.
        const double in = i1 == 0 ? (b + a) * delta * 0.5
                                  : (delta * b + (p1 - k[i1 - 1].v[c]) * a) * span /
                                        std::max(1, k[i2].frame - k[i1 - 1].frame);
        // The same for the tangent entering the second key, with the key after it as the outer
        // neighbour.
        const double outT = i2 == n - 1 ? (d + cc) * delta * 0.5
                                        : (delta * cc + (k[i2 + 1].v[c] - p2) * d) * span /
                                              std::max(1, k[i2 + 1].frame - k[i1].frame);
        out[c] = h1 * p2 + h0 * p1 + h3 * outT + h2 * in;
    }
}

// A key list sampled like the engine: frames up to the last key's frame - 1,
// then held.
void Sample(const std::vector<SplineKey>& keys, int frame, double out[6]) {
    // An empty list yields zeros, which SetCamera relies on when it picks fallbacks for zoom and
    // view range.
    std::fill(out, out + 6, 0.0);
    if (keys.empty()) return;
    const int last = keys.back().frame;
    // With a last key at frame 600, frames 600 and later are evaluated at 599, so a path of
    // several keys stops one frame short of its end.
    EvalTcb(keys, last <= 0 ? 0 : std::min(frame, last - 1), out);
}

// A null's or light's path: the engine smooths steps; linear is close.
Vec3 PathAt(const std::vector<Key>& keys, int frame) {
    // No keys means the origin, so an unmoved parent adds no offset.
    if (keys.empty()) return {};
    if (frame <= keys.front().frame || keys.size() == 1) {
        return {keys.front().x, keys.front().y, keys.front().z};
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        // The first key at or after the frame closes the segment. Keys at frames 0 and 100 with x
        // of 0 and 50 give x = 20 at frame 40. This relies on keys sorted by frame.
        if (frame <= keys[i].frame) {
            const Key &a = keys[i - 1], &b = keys[i];
            const double u = double(frame - a.frame) / std::max(1, b.frame - a.frame);
            return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.z + (b.z - a.z) * u};
        }
    }
    return {keys.back().x, keys.back().y, keys.back().z};
}

// The engine's RotatePoints (with its turn of y).
Vec3 Rotate(Vec3 p, double h, double pd, double b) {
    // Degrees to radians. With all angles at 0 the result still has y negated: (1, 2, 3) becomes
    // (1, -2, 3). The result is therefore a mirror image, which also reverses the winding of mesh
    // faces.
    const double k = 0.017453292;
    const double sH = std::sin(h * k), cH = std::cos(h * k), sP = std::sin(pd * k),
                 cP = std::cos(pd * k), sB = std::sin(b * k), cB = std::cos(b * k);
    return {p.x * (cB * cP) + p.y * (sB * cH + sP * sH * cB) - p.z * (sP * cH * cB - sB * sH),
            p.x * (sB * cP) + p.y * (sP * sH * sB - cB * cH) - p.z * (cB * sH + sP * cH * sB),
            p.x * sP - p.y * (cP * sH) + p.z * (cP * cH)};
}

// ---- Textures.

class Textures {
  public:
    const pooltool::RgbImage* Get(int32_t number) {
        if (number < 0 || number >= kTextureCount) return nullptr;
        auto it = cache_.find(number);
        if (it != cache_.end()) return it->second.get();
        auto image = std::make_unique<pooltool::RgbImage>();
        std::string error;
        if (!pooltool::GeneratePicture(DemoPoolPictures()[number].spec, nullptr, *image, error)) {
            *image = pooltool::RgbImage(8, 8, 0xB09060);  // pictures drawn with the font
        }
        return (cache_[number] = std::move(image)).get();
    }
    // The texel at (u, v), wrapped like the engine's masks; 0 is a hole.
    uint32_t Texel(int32_t number, double u, double v) {
        const pooltool::RgbImage* t = Get(number);
        // A missing texture reads as grey rather than 0, so it never counts as a hole or a mirror
        // mask.
        if (!t) return 0x808080;
        // Masking with size - 1 wraps correctly only for sizes that are powers of two. At width 8,
        // u = 9.5 reads column 1 and u = -1 reads column 7.
        const int x = static_cast<int>(std::floor(u)) & (t->width - 1);
        const int y = static_cast<int>(std::floor(v)) & (t->height - 1);
        const uint32_t c = t->At(x, y);
        // The hole test uses the 16-bit colour, so a very dark colour that packs to 0 is a hole as
        // well.
        return pooltool::ToRgb565(c) == 0 ? 0 : c;
    }

  private:
    std::map<int32_t, std::unique_ptr<pooltool::RgbImage>> cache_;
};

// ---- The scene at one frame.

struct Object {
    // Points into the scene's table, so the scene must outlive the object.
    const Built* built = nullptr;
    int index = 0;
    Kind kind = Kind::Anchor;
    Vec3 centre;
    Vec3 lo, hi;            // box after the corner or side word
    Vec3 discCentre;        // box centre before the word
    double ra = 0, rb = 0;  // disc radii
    Vec3 corners[4];
    // Kept at its raw length; users must normalise it where length matters. Its sign decides which
    // side is visible.
    Vec3 normal;          // triangles and diagonal pieces: (c1 - c0) x (c2 - c0)
    double spin = 0;      // sphere turn, radians
    bool volume = false;  // a flare or volume sphere: drawn as glow only
    bool hidden = false;  // unseen by the camera: only a boolean partner here
    Vec3 volumeColour;
};

struct LightNow {
    Vec3 pos;
    Vec3 colour;
    double range = 1;
};

// Starts far beyond the scene so that the first intersection is accepted. The texture position u,
// v is in texels, not in 0..1.
struct Hit {
    double t = 1e30;
    const Object* obj = nullptr;
    Vec3 normal;
    double u = 0, v = 0;
};

// The normal axis of planes and discs or the long axis of cylinders. The default also catches
// kinds without an axis, so callers check the kind first.
int AxisOf(Kind k) {
    switch (k) {
        case Kind::PlaneX:
        case Kind::DiscX:
        case Kind::CylinderX:
            return 0;
        case Kind::PlaneY:
        case Kind::DiscY:
        case Kind::CylinderY:
            return 1;
        default:
            return 2;
    }
}

bool IsPlane(Kind k) {
    return k == Kind::PlaneX || k == Kind::PlaneY || k == Kind::PlaneZ || k == Kind::DiscX ||
           k == Kind::DiscY || k == Kind::DiscZ;
}
bool IsDisc(Kind k) {
    return k == Kind::DiscX || k == Kind::DiscY || k == Kind::DiscZ;
}
bool IsCylinder(Kind k) {
    return k == Kind::CylinderX || k == Kind::CylinderY || k == Kind::CylinderZ;
}

// Cuts the box in half at the centre by moving the named side there. For centre x = 100 and half
// size 40, word 1 turns 60..140 into 100..140. Other values leave the box whole.
void ApplyBound(Object& o, int bound) {
    switch (bound) {
        case 1:
            o.lo.x = o.centre.x;
            break;
        case 2:
            o.hi.x = o.centre.x;
            break;
        case 3:
            o.lo.y = o.centre.y;
            break;
        case 4:
            o.hi.y = o.centre.y;
            break;
        case 5:
            o.lo.z = o.centre.z;
            break;
        case 6:
            o.hi.z = o.centre.z;
            break;
        default:
            break;
    }
}

// Holds the scene as it stands at one frame. Everything is placed in the constructor, and
// rendering changes nothing but the texture cache.
class Frame {
  public:
    Frame(const Scene& scene, int frame, const PreviewOptions& options)
        : scene_(scene), frame_(frame), options_(options) {
        // Must come first: objects and lights hung on a null that is unseen by rays take their
        // offset from the camera position.
        SetCamera();
        SetObjects();
        SetLights();
    }

    std::vector<uint32_t> Render() {
        std::vector<uint32_t> pixels(size_t(options_.width) * options_.height);
        for (int py = 0; py < options_.height; ++py) {
            // Rays pass through pixel centres: a picture two rows high samples at 0.25 and 0.75.
            // Rows 1 and 3 span the left edge of the view, 2 and 4 the right.
            const double ty = (py + 0.5) / options_.height;
            const Vec3 left = Add(rows_[1], Mul(Sub(rows_[3], rows_[1]), ty));
            const Vec3 right = Add(rows_[2], Mul(Sub(rows_[4], rows_[2]), ty));
            for (int px = 0; px < options_.width; ++px) {
                const Vec3 p = Add(left, Mul(Sub(right, left), (px + 0.5) / options_.width));
                // The engine's rays leave the eye away from the corner
                // points (its y runs down, so y keeps this sign).
                const Vec3 dir = Sub(rows_[0], p);
                const Vec3 c = Trace(eye_, Unit(dir), 0, nullptr);
                // Light sums can exceed 1, so each channel is clamped before rounding; 0.5 becomes
                // 128. The vector's x, y and z are red, green and blue.
                auto ch = [](double v) {
                    return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255 + 0.5);
                };
                pixels[size_t(py) * options_.width + px] =
                    (ch(c.x) << 16) | (ch(c.y) << 8) | ch(c.z);
            }
        }
        return pixels;
    }

  private:
    void SetCamera() {
        std::vector<SplineKey> cam, zoom;
        for (const Key& k : scene_.camera) {
            cam.push_back({{k.x, k.y, k.z, k.h, k.p, k.b},
                           k.frame,
                           k.linear,
                           k.tension,
                           k.continuity,
                           k.bias});
        }
        for (const EnvelopeKey& k : scene_.zoom) {
            zoom.push_back({{k.value}, k.frame, k.linear, k.tension, k.continuity, k.bias});
        }
        double c[6], z[6];
        Sample(cam, frame_, c);
        Sample(zoom, frame_, z);
        // Replaces the sampled camera with angles worked out from the line of sight. Looking along
        // +x gives c[3] = 0 and c[4] = 90. If eye and target coincide, the direction is zero and
        // the view falls back to +z. The zoom is divided by 10 because the envelope holds it that
        // way and the code below multiplies it back.
        if (options_.freeLook) {
            const Vec3 d = Unit(Sub(options_.target, options_.eye));
            c[0] = options_.eye.x, c[1] = options_.eye.y, c[2] = options_.eye.z;
            c[3] = std::asin(-d.y) * 180 / kPi;
            c[4] = std::atan2(d.x, d.z) * 180 / kPi;
            c[5] = 0;
            z[0] = options_.zoom / 10;
        }
        std::vector<SplineKey> range;
        for (const EnvelopeKey& k : scene_.viewRange) {
            range.push_back({{k.value}, k.frame, k.linear, k.tension, k.continuity, k.bias});
        }
        double r[6];
        Sample(range, frame_, r);
        // Free look has a fixed range; otherwise the envelope counts if it is positive, and 9000
        // stands in for an absent or zero one.
        viewRange_ = options_.freeLook ? 12000 : r[0] > 0 ? r[0] : 9000;
        camera_ = {c[0], c[1], c[2]};
        double zf = z[0] * 10;
        // An empty zoom envelope samples as 0, which would divide by zero in the corner points.
        if (zf <= 0) zf = 1;
        const double s = 0.5625;  // the letterbox band the launcher sets
        // Point 0 is the eye, one unit from the picture plane that holds the four corners. At zf =
        // 2 the half width is 0.5 and the half height 0.28125, so the view opens about 26.6
        // degrees to each side.
        const Vec3 base[5] = {{0, 0, 1},
                              {-1 / zf, s / zf, 0},
                              {1 / zf, s / zf, 0},
                              {-1 / zf, -s / zf, 0},
                              {1 / zf, -s / zf, 0}};
        const double k = kPi / 180;
        // Turns about x, y and z in that order. With all camera angles at 0, x and y of each point
        // change sign and z stays. The first corner then gives the ray (-1/zf, 0.5625/zf, 1):
        // left, up and forward.
        const double a = (c[3] + 180) * k, b = (180 - c[4]) * k, cc = (360 - c[5]) * k;
        for (int i = 0; i < 5; ++i) {
            const Vec3& p = base[i];
            const double y1 = -p.y * std::cos(a) - p.z * std::sin(a);
            const double z1 = p.z * std::cos(a) - p.y * std::sin(a);
            const double x2 = p.x * std::cos(b) - z1 * std::sin(b);
            const double y2 = -y1, z2 = z1 * std::cos(b) + p.x * std::sin(b);
            rows_[i] = {y2 * std::sin(cc) + x2 * std::cos(cc),
                        y2 * std::cos(cc) - x2 * std::sin(cc), z2};
        }
        // The camera in the engine's convention is (x, -y, z); the eye sits
        // at row 0 from it.
        eye_ = {camera_.x + rows_[0].x, camera_.y - rows_[0].y, camera_.z + rows_[0].z};
    }

    // Needs a valid null number, which callers ensure by testing for -1, and a camera that is
    // already set.
    Vec3 NullAt(int null) const {
        const NullEntry& n = scene_.nulls[null];
        return n.unseenByRays ? camera_ : PathAt(n.path, frame_);
    }

    void SetObjects() {
        std::vector<std::vector<Vec3>> meshCorners;
        for (const MeshGroupInfo& g : scene_.meshGroups) {
            std::vector<Vec3> v;
            for (const Vec3& p : g.mesh.vertices) {
                // Rotation grows with the frame number from the mesh's own origin, then the group
                // is moved into place: a rate of 0.5 degrees stands at 50 degrees on frame 100.
                // Groups are pushed in order so that meshGroup indexes this list too.
                v.push_back(Add(g.position, Rotate(p, frame_ * g.rates.x, frame_ * g.rates.y,
                                                   frame_ * g.rates.z)));
            }
            meshCorners.push_back(std::move(v));
        }
        for (size_t i = 0; i < scene_.table.size(); ++i) {
            const Built& b = scene_.table[i];
            // Light spheres are left out here because they are added below at the light's current
            // position, as glow.
            if (b.kind == Kind::Anchor || b.material.lightSphere) continue;
            if (b.kind == Kind::Quad && !options_.drawQuads) continue;
            Object o;
            o.built = &b;
            o.index = static_cast<int>(i);
            o.kind = b.kind;
            o.hidden = b.material.unseen;
            const Shape& s = b.shape;
            Vec3 offset;
            // Triangles and quads already carry their group's position in their corners, so they
            // get no null offset.
            const bool moves = b.kind != Kind::Triangle && b.kind != Kind::Quad;
            if (moves && b.material.parentNull >= 0) offset = NullAt(b.material.parentNull);
            o.centre = Add(s.centre, offset);
            if (b.kind == Kind::Triangle || b.kind == Kind::Quad) {
                const auto& face = scene_.meshGroups[s.meshGroup].mesh.faces[s.face];
                // A triangle repeats its third index, so its fourth corner equals the third and
                // does not disturb the box.
                for (int k = 0; k < 4; ++k) o.corners[k] = meshCorners[s.meshGroup][face[k]];
            } else if (b.kind == Kind::Diagonal) {
                for (int k = 0; k < 4; ++k) o.corners[k] = Add(s.corners[k], offset);
            }
            if (b.kind == Kind::Triangle || b.kind == Kind::Quad || b.kind == Kind::Diagonal) {
                o.normal = Cross(Sub(o.corners[1], o.corners[0]), Sub(o.corners[2], o.corners[0]));
                o.lo = o.hi = o.corners[0];
                for (const Vec3& c : o.corners) {
                    o.lo = {std::min(o.lo.x, c.x), std::min(o.lo.y, c.y), std::min(o.lo.z, c.z)};
                    o.hi = {std::max(o.hi.x, c.x), std::max(o.hi.y, c.y), std::max(o.hi.z, c.z)};
                }
                // Replaces the centre from the shape with the middle of the corner box; the side
                // tests for these pieces measure from it.
                o.centre = Mul(Add(o.lo, o.hi), 0.5);
            }
            if (IsPlane(b.kind) || IsCylinder(b.kind)) {
                o.lo = Sub(o.centre, s.half);
                o.hi = Add(o.centre, s.half);
                // Saved before the cut so that a half or quarter disc keeps its curve around the
                // original centre.
                o.discCentre = o.centre;
                const int axis = AxisOf(b.kind);
                // The two axes across the main one: y and z for x, x and z for y, x and y for z.
                const int a1 = axis == 0 ? 1 : 0, a2 = axis == 2 ? 1 : 2;
                // Half discs carry box half sizes twice their radius, so a half size of 80 gives a
                // radius of 40.
                o.ra = At(s.half, a1) * (s.halfDisc ? 0.5 : 1);
                o.rb = At(s.half, a2) * (s.halfDisc ? 0.5 : 1);
                ApplyBound(o, s.bound);
            }
            // An add value of 2 turns the sphere's texture by 2 radians at frame 100.
            if (b.kind == Kind::Sphere) o.spin = b.surface.add * frame_ * 0.01;
            objects_.push_back(o);
        }
        // Flare and volume spheres glow where the lights are.
        for (const LightEntry& l : scene_.lights) {
            if (l.sphereObject < 0) continue;
            Object o;
            o.built = &scene_.table[l.sphereObject];
            o.index = l.sphereObject;
            o.kind = Kind::Sphere;
            o.volume = true;
            o.centre = LightAt(l);
            o.volumeColour = Mul(Vec3{l.red / 255.0, l.green / 255.0, l.blue / 255.0}, l.intensity);
            objects_.push_back(o);
        }
    }

    Vec3 LightAt(const LightEntry& l) const {
        const Vec3 own = PathAt(l.motion, frame_);
        return l.parentNull >= 0 ? Add(own, NullAt(l.parentNull)) : own;
    }

    void SetLights() {
        for (const LightEntry& l : scene_.lights) {
            // A volume sphere glows in Trace but lights no surface.
            if (l.volumeSphere) continue;
            LightNow n;
            n.pos = LightAt(l);
            n.colour = Mul(Vec3{l.red / 255.0, l.green / 255.0, l.blue / 255.0}, l.intensity);
            // With a range envelope, its first key sets the range for every frame of the preview.
            n.range = l.rangeKeys.empty() ? l.range : l.rangeKeys[0].value;
            lights_.push_back(n);
        }
    }

    // ---- Intersections.

    bool InBox(const Object& o, Vec3 p, int skipAxis) const {
        for (int a = 0; a < 3; ++a) {
            if (a == skipAxis) continue;
            if (At(p, a) < At(o.lo, a) - kEps || At(p, a) > At(o.hi, a) + kEps) return false;
        }
        return true;
    }

    // Changes h only when it finds a hit beyond kEps and nearer than the one already there. Trace
    // depends on this, since it ignores the return value and passes the same h to object after
    // object. On equal distance the earlier object stays.
    bool Intersect(const Object& o, Vec3 org, Vec3 d, Hit& h) const {
        const Shape& s = o.built->shape;
        if (o.kind == Kind::Sphere || o.kind == Kind::Ellipsoid) {
            Vec3 scale = o.kind == Kind::Sphere ? Vec3{s.radius, s.radius, s.radius} : s.radii;
            const Vec3 oc = Sub(org, o.centre);
            // Dividing by the radii turns the ellipsoid into a unit sphere. The scaled direction
            // is not normalised again, so t still measures distance along the real ray.
            const Vec3 o1{oc.x / scale.x, oc.y / scale.y, oc.z / scale.z};
            const Vec3 d1{d.x / scale.x, d.y / scale.y, d.z / scale.z};
            const double a = Dot(d1, d1), b = Dot(d1, o1), c = Dot(o1, o1) - 1;
            const double disc = b * b - a * c;
            if (disc < 0) return false;
            // cutDist picks the root: 1 the near side, -1 the far side seen from inside. For a
            // sphere of radius 2 centred 10 units ahead, a = 0.25, b = -2.5 and disc = 0.25,
            // giving t = 8 or 12.
            const double t = (-b - s.cutDist * std::sqrt(disc)) / a;
            if (t <= kEps || t >= h.t) return false;
            const Vec3 p = Add(org, Mul(d, t)), r = Sub(p, o.centre);
            h.t = t;
            h.obj = &o;
            h.normal = Unit(
                {r.x / (scale.x * scale.x), r.y / (scale.y * scale.y), r.z / (scale.z * scale.z)});
            // A full turn covers 128 texels, and v runs from 0 at the top of the sphere to 128 at
            // its bottom.
            h.u = (std::atan2(r.x, r.z) + kPi + o.spin) * 64 / kPi;
            h.v = -r.y / scale.y * 64 + 64;
            return true;
        }
        if (IsPlane(o.kind)) {
            const int axis = AxisOf(o.kind);
            const double dn = At(d, axis);
            if (std::fabs(dn) < 1e-9) return false;
            if (Dot(s.normal, Sub(org, o.centre)) <= 0) return false;  // seen from its side only
            const double t = (At(o.centre, axis) - At(org, axis)) / dn;
            if (t <= kEps || t >= h.t) return false;
            const Vec3 p = Add(org, Mul(d, t));
            if (!InBox(o, p, axis)) return false;
            const int a1 = axis == 0 ? 1 : 0, a2 = axis == 2 ? 1 : 2;
            if (IsDisc(o.kind)) {
                // Distances are divided by each radius, so one test serves circles and ellipses.
                // With cutDist 1 the inside is kept, with 0 the plane around it.
                const double du = (At(p, a1) - At(o.discCentre, a1)) / std::max(o.ra, 1e-9);
                const double dv = (At(p, a2) - At(o.discCentre, a2)) / std::max(o.rb, 1e-9);
                const bool inside = du * du + dv * dv < 1;
                if (inside != (s.cutDist > 0.5)) return false;
            }
            // Worked on as a copy, because a texture hole or a boolean cut can still reject the
            // point and h must then keep its earlier hit.
            Hit candidate = h;
            candidate.t = t;
            candidate.obj = &o;
            candidate.normal = s.normal;
            PlaneMapping(o, p, candidate);
            const Surface& sf = o.built->surface;
            if ((sf.gen & 1) && (o.kind == Kind::PlaneX || o.kind == Kind::PlaneZ) &&
                textures_.Texel(sf.tex, candidate.u, candidate.v) == 0) {
                return false;  // a hole
            }
            if (Excluded(o, p)) return false;
            h = candidate;
            return true;
        }
        if (IsCylinder(o.kind)) {
            const int axis = AxisOf(o.kind);
            const int a1 = axis == 0 ? 1 : 0, a2 = axis == 2 ? 1 : 2;
            const double ox = At(org, a1) - At(o.centre, a1), oy = At(org, a2) - At(o.centre, a2);
            const double dx = At(d, a1), dy = At(d, a2);
            const double a = dx * dx + dy * dy;
            // A ray along the axis never meets the wall, and cylinders have no end caps.
            if (a < 1e-12) return false;
            const double b = dx * ox + dy * oy, c = ox * ox + oy * oy - s.radius * s.radius;
            const double disc = b * b - a * c;
            if (disc < 0) return false;
            const double t = (-b - s.cutDist * std::sqrt(disc)) / a;
            if (t <= kEps || t >= h.t) return false;
            const Vec3 p = Add(org, Mul(d, t));
            // The box trims the wall to its length and, after a bound word, to a half.
            if (!InBox(o, p, -1)) return false;
            h.t = t;
            h.obj = &o;
            Vec3 n;
            At(n, a1) = At(p, a1) - At(o.centre, a1);
            At(n, a2) = At(p, a2) - At(o.centre, a2);
            h.normal = Unit(n);
            const Surface& sf = o.built->surface;
            const Vec3 ext = Sub(o.hi, o.lo);
            // The texture is projected across the box, not wound around the wall. With the box
            // from x = 100 to 300 and tx running 0 to 128, a hit at x = 150 gives u = 32.
            h.u = (p.x - o.lo.x) / std::max(ext.x, 1e-9) * (sf.tx2 - sf.tx1) + sf.tx1;
            h.v = o.kind == Kind::CylinderY
                      ? (o.hi.y - p.y) / std::max(ext.y, 1e-9) * (sf.ty2 - sf.ty1) + sf.ty1
                      : (p.z - o.lo.z) / std::max(ext.z, 1e-9) * (sf.ty2 - sf.ty1) + sf.ty1;
            return true;
        }
        if (o.kind == Kind::Triangle || o.kind == Kind::Quad || o.kind == Kind::Diagonal) {
            const double q = Dot(d, o.normal);
            // Both kinds show the side their raw normal points away from; that is why the normal
            // is reversed for the hit below.
            if (o.kind == Kind::Diagonal ? q <= 0 : Dot(o.normal, Sub(o.centre, org)) < 0) {
                return false;  // one-sided
            }
            if (std::fabs(q) < 1e-12) return false;
            const double t = Dot(o.normal, Sub(o.corners[0], org)) / q;
            if (t <= kEps || t >= h.t) return false;
            const Vec3 p = Add(org, Mul(d, t));
            double bu = 0, bv = 0;
            if (o.kind == Kind::Diagonal) {
                // The box alone limits a diagonal piece within its plane, so it needs no triangle
                // test.
                if (!InBox(o, p, -1)) return false;
                if (Excluded(o, p)) return false;
            } else {
                // Solves for the weights of the two edges and leaves them in bu and bv for the
                // texture mapping. With edges (4, 0, 0) and (0, 2, 0), the point (1, 1, 0) gives
                // bu = 0.25 and bv = 0.5. A triangle without area is refused before the division.
                auto inside = [&](int c0, int c1, int c2) {
                    const Vec3 e1 = Sub(o.corners[c1], o.corners[c0]),
                               e2 = Sub(o.corners[c2], o.corners[c0]), w = Sub(p, o.corners[c0]);
                    const double d11 = Dot(e1, e1), d12 = Dot(e1, e2), d22 = Dot(e2, e2);
                    const double w1 = Dot(w, e1), w2 = Dot(w, e2), den = d11 * d22 - d12 * d12;
                    if (std::fabs(den) < 1e-12) return false;
                    bu = (d22 * w1 - d12 * w2) / den;
                    bv = (d11 * w2 - d12 * w1) / den;
                    return bu >= -0.001 && bv >= -0.001 && bu + bv <= 1.001;
                };
                if (!inside(0, 1, 2) && !(o.kind == Kind::Quad && inside(0, 2, 3))) return false;
            }
            h.t = t;
            h.obj = &o;
            h.normal = Unit(Mul(o.normal, -1));
            const Surface& sf = o.built->surface;
            if (o.kind == Kind::Diagonal) {
                const Vec3 ext = Sub(o.hi, o.lo);
                const double fx = (p.x - o.lo.x) / std::max(ext.x, 1e-9);
                const double fy = (o.hi.y - p.y) / std::max(ext.y, 1e-9);
                const double fz = (p.z - o.lo.z) / std::max(ext.z, 1e-9);
                const double du = sf.tx2 - sf.tx1, dv = sf.ty2 - sf.ty1;
                // tet picks the box axes that drive the texture: 1 takes x and y, 2 takes y and z,
                // other values x and z.
                h.u = (sf.tet == 2 ? fy : fx) * du;
                h.v = (sf.tet == 1 ? fy : fz) * dv;
            } else {
                h.u = sf.uvU[0] + (sf.uvU[1] - sf.uvU[0]) * bu + (sf.uvU[2] - sf.uvU[0]) * bv;
                h.v = sf.uvV[0] + (sf.uvV[1] - sf.uvV[0]) * bu + (sf.uvV[2] - sf.uvV[0]) * bv;
            }
            return true;
        }
        return false;
    }

    // Fractions run over the box after its cut, so a half piece still shows the whole tx and ty
    // range. An axis without extent gives 0.
    void PlaneMapping(const Object& o, Vec3 p, Hit& h) const {
        const Surface& sf = o.built->surface;
        const Vec3 ext = Sub(o.hi, o.lo);
        auto frac = [](double v, double lo, double e) { return e > 1e-9 ? (v - lo) / e : 0; };
        const double fx = frac(p.x, o.lo.x, ext.x), fz = frac(p.z, o.lo.z, ext.z);
        const double fy = frac(o.hi.y - p.y, 0, ext.y);  // rows run down
        const double du = sf.tx2 - sf.tx1, dv = sf.ty2 - sf.ty1;
        switch (AxisOf(o.kind)) {
            case 1:
                h.u = sf.tx1 + fx * du, h.v = sf.ty1 + fz * dv;
                break;
            case 0:
                // On x planes the ranges swap places: ty runs along z and feeds u, tx runs down y
                // and feeds v.
                h.u = sf.ty1 + fz * dv, h.v = sf.tx1 + fy * du;
                break;
            default:
                h.u = sf.tx1 + fx * du, h.v = sf.ty1 + fy * dv;
                break;
        }
    }

    // The boolean rules of the view rays for y planes, y discs and diagonal
    // pieces.
    bool Excluded(const Object& o, Vec3 p) const {
        const Material& m = o.built->material;
        if (m.excludeMode == 0) return false;
        if (o.kind != Kind::PlaneY && o.kind != Kind::DiscY && o.kind != Kind::Diagonal) {
            return false;
        }
        if (m.excludeMode > 3) return true;
        int cutters = 0, bodiesInside = 0, bodies = 0, partners = 0, inside = 0;
        bool inCutter = false;
        // Hidden objects take part here although Trace skips them, so an unseen body can still
        // cut.
        for (const Object& q : all_) {
            const Material& qm = q.built->material;
            if (&q == &o || qm.excludeMode == 0 || qm.excludeGroup != m.excludeGroup) continue;
            // Flat pieces count as half spaces only among mode 3 partners; in the other modes only
            // closed bodies can contain a point.
            const bool in = Inside(q, p, qm.excludeMode == 3);
            if (qm.excludeMode == 1) cutters += 1, inCutter = inCutter || in;
            if (qm.excludeMode == 2) bodies += 1, bodiesInside += in;
            if (qm.excludeMode == 3) partners += 1, inside += in;
        }
        (void)cutters;
        if (m.excludeMode == 2) return inCutter;
        // A mode 1 surface survives only inside some mode 2 body of its group and outside the
        // other mode 1 bodies. Without any mode 2 body it vanishes entirely.
        if (m.excludeMode == 1) return bodiesInside == 0 || inCutter;
        // Inside two of three partners, a point is kept when excludeAny is set and cut when it is
        // not, since then all partners must contain it.
        return m.excludeAny ? inside == 0 : inside < partners;
    }

    bool Inside(const Object& q, Vec3 p, bool planes) const {
        const Shape& s = q.built->shape;
        if (q.kind == Kind::Sphere)
            return Dot(Sub(p, q.centre), Sub(p, q.centre)) < s.radius * s.radius;
        if (q.kind == Kind::Ellipsoid) {
            const Vec3 r = Sub(p, q.centre);
            return r.x * r.x / (s.radii.x * s.radii.x) + r.y * r.y / (s.radii.y * s.radii.y) +
                       r.z * r.z / (s.radii.z * s.radii.z) <
                   1;
        }
        if (IsCylinder(q.kind)) {
            const int axis = AxisOf(q.kind);
            const int a1 = axis == 0 ? 1 : 0, a2 = axis == 2 ? 1 : 2;
            const double d1 = At(p, a1) - At(q.centre, a1), d2 = At(p, a2) - At(q.centre, a2);
            return At(p, axis) > At(q.lo, axis) && At(p, axis) < At(q.hi, axis) &&
                   d1 * d1 + d2 * d2 < s.radius * s.radius;
        }
        if (!planes) return false;
        // Its size plays no part: a plane or disc stands for everything behind it.
        if (IsPlane(q.kind)) return Dot(s.normal, Sub(p, q.centre)) < 0;  // behind its face
        // The opposite sign to planes, matching the visible side, which faces away from this
        // normal.
        if (q.kind == Kind::Diagonal) return Dot(q.normal, Sub(p, q.centre)) > 0;
        return false;
    }

    // ---- Shading.

    Vec3 Trace(Vec3 org, Vec3 d, int depth, const Object* skip) {
        Hit h;
        for (const Object& o : objects_) {
            if (&o == skip || o.volume || o.hidden) continue;
            Intersect(o, org, d, h);
        }
        Vec3 colour{0, 0, 0};
        const double dist = h.obj ? h.t : 1e5;
        if (h.obj) colour = Shade(org, d, h, depth);
        // Volume glow of the flare and volume spheres in front of the hit.
        for (const Object& o : objects_) {
            if (!o.volume) continue;
            const double r = o.built->shape.radius;
            const Vec3 oc = Sub(org, o.centre);
            const double b = Dot(d, oc), c = Dot(oc, oc) - r * r, disc = b * b - c;
            if (disc <= 0) continue;
            // Limits the stretch through the sphere to what lies ahead of the ray's start and
            // before the solid hit, so objects can hide part of the glow.
            const double t0 = std::max(0.0, -b - std::sqrt(disc)),
                         t1 = std::min(dist, -b + std::sqrt(disc));
            if (t1 <= t0) continue;
            // The stretch as a share of the diameter: a full pass adds 0.8 of the colour, half of
            // it 0.2. The glow is added after Shade has faded the surface, so distance does not
            // dim it.
            const double f = (t1 - t0) / (2 * r);
            colour = Add(colour, Mul(o.volumeColour, 0.8 * f * f));
        }
        return colour;
    }

    Vec3 Shade(Vec3 org, Vec3 d, const Hit& h, int depth) {
        const Object& o = *h.obj;
        const Surface& sf = o.built->surface;
        const Material& m = o.built->material;
        const Vec3 p = Add(org, Mul(d, h.t));
        Vec3 n = h.normal;
        // Surfaces seen from inside have normals pointing away from the ray; turning them lets
        // lights on the viewer's side count.
        if (Dot(n, d) > 0) n = Mul(n, -1);
        const uint32_t texel = textures_.Texel(sf.tex, h.u, h.v);
        const Vec3 base{((texel >> 16) & 255) / 255.0, ((texel >> 8) & 255) / 255.0,
                        (texel & 255) / 255.0};
        // A little ambient light keeps surfaces out of reach of all lights visible.
        Vec3 light{0.16, 0.16, 0.17};
        for (const LightNow& l : lights_) {
            const Vec3 to = Sub(l.pos, p);
            const double d2 = Dot(to, to);
            // Falls from 1 at the light to 0.75 at half range and 0 at full range. No ray is sent
            // towards the light, so objects cast no shadows in the preview.
            const double att = 1 - d2 / (l.range * l.range);
            if (att <= 0) continue;
            const Vec3 ld = Mul(to, 1 / std::sqrt(d2));
            const double lambert = Dot(n, ld);
            if (lambert <= 0) continue;
            const Vec3 refl = Sub(d, Mul(n, 2 * Dot(d, n)));
            const double spec = std::pow(std::max(0.0, Dot(refl, ld)), 8) * sf.pho * 0.5;
            light = Add(light, Mul(l.colour, att * (lambert * sf.dii + spec)));
        }
        // The highlight is already part of the light, so the texture tints it too.
        Vec3 c{base.x * light.x, base.y * light.y, base.z * light.z};
        // Glow is added on top, independent of the lights.
        if (m.glow > 0) {
            const uint32_t g = textures_.Texel(sf.glo, h.u, h.v);
            c = Add(
                c, Mul(Vec3{((g >> 16) & 255) / 255.0, ((g >> 8) & 255) / 255.0, (g & 255) / 255.0},
                       m.glow * 0.8));
        }
        // The depth test ends the recursion: a mirror seen in another mirror shows just its own
        // colour. Where the mir texture is 0 the surface does not reflect.
        if (m.reflect > 0 && depth == 0 && textures_.Texel(sf.mir, h.u, h.v) != 0) {
            // These kinds send the ray straight on, which makes the surface see-through instead of
            // mirroring.
            const bool through = m.mirrKind >= 1 && m.mirrKind <= 10;
            const Vec3 dir = through ? d : Sub(d, Mul(n, 2 * Dot(d, n)));
            const Vec3 seen = Trace(p, dir, depth + 1, &o);
            c = Add(Mul(c, 1 - m.reflect), Mul(seen, m.reflect));
        }
        // Fades to black towards the view range, with 0.75 left at half of it. Distance counts
        // from this ray's own start, so a reflected view is faded over its own leg and again with
        // the mirror.
        const double fade = std::clamp(1 - h.t * h.t / (viewRange_ * viewRange_), 0.0, 1.0);
        return Mul(c, fade);
    }

    const Scene& scene_;
    int frame_;
    PreviewOptions options_;
    Vec3 camera_, eye_;
    Vec3 rows_[5];
    double viewRange_ = 9000;
    // Must not grow once tracing has begun, because hits and skip hold pointers into it.
    std::vector<Object> objects_;
    // Bound to this Frame's own list, so a Frame has to stay where it was built.
    const std::vector<Object>& all_ = objects_;
    std::vector<LightNow> lights_;
    // Mutable because the const Intersect may generate and cache a picture while looking for
    // holes. The cache has no lock, so one Frame belongs to one thread.
    mutable Textures textures_;
};

}  // namespace

// Pixels come back row by row as 0xRRGGBB. Each call builds a fresh Frame, so its textures are
// generated anew.
std::vector<uint32_t> RenderPreview(const Scene& scene, int frame, const PreviewOptions& options) {
    Frame f(scene, frame, options);
    return f.Render();
}

}  // namespace scenegen
