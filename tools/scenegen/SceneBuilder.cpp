/*
 * Turns calls that name shapes, nulls and lights into scene entries and, beside them, into the
 * table of engine objects those entries create. A shape call reads kind, cut and corner from its
 * name, opens an entry with NewObject and adds pieces with Append. An object's number is its
 * position in scene_.table, so scene_.objectCount grows with every push and the order of calls
 * fixes the numbers. Lights look up their parent null at once, while objects wait for Finish,
 * which adds the late spheres, works out parent numbers and moves the scene out. It must therefore
 * be the last call, made once.
 */
#include "SceneBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "DiagonalCorners.h"

namespace scenegen {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The size test has to come first: compare throws when the start position lies beyond the end of
// the text, and callers do pass positions at or near the end.
bool StartsWith(const std::string& text, const std::string& prefix, size_t at = 0) {
    return text.size() >= at + prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

enum Bound { kNoBound = 0, kMinX, kMaxX, kMinY, kMaxY, kMinZ, kMaxZ };

// One row per direction word that can open a plane name. The facing vectors use y up, so the floor
// word looks towards +y and the ceiling word towards -y. No word is a prefix of another, so the
// order of the rows does not affect the search in Plane.
struct PlaneWord {
    const char* word;
    Kind kind, disc;
    Vec3 facing;  // the side the piece is seen from
    int family;   // 0 floors and ceilings, 1 walls across x, 2 walls across z
};

constexpr PlaneWord kPlaneWords[] = {
    {"unten", Kind::PlaneY, Kind::DiscY, {0, 1, 0}, 0},
    {"oben", Kind::PlaneY, Kind::DiscY, {0, -1, 0}, 0},
    {"links", Kind::PlaneX, Kind::DiscX, {1, 0, 0}, 1},
    {"rechts", Kind::PlaneX, Kind::DiscX, {-1, 0, 0}, 1},
    {"vorne", Kind::PlaneZ, Kind::DiscZ, {0, 0, -1}, 2},
    {"hinten", Kind::PlaneZ, Kind::DiscZ, {0, 0, 1}, 2},
};

// A corner word follows the "c" of a disc name. For floors and ceilings it includes a leading
// blank ("untenc links"), for walls it does not ("vornecunten"), so the blank is part of the match
// and of the length skipped afterwards.
struct CornerWord {
    const char* word;
    int bound;  // in file coordinates (y up)
};

// Corner words by plane family; each moves one bound of the piece to its centre.
constexpr CornerWord kCornerWords[3][4] = {
    {{" links", kMinX}, {" rechts", kMaxX}, {" vorne", kMaxZ}, {" hinten", kMinZ}},
    {{"unten", kMinY}, {"oben", kMaxY}, {"vorne", kMaxZ}, {"hinten", kMinZ}},
    {{"unten", kMinY}, {"oben", kMaxY}, {"links", kMinX}, {"rechts", kMaxX}},
};

// What the preview needs of an object's tags.
Material MaterialOf(const Tags& t) {
    Material m;
    m.reflect = t.dissolve.value_or(0);
    m.glow = t.polygonSize.value_or(0);
    // 0 without distance dissolve; with it, the given distance, or 1 when maxDissolve is negative,
    // meaning not set. TagLines writes the distance line under the same condition.
    m.mirrKind = t.distanceDissolve ? (t.maxDissolve >= 0 ? t.maxDissolve : 1) : 0;
    m.excludeMode = t.edgeMode < 0 ? 0 : t.edgeMode;
    // The two group numbers are packed as low and high part: group 3 with high part 1 gives 259.
    // Without an edge colour the group is 0.
    m.excludeGroup = t.edgeColor ? t.edgeGroup + 256 * t.edgeGroupHigh : 0;
    // Has to follow the edgeMode line, because a z scale replaces whatever mode was set there by
    // 3.
    if (t.zscale >= 0) m.excludeMode = 3, m.excludeAny = t.zscale;
    m.unseen = t.unseenByCamera;
    m.parentNull = t.parentNull;
    return m;
}

// Texture corners for faces without a mapping of their own: triangles run to 127.999 and quads to
// 63. Other kinds keep the defaults of Surface.
Surface PolygonDefaults(Kind kind) {
    Surface s;
    if (kind == Kind::Triangle) {
        s.uvU = {0, 0, 127.999f, 127.999f};
        s.uvV = {0, 127.999f, 127.999f, 0};
    } else if (kind == Kind::Quad) {
        s.uvU = {0, 0, 63, 63};
        s.uvV = {0, 63, 63, 0};
    }
    return s;
}

}  // namespace

Mesh BuiltInMeshTable(const std::string& name, double w, double h, double d) {
    Mesh m;
    // Adds a zero mapping with every vertex, so uv and vertices stay the same length and can share
    // an index, as Poly expects of its meshes.
    auto v = [&](double x, double y, double z) {
        m.vertices.push_back({x, y, z});
        m.uv.push_back({0, 0});
    };
    auto f = [&](int a, int b, int c, int e) { m.faces.push_back({a, b, c, e}); };
    // The four side corners are stored twice at the same place: the lower faces around vertex 8
    // use 0, 3, 7 and 4, the upper ones around vertex 9 use 1, 2, 6 and 5. Each face repeats its
    // last index, which marks it as a triangle in a table of four-corner faces.
    if (name == "octaeder") {
        v(-w, 0, -d), v(-w, 0, -d), v(w, 0, -d), v(w, 0, -d);
        v(-w, 0, d), v(-w, 0, d), v(w, 0, d), v(w, 0, d);
        v(0, -h, 0), v(0, h, 0);
        f(8, 0, 3, 3), f(8, 3, 7, 7), f(8, 7, 4, 4), f(8, 4, 0, 0);
        f(9, 2, 1, 1), f(9, 6, 2, 2), f(9, 5, 6, 6), f(9, 1, 5, 5);
    } else if (name == "cube") {
        v(-w, -h, -d), v(-w, h, -d), v(w, h, -d), v(w, -h, -d);
        v(-w, -h, d), v(-w, h, d), v(w, h, d), v(w, -h, d);
        v(0, -h, 0), v(0, h, 0);
        f(0, 1, 2, 3), f(7, 6, 5, 4), f(3, 2, 6, 7), f(4, 5, 1, 0), f(4, 0, 3, 7), f(1, 5, 6, 2);
    } else if (name == "prop") {
        const double t = d / 10, s = w / 10;
        const Vec3 blade[16] = {{-w, -h, -t}, {0, -h, -t}, {0, h, t},   {-w, h, t},
                                {0, h, -t},   {w, h, -t},  {w, -h, t},  {0, -h, t},
                                {-s, h, 0},   {-s, h, -d}, {s, -h, -d}, {s, -h, 0},
                                {s, h, 0},    {s, h, d},   {-s, -h, d}, {-s, -h, 0}};
        for (const Vec3& p : blade) v(p.x, p.y, p.z);
        // A second copy of the 16 points, lowered by a fixed 0.1 that does not grow with the mesh,
        // forms the undersides.
        for (const Vec3& p : blade) v(p.x, p.y - 0.1, p.z);
        for (int k = 0; k < 4; ++k) {
            const int a = 4 * k;
            f(a, a + 1, a + 2, a + 3);
            // The underside lists its corners backwards, so that it winds the opposite way to the
            // upper side. For k = 1 the pair is 4, 5, 6, 7 and 23, 22, 21, 20; the offset 16 leads
            // to the lowered copy.
            f(a + 19, a + 18, a + 17, a + 16);
        }
    } else if (name == "donut") {
        constexpr int n = 8, mm = 8;
        for (int i = 0; i < n; ++i) {
            const double a = i * 2 * kPi / n;
            for (int j = 0; j < mm; ++j) {
                const double b = j * 2 * kPi / mm;
                // Distance from the y axis: w + h on the outer rim (j = 0) and w - h on the inner
                // one (j = 4). The vertex for i and j gets index mm * i + j, which the face loop
                // below relies on.
                const double rho = w + h * std::cos(b);
                v(rho * std::cos(a), h * std::sin(b), rho * std::sin(a));
            }
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < mm; ++j) {
                // The remainders close the ring in both directions. The last face, i = 7 and j =
                // 7, becomes 63, 56, 0, 7 instead of pointing past the 64 vertices.
                const int i1 = (i + 1) % n, j1 = (j + 1) % mm;
                f(mm * i + j, mm * i + j1, mm * i1 + j1, mm * i1 + j);
            }
        }
    } else {
        throw SceneError("no built-in mesh named " + name);
    }
    return m;
}

