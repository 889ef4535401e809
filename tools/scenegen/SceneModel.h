#pragma once
// The scene as the generator holds it before writing: entries in file order
// (objects, null objects, lights), the camera keys and the three fog
// envelopes. Every entry knows the engine objects its lines will build, in
// the order the engine's loader builds them, so that parent numbers and the
// per-object attribute files line up with the engine's object table.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace scenegen {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// One motion key as the scene file holds it: position, rotation, size, then
// the key's frame and spline terms. y points up, as in the file.
struct Key {
    double x = 0, y = 0, z = 0;
    double h = 0, p = 0, b = 0;
    double sx = 1, sy = 1, sz = 1;
    int frame = 0;
    int linear = 0;
    double tension = 0, continuity = 0, bias = 0;
};

// A one-channel envelope key (light range, fog envelopes).
struct EnvelopeKey {
    double value = 0;
    int frame = 0;
    int linear = 0;
    double tension = 0, continuity = 0, bias = 0;
};

// A named stretch of the camera's tour, in scene frames; the result
// browser shades it behind the frame-rate timeline.
struct ScenePart {
    int firstFrame = 0;
    int lastFrame = 0;
    std::string name;
};

// The engine's object kinds.
enum class Kind : int32_t {
    Anchor = 0,
    Sphere = 1,
    PlaneY = 2,
    PlaneX = 3,
    PlaneZ = 4,
    CylinderZ = 5,
    CylinderY = 6,
    CylinderX = 7,
    Ellipsoid = 10,
    DiscY = 12,
    DiscX = 13,
    DiscZ = 14,
    Triangle = 15,
    Diagonal = 16,
    Quad = 17,
};

// The values of one object in the 31 attribute files. The defaults are the
// engine's own where the files have one.
struct Surface {
    int32_t tex = 0;
    int32_t tet = 0;
    float tx1 = 0, tx2 = 0, ty1 = 0, ty2 = 0;
    int32_t gen = 0;  // bit 0: texture holes for view rays, bit 1: shadow mask
    int32_t glo = 0;
    int32_t bum = 0;
    int32_t bup2 = 0, bup = 0;
    int32_t bx = 0, by = 0;
    float pho = 1.0f;
    int32_t phm = 0;
    float dii = 1.0f;
    int32_t dim = 3;
    int32_t shg = 0;
    int32_t phtBase = 0, pht = 0;
    int32_t dftBase = 0, dft = 0;
    int32_t bmn = 0;
    int32_t mir = 0;
    float add = 0;
    int32_t ani = 0;
    int32_t rad = 0;
    int32_t rd1 = 2, rd2 = 2, rd3 = 2;
    int32_t rdm = 0;
    std::array<float, 4> uvU{}, uvV{};
};

// The tag lines of an object. Only the tags its family reads are written.
struct Tags {
    int parentNull = -1;  // entry number of the carrying null, -1 none
    std::optional<double> metamorph;
    std::optional<double> dissolve;  // reflectivity = dissolve x 256
    bool distanceDissolve = false;
    int maxDissolve = -1;  // -1: no MaxDissolveDistance line
    std::optional<double> polygonSize;
    int particle = 0;   // Particle/LineSize digit 1-4, 0 none
    int edgeMode = -1;  // ObjPolygonEdges digit, -1 none
    int edgeGroup = 0, edgeGroupHigh = 0;
    bool edgeColor = false;
    int zscale = -1;  // PolygonEdgesZScale 0 or 1, -1 none
    bool unseenByCamera = false;
    int shadowOptions = 1;  // bit 0 receive, bit 1 cast, bit 2 set: no BSP plane
};

enum class Family { Diagonal, Mesh, Plane, SphereCylinder };

