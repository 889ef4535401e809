#include "DemoScene.h"

#include <cmath>

#include "DemoTextures.h"
#include "SceneBuilder.h"

namespace scenegen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRunFrames = 5950;

Key At(double x, double y, double z, double sx = 1, double sy = 1, double sz = 1) {
    Key k;
    k.x = x, k.y = y, k.z = z, k.sx = sx, k.sy = sy, k.sz = sz;
    return k;
}

// A mesh key: the rotation values are turn rates in degrees per frame.
Key Turning(double x, double y, double z, double s, double h, double p, double b) {
    Key k = At(x, y, z, s, s, s);
    k.h = h, k.p = p, k.b = b;
    return k;
}

// A key list for a null or light path sampled every `step` frames; the
// engine smooths the steps between keys into a glide.
template <typename F>
std::vector<Key> Path(F position, int step = 50, int last = kRunFrames + 50) {
    std::vector<Key> keys;
    for (int f = 0; f <= last; f += step) {
        const Vec3 p = position(f);
        Key k = At(p.x, p.y, p.z);
        k.frame = f;
        keys.push_back(k);
    }
    return keys;
}

// Surface values, set fluently.
struct Look {
    Surface s;
    explicit Look(int32_t tex, float u = 128, float v = 128) {
        s.tex = tex;
        s.tx2 = u;
        s.ty2 = v;
    }
    Look& Tet(int32_t t) { return s.tet = t, *this; }
    Look& Holes() { return s.gen |= 1, *this; }
    Look& ShadowMask(int32_t tex) { return s.gen |= 2, s.shg = tex, *this; }
    Look& Glow(int32_t tex) { return s.glo = tex, *this; }
    Look& Mirror(int32_t tex) { return s.mir = tex, *this; }
    Look& TextureBump(int32_t tex, int32_t strength) {
        s.bmn = 1, s.bum = tex, s.bup2 = strength, s.bx = 1, s.by = 1;
        return *this;
    }
    Look& Bump(int32_t kind, int32_t strength, int32_t cell = 0) {
        s.bmn = kind, s.bup2 = strength, s.bup = cell;
        return *this;
    }
    Look& Shade(float pho, int32_t phm, float dii, int32_t dim) {
        s.pho = pho, s.phm = phm, s.dii = dii, s.dim = dim;
        return *this;
    }
    // ".pht": a texture's green scales the highlight strength (.pho).
    // ".pht": the green of a texture scales the highlight strength.
    Look& HighlightMap(int32_t tex) { return s.phtBase = tex, s.pht = 1, *this; }
    // ".dft": the green of a texture scales the angle term.
    Look& ShadeMap(int32_t tex) { return s.dftBase = tex, s.dft = 1, *this; }
    Look& Spin(float rate) { return s.add = rate, *this; }
    Look& Animate(int32_t frames) { return s.ani = frames, *this; }
    Look& Radiate(int32_t strength, int32_t d1, int32_t d2, int32_t d3, int32_t curve) {
        s.rad = strength, s.rd1 = d1, s.rd2 = d2, s.rd3 = d3, s.rdm = curve;
        return *this;
    }
    operator Surface() const { return s; }
};

// Tag lines, set fluently. Shadow options: 1 receive, 2 cast, 4 no BSP plane.
struct Mark {
    Tags t;
    explicit Mark(int shadowOptions = 3) { t.shadowOptions = shadowOptions; }
    Mark& Parent(int null) { return t.parentNull = null, *this; }
    Mark& Morph(double m) { return t.metamorph = m, *this; }
    Mark& Reflect(double r) { return t.dissolve = r, *this; }
    Mark& SeeThrough() { return t.distanceDissolve = true, *this; }
    Mark& Wave(int kind) { return t.distanceDissolve = true, t.maxDissolve = kind, *this; }
    Mark& Shine(double g) { return t.polygonSize = g, *this; }
    Mark& Ripple(int digit) { return t.particle = digit, *this; }
    Mark& Boolean(int mode, int group, int high = 0) {
        t.edgeMode = mode, t.edgeGroup = group, t.edgeGroupHigh = high, t.edgeColor = true;
        return *this;
    }
    Mark& AnyPartner(bool any) { return t.zscale = any ? 1 : 0, *this; }
    Mark& Unseen() { return t.unseenByCamera = true, *this; }
    operator Tags() const { return t; }
};

// Shadow options.
constexpr int kReceive = 1, kCast = 2, kNoBsp = 4;

// ---- The crystal: a hexagonal prism with pointed ends, and two smaller
// ones leaning out of its foot.

struct MeshMaker {
    Mesh mesh;
    int Vertex(Vec3 p, double u, double v) {
        mesh.vertices.push_back(p);
        mesh.uv.push_back({u, v});
        return static_cast<int>(mesh.vertices.size()) - 1;
    }
    // A triangle whose corners run counter-clockwise seen from outside
    // (from the side away from `inside`).
    void Triangle(int a, int b, int c, Vec3 inside) {
        const Vec3 &p = mesh.vertices[a], &q = mesh.vertices[b], &r = mesh.vertices[c];
        const Vec3 e1{q.x - p.x, q.y - p.y, q.z - p.z}, e2{r.x - p.x, r.y - p.y, r.z - p.z};
        const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                     e1.x * e2.y - e1.y * e2.x};
        const Vec3 out{p.x - inside.x, p.y - inside.y, p.z - inside.z};
        if (n.x * out.x + n.y * out.y + n.z * out.z < 0) std::swap(b, c);
        mesh.faces.push_back({a, b, c, c});
    }
};

// One pointed hexagonal prism along `axis` from `foot`.
void AddCrystal(MeshMaker& m, Vec3 foot, Vec3 axis, double radius, double length) {
    // Two directions across the axis.
    Vec3 side = std::fabs(axis.y) > 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 u{axis.y * side.z - axis.z * side.y, axis.z * side.x - axis.x * side.z,
           axis.x * side.y - axis.y * side.x};
    const double ul = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    u = {u.x / ul, u.y / ul, u.z / ul};
    const Vec3 w{axis.y * u.z - axis.z * u.y, axis.z * u.x - axis.x * u.z,
                 axis.x * u.y - axis.y * u.x};
    auto along = [&](double t) {
        return Vec3{foot.x + axis.x * t, foot.y + axis.y * t, foot.z + axis.z * t};
    };
    const Vec3 centre = along(length / 2);
    int lower[6], upper[6];
    for (int k = 0; k < 6; ++k) {
        const double a = k * kPi / 3;
        const double cu = std::cos(a) * radius, cw = std::sin(a) * radius;
        auto ring = [&](double t) {
            const Vec3 c = along(t);
            return Vec3{c.x + u.x * cu + w.x * cw, c.y + u.y * cu + w.y * cw,
                        c.z + u.z * cu + w.z * cw};
        };
        lower[k] = m.Vertex(ring(length * 0.2), k * 21.3, 96);
        upper[k] = m.Vertex(ring(length * 0.75), k * 21.3, 32);
    }
    const int top = m.Vertex(along(length), 64, 0);
    const int bottom = m.Vertex(along(0), 64, 127);
    for (int k = 0; k < 6; ++k) {
        const int k1 = (k + 1) % 6;
        m.Triangle(lower[k], lower[k1], upper[k1], centre);
        m.Triangle(lower[k], upper[k1], upper[k], centre);
        m.Triangle(upper[k], upper[k1], top, centre);
        m.Triangle(lower[k], bottom, lower[k1], centre);
    }
}

}  // namespace