// Returns the index in scene_.nulls, not the object number; the two differ as soon as something
// else was built before. The anchor takes a place in the table so that the positions after it
// still equal object numbers.
int SceneBuilder::Null(std::vector<Key> path, bool unseenByRays) {
    if (scene_.objectCount >= kMaxObjects) throw SceneError("object table full at a null object");
    NullEntry n;
    n.path = std::move(path);
    n.unseenByRays = unseenByRays;
    n.object = scene_.objectCount;
    Built anchor;
    anchor.kind = Kind::Anchor;
    scene_.table.push_back(anchor);
    ++scene_.objectCount;
    scene_.nulls.push_back(std::move(n));
    scene_.order.push_back({EntryType::Null, static_cast<int>(scene_.nulls.size()) - 1});
    return static_cast<int>(scene_.nulls.size()) - 1;
}

// Translates a null's index into the number the file has to state, or -1 for no parent. A null
// that is object 12, named by a child with 5 triangles and quads built before it, is written as 7.
// Object 0 is refused as a parent, and so is a result below zero; an index that does not exist
// throws from at().
int SceneBuilder::ParentNumber(int null, int quadsBefore) const {
    if (null < 0) return -1;
    const int object = scene_.nulls.at(null).object;
    // The file counts objects without the triangles and quads built before
    // the child; the engine adds them back.
    const int number = object - quadsBefore;
    if (number < 0 || object < 1) {
        throw SceneError("null object " + std::to_string(object) +
                         " cannot be named as a parent after " + std::to_string(quadsBefore) +
                         " triangles and quads");
    }
    return number;
}