// What the preview draws for one engine object.
struct Shape {
    Kind kind = Kind::Anchor;
    Vec3 centre;
    Vec3 half;           // box half sizes (planes: 0 on the normal axis)
    Vec3 normal;         // planes
    double radius = 0;   // spheres, cylinders
    Vec3 radii;          // ellipsoids
    double cutDist = 1;  // -1 seen from inside; discs: 0 keeps the plane outside
    bool halfDisc = false;
    int bound = 0;  // corner or side word: 1..6 = min x, max x, min y, max y, min z, max z
    std::array<Vec3, 4> corners{};  // diagonal pieces
    int meshGroup = -1;             // triangles and quads: the group, with face index
    int face = -1;
};

// The scene-file values of an object that decide how it looks.
struct Material {
    double reflect = 0;  // 0..1
    double glow = 0;
    int mirrKind = 0;
    int excludeMode = 0, excludeGroup = 0, excludeAny = 0;
    bool unseen = false;
    int parentNull = -1;
    bool lightSphere = false;  // a light's flare sphere or a volume sphere
};

// One object the engine builds from an entry.
struct Built {
    Kind kind = Kind::Anchor;
    Surface surface;
    Shape shape;
    Material material;
};

// A polygon mesh: vertices and faces (a triangle repeats its third index).
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<double, 2>> uv;
    std::vector<std::array<int, 4>> faces;
};

struct MeshGroupInfo {
    Vec3 position;
    Vec3 rates;  // degrees per frame: heading, pitch, bank
    Mesh mesh;   // vertices already scaled by the half sizes
    int parentNull = -1;
};

struct LightEntry {
    std::string name;
    std::vector<Key> motion;  // h, p, b of the first key: area extents
    int parentNull = -1;
    int red = 255, green = 255, blue = 255;
    double intensity = 1.0;
    bool noDiffuse = false, noSpecular = false;
    double range = 1000;
    std::vector<EnvelopeKey> rangeKeys;   // non-empty: a range envelope
    std::vector<std::string> flareLines;  // keyword lines before ShadowType
    bool shadows = true;
    // Derived from the flare lines by the scene builder.
    bool lensFlare = false;     // a flare sphere at the end of loading
    bool volumeSphere = false;  // LensFlareFade bit 16: a sphere, no light
    double flareIntensity = 0;
    int lightIndex = -1;    // slot in the engine's light table
    int sphereObject = -1;  // its flare or volume sphere
    int parentNumber = -1;  // as the file states it
    Surface sphereSurface;  // attribute values of that sphere
};

struct NullEntry {
    std::vector<Key> path;
    bool unseenByRays = false;
    int object = -1;  // object number
};

struct ObjectEntry {
    std::string name;  // the name at column 15, without ".lwo"
    Family family = Family::Plane;
    std::vector<Key> keys;  // only spheres take more than one
    Tags tags;
    std::vector<Built> built;
    int firstObject = -1;
    int quadsBefore = 0;    // triangles and quads built before this entry
    int parentNumber = -1;  // as the file states it
    int meshGroup = -1;
    std::string polyFile;  // "Objects\<name>.txt" text for poly_ objects
};

enum class EntryType { Object, Null, Light };

struct Entry {
    EntryType type = EntryType::Object;
    int index = -1;  // into objects, nulls or lights
};

struct Scene {
    std::vector<Entry> order;
    std::vector<ObjectEntry> objects;
    std::vector<NullEntry> nulls;
    std::vector<LightEntry> lights;
    std::vector<MeshGroupInfo> meshGroups;
    std::vector<Key> camera;
    std::vector<EnvelopeKey> focus;      // FogMinDist: depth-of-field focus distance
    std::vector<EnvelopeKey> viewRange;  // FogMaxDist: view distance
    std::vector<EnvelopeKey> zoom;       // FogMinAmount: zoom / 10
    std::vector<ScenePart> parts;
    int objectCount = 0;
    int quadCount = 0;
    int lightSectionFirst = -1;  // first object of the light section
    // Every engine object in table order: its kind, attributes and shape.
    std::vector<Built> table;
};

}  // namespace scenegen