Mesh CrystalMesh() {
    MeshMaker m;
    AddCrystal(m, {0, -1, 0}, {0, 1, 0}, 0.42, 2.0);
    const double lean = 0.6;
    for (double a : {0.4, 2.6}) {
        const Vec3 axis{std::sin(lean) * std::cos(a), std::cos(lean), std::sin(lean) * std::sin(a)};
        AddCrystal(m, {0.15 * std::cos(a), -1, 0.15 * std::sin(a)}, axis, 0.22, 1.1);
    }
    // The engine turns a polygon file's y upside down (a vertex at y = 1
    // ends below the centre) and so reverses its winding: write y negated
    // and the corners in the other order, and the crystal stands upright
    // with its faces seen from outside.
    for (Vec3& p : m.mesh.vertices) p.y = -p.y;
    for (auto& f : m.mesh.faces) {
        std::swap(f[1], f[2]);
        f[3] = f[2];
    }
    return m.mesh;
}

RunSettings DemoRunSettings() {
    RunSettings run;
    run.frameStep = 5;
    run.lengthFrame = kRunFrames;
    run.startFrame = 0;
    run.distanceFalloff = 9000;
    run.zoomFaktor = 110;
    return run;
}

Scene BuildDemoScene() {
    SceneBuilder b;

    // ---- The hall: floor, ceiling, four walls. The floor is a polished
    // mirror that the well and the channel cut open (boolean group 1).
    b.Plane("unten", At(0, 0, 0, 3200, 0, 4800),
            Mark(kReceive | kNoBsp).Reflect(0.22).Boolean(2, 1),
            Look(kFloorTiles, 1024, 1536)
                .Mirror(kFloorMirror)
                .HighlightMap(kFloorMirror)
                .Shade(1.4f, 0, 1.0f, 3));
    b.Plane("oben", At(0, 1200, 0, 3200, 0, 4800), Mark(kReceive),
            Look(kWoodDark, 768, 1024).ShadeMap(kStone).Shade(0.3f, 6, 1.0f, 3));
    b.Plane("links", At(-1600, 600, 0, 0, 1200, 4800), Mark(kReceive),
            Look(kBricks, 512, 2048).TextureBump(kBrickHeights, 2).Shade(0.4f, 7, 1.0f, 3));
    b.Plane("rechts", At(1600, 600, 0, 0, 1200, 4800), Mark(kReceive),
            Look(kWood, 512, 1024).Shade(0.8f, 0, 1.0f, 14));
    b.Plane("vorne", At(0, 600, 2400, 3200, 1200, 0), Mark(kReceive),
            Look(kMarble, 768, 256).Shade(1.0f, 0, 1.0f, 3));
    // The back wall's window openings are holes for view rays and for light.
    b.Plane("hinten", At(0, 600, -2400, 3200, 1200, 0), Mark(kReceive | kCast | kNoBsp),
            Look(kBackWall, 512, 256).Holes().ShadowMask(kBackWall).Shade(0.4f, 7, 1.0f, 3));
    // Stained glass behind the openings: seen through (a secondary ray goes
    // on through it), glowing, and colouring the sunlight that passes.
    b.Plane("hintenb", At(0, 600, -2404, 3200, 1200, 0),
            Mark(kCast | kNoBsp).Reflect(0.55).SeeThrough().Shine(0.55),
            Look(kGlass, 512, 256)
                .ShadowMask(kWhite)
                .Mirror(kGlassFilter)
                .Glow(kGlass)
                .Shade(0.6f, 0, 0.5f, 3));

    // ---- Nulls that carry objects and lights. The camera rider must come
    // right before the emblem's null: a sphere whose parent follows a
    // camera-riding null turns to face the camera.
    const int camRider = b.Null({At(0, 0, 0)}, true);
    const int emblemNull = b.Null(Path([](int f) {
        return Vec3{0, 890 + 25 * std::sin(f * 2 * kPi / 600), 0};
    }));
    const int lanternNull = b.Null(Path([](int f) {
        const double a = f * 2 * kPi / 1500 + 0.8;
        return Vec3{760 * std::cos(a), 520 + 40 * std::sin(f * 2 * kPi / 500), 760 * std::sin(a)};
    }));
    const int airshipNull = b.Null(Path(
        [](int f) {
            const double t = std::sin(f * 2 * kPi / 2400);
            return Vec3{900 * t, 1000 + 20 * std::sin(f * 2 * kPi / 700), -450};
        },
        100));
    const int carpetNull = b.Null(Path([](int f) {
        const double a = f * 2 * kPi / 2000 + 2.2;
        return Vec3{500 * std::cos(a), 780 + 60 * std::sin(a * 3), -900 + 600 * std::sin(a)};
    }));
    const int mirrorNull = b.Null(Path(
        [](int f) {
            return Vec3{0, 60 + 50 * std::sin(f * 2 * kPi / 800), 0};
        },
        40));

    // ---- The sky outside the windows: a sphere seen from inside, turning
    // slowly.
    b.Sphere("spherei", {At(0, 0, 0, 10000, 10000, 10000)}, Mark(0).Shine(0.45),
             Look(kSky).Glow(kSky).Spin(0.04f).Shade(0.1f, 0, 0.8f, 14));

    // ---- The well: the inside of a cylinder cuts a round hole in the
    // floor; water ripples at its bottom.
    b.Cylinder("cylinder y i", At(0, -295, 1300, 500, 610, 500), Mark(kReceive).Boolean(1, 1),
               Look(kStoneBlocks, 256, 512).Shade(0.3f, 0, 1.0f, 3));
    b.Plane("untenc", At(0, -590, 1300, 500, 0, 500),
            Mark(kReceive).Morph(0.4).Reflect(0.5).Wave(12).Ripple(2).Shine(0.35),
            Look(kWater).Mirror(kWhite).Glow(kWater).Bump(4, 1).Shade(1.5f, 0, 0.7f, 3));
    b.Plane("untenci", At(0, 2, 1300, 600, 0, 600), Mark(kReceive),
            Look(kStoneBlocks, 256, 256).Shade(0.4f, 0, 1.0f, 3));
    // A channel runs from the well towards the entrance: the lower half of a
    // cylinder, seen from inside, cuts the floor too; water lies in it.
    b.Cylinder("cylinder z oben i", At(0, 0, 1900, 160, 160, 700), Mark(kReceive).Boolean(1, 1),
               Look(kStoneBlocks, 64, 512).Shade(0.3f, 0, 1.0f, 3));
    b.Plane("untenb", At(0, -45, 1900, 118, 0, 700),
            Mark(kReceive | kNoBsp).Reflect(0.45).Wave(13).Ripple(4),
            Look(kWater, 64, 512).Mirror(kWhite).Shade(1.5f, 0, 0.7f, 3));

    // ---- The centre: a round carpeted dais with the crystal, the emblem
    // above it and the lantern circling both.
    b.Cylinder("cylinder y", At(0, 25, 0, 1000, 50, 1000), Mark(kReceive | kCast),
               Look(kMarble, 256, 64).Shade(0.8f, 0, 1.0f, 3));
    b.Plane("untenc2", At(0, 50, 0, 1000, 0, 1000), Mark(kReceive),
            Look(kCarpet).Radiate(1, 3, 3, 2, 3).Shade(0.2f, 0, 1.0f, 14));
    b.Sphere("sphere", {At(0, 0, 0, 180, 180, 180)},
             Mark(kReceive | kCast).Parent(emblemNull).Reflect(0.18),
             Look(kEmblem).Mirror(kWhite).Shade(1.6f, 0, 1.0f, 3));
    // The lantern: a flare light (added with the lights) under a brass cap
    // and over a glowing plate, all carried round by one null.
    b.Cylinder("cylinder y", At(0, 120, 0, 70, 40, 70), Mark(kReceive).Parent(lanternNull),
               Look(kGold, 64, 64).Shade(1.8f, 7, 1.0f, 14));
    b.Plane("obenc", At(0, -110, 0, 90, 0, 90), Mark(kReceive).Parent(lanternNull).Shine(0.6),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));

    // Four small mirrors lean towards the crystal; the one in front bobs on
    // a null and ripples.
    b.Diagonal("diag_xz-ur", At(-650, 70, 0, 140, 120, 260), Mark(kReceive).Reflect(0.7),
               Look(kBrushed).Mirror(kWhite).Shade(1.5f, 0, 0.6f, 3));
    b.Diagonal("diag_xz-ul", At(650, 70, 0, 140, 120, 260), Mark(kReceive).Reflect(0.7),
               Look(kBrushed).Mirror(kWhite).Shade(1.5f, 0, 0.6f, 3));
    b.Diagonal("diag_xz-uv", At(0, 70, -650, 260, 120, 140), Mark(kReceive).Reflect(0.7),
               Look(kBrushed).Mirror(kWhite).Shade(1.5f, 0, 0.6f, 3));
    b.Diagonal(
        "diag_xz-uh", At(0, 0, 650, 260, 120, 140),
        Mark(kReceive).Parent(mirrorNull).Morph(0.3).Reflect(0.7).Wave(15).Shine(0.1).Ripple(3),
        Look(kBrushed).Mirror(kWhite).Bump(4, 2).Shade(1.5f, 0, 0.6f, 3));

    // ---- The left dais: a chrome egg on a plinth in a niche.
    b.Plane("untenc links", At(-1600, 30, 0, 1000, 0, 1400), Mark(kReceive),
            Look(kChecker, 256, 384).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder y", At(-1350, 150, 0, 240, 240, 240), Mark(kReceive | kCast),
               Look(kBrushed, 128, 128).Shade(1.5f, 7, 1.0f, 14));
    b.Plane("untenc", At(-1350, 270, 0, 240, 0, 240), Mark(kReceive),
            Look(kBrushed).Shade(1.5f, 7, 1.0f, 14));
    b.Sphere("sphere", {At(-1350, 470, 0, 240, 400, 240)}, Mark(kReceive | kCast).Reflect(0.85),
             Look(kBrushed).Mirror(kWhite).Shade(2.0f, 0, 0.4f, 14));
    b.Cylinder("cylinder y rechts i", At(-1330, 560, 0, 560, 1060, 560), Mark(kReceive),
               Look(kMarble, 256, 512).Shade(0.8f, 0, 1.0f, 3));

    // ---- The right dais: the hologram's niche (the volume itself follows
    // the meshes).
    b.Plane("untenc rechts", At(1600, 30, 0, 1000, 0, 1400), Mark(kReceive),
            Look(kChecker, 256, 384).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder y links i", At(1330, 560, 0, 560, 1060, 560), Mark(kReceive),
               Look(kMarble, 256, 512).Shade(0.8f, 0, 1.0f, 3));

    // ---- The back dais under the windows: a fire trough in an apse, under
    // a hood.
    b.Plane("untenc hinten", At(0, 30, -2400, 1600, 0, 1000), Mark(kReceive),
            Look(kStoneBlocks, 512, 256).Shade(0.4f, 0, 1.0f, 3));
    b.Cylinder("cylinder x oben i", At(0, 300, -2130, 520, 200, 200), Mark(kReceive | kCast),
               Look(kGold, 128, 64).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder y", At(-180, 115, -2130, 50, 170, 50), Mark(kReceive | kCast),
               Look(kGold, 32, 64).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder y", At(180, 115, -2130, 50, 170, 50), Mark(kReceive | kCast),
               Look(kGold, 32, 64).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder y vorne i", At(0, 230, -2000, 900, 400, 900), Mark(kReceive),
               Look(kStoneBlocks, 512, 512).Shade(0.4f, 0, 1.0f, 3));
    b.Plane("obenc hintenih", At(0, 1000, -2400, 1200, 0, 800), Mark(kReceive),
            Look(kWoodDark, 256, 256).Shade(0.3f, 0, 1.0f, 3));
    b.Diagonal("diag_xz-or", At(-250, 1050, -2150, 500, 150, 400), Mark(kReceive),
               Look(kWoodDark, 256, 256).Shade(0.3f, 0, 1.0f, 3));
    b.Diagonal("diag_xz-ol", At(250, 1050, -2150, 500, 150, 400), Mark(kReceive),
               Look(kWoodDark, 256, 256).Shade(0.3f, 0, 1.0f, 3));

    // ---- The front dais at the entrance: three spheres of the size words,
    // under a barrel vault and a gabled canopy, in an apse.
    b.Plane("untenc vorne", At(0, 30, 2400, 1600, 0, 1000), Mark(kReceive),
            Look(kChecker, 512, 256).Shade(1.0f, 0, 1.0f, 3));
    b.Sphere("sphere50", {At(-240, 130, 2180, 2, 2, 2)}, Mark(kReceive | kCast).Reflect(0.7),
             Look(kGold).Mirror(kWhite).Shade(1.8f, 0, 0.6f, 14));
    b.Sphere("sphere100", {At(0, 140, 2230, 2, 2, 2), At(0, 400, 2230, 2, 2, 2)},
             Mark(kReceive | kCast).Reflect(0.6).SeeThrough().Ripple(2),
             Look(kCrystal).Mirror(kWhite).Shade(2.0f, 8, 0.5f, 3));
    b.Sphere("Sphere150", {At(250, 190, 2200, 2, 2, 2)}, Mark(kReceive | kCast).Morph(0.5),
             Look(kMarble).Spin(0.3f).Bump(5, 1).Shade(0.9f, 0, 1.0f, 3));
    b.Cylinder("cylinder y hinten i", At(0, 500, 2000, 800, 900, 800), Mark(kReceive),
               Look(kMarble, 512, 512).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder x unten i", At(0, 750, 2200, 900, 500, 500), Mark(kReceive),
               Look(kWoodDark, 256, 256).Shade(0.3f, 0, 1.0f, 3));
    b.Diagonal("diag_xz-oh", At(0, 1070, 2075, 900, 100, 250), Mark(kReceive),
               Look(kWood, 256, 128).Shade(0.6f, 0, 1.0f, 3));
    b.Diagonal("diag_xz-ov", At(0, 1070, 2325, 900, 100, 250), Mark(kReceive),
               Look(kWood, 256, 128).Shade(0.6f, 0, 1.0f, 3));
    // A ring gate in the aisle that the camera flies through.
    b.Cylinder("cylinder z i", At(0, 450, 1750, 840, 840, 60), Mark(kReceive).Shine(0.3),
               Look(kRings, 128, 16).Glow(kRings).Shade(1.0f, 0, 1.0f, 3));

    // ---- Pillars and pilasters.
    b.Cylinder("cylinder y", At(-1150, 600, -1500, 160, 1200, 160), Mark(kReceive | kCast),
               Look(kMarble, 128, 512).Bump(3, 1, 40).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder y", At(1150, 600, -1500, 160, 1200, 160),
               Mark(kReceive | kCast).Reflect(0.75),
               Look(kBrushed, 128, 512).Mirror(kWhite).Shade(2.0f, 0, 0.5f, 14));
    b.Cylinder("cylinder y", At(-1150, 600, 1500, 160, 1200, 160), Mark(kReceive | kCast),
               Look(kMarble, 128, 512).Bump(2, 1, 60).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder y", At(1150, 600, 1500, 160, 1200, 160), Mark(kReceive | kCast),
               Look(kMarble, 128, 512).Bump(6, 1).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder y links", At(-1600, 600, -700, 180, 1200, 180), Mark(kReceive),
               Look(kMarble, 128, 512).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder y rechts", At(1600, 600, 700, 180, 1200, 180), Mark(kReceive),
               Look(kMarble, 128, 512).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder y vorne", At(-1100, 600, 2400, 180, 1200, 180), Mark(kReceive),
               Look(kMarble, 128, 512).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder y hinten", At(-825, 600, -2400, 140, 1200, 140), Mark(kReceive),
               Look(kMarble, 128, 512).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder y hinten", At(825, 600, -2400, 140, 1200, 140), Mark(kReceive),
               Look(kMarble, 128, 512).Shade(0.8f, 0, 1.0f, 3));

    // ---- Mouldings: cornices and coves where walls meet the ceiling, dado
    // rails, benches, beams.
    b.Cylinder("cylinder x vorne", At(0, 1150, 2400, 3200, 80, 80), Mark(kReceive),
               Look(kMarble, 512, 32).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder x hinten", At(0, 1120, -2400, 3200, 80, 80), Mark(kReceive),
               Look(kMarble, 512, 32).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder x vorne i", At(0, 1200, 2400, 3200, 300, 300), Mark(kReceive),
               Look(kWoodDark, 512, 64).Shade(0.3f, 0, 1.0f, 3));
    b.Cylinder("cylinder x hinten i", At(0, 1200, -2400, 3200, 300, 300), Mark(kReceive),
               Look(kWoodDark, 512, 64).Shade(0.3f, 0, 1.0f, 3));
    b.Cylinder("cylinder z links", At(-1600, 360, 0, 50, 50, 4800), Mark(kReceive),
               Look(kWood, 16, 1024).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder z rechts", At(1600, 360, 0, 50, 50, 4800), Mark(kReceive),
               Look(kGold, 16, 1024).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder z unten", At(-1450, 0, 1750, 120, 120, 900), Mark(kReceive | kCast),
               Look(kWood, 64, 512).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder x unten", At(1150, 0, 2150, 600, 120, 120), Mark(kReceive | kCast),
               Look(kWood, 512, 64).Shade(0.8f, 0, 1.0f, 3));
    b.Cylinder("cylinder x oben", At(-1000, 1000, 2300, 600, 100, 100), Mark(kReceive | kCast),
               Look(kStoneBlocks, 256, 64).Shade(0.5f, 0, 1.0f, 3));
    b.Cylinder("cylinder z oben", At(600, 1200, 0, 120, 120, 4800), Mark(kReceive),
               Look(kWoodDark, 32, 1024).Shade(0.3f, 0, 1.0f, 3));
    b.Cylinder("cylinder z oben", At(-600, 1200, 0, 120, 120, 4800), Mark(kReceive),
               Look(kWoodDark, 32, 1024).Shade(0.3f, 0, 1.0f, 3));
    b.Cylinder("cylinder z unten i", At(1100, 900, -1200, 500, 500, 800), Mark(kReceive),
               Look(kWoodDark, 256, 512).Shade(0.3f, 0, 1.0f, 3));
    // A neon tube under the ceiling beside the line light, and a glass pipe.
    b.Cylinder("cylinder x", At(0, 1140, 1300, 1600, 24, 24), Mark(kReceive).Shine(0.9),
               Look(kNeon, 16, 16).Glow(kNeon).Shade(0.2f, 0, 0.3f, 3));
    b.Cylinder("cylinder z hinten i", At(-980, 1120, 0, 60, 60, 3600), Mark(kReceive).Shine(0.4),
               Look(kNeon, 16, 256).Glow(kNeon).Shade(0.2f, 0, 0.3f, 3));
    b.Cylinder("cylinder z", At(980, 1120, 0, 40, 40, 3600), Mark(kReceive | kCast),
               Look(kGold, 16, 1024).Shade(1.6f, 7, 1.0f, 14));
    // A ring that frames the hologram, and a second ring gate at the back.
    b.Cylinder("cylinder x i", At(880, 520, 0, 40, 600, 600), Mark(kReceive).Shine(0.3),
               Look(kRings, 16, 128).Glow(kRings).Shade(1.0f, 0, 1.0f, 3));
    b.Cylinder("cylinder z vorne i", At(0, 450, -1750, 840, 840, 60), Mark(kReceive).Shine(0.3),
               Look(kRings, 128, 16).Glow(kRings).Shade(1.0f, 0, 1.0f, 3));

    // ---- Medallions on the four walls: a frame of two halves around a
    // disc of two halves. Left: a round mirror. Right: the animated plasma
    // screen. Back: the frame of the rose window. Front: a glowing lunette.
    b.Plane("linkscunteni", At(-1596, 750, -1500, 0, 560, 560), Mark(kReceive),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("linkscobeni", At(-1596, 750, -1500, 0, 560, 560), Mark(kReceive),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("linkscvorne", At(-1598, 750, -1500, 0, 560, 560), Mark(kReceive).Reflect(0.9),
            Look(kWhite).Mirror(kWhite).Shade(1.0f, 0, 0.2f, 3));
    b.Plane("linkschinten", At(-1598, 750, -1500, 0, 560, 560), Mark(kReceive).Reflect(0.9),
            Look(kWhite).Mirror(kWhite).Shade(1.0f, 0, 0.2f, 3));
    b.Plane("rechtscunteni", At(1596, 750, -1500, 0, 560, 560), Mark(kReceive),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("rechtscobeni", At(1596, 750, -1500, 0, 560, 560), Mark(kReceive),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("rechtscvorne", At(1598, 750, -1500, 0, 560, 560), Mark(kReceive).Shine(0.8),
            Look(kPlasmaFirst).Glow(kPlasmaFirst).Animate(kPlasmaFrames).Shade(0.3f, 0, 0.4f, 3));
    b.Plane("rechtschinten", At(1598, 750, -1500, 0, 560, 560), Mark(kReceive).Shine(0.8),
            Look(kPlasmaFirst).Glow(kPlasmaFirst).Animate(kPlasmaFrames).Shade(0.3f, 0, 0.4f, 3));
    b.Plane("hintencunteni", At(0, 720, -2396, 640, 640, 0), Mark(kReceive | kCast),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("hintencobeni", At(0, 720, -2396, 640, 640, 0), Mark(kReceive | kCast),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("hintenclinks", At(-1600, 1000, -2397, 500, 400, 0), Mark(kReceive).Shine(0.5),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("hintencrechts", At(1600, 1000, -2397, 500, 400, 0), Mark(kReceive).Shine(0.5),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("vornecunten", At(0, 880, 2398, 700, 440, 0), Mark(kReceive).Shine(0.6),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("vornecunteni", At(0, 880, 2396, 700, 440, 0), Mark(kReceive),
            Look(kMarble).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("vornecobenih", At(-1100, 300, 2396, 500, 500, 0), Mark(kReceive),
            Look(kGold).Shade(1.6f, 7, 1.0f, 14));
    b.Plane("vorneclinks", At(-1600, 1000, 2397, 500, 400, 0), Mark(kReceive).Shine(0.5),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("vornecrechts", At(1600, 1000, 2397, 500, 400, 0), Mark(kReceive).Shine(0.5),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    // Round plaques, one per wall kind of disc.
    b.Plane("linksc", At(-1597, 750, 1500, 0, 300, 300), Mark(kReceive),
            Look(kGold).Shade(1.6f, 7, 1.0f, 14));
    b.Plane("rechtsci", At(1597, 750, 1500, 0, 360, 360), Mark(kReceive),
            Look(kGold).Shade(1.6f, 7, 1.0f, 14));
    b.Plane("rechtsc", At(1598, 750, 1500, 0, 360, 360), Mark(kReceive).Shine(0.6),
            Look(kLantern).Glow(kLantern).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("vornecih", At(1100, 300, 2396, 500, 500, 0), Mark(kReceive),
            Look(kGold).Shade(1.6f, 7, 1.0f, 14));
    b.Plane("hintenc", At(-1400, 470, -2397, 240, 240, 0), Mark(kReceive).Shine(0.4),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("vornec", At(0, 380, 2398, 280, 280, 0), Mark(kReceive),
            Look(kEmblem).Shade(1.0f, 0, 1.0f, 3));

    // ---- Canopies over the daises and lights in the ceiling.
    b.Plane("obenc links", At(-1600, 1050, 0, 1000, 0, 1400), Mark(kReceive).Shine(0.5),
            Look(kRings, 256, 256).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("obenc rechtsi", At(1600, 1050, 0, 1000, 0, 1400), Mark(kReceive),
            Look(kWoodDark, 256, 256).Shade(0.3f, 0, 1.0f, 3));
    b.Plane("obenc vorne", At(0, 1150, 2400, 1600, 0, 1000), Mark(kReceive).Shine(0.4),
            Look(kRings, 256, 256).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("obenc", At(0, 1198, 0, 1000, 0, 1000), Mark(kReceive).Shine(0.7),
            Look(kRings).Glow(kRings).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("obenc2", At(0, 1198, 1300, 500, 0, 500), Mark(kReceive).Shine(0.5),
            Look(kWater).Glow(kWater).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("obenb2", At(-800, 1100, -2000, 500, 0, 500), Mark(kReceive | kCast),
            Look(kWood, 128, 128).Shade(0.6f, 0, 1.0f, 3));

    // ---- The room's corners: four diagonal screens. The back-left one is a
    // boolean body that an orb (its cutter) pierces with a round window.
    b.Diagonal("diag_xy-hl", At(-1400, 600, -2200, 400, 1200, 400),
               Mark(kReceive | kCast).Reflect(0.8).Boolean(2, 2),
               Look(kBrushed, 128, 512).Tet(1).Mirror(kWhite).Shade(1.5f, 0, 0.5f, 14));
    b.Sphere("sphere", {At(-1400, 600, -2200, 260, 260, 260)},
             Mark(kReceive).Boolean(1, 2).Shine(0.5),
             Look(kCrystal).Glow(kCrystal).Shade(1.0f, 9, 1.0f, 3));
    b.Diagonal("diag_xy-hr", At(1400, 600, -2200, 400, 1200, 400),
               Mark(kReceive | kCast).Reflect(0.8),
               Look(kBrushed, 128, 512).Tet(1).Mirror(kWhite).Shade(1.5f, 0, 0.5f, 14));
    b.Diagonal("diag_xy-vl", At(-1400, 600, 2200, 400, 1200, 400), Mark(kReceive | kCast),
               Look(kWood, 256, 512).Tet(1).Shade(0.8f, 0, 1.0f, 3));
    b.Diagonal("diag_xy-vr", At(1400, 600, 2200, 400, 1200, 400), Mark(kReceive | kCast),
               Look(kWood, 256, 512).Tet(2).Shade(0.8f, 0, 1.0f, 3));

    // ---- An octagonal mirror table: a square top kept only inside all of
    // four hidden diagonal half-spaces (intersection, group 3).
    b.Plane("untenb", At(-650, 300, -1250, 500, 0, 500),
            Mark(kReceive | kCast | kNoBsp).Reflect(0.5).Boolean(3, 3).AnyPartner(false),
            Look(kMarble).Mirror(kWhite).Shade(1.4f, 0, 1.0f, 3));
    b.Cylinder("cylinder y", At(-650, 150, -1250, 80, 300, 80), Mark(kReceive | kCast),
               Look(kGold, 32, 64).Shade(1.6f, 7, 1.0f, 14));
    b.Diagonal("diag_xy-hl", At(-473, 300, -1073, 180, 100, 180), Mark(0).Boolean(3, 3).Unseen(),
               Look(kStone));
    b.Diagonal("diag_xy-vr", At(-827, 300, -1427, 180, 100, 180), Mark(0).Boolean(3, 3).Unseen(),
               Look(kStone));
    b.Diagonal("diag_xy-vl", At(-473, 300, -1427, 180, 100, 180), Mark(0).Boolean(3, 3).Unseen(),
               Look(kStone));
    b.Diagonal("diag_xy-hr", At(-827, 300, -1073, 180, 100, 180), Mark(0).Boolean(3, 3).Unseen(),
               Look(kStone));

    // ---- Glowing floor inlays: a plane kept only inside any of three
    // cylinders that barely rise above the floor (intersection, group 4).
    b.Plane("untenb", At(0, 2, -1450, 1200, 0, 700),
            Mark(kReceive | kNoBsp).Boolean(3, 4).AnyPartner(true).Shine(0.5),
            Look(kRings, 512, 256).Glow(kRings).Shade(0.6f, 0, 1.0f, 3));
    b.Cylinder("cylinder y", At(0, -147, -1300, 400, 300, 400), Mark(kReceive).Boolean(3, 4),
               Look(kGold, 64, 64).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder y", At(-450, -147, -1600, 280, 300, 280), Mark(kReceive).Boolean(3, 4),
               Look(kGold, 64, 64).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder y", At(450, -147, -1600, 280, 300, 280), Mark(kReceive).Boolean(3, 4),
               Look(kGold, 64, 64).Shade(1.6f, 7, 1.0f, 14));

    // ---- The airship: an ellipsoid with fins, a gondola and propeller
    // discs, cruising along the back of the hall on its null.
    b.Sphere("sphere", {At(0, 0, 0, 520, 170, 170)},
             Mark(kReceive | kCast).Parent(airshipNull).Reflect(0.25),
             Look(kRuby).Mirror(kWhite).Shade(1.5f, 0, 1.0f, 3));
    b.Cylinder("cylinder x", At(0, -110, 0, 160, 50, 50),
               Mark(kReceive | kCast).Parent(airshipNull),
               Look(kGold, 32, 32).Shade(1.6f, 7, 1.0f, 14));
    b.Cylinder("cylinder z", At(0, -110, 0, 20, 20, 90), Mark(kReceive).Parent(airshipNull),
               Look(kBrushed, 16, 16).Shade(1.5f, 7, 1.0f, 14));
    b.Plane("vornec", At(-260, 60, -1, 140, 140, 0), Mark(kReceive).Parent(airshipNull),
            Look(kRuby).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("hintenc", At(-260, 60, 1, 140, 140, 0), Mark(kReceive).Parent(airshipNull),
            Look(kRuby).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("untenc", At(-260, 1, 0, 140, 0, 200), Mark(kReceive).Parent(airshipNull),
            Look(kRuby).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("obenc", At(-260, -1, 0, 140, 0, 200), Mark(kReceive).Parent(airshipNull),
            Look(kRuby).Shade(1.0f, 0, 1.0f, 3));
    b.Plane("linksc", At(275, 0, 0, 0, 130, 130), Mark(kReceive).Parent(airshipNull).Shine(0.4),
            Look(kLantern).Glow(kLantern).Shade(0.5f, 0, 1.0f, 3));
    b.Plane("rechtsc", At(-340, 0, 0, 0, 110, 110), Mark(kReceive).Parent(airshipNull).Shine(0.4),
            Look(kLantern).Glow(kLantern).Shade(0.5f, 0, 1.0f, 3));

    // ---- The flying carpet: two faces of one rug gliding round the back.
    b.Plane("untenb", At(0, 0, 0, 240, 0, 360), Mark(kReceive | kCast | kNoBsp).Parent(carpetNull),
            Look(kCarpet).Radiate(1, 2, 2, 2, 3).Shade(0.2f, 0, 1.0f, 14));
    b.Plane("oben", At(0, -1, 0, 240, 0, 360), Mark(kReceive | kNoBsp).Parent(carpetNull),
            Look(kCarpet).Shade(0.2f, 0, 1.0f, 14));
    // A two-sided screen of wood on the right, and its neighbour on the left.
    b.Plane("linksb", At(-1000, 300, 2100, 0, 600, 300), Mark(kReceive | kCast),
            Look(kWood, 256, 128).Shade(0.8f, 0, 1.0f, 3));
    b.Plane("rechtsb2", At(1000, 300, 2100, 0, 600, 300), Mark(kReceive | kCast),
            Look(kWood, 256, 128).Shade(0.8f, 0, 1.0f, 3));

    // ---- Outside the windows: leaves and an awning that the camera never
    // sees but whose shadows fall through the windows.
    b.Plane("vorneb", At(0, 900, -2700, 3200, 900, 0), Mark(kCast | kNoBsp).Unseen(),
            Look(kLeaves, 1024, 512).Holes().ShadowMask(kLeaves));
    b.Diagonal("diag_xz-ov", At(-1100, 1050, -2520, 500, 150, 200), Mark(kCast).Unseen(),
               Look(kStone));

    // ---- Cut spheres: the engine reads them and builds nothing.
    b.Sphere("sphere cut 433", {At(0, 600, 0, 100, 100, 100)}, Mark().Reflect(0.5), Look(kStone));
    b.Sphere("sphereunten", {At(0, 600, 0, 100, 100, 100)}, Mark(), Look(kStone));
    b.Sphere("spherehinteni", {At(0, 600, 0, 100, 100, 100)}, Mark(), Look(kStone));

    // ---- Mesh groups. Octaeders are triangles; the donut, the prop and the
    // cube are quads. The third octaeder is seen by nobody: only its shadow
    // crosses the back dais.
    Key crystalKey = At(0, 360, 0, 500, 600, 500);
    crystalKey.p = 0.35;
    b.Poly("crystal", crystalKey,
           Mark(kReceive | kCast)
               .Parent(emblemNull)
               .Morph(0.6)
               .Reflect(0.35)
               .SeeThrough()
               .Ripple(1)
               .Shine(0.25),
           CrystalMesh(), [](int, Kind) {
               return Look(kCrystal).Mirror(kWhite).Glow(kCrystal).Shade(2.2f, 9, 0.6f, 3);
           });
    b.BuiltInMesh("octaeder", Turning(-620, 420, 2050, 220, 0.0, 1.2, 0.4),
                  Mark(kReceive | kCast).Reflect(0.45),
                  [](int, Kind) { return Look(kGold).Mirror(kWhite).Shade(2.0f, 8, 0.8f, 14); });
    b.BuiltInMesh("octaeder", Turning(620, 420, 2050, 220, 0.6, -0.9, 0.0),
                  Mark(kReceive | kCast).Shine(0.2), [](int face, Kind) {
                      return Look(face % 2 ? kRuby : kCrystal).Glow(kRuby).Shade(1.6f, 9, 1.0f, 3);
                  });
    b.BuiltInMesh("octaeder", Turning(300, 900, -2150, 300, 0.3, 0.7, 0.2),
                  Mark(kReceive | kCast).Unseen(), [](int, Kind) { return Look(kStone); });
    b.BuiltInMesh("donut", Key{0, 190, 1300, 0.0, 0.5, 0.25, 480, 120, 480},
                  Mark(kReceive | kCast).Morph(0.8).Reflect(0.4).Ripple(4).Shine(0.1),
                  [](int, Kind) { return Look(kGold).Mirror(kWhite).Shade(2.0f, 0, 0.8f, 14); });
    b.BuiltInMesh("prop", Key{-800, 1140, 1100, 0.0, 4.0, 0.0, 500, 40, 500},
                  Mark(kReceive | kCast),
                  [](int, Kind) { return Look(kWoodDark).Shade(0.6f, 0, 1.0f, 3); });
    b.BuiltInMesh("cube", Turning(1100, 700, 1900, 160, 0.7, 1.1, 0.3),
                  Mark(kReceive | kCast).Reflect(0.3),
                  [](int, Kind) { return Look(kChecker).Mirror(kWhite).Shade(1.2f, 0, 1.0f, 3); });

    // ---- The hologram: a volume of 6 x 64 slices whose textures are
    // sections of a four-dimensional cube. Its empty texels are holes, so
    // the x and z stacks show the figure in depth; the polygon-edge mode 4
    // removes every hit of the y stacks, which have no holes. Its null,
    // placed after the meshes, lets it hover.
    const int holoNull = b.Null(Path([](int f) {
        return Vec3{0, 18 * std::sin(f * 2 * kPi / 900), 0};
    }));
    b.Volume64(At(1200, 520, 0, 560, 560, 560),
               Mark(kReceive | kNoBsp).Parent(holoNull).Boolean(4, 7, 1).Shine(0.6),
               [](int stack, int slice) {
                   const int step = stack % 2 ? 64 - slice : slice;
                   const int section = (step + 1) / 2;
                   const int32_t tex = stack >= 4  ? kHoloXFirst + section
                                       : stack < 2 ? kHoloZFirst + section
                                                   : kHoloZFirst + 16;
                   return Look(tex, 64, 64).Holes().Glow(tex).Shade(0.6f, 0, 0.6f, 3);
               });

    // The wisp's null: a slow loop through the hall.
    const int wispNull = b.Null(Path([](int f) {
        const double a = f * 2 * kPi / 3000;
        return Vec3{-900 * std::sin(a), 650 + 150 * std::sin(3 * a), 1100 * std::cos(a) - 300};
    }));

    // ---- Plain twins of three cutters. A cutter shows only inside a round
    // body; the floor and the corner screen are planes, so the cutters open
    // their holes unseen and these draw the well's shaft, the channel's half
    // pipe and the orb.
    b.Cylinder("cylinder y i", At(0, -295, 1300, 500, 610, 500), Mark(kReceive),
               Look(kStoneBlocks, 256, 512).Shade(0.3f, 0, 1.0f, 3));
    b.Cylinder("cylinder z oben i", At(0, 0, 1900, 160, 160, 700), Mark(kReceive),
               Look(kStoneBlocks, 64, 512).Shade(0.3f, 0, 1.0f, 3));
    b.Sphere("sphere", {At(-1400, 600, -2200, 260, 260, 260)}, Mark(kReceive).Shine(0.5),
             Look(kCrystal).Glow(kCrystal).Shade(1.0f, 9, 1.0f, 3));

    // ---- Lights.
    // 0: the sun outside the back windows, sweeping along them over the run.
    {
        LightEntry l;
        l.name = "Sun";
        l.motion = Path(
            [](int f) {
                return Vec3{-1500 + 3000.0 * f / kRunFrames, 2100, -4300};
            },
            100);
        l.red = 255, l.green = 236, l.blue = 200;
        l.intensity = 1.4;
        l.range = 9000;
        b.Light(l);
    }
    // 1: the lantern: rides its null, flickers, glows as a flare sphere and
    // projects that sphere's pattern.
    {
        LightEntry l;
        l.name = "Lantern";
        l.motion = {At(0, 0, 0)};
        l.parentNull = lanternNull;
        l.red = 255, l.green = 170, l.blue = 80;
        l.intensity = 1.0;
        l.range = 1500;
        l.flareLines = {"LensFlare 1",
                        "FlareIntensity 0.070000",
                        "FlareDissolve 0.350000",
                        "LensFlareFade 8",
                        "LensFlareOptions 1",
                        "FlareRandStreakInt 0.030000",
                        "FlareRandStreakDens 0.020000",
                        "FlareRandStreakSharp 0.040000",
                        "FlareRingSize 2.500000",
                        "FlareNominalDistance 1",
                        "FlareDistortFactor 1",
                        "FlareStarFilter 0",
                        "FlareRotationAngle 0.000000"};
        l.sphereSurface = Look(kStone).Glow(kLantern);
        b.Light(l);
    }
    // 2: a line of nodes along the neon tube.
    {
        LightEntry l;
        l.name = "Neon";
        Key k = At(0, 1110, 1300);
        k.h = 1600;  // extent along x
        l.motion = {k};
        l.red = 120, l.green = 200, l.blue = 255;
        l.intensity = 0.9;
        l.noDiffuse = true;
        l.range = 2300;
        l.flareLines = {"ConeAngle 10.000000"};
        b.Light(l);
    }
    // 3: a grid of nodes in the skylight over the crystal.
    {
        LightEntry l;
        l.name = "Skylight";
        Key k = At(0, 1180, 0);
        k.h = 900, k.b = 900;  // extents along x and z
        l.motion = {k};
        l.red = 200, l.green = 220, l.blue = 255;
        l.intensity = 1.0;
        l.range = 2600;
        l.flareLines = {"ConeAngle 4.000000"};
        b.Light(l);
    }
    // 4: a hollow cube of nodes over the hologram; no radiosity from it.
    {
        LightEntry l;
        l.name = "Holo";
        Key k = At(1150, 950, 0);
        k.h = 320, k.p = 320, k.b = 320;
        l.motion = {k};
        l.red = 220, l.green = 120, l.blue = 255;
        l.intensity = 0.8;
        l.noSpecular = true;
        l.range = 1600;
        l.flareLines = {"ConeAngle 3.000000", "EdgeAngle 1.000000"};
        b.Light(l);
    }
    // 5: a solid cube of nodes over the chrome egg.
    {
        LightEntry l;
        l.name = "Egg";
        Key k = At(-1250, 900, 0);
        k.h = 240, k.p = 240, k.b = 240;
        l.motion = {k};
        l.red = 255, l.green = 250, l.blue = 235;
        l.intensity = 0.9;
        l.range = 1500;
        l.flareLines = {"ConeAngle 2.000000"};
        b.Light(l);
    }
    // 6: the fire: a cube of nodes placed and coloured by a procedural
    // space (the smoke plume of space 2) through the fire ramp (11); its
    // flare sphere is the flame's volumetric glow.
    {
        LightEntry l;
        l.name = "Fire";
        Key k = At(0, 420, -2130);
        k.h = 260, k.p = 260, k.b = 260;
        l.motion = {k};
        l.red = 255, l.green = 140, l.blue = 40;
        l.intensity = 1.3;
        l.range = 1900;
        l.flareLines = {"LensFlare 1",
                        "FlareIntensity 0.110000",
                        "FlareDissolve 0.200000",
                        "LensFlareFade 0",
                        "LensFlareOptions 129",
                        "FlareRandStreakInt 0.070000",
                        "FlareRandStreakDens 0.050000",
                        "FlareRandStreakSharp 0.300000",
                        "FlareStarFilter 2",
                        "FlareRotationAngle 11.000000",
                        "ConeAngle 5.000000"};
        l.sphereSurface = Look(kFireStrip);
        b.Light(l);
    }
    // 7: the well's glow: no shadows, its range pulsing.
    {
        LightEntry l;
        l.name = "Well";
        l.motion = {At(0, -420, 1300)};
        l.red = 60, l.green = 200, l.blue = 255;
        l.intensity = 1.2;
        for (int f = 0, n = 0; f <= kRunFrames + 400; f += 400, ++n) {
            EnvelopeKey e;
            e.frame = f;
            e.value = n % 2 ? 1150 : 650;
            l.rangeKeys.push_back(e);
        }
        l.shadows = false;
        b.Light(l);
    }
    // 8: a soft fill light riding with the camera.
    {
        LightEntry l;
        l.name = "Fill";
        l.motion = {At(0, 80, 0)};
        l.parentNull = camRider;
        l.red = 255, l.green = 245, l.blue = 230;
        l.intensity = 0.35;
        l.range = 2400;
        l.shadows = false;
        b.Light(l);
    }
    // Last, since its LensFlareFade 16 would carry over to a later light: a
    // volume sphere with no light, the wisp drifting through the hall.
    {
        LightEntry l;
        l.name = "Wisp";
        l.motion = {At(0, 0, 0)};
        l.parentNull = wispNull;
        l.red = 140, l.green = 255, l.blue = 200;
        l.intensity = 1.0;
        l.range = 300;
        l.flareLines = {"FlareIntensity 0.500000",
                        "FlareDissolve 0.300000",
                        "LensFlareFade 24",
                        "FlareRandStreakInt 0.120000",
                        "FlareRandStreakDens 0.040000",
                        "FlareRandStreakSharp 0.500000",
                        "FlareStarFilter 1",
                        "FlareRotationAngle 9.000000"};
        l.shadows = false;
        b.Light(l);
    }

    // ---- The camera's tour and the three fog envelopes: focus distance,
    // view distance (the hall fades in and out of darkness) and zoom.
    // Each shot names the part of the tour that it begins; the last key
    // only ends the tour.
    struct Shot {
        int frame;
        Vec3 eye, target;
        double zoom;
        const char* part;
    };
    const Shot shots[] = {
        {0, {0, 700, 2150}, {0, 400, 0}, 1.1, "Entrance"},
        {450, {0, 470, 1900}, {0, 420, 0}, 1.1, "The well"},
        {850, {-520, 380, 1350}, {0, 60, 1300}, 1.2, "Crystal dais"},
        {1250, {-720, 420, 650}, {-1350, 470, 0}, 1.3, "Chrome egg"},
        {1650, {-650, 560, -650}, {-1400, 600, -2200}, 1.1, "Fire trough"},
        {2050, {-380, 330, -1550}, {0, 330, -2150}, 1.1, "Rose window"},
        {2450, {300, 560, -1350}, {0, 720, -2400}, 1.2, "Right aisle"},
        {2850, {700, 560, -650}, {1200, 520, 0}, 1.2, "Hologram"},
        {3250, {600, 540, 520}, {1200, 520, 0}, 1.25, "Hologram"},
        {3650, {750, 720, 1350}, {0, 420, 0}, 1.15, "The hall"},
        {4050, {700, 1000, 2150}, {-200, 300, -900}, 0.95, "From above"},
        {4450, {320, 520, 820}, {0, 500, 0}, 1.4, "Crystal"},
        {4850, {-520, 470, 220}, {0, 480, 0}, 1.3, "Mirrors"},
        {5250, {-300, 720, -900}, {0, 420, 0}, 1.2, "Lantern"},
        {5650, {0, 640, 1500}, {0, 450, -600}, 1.1, "Finale"},
        {5950, {0, 700, 2250}, {0, 450, -1000}, 1.0, nullptr},
    };
    std::vector<Key> camera;
    std::vector<EnvelopeKey> focus, zoom;
    double lastPan = 0;
    for (const Shot& s : shots) {
        const double dx = s.target.x - s.eye.x, dy = s.target.y - s.eye.y,
                     dz = s.target.z - s.eye.z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // The engine tilts the view by a key's first angle (positive looks
        // down) and turns it by the second (0 looks along +z, 90 along +x).
        double pan = std::atan2(dx, dz) * 180 / kPi;
        while (pan - lastPan > 180) pan -= 360;
        while (pan - lastPan < -180) pan += 360;
        lastPan = pan;
        Key k = At(s.eye.x, s.eye.y, s.eye.z);
        k.h = std::asin(-dy / len) * 180 / kPi;
        k.p = pan;
        k.frame = s.frame;
        camera.push_back(k);
        focus.push_back({len, s.frame});
        zoom.push_back({s.zoom / 10, s.frame});
    }
    b.Camera(camera);
    // Shots of the same name make one part.
    std::vector<ScenePart> parts;
    for (size_t i = 0; i + 1 < std::size(shots); ++i) {
        const int last = shots[i + 1].frame - 1;
        if (!parts.empty() && parts.back().name == shots[i].part) {
            parts.back().lastFrame = last;
        } else {
            parts.push_back({shots[i].frame, last, shots[i].part});
        }
    }
    b.Parts(std::move(parts));
    b.Focus(focus);
    // Straight ramps: a spline through these keys would overshoot the hold.
    // The tour opens on the lit hall (a run that starts black looks broken)
    // and fades out at its end.
    b.ViewRange({{9000, 0, 1}, {9000, 5500, 1}, {1400, 5950, 1}});
    b.Zoom(zoom);
    return b.Finish();
}

}  // namespace scenegen