// Opens an entry and notes the object and quad counts as they are before its own pieces, so an
// object's own faces never shift its parent number. It must run before Append. Callers finish with
// the returned reference before they open another entry, since growing the list may move the
// entries.
ObjectEntry& SceneBuilder::NewObject(const std::string& name, Family family, std::vector<Key> keys,
                                     Tags tags) {
    ObjectEntry e;
    e.name = name;
    e.family = family;
    e.keys = std::move(keys);
    e.tags = tags;
    e.firstObject = scene_.objectCount;
    e.quadsBefore = scene_.quadCount;
    scene_.objects.push_back(std::move(e));
    scene_.order.push_back({EntryType::Object, static_cast<int>(scene_.objects.size()) - 1});
    return scene_.objects.back();
}

// The single way an entry's pieces reach the table. The material is derived from the tags here, so
// whatever a caller put there is overwritten. The piece is stored twice, in its entry and in the
// table, both after the limit check.
void SceneBuilder::Append(ObjectEntry& entry, Built built) {
    built.material = MaterialOf(entry.tags);
    if (entry.family == Family::Mesh) {
        // TagLines refuses an edge group on meshes, so their faces must not carry exclusion values
        // in the table either.
        built.material.excludeMode = built.material.excludeGroup = built.material.excludeAny = 0;
    }
    if (scene_.objectCount >= kMaxObjects) {
        throw SceneError("more than " + std::to_string(kMaxObjects) + " objects at " + entry.name);
    }
    // Feeds ParentNumber for later entries; planes, discs, spheres, cylinders, diagonals and
    // anchors do not shift the numbers.
    if (built.kind == Kind::Triangle || built.kind == Kind::Quad) ++scene_.quadCount;
    entry.built.push_back(built);
    scene_.table.push_back(built);
    ++scene_.objectCount;
}

