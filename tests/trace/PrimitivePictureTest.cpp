// Pictures of every primitive kind against a separate small model: a tiny
// scene per kind is rendered through pass 1 at full resolution (grid step 1)
// from a camera off the axes, and every pixel's hit, its fade by the squared
// distance, and its colour are compared with what plain ray geometry in the
// test gives for that pixel's ray. Most rays are oblique. Pixels whose ray
// grazes an edge (the model disagrees with itself a twentieth of a pixel
// away) are left out.

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Config.h"
#include "TraceFixture.h"

namespace {

using tracefix::kHeight;
using tracefix::kWidth;
using tracefix::TraceTest;

// --- The model: ordinary coordinates (y negated against the scene file) ---

struct V {
    double x, y, z;
};
V operator+(V a, V b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V operator-(V a, V b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V operator*(double s, V a) {
    return {s * a.x, s * a.y, s * a.z};
}
double Dot(V a, V b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
V Cross(V a, V b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Axis(V v, int a) {
    return a == 0 ? v.x : (a == 1 ? v.y : v.z);
}
V File(double x, double y, double z) {
    return {x, -y, z};
}

struct Box {
    double lo[3], hi[3];
    bool Holds(V p) const {
        for (int a = 0; a < 3; ++a) {
            if (Axis(p, a) < lo[a] || Axis(p, a) > hi[a]) return false;
        }
        return true;
    }
};

// A shape's answer for one ray: no hit, a hit at parameter t, or a case the
// engine's rules leave open (a cylinder's near root outside its box while the
// far root lies inside) that the test does not judge.
struct Hit {
    enum State { Miss, At, Open } state = Miss;
    double t = 0;
};
using Shape = std::function<Hit(V origin, V dir)>;

Hit HitAt(double t) {
    return t > 0 ? Hit{Hit::At, t} : Hit{};
}

Shape Sphere(V centre, double r) {
    return [=](V o, V d) {
        const V oc = o - centre;
        const double a = Dot(d, d), b = Dot(oc, d), c = Dot(oc, oc) - r * r;
        const double disc = b * b - a * c;
        if (disc < 0) return Hit{};
        return HitAt((-b - std::sqrt(disc)) / a);
    };
}

// Points p with sum over the axes of w (p - centre)^2 = r^2.
Shape Ellipsoid(V centre, V w, double r) {
    return [=](V o, V d) {
        const V s{std::sqrt(w.x), std::sqrt(w.y), std::sqrt(w.z)};
        const V oc = o - centre;
        const V o2{s.x * oc.x, s.y * oc.y, s.z * oc.z}, d2{s.x * d.x, s.y * d.y, s.z * d.z};
        return Sphere({0, 0, 0}, r)(o2, d2);
    };
}

Shape Cylinder(int axis, V centre, double r, Box box) {
    return [=](V o, V d) {
        const int a = axis == 0 ? 1 : 0, b = axis == 2 ? 1 : 2;
        const double oa = Axis(o, a) - Axis(centre, a), ob = Axis(o, b) - Axis(centre, b);
        const double da = Axis(d, a), db = Axis(d, b);
        const double qa = da * da + db * db, qb = oa * da + ob * db, qc = oa * oa + ob * ob - r * r;
        const double disc = qb * qb - qa * qc;
        if (disc < 0 || qa == 0) return Hit{};
        const double near = (-qb - std::sqrt(disc)) / qa, far = (-qb + std::sqrt(disc)) / qa;
        if (near > 0 && box.Holds(o + near * d)) return Hit{Hit::At, near};
        if (far > 0 && box.Holds(o + far * d)) return Hit{Hit::Open, far};
        return Hit{};
    };
}

Shape AxisPlane(int axis, double at, Box box) {
    return [=](V o, V d) {
        if (Axis(d, axis) == 0) return Hit{};
        const double t = (at - Axis(o, axis)) / Axis(d, axis);
        if (t <= 0 || !box.Holds(o + t * d)) return Hit{};
        return Hit{Hit::At, t};
    };
}

// An ellipse inscribed in the plane's box.
Shape AxisDisc(int axis, double at, Box box) {
    return [=](V o, V d) {
        const Hit h = AxisPlane(axis, at, box)(o, d);
        if (h.state != Hit::At) return h;
        const V p = o + h.t * d;
        double sum = 0;
        for (int a = 0; a < 3; ++a) {
            if (a == axis) continue;
            const double c = (box.lo[a] + box.hi[a]) / 2, half = (box.hi[a] - box.lo[a]) / 2;
            sum += (Axis(p, a) - c) * (Axis(p, a) - c) / (half * half);
        }
        return sum < 1 ? h : Hit{};
    };
}

Shape Triangle(V a, V b, V c) {
    return [=](V o, V d) {
        const V e1 = b - a, e2 = c - a, p = Cross(d, e2);
        const double det = Dot(e1, p);
        if (det == 0) return Hit{};
        const V s = o - a;
        const double u = Dot(s, p) / det;
        const V q = Cross(s, e1);
        const double v = Dot(d, q) / det;
        if (u < 0 || v < 0 || u + v > 1) return Hit{};
        return HitAt(Dot(e2, q) / det);
    };
}

// A flat piece through three of its corners, bounded by its box.
Shape Piece(V a, V b, V c, Box box) {
    return [=](V o, V d) {
        const V n = Cross(b - a, c - a);
        const double q = Dot(d, n);
        if (q == 0) return Hit{};
        const double t = Dot(a - o, n) / q;
        if (t <= 0 || !box.Holds(o + t * d)) return Hit{};
        return Hit{Hit::At, t};
    };
}

struct Nearest {
    int object = -1;  // -1 none, -2 open
    double t = 0;
};

Nearest Trace(const std::vector<Shape>& shapes, V o, V d) {
    Nearest n;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Hit h = shapes[i](o, d);
        if (h.state == Hit::Miss) continue;
        if (n.object == -1 || h.t < n.t) {
            n.object = h.state == Hit::Open ? -2 : static_cast<int>(i);
            n.t = h.t;
        }
    }
    return n;
}

// The pinhole of the trace fixture, at sub-pixel positions.
V PixelRay(double x, double y) {
    return {2.0 * x / kWidth - 1.0, (2.0 * y - kHeight) / kWidth, 1.0};
}

constexpr double kFadeFalloff = 1.0 / 4000.0;
constexpr uint32_t kRed = 0xF80000;

class PrimitivePictureTest : public TraceTest {
  protected:
    void SetUp() override {
        TraceTest::SetUp();
        UseTexture(1, red_);
        UseTexture(2, green_);
        UseTexture(3, blue_);
        UseTexture(4, white_);
        PinholeLines();
        FrameVars.FadeFalloff = static_cast<float>(kFadeFalloff);
        tracefix::PlaceCamera(camera_.x, camera_.y, camera_.z);
    }

    // Renders every pixel through pass 1.
    void Render() {
        Prepare();
        RenderPrepared();
    }
    void RenderPrepared() {
        FrameVars.BlockSizeX = FrameVars.BlockSizeY = 1;
        Config.gridsize = 1;
        RayRenderPass1(kWidth, kHeight, kHeight, kWidth, kWidth / 2, frame_.data());
    }

    // The model's answer for pixel (x, y), or nothing when the pixel's ray
    // grazes an edge or an open case.
    std::optional<Nearest> Expected(const std::vector<Shape>& shapes, int x, int y) const {
        const Nearest centre = Trace(shapes, camera_, PixelRay(x, y));
        if (centre.object == -2) return std::nullopt;
        const double e = 0.05;
        const double offsets[4][2] = {{e, 0}, {-e, 0}, {0, e}, {0, -e}};
        for (const auto& off : offsets) {
            const Nearest n = Trace(shapes, camera_, PixelRay(x + off[0], y + off[1]));
            if (n.object != centre.object) return std::nullopt;
        }
        return centre;
    }

    // Compares every pixel of the frame with the model; `objects` are the
    // engine's object numbers of the model's shapes, in the same order.
    void ExpectPicture(const std::vector<Shape>& shapes, const std::vector<int32_t>& objects,
                       int32_t minimumHits) {
        Render();
        int32_t checked = 0, hits = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const std::optional<Nearest> want = Expected(shapes, x, y);
                if (!want) continue;
                ++checked;
                const SampleRecord& r = Sample(x, y);
                const uint32_t pixel = frame_[static_cast<size_t>(y * kWidth + x)];
                if (want->object < 0) {
                    ASSERT_LT(r.words[SampleObj], 0) << "pixel " << x << ", " << y;
                    ASSERT_EQ(pixel, 0u) << "pixel " << x << ", " << y;
                    continue;
                }
                ++hits;
                ASSERT_EQ(r.words[SampleObj], objects[static_cast<size_t>(want->object)])
                    << "pixel " << x << ", " << y;
                // The light code fades with the squared distance of the hit.
                const V d = PixelRay(x, y);
                const double d2 = want->t * want->t * Dot(d, d);
                const double light = 65536.0 * (1.0 - d2 * kFadeFalloff);
                ASSERT_NEAR(r.words[SampleLightG], light, 4.0) << "pixel " << x << ", " << y;
                // A red texel at that light: red only, in proportion.
                ASSERT_EQ(pixel & 0x00FFFFu, 0u) << "pixel " << x << ", " << y;
                ASSERT_NEAR(static_cast<double>(pixel >> 16), 248.0 * light / 65536.0, 1.01)
                    << "pixel " << x << ", " << y;
            }
        }
        // Most of the frame was judged, and the object covers a good part of it.
        EXPECT_GT(checked, kWidth * kHeight * 9 / 10);
        EXPECT_GE(hits, minimumHits);
        EXPECT_LT(hits, checked);
    }

    int32_t Red(int32_t object) {
        Scene.ObjTable[object].Tex = 1;
        return object;
    }
    static int32_t PlaneObject(int32_t kind, Box b, Point3 fileNormal, float cutDist = 1.0f) {
        const BoxBounds box{static_cast<float>(b.lo[0]), static_cast<float>(b.hi[0]),
                            static_cast<float>(b.lo[1]), static_cast<float>(b.hi[1]),
                            static_cast<float>(b.lo[2]), static_cast<float>(b.hi[2])};
        const int32_t n =
            AddBoundedPrimitive(Scene, box, 0, box, kind, 0, 0, fileNormal, {0, 0, 1, 1}, 1, false);
        Scene.ObjTable[n].CutDist = cutDist;
        return n;
    }
    static int32_t CylinderObject(int32_t kind, Point3 pos, float r, Box b) {
        const BoxBounds box{static_cast<float>(b.lo[0]), static_cast<float>(b.hi[0]),
                            static_cast<float>(b.lo[1]), static_cast<float>(b.hi[1]),
                            static_cast<float>(b.lo[2]), static_cast<float>(b.hi[2])};
        const int32_t n =
            AddTypedPrimitive(Scene, pos, {0, 0, 0}, r, 0, kind, 0, 0, box, {0, 0, 1, 1});
        Scene.ObjTable[n].CutDist = 1.0f;
        return n;
    }

    // Off every axis, so that the camera-relative terms of each kind matter.
    const V camera_{0.5, -0.5, 0.25};
    std::vector<uint32_t> frame_ = std::vector<uint32_t>(kWidth * kHeight, 0);
    tracefix::TestTexture red_ = Solid(0xF800), green_ = Solid(0x07E0), blue_ = Solid(0x001F),
                          white_ = Solid(0xFFFF);
};

TEST_F(PrimitivePictureTest, Sphere) {
    const int32_t s = Red(AddSphereObject(Scene, {2, 1, 12}, {0, 0, 0}, 3, 0, KindSphere, 0, 0, 1));
    ExpectPicture({Sphere(File(2, 1, 12), 3)}, {s}, 150);
}

TEST_F(PrimitivePictureTest, Ellipsoid) {
    // Ratios 1, 0.5, 0.25 weigh the axes by 1, 2 and 4.
    const int32_t e = Red(AddEllipsoidObject(Scene, {-1, 2, 11}, {0, 0, 0}, 4, {1, 0.5f, 0.25f}, 0,
                                             KindEllipsoid, 0, 0, {8, 5.7f, 4}));
    ExpectPicture({Ellipsoid(File(-1, 2, 11), {1, 2, 4}, 4)}, {e}, 150);
}

// A y cylinder keeps ordinary coordinates; the x and z cylinders keep the
// file's y at their position and ordinary y in their box.
TEST_F(PrimitivePictureTest, CylinderAlongY) {
    const Box box{{-1, -4, 10}, {3, 3, 14}};
    const int32_t c = Red(CylinderObject(KindCylinderY, {1, 0, 12}, 2, box));
    ExpectPicture({Cylinder(1, {1, 0, 12}, 2, box)}, {c}, 150);
}

TEST_F(PrimitivePictureTest, CylinderAlongZ) {
    const Box box{{-6.5, -3, 6}, {-3.5, 0, 20}};
    const int32_t c = Red(CylinderObject(KindCylinderZ, {-5, 1.5f, 0}, 1.5f, box));
    ExpectPicture({Cylinder(2, File(-5, 1.5, 0), 1.5, box)}, {c}, 100);
}

TEST_F(PrimitivePictureTest, CylinderAlongX) {
    const Box box{{-8, 0.5, 8.5}, {8, 3.5, 11.5}};
    const int32_t c = Red(CylinderObject(KindCylinderX, {0, -2, 10}, 1.5f, box));
    ExpectPicture({Cylinder(0, File(0, -2, 10), 1.5, box)}, {c}, 150);
}

// The planes face the camera: the floor below it faces up (file normal +y),
// the side wall faces +x, the back wall faces -z.
TEST_F(PrimitivePictureTest, PlaneY) {
    const Box box{{-6, 3, 4}, {6, 3, 20}};
    const int32_t p = Red(PlaneObject(KindPlaneY, box, {0, 1, 0}));
    ExpectPicture({AxisPlane(1, 3, box)}, {p}, 150);
}

TEST_F(PrimitivePictureTest, PlaneX) {
    const Box box{{-4, -4, 4}, {-4, 4, 20}};
    const int32_t p = Red(PlaneObject(KindPlaneX, box, {1, 0, 0}));
    ExpectPicture({AxisPlane(0, -4, box)}, {p}, 150);
}

TEST_F(PrimitivePictureTest, PlaneZ) {
    const Box box{{-5, -3, 15}, {7, 5, 15}};
    const int32_t p = Red(PlaneObject(KindPlaneZ, box, {0, 0, -1}));
    ExpectPicture({AxisPlane(2, 15, box)}, {p}, 150);
}

TEST_F(PrimitivePictureTest, DiscY) {
    const Box box{{-5, 2, 7}, {3, 2, 13}};
    const int32_t d = Red(PlaneObject(KindDiscY, box, {0, 1, 0}));
    ExpectPicture({AxisDisc(1, 2, box)}, {d}, 100);
}

TEST_F(PrimitivePictureTest, DiscX) {
    const Box box{{-3, -3, 6}, {-3, 1, 16}};
    const int32_t d = Red(PlaneObject(KindDiscX, box, {1, 0, 0}));
    ExpectPicture({AxisDisc(0, -3, box)}, {d}, 60);
}

TEST_F(PrimitivePictureTest, DiscZ) {
    const Box box{{-2, -4, 12}, {6, 2, 12}};
    const int32_t d = Red(PlaneObject(KindDiscZ, box, {0, 0, -1}));
    ExpectPicture({AxisDisc(2, 12, box)}, {d}, 150);
}

// Corners in the file's orientation, wound as the camera sees the front.
TEST_F(PrimitivePictureTest, Triangle) {
    const Point3 corners[3] = {{-3, -2, 8}, {5, -1, 12}, {0, 4, 14}};
    const int32_t t = Red(AddTriangleObject(Scene, KindTriangle, 0, 0, 0, 0, corners, -1));
    ExpectPicture({Triangle(File(-3, -2, 8), File(5, -1, 12), File(0, 4, 14))}, {t}, 150);
}

// A piece through z = x + 11 (file), seen from its front.
TEST_F(PrimitivePictureTest, DiagonalPiece) {
    const Point3 corners[4] = {{-2, -1, 9}, {3, -1, 14}, {3, 3, 14}, {-2, 3, 9}};
    const int32_t p = Red(AddCornerPrimitive(Scene, KindDiagonal, 0, 0, 0, 0, corners));
    const Box box{{-2, -3, 9}, {3, 1, 14}};
    ExpectPicture({Piece(File(-2, -1, 9), File(3, -1, 14), File(3, 3, 14), box)}, {p}, 150);
}

// Several kinds at once: the nearest wins pixel by pixel.
TEST_F(PrimitivePictureTest, NearestOfSeveralKinds) {
    const int32_t s = Red(AddSphereObject(Scene, {-1, 0, 9}, {0, 0, 0}, 2, 0, KindSphere, 0, 0, 1));
    const Box wallBox{{-6, -4, 12}, {8, 5, 12}};
    const int32_t w = Red(PlaneObject(KindPlaneZ, wallBox, {0, 0, -1}));
    const Box pillarBox{{0, -5, 7}, {4, 5, 11}};
    const int32_t c = Red(CylinderObject(KindCylinderY, {2, 0, 9}, 1.5f, pillarBox));
    ExpectPicture({Sphere(File(-1, 0, 9), 2), AxisPlane(2, 12, wallBox),
                   Cylinder(1, {2, 0, 9}, 1.5, pillarBox)},
                  {s, w, c}, 600);
}

// A mirror floor below the camera reflects a ball above it and the wall
// behind: every pixel on the floor records what its reflected ray meets first,
// worked out by reflecting the ray at the floor's hit point.
TEST_F(PrimitivePictureTest, Reflection) {
    const Box floorBox{{-10, 3, 0}, {10, 3, 30}};
    const int32_t floor = PlaneObject(KindPlaneY, floorBox, {0, 1, 0});
    ObjRecord& f = Scene.ObjTable[floor];
    f.Tex = 3;
    f.Reflect = 128;
    f.MirrTex = 4;
    const int32_t ball =
        Red(AddSphereObject(Scene, {0.5f, 1, 10}, {0, 0, 0}, 2.5f, 0, KindSphere, 0, 0, 1));
    const Box wallBox{{-30, -30, 25}, {30, 3, 25}};
    const int32_t wall = PlaneObject(KindPlaneZ, wallBox, {0, 0, -1});
    Scene.ObjTable[wall].Tex = 2;
    Prepare();
    EveryObjectInEveryMirror();
    RenderPrepared();

    const std::vector<Shape> primary = {AxisPlane(1, 3, floorBox), Sphere(File(0.5, 1, 10), 2.5),
                                        AxisPlane(2, 25, wallBox)};
    const std::vector<Shape> mirrored = {Sphere(File(0.5, 1, 10), 2.5), AxisPlane(2, 25, wallBox)};
    const int32_t objects[] = {floor, ball, wall};
    const int32_t mirrorObjects[] = {ball, wall};
    int32_t onFloor = 0, ballInMirror = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const std::optional<Nearest> want = Expected(primary, x, y);
            if (!want || want->object < 0) continue;
            const SampleRecord& r = Sample(x, y);
            ASSERT_EQ(r.words[SampleObj], objects[want->object]) << x << ", " << y;
            if (want->object != 0) continue;
            // Reflected at the floor: the same ray with its y turned over, and
            // the neighbourhood must agree on what it meets.
            std::optional<int> seen;
            bool agree = true;
            const double e = 0.05;
            const double offsets[5][2] = {{0, 0}, {e, 0}, {-e, 0}, {0, e}, {0, -e}};
            for (const auto& off : offsets) {
                const V d = PixelRay(x + off[0], y + off[1]);
                const Nearest n = Trace(primary, camera_, d);
                const V hit = camera_ + n.t * d;
                const int m = Trace(mirrored, hit, {d.x, -d.y, d.z}).object;
                if (seen && *seen != m) agree = false;
                seen = m;
            }
            if (!agree || *seen == -2) continue;
            ++onFloor;
            const int32_t expected = *seen < 0 ? SampleMissed : mirrorObjects[*seen];
            EXPECT_EQ(r.words[SampleMirrObj], expected) << x << ", " << y;
            if (*seen == 0) ++ballInMirror;
        }
    }
    EXPECT_GT(onFloor, 300);
    EXPECT_GT(ballInMirror, 20);
}

}  // namespace