// Reads the name from left to right with "at" as the position. "vornecuntenih" gives the wall
// "vorne", "c" turns it into a disc, "unten" bounds it at kMinY, "i" sets the cut distance to 0
// and "h" makes it a half disc. Without a "c" directly after the word it stays a full plane and
// the rest, such as "b2", is ignored.
void SceneBuilder::Plane(const std::string& name, const Key& key, Tags tags,
                         const Surface& surface) {
    const PlaneWord* word = nullptr;
    for (const PlaneWord& w : kPlaneWords) {
        if (StartsWith(name, w.word)) word = &w;
    }
    if (!word) throw SceneError("not a plane name: " + name);
    Shape shape;
    shape.kind = word->kind;
    shape.normal = word->facing;
    size_t at = std::string(word->word).size();
    if (at < name.size() && name[at] == 'c') {
        shape.kind = word->disc;
        ++at;
        for (const CornerWord& c : kCornerWords[word->family]) {
            if (StartsWith(name, c.word, at)) {
                shape.bound = c.bound;
                at += std::string(c.word).size();
                // Needed because "at" has just moved on: a further pass would test the remaining
                // words behind the one already taken.
                break;
            }
        }
        if (at < name.size() && name[at] == 'i') {
            shape.cutDist = 0;
            shape.halfDisc = at + 1 < name.size() && name[at + 1] == 'h';
        }
    }
    shape.centre = {key.x, key.y, key.z};
    // A plane has no thickness along its normal, so the half size on that axis is forced to 0
    // whatever the key says.
    shape.half = {key.sx / 2, word->family == 0 ? 0 : key.sy / 2, key.sz / 2};
    if (word->family == 1) shape.half.x = 0;
    if (word->family == 2) shape.half.z = 0;

    ObjectEntry& e = NewObject(name, Family::Plane, {key}, tags);
    Built b;
    b.kind = shape.kind;
    b.surface = surface;
    b.shape = shape;
    Append(e, b);
}

void SceneBuilder::Sphere(const std::string& name, std::vector<Key> keys, Tags tags,
                          const Surface& surface) {
    if (!StartsWith(name, "sphere") && !StartsWith(name, "Sphere")) {
        throw SceneError("not a sphere name: " + name);
    }
    if (keys.empty()) throw SceneError("a sphere needs a key: " + name);
    // Both accepted spellings have six letters, so one cut serves both. What follows selects the
    // variant: "i", a size factor or a cut.
    const std::string suffix = name.substr(6);
    bool cut = StartsWith(suffix, " cut 433");
    for (const char* side : {"unten", "oben", "links", "rechts", "vorne", "hinten"}) {
        if (StartsWith(suffix, side)) cut = true;
    }
    double factor = 1;
    if (StartsWith(suffix, "50")) factor = 50;
    if (StartsWith(suffix, "100")) factor = 100;
    if (StartsWith(suffix, "150")) factor = 150;
    // Copied before the keys are moved into the entry, because the piece below is still built from
    // it.
    const Key k = keys.front();
    ObjectEntry& e = NewObject(name, Family::SphereCylinder, std::move(keys), tags);
    // The entry is already in the file order at this point, but no object is counted, so the
    // numbers of later objects do not move.
    if (cut) return;  // cut spheres read their lines and build nothing
    Built b;
    b.surface = surface;
    b.shape.centre = {k.x, k.y, k.z};
    // -1 marks the variants whose suffix begins with "i", 1 the others; Cylinder uses the same two
    // values.
    b.shape.cutDist = StartsWith(suffix, "i") ? -1 : 1;
    // An exact comparison: the slightest difference between the sizes makes an ellipsoid. The
    // name's factor applies to round spheres, so "sphere50" of size 2 gets radius 50. An ellipsoid
    // keeps its three half sizes and takes the largest of them as radius.
    if (k.sx == k.sy && k.sy == k.sz) {
        b.kind = Kind::Sphere;
        b.shape.radius = k.sx / 2 * factor;
    } else {
        b.kind = Kind::Ellipsoid;
        b.shape.radii = {k.sx / 2, k.sy / 2, k.sz / 2};
        b.shape.radius = std::max({k.sx, k.sy, k.sz}) / 2;
    }
    b.shape.kind = b.kind;
    Append(e, b);
}

void SceneBuilder::Cylinder(const std::string& name, const Key& key, Tags tags,
                            const Surface& surface) {
    // The axis letter is character 9 and a side word starts at character 11, so a name of nine
    // characters would have no axis to read.
    if (!StartsWith(name, "cylinder ") || name.size() < 10) {
        throw SceneError("not a cylinder name: " + name);
    }
    const char axis = name[9];
    const std::string side = name.size() > 11 ? name.substr(11) : std::string();
    Shape shape;
    shape.centre = {key.x, key.y, key.z};
    shape.half = {key.sx / 2, key.sy / 2, key.sz / 2};
    if (axis == 'y') {
        shape.kind = Kind::CylinderY;
        shape.radius = key.sx / 2;
    } else if (axis == 'x' || axis == 'z') {
        shape.kind = axis == 'x' ? Kind::CylinderX : Kind::CylinderZ;
        shape.radius = key.sy / 2;
        // Makes the half height a little larger than the radius: for a size of 19 the radius is
        // 9.5 and this is 10.
        shape.half.y = key.sy * 10.0 / 19.0;
    } else {
        throw SceneError("cylinder axis must be x, y or z: " + name);
    }
    // The inside mark is either the whole side text or a final " i". "cylinder x unten i" has the
    // side text "unten i", so it is an inside piece and the word left over is "unten", which sets
    // kMinY. An unknown word leaves the bound unset.
    const bool inside = side == "i" || (side.size() > 2 && side.substr(side.size() - 2) == " i");
    shape.cutDist = inside ? -1 : 1;
    const std::string word = inside && side != "i" ? side.substr(0, side.size() - 2) : side;
    if (word == "links") shape.bound = kMinX;
    if (word == "rechts") shape.bound = kMaxX;
    if (word == "unten") shape.bound = kMinY;
    if (word == "oben") shape.bound = kMaxY;
    // On a z cylinder these two words set no bound; on x and y cylinders they bound z.
    if (word == "vorne") shape.bound = axis == 'z' ? kNoBound : kMaxZ;
    if (word == "hinten") shape.bound = axis == 'z' ? kNoBound : kMinZ;

    ObjectEntry& e = NewObject(name, Family::SphereCylinder, {key}, tags);
    Built b;
    b.kind = shape.kind;
    b.surface = surface;
    b.shape = shape;
    Append(e, b);
}

void SceneBuilder::Diagonal(const std::string& name, const Key& key, Tags tags,
                            const Surface& surface) {
    // Tries the twelve codes after "diag_". When none fits, the entry is still written to the
    // scene but builds no object.
    int code = -1;
    for (int i = 0; i < 12; ++i) {
        if (StartsWith(name, std::string("diag_") + std::string(kDiagonalCodes[i]))) code = i;
    }
    ObjectEntry& e = NewObject(name, Family::Diagonal, {key}, tags);
    if (code < 0) return;
    // Low and high end of the box on each axis. A row of the corner table picks one of the two per
    // axis, so its values have to be 0 or 1.
    const double xs[2] = {key.x - key.sx / 2, key.x + key.sx / 2};
    const double ys[2] = {key.y - key.sy / 2, key.y + key.sy / 2};
    const double zs[2] = {key.z - key.sz / 2, key.z + key.sz / 2};
    Built b;
    b.kind = Kind::Diagonal;
    b.surface = surface;
    b.shape.kind = Kind::Diagonal;
    for (int k = 0; k < 4; ++k) {
        const uint8_t* sel = kDiagonalCorners[code][k];
        b.shape.corners[k] = {xs[sel[0]], ys[sel[1]], zs[sel[2]]};
    }
    b.shape.centre = {key.x, key.y, key.z};
    Append(e, b);
}

// Keeps the mesh once for all its faces, which refer to it by the returned index and their face
// number. The key's three angles are stored as rates, not as a fixed rotation.
int SceneBuilder::AddMeshGroup(const Key& key, Mesh mesh, int parentNull) {
    MeshGroupInfo g;
    g.position = {key.x, key.y, key.z};
    g.rates = {key.h, key.p, key.b};
    g.mesh = std::move(mesh);
    g.parentNull = parentNull;
    scene_.meshGroups.push_back(std::move(g));
    return static_cast<int>(scene_.meshGroups.size()) - 1;
}

void SceneBuilder::BuiltInMesh(const std::string& name, const Key& key, Tags tags,
                               const FaceSurface& faces) {
    // The donut gets a quarter of sy as tube radius. With sx 4 and sy 2 the ring radius is 2 and
    // the tube radius 0.5, so the outer rim lies at 2.5.
    Mesh mesh = name == "donut" ? BuiltInMeshTable(name, key.sx / 2, key.sy / 4, 0)
                                : BuiltInMeshTable(name, key.sx / 2, key.sy / 2, key.sz / 2);
    // Taken now because the mesh is moved into its group further down. The room check counts the
    // anchor as well and runs before anything is added.
    const int faceCount = static_cast<int>(mesh.faces.size());
    if (scene_.objectCount + 1 + faceCount > kMaxObjects) {
        throw SceneError("no room for the mesh " + name);
    }
    std::vector<std::array<int, 4>> faceList = mesh.faces;
    const int group = AddMeshGroup(key, std::move(mesh), tags.parentNull);
    ObjectEntry& e = NewObject(name, Family::Mesh, {key}, tags);
    e.meshGroup = group;
    // The anchor is appended before the faces, so the entry's first object is the anchor and face
    // k follows at first + 1 + k.
    Built anchor;
    anchor.kind = Kind::Anchor;
    anchor.shape.centre = {key.x, key.y, key.z};
    Append(e, anchor);
    for (int k = 0; k < faceCount; ++k) {
        const Kind kind = name == "octaeder" ? Kind::Triangle : Kind::Quad;
        Built f;
        f.kind = kind;
        f.surface = faces ? faces(k, kind) : PolygonDefaults(kind);
        // The mapping is set after the callback, so corners chosen by the callback are replaced by
        // the defaults. Poly replaces them with the mapping from the mesh instead.
        f.surface.uvU = PolygonDefaults(kind).uvU;
        f.surface.uvV = PolygonDefaults(kind).uvV;
        f.shape.kind = kind;
        f.shape.meshGroup = group;
        f.shape.face = k;
        Append(e, f);
    }
}

void SceneBuilder::Poly(const std::string& file, const Key& key, Tags tags, const Mesh& mesh,
                        const FaceSurface& faces) {
    const int faceCount = static_cast<int>(mesh.faces.size());
    if (scene_.objectCount + 1 + faceCount > kMaxObjects) {
        throw SceneError("no room for the polygon object " + file);
    }
    // The file's text; the engine scales the vertices by the half sizes.
    std::ostringstream text;
    // Fixed notation keeps exponents out of the file, whatever the size of a number. The vertices
    // are written as given, before the scaling below.
    text.setf(std::ios::fixed);
    text.precision(6);
    text << "Faces of " << file << "\r\n" << faceCount << "\r\n";
    for (const auto& f : mesh.faces) {
        text << f[0] << " " << f[1] << " " << f[2] << " " << f[3] << "\r\n";
    }
    text << "\r\nVertices\r\n" << mesh.vertices.size() << "\r\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& p = mesh.vertices[i];
        text << p.x << " " << p.y << " " << p.z << " " << mesh.uv[i][0] << " " << mesh.uv[i][1]
             << "\r\n";
    }

    // The preview gets its own copy in world size: a vertex at x = 1 under sx = 4 lands at 2.
    // Writing these values to the file would scale them twice.
    Mesh scaled = mesh;
    for (Vec3& p : scaled.vertices) {
        p = {p.x * key.sx / 2, p.y * key.sy / 2, p.z * key.sz / 2};
    }
    const int group = AddMeshGroup(key, scaled, tags.parentNull);
    ObjectEntry& e = NewObject("poly_" + file, Family::Mesh, {key}, tags);
    e.meshGroup = group;
    e.polyFile = text.str();
    Built anchor;
    anchor.kind = Kind::Anchor;
    anchor.shape.centre = {key.x, key.y, key.z};
    Append(e, anchor);
    for (int k = 0; k < faceCount; ++k) {
        const auto& face = mesh.faces[k];
        // A repeated last corner means a triangle, as in the built-in tables. The choice matters
        // beyond the shape because both kinds count as shifting objects.
        const Kind kind = face[2] == face[3] ? Kind::Triangle : Kind::Quad;
        Built f;
        f.kind = kind;
        f.surface = faces ? faces(k, kind) : Surface{};
        // The faces carry their corners' mapping from the file.
        for (int j = 0; j < 4; ++j) {
            f.surface.uvU[j] = static_cast<float>(mesh.uv[face[j]][0]);
            f.surface.uvV[j] = static_cast<float>(mesh.uv[face[j]][1]);
        }
        f.shape.kind = kind;
        f.shape.meshGroup = group;
        f.shape.face = k;
        Append(e, f);
    }
}

void SceneBuilder::Volume64(const Key& key, Tags tags, const SliceSurface& slices) {
    // Six stacks of 64 slices. Checked as a whole before the entry is opened.
    if (scene_.objectCount + 384 > kMaxObjects) throw SceneError("no room for volume64");
    ObjectEntry& e = NewObject("volume64", Family::Plane, {key}, tags);
    struct Stack {
        Kind kind;
        Vec3 facing;
        bool reverse;
    };
    const Stack stacks[6] = {{Kind::PlaneZ, {0, 0, -1}, false}, {Kind::PlaneZ, {0, 0, 1}, true},
                             {Kind::PlaneY, {0, 1, 0}, false},  {Kind::PlaneY, {0, -1, 0}, true},
                             {Kind::PlaneX, {1, 0, 0}, false},  {Kind::PlaneX, {-1, 0, 0}, true}};
    for (int s = 0; s < 6; ++s) {
        for (int k = 0; k < 64; ++k) {
            // Forward stacks run through steps 0 to 63, reversed ones through 64 down to 1. With
            // sz = 64 around z = 0 the first stack lies at -32 to 31 and the second at 32 to -31.
            // The callback gets the slice count k, not the step, so slice 0 is the first one built
            // in both directions.
            const double step = stacks[s].reverse ? 64 - k : k;
            Built b;
            b.kind = stacks[s].kind;
            b.surface = slices(s, k);
            Shape& sh = b.shape;
            sh.kind = b.kind;
            sh.normal = stacks[s].facing;
            sh.centre = {key.x, key.y, key.z};
            sh.half = {key.sx / 2, key.sy / 2, key.sz / 2};
            if (b.kind == Kind::PlaneZ) {
                sh.centre.z = key.z - key.sz / 2 + step * key.sz / 64;
                sh.half.z = 0;
            } else if (b.kind == Kind::PlaneY) {
                // World y runs down: the first slice lies at the top.
                sh.centre.y = key.y + key.sy / 2 - step * key.sy / 64;
                sh.half.y = 0;
            } else {
                sh.centre.x = key.x - key.sx / 2 + step * key.sx / 64;
                sh.half.x = 0;
            }
            Append(e, b);
        }
    }
}

void SceneBuilder::Light(LightEntry light) {
    // Set by the first light and then left alone. AttributeFiles starts the three light files at
    // this object.
    if (scene_.lightSectionFirst < 0) scene_.lightSectionFirst = scene_.objectCount;
    // The flare lines are read here for their effect and kept unchanged for the file. A keyword
    // without a number counts as 0.
    for (const std::string& line : light.flareLines) {
        std::istringstream in(line);
        std::string keyword;
        double value = 0;
        in >> keyword >> value;
        if (keyword == "LensFlare") light.lensFlare = true;
        if (keyword == "LensFlareFade") lensFlareFade_ = static_cast<int>(value);
        if (keyword == "FlareIntensity") light.flareIntensity = value;
    }
    // Bit 0x10 of the fade value decides, so 16 and 17 both give a volume sphere. The value comes
    // from this light's lines or, if they do not set it, from an earlier light.
    light.volumeSphere = (lensFlareFade_ & 0x10) != 0;
    if (light.motion.empty()) throw SceneError("a light needs a key: " + light.name);
    if (light.parentNull >= 0 && NullObject(light.parentNull) < 1) {
        throw SceneError("light parent must be a null after object 0");
    }
    if (light.volumeSphere) {
        if (scene_.objectCount >= kMaxObjects) throw SceneError("no room for a volume sphere");
        // The volume sphere is counted at once, in file order, and its parent number is shifted by
        // the quads built so far, as for objects. The other branch states the null's object number
        // unshifted.
        light.parentNumber = ParentNumber(light.parentNull, scene_.quadCount);
        light.sphereObject = scene_.objectCount;
        Built b;
        b.kind = Kind::Sphere;
        b.surface = light.sphereSurface;
        b.shape.kind = Kind::Sphere;
        b.shape.centre = {light.motion[0].x, light.motion[0].y, light.motion[0].z};
        // With a range envelope the sphere takes the range of the first key, and likewise its
        // centre from the first motion key.
        const double range = light.rangeKeys.empty() ? light.range : light.rangeKeys[0].value;
        b.shape.radius = light.flareIntensity * range;
        b.material.lightSphere = true;
        b.material.parentNull = light.parentNull;
        scene_.table.push_back(b);
        ++scene_.objectCount;
    } else {
        light.parentNumber = light.parentNull >= 0 ? NullObject(light.parentNull) : -1;
        // Volume spheres take no light number, so the index counts the real lights before this
        // one, from 0 to 8; a tenth one throws.
        const int lights =
            static_cast<int>(std::count_if(scene_.lights.begin(), scene_.lights.end(),
                                           [](const LightEntry& l) { return !l.volumeSphere; }));
        if (lights >= kMaxLights) throw SceneError("more than 9 lights at " + light.name);
        light.lightIndex = lights;
    }
    scene_.lights.push_back(std::move(light));
    scene_.order.push_back({EntryType::Light, static_cast<int>(scene_.lights.size()) - 1});
}

Scene SceneBuilder::Finish() {
    // Lights with a lens flare get their spheres after everything else, in
    // light order.
    for (LightEntry& l : scene_.lights) {
        // Volume spheres already have their object, and lights without a lens flare get none.
        if (l.volumeSphere || !l.lensFlare) continue;
        if (scene_.objectCount >= kMaxObjects) throw SceneError("no room for a flare sphere");
        l.sphereObject = scene_.objectCount;
        Built b;
        b.kind = Kind::Sphere;
        b.surface = l.sphereSurface;
        b.shape.kind = Kind::Sphere;
        b.shape.centre = {l.motion[0].x, l.motion[0].y, l.motion[0].z};
        b.shape.radius = l.flareIntensity * l.range;
        b.material.lightSphere = true;
        scene_.table.push_back(b);
        ++scene_.objectCount;
    }
    // Parent numbers as the file must state them.
    for (ObjectEntry& e : scene_.objects) {
        // Uses the quad count noted when the entry was opened; the final count would give wrong
        // numbers for everything but the last entries.
        e.parentNumber = ParentNumber(e.tags.parentNull, e.quadsBefore);
    }
    return std::move(scene_);
}

}  // namespace scenegen
