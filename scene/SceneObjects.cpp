/*
 * Turns one object entry of a scene file into objects in the scene's table. ReadObjectLine picks a
 * shape reader from the name line; that reader moves the shared LineReader through the key and the
 * tags, calls a builder and lets ApplyTags copy the tag values onto what was built. Lines are
 * consumed strictly in file order, so a shape that finds the table full still reads its entry to
 * the tags and leaves the reader in step for the next one. Failures are logged or counted in the
 * context and loading goes on.
 */
#include "SceneObjects.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <string>
#include <string_view>

#include "DiagonalCorners.h"
#include "MeshBuilders.h"
#include "ObjectBuilders.h"
#include "PathResolver.h"
#include "PolyObjectFile.h"
#include "SceneLog.h"

namespace {

// Shape words start at this column of the name line. For "cylinder x oben" that puts the axis
// letter at column 24 and the side word at column 26.
constexpr int kNameColumn = 15;

// A column without a digit reads as 0, so a missing option and an explicit 0 give the same result.
int32_t DigitAt(const SceneLine& line, int col) {
    const char c = line.At(col);
    return IsDigitChar(c) ? c - '0' : 0;
}

// The sum is formed in 64 bits because the parent number comes from the file and could overflow a
// 32-bit addition.
int32_t SaturatingAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

// ---- Tags: each looks at the current line once and, when it matches, takes
// its value and moves on.

bool TagParent(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("parentobject")) return false;
    // Here and in the tags below, the value column is the length of the tag word plus one blank:
    // 12 letters, so column 13.
    t.Parent = IntegerPart(ParseNumber(r.Line(), 13));
    r.ReadLine();
    return true;
}

bool TagMetamorph(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("metamorph")) return false;
    t.Metamorph = static_cast<float>(ParseNumber(r.Line(), 10));
    // This tag owns three lines; the two behind the value are passed over unread.
    r.SkipLines(3);
    return true;
}

bool TagDissolve(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("objdissolve")) return false;
    t.Dissolve = static_cast<float>(ParseNumber(r.Line(), 12));
    // The same value is kept as a fraction and in 256ths: a dissolve of 0.5 gives 128, from which
    // ApplyTags derives the complement 256 - 128.
    t.Reflectivity = IntegerPart(t.Dissolve * 256.0);
    r.ReadLine();
    return true;
}

bool TagDistanceDissolve(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("distancedissolve")) return false;
    // The value 1 stands when no distance line follows; otherwise that line's number replaces it.
    t.DistanceDissolve = 1;
    r.ReadLine();
    const SceneLine& line = r.Line();
    if (line.StartsWithNoCase("maxdissolvedistance")) {
        // At most two digits are taken: "35" gives 3 x 10 + 5 = 35, "7" gives 7, and a non-digit
        // at column 20 gives 0.
        t.DistanceDissolve = DigitAt(line, 20);
        if (IsDigitChar(line.At(21)))
            t.DistanceDissolve = t.DistanceDissolve * 10 + DigitAt(line, 21);
        r.ReadLine();
    }
    return true;
}

bool TagPolygonSize(LineReader& r, ObjectTags& t) {
    // Matched with exact case, unlike the other tags here. The value ends up in the object's Glow
    // field.
    if (!r.Line().StartsWith("PolygonSize")) return false;
    t.PolygonSize = static_cast<float>(ParseNumber(r.Line(), 12));
    r.ReadLine();
    return true;
}

bool TagParticleSize(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("particle/linesize")) return false;
    // The option digit selects a size from a fixed list that is not in rising order: 4 lies
    // between 1 and 2. A missing or other digit gives 0.
    switch (r.Line().At(18)) {
        case '1':
            t.ParticleSize = 0.01f;
            break;
        case '2':
            t.ParticleSize = 0.1f;
            break;
        case '3':
            t.ParticleSize = 0.25f;
            break;
        case '4':
            t.ParticleSize = 0.05f;
            break;
        default:
            t.ParticleSize = 0.0f;
            break;
    }
    r.ReadLine();
    return true;
}

// Once "objpolygonedges" matched, the group takes exactly three lines.
bool TagPolygonEdges(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("objpolygonedges")) return false;
    t.ExcludeMode = DigitAt(r.Line(), 16);
    r.ReadLine();
    if (r.Line().StartsWithNoCase("objedgecolor")) {
        const SceneLine& line = r.Line();
        // Both numbers are rounded to the nearest integer and packed into one group number, the
        // second in steps of 256: 10 and 3 give 10 + 768 = 778. The sum is kept in 64 bits until
        // the clamp, so large input cannot overflow.
        const int64_t a = IntegerPart(ParseNumber(line, 13) + 0.5);
        const int64_t b = IntegerPart(ParseNumber(line, SkipToken(line, 13)) + 0.5);
        t.ExcludeGroup =
            static_cast<int32_t>(std::clamp<int64_t>(a + 256 * b, INT32_MIN, INT32_MAX));
    }
    r.ReadLine();
    if (r.Line().StartsWithNoCase("polygonedgeszscale")) {
        const double zs = ParseNumber(r.Line(), 19);
        // A z scale of 0 or 1, within 0.0001, acts as a switch: it overrides the mode digit from
        // the first line with 3 and picks ExcludeAny. With another scale the digit stays in force.
        if (std::fabs(zs) <= 0.0001) {
            t.ExcludeMode = 3;
            t.ExcludeAny = 0;
        } else if (std::fabs(zs - 1.0) <= 0.0001) {
            t.ExcludeMode = 3;
            t.ExcludeAny = 1;
        }
    }
    r.ReadLine();
    return true;
}

bool TagUnseen(LineReader& r, ObjectTags& t) {
    if (!r.Line().StartsWithNoCase("unseenbycamera")) return false;
    t.Unseen = 1;
    r.ReadLine();
    return true;
}

using TagReader = bool (*)(LineReader&, ObjectTags&);

// ---- Applying the tags to the objects a shape built.

struct ShapeRole {
    bool SphereOrCylinder = false;  // spheres, ellipsoids, cylinders
    bool Mesh = false;              // mesh groups and polygon files
    // The shape readers pass -1 for the inside of a sphere or cylinder, 0 for a disc with the "i"
    // suffix, and 1 otherwise.
    float CutDist = 1.0f;
    int32_t SceneParam16c = 0;
};

// quadsBefore: the triangles and quads built before this shape; parent numbers
// count the scene's objects without them.
void ApplyTags(SceneState& s, int32_t first, int32_t end, const ObjectTags& t,
               const ShapeRole& role, int32_t quadsBefore) {
    // The option bits are independent: bit 0 sets shadow receiving, bit 1 the radio source, and
    // bit 2 takes the object out of the BSP candidates. A value of 5 therefore receives shadow, is
    // no radio source and is no candidate.
    const int32_t v = t.ShadowOptions;
    // Objects made from triangles and quads take up table slots that the file's numbering does not
    // know, so the number is shifted by them: parent 3 after 10 such pieces becomes 13. Negative
    // numbers all become -1.
    const int32_t parent = t.Parent >= 0 ? SaturatingAdd(t.Parent, quadsBefore) : -1;
    for (int32_t i = first; i < end; ++i) {
        ObjRecord& o = s.ObjTable[i];
        o.Parent = parent;
        o.Glow = t.PolygonSize;
        o.Reflect = t.Reflectivity;
        o.SurfParam0 = t.Dissolve;
        // Set here, not only for the mirrors a frame finds visible: the
        // shadow walk filters light through any coloured see-through
        // occluder, on screen or not, and a value left from whichever
        // frame last saw the object would make a frame depend on the ones
        // before it.
        o.ReflScale = o.SurfParam0 * 0.00390625f;
        o.ReflInv = 256 - o.Reflect;
        o.MirrKind = t.DistanceDissolve;
        o.BumpParam = t.ParticleSize;
        o.BumpParam2 = t.Metamorph;
        o.CutDist = role.CutDist;
        o.ReceiveShadow = static_cast<uint8_t>(v & 1);
        // Each branch leaves the other's fields as the builder set them. Planes and diagonals hand
        // the radio source bit to their builder instead, so it is not repeated here.
        if (role.SphereOrCylinder) {
            o.RadioSource = static_cast<uint8_t>((v >> 1) & 1);
        } else {
            o.BspCandidate = (v & 4) == 0 ? 1 : 0;
            o.UnseenByCamera = t.Unseen;
            o.SceneParam16c = role.SceneParam16c;
        }
        // Mesh entries have no polygon-edge tags in their tag order, so writing these fields would
        // only replace the builder's values with defaults.
        if (!role.Mesh) {
            o.ExcludeMode = t.ExcludeMode;
            o.ExcludeGroup = t.ExcludeGroup;
            o.ExcludeAny = t.ExcludeAny;
        }
    }
}

// ---- Reading the lines of one object.

// The key line is the fifth after the name line.
bool ReadKey(SceneLoadContext& ctx, KeyValues& key) {
    if (!ctx.Reader.SkipLines(5)) {
        ctx.NoteTruncated("an object");
        return false;
    }
    key = ParseKeyLine(ctx.Reader.Line());
    return true;
}

ObjectTags ReadTags(SceneLoadContext& ctx, TagFamily family) {
    // Expects the reader on the key line; the tag block starts three lines further on. A file that
    // ends within the tags is reported, but the tags read so far are returned and the object can
    // still be built.
    ctx.Reader.SkipLines(3);
    ObjectTags tags = ReadTagBlock(ctx.Reader, family);
    if (ctx.Reader.AtEnd()) ctx.NoteTruncated("an object's tags");
    return tags;
}

ObjectLineResult Outcome(SceneLoadContext& ctx, int32_t firstBefore, bool noRoom) {
    if (noRoom) ++ctx.SkippedObjects;
    // Success is judged by growth of the object count, so the caller must take firstBefore ahead
    // of building. A mesh that ran out of room halfway can count as skipped and still be reported
    // as Built.
    return ctx.S.ObjCount > firstBefore ? ObjectLineResult::Built : ObjectLineResult::NothingBuilt;
}

// ---- Shapes.

ObjectLineResult ReadNullObject(SceneLoadContext& ctx) {
    SceneState& s = ctx.S;
    LineReader& r = ctx.Reader;
    if (!r.SkipLines(4)) {
        ctx.NoteTruncated("a null object");
        return ObjectLineResult::NothingBuilt;
    }
    const int32_t before = s.ObjCount;
    const int32_t obj = AddPointObject(s, {0, 0, 0});
    if (obj >= 0) {
        // The path tables are allocated before their pointers are collected, because ReadEnvelope
        // writes the channels straight through them.
        AllocateNullPath(s, obj);
        ObjRecord& o = s.ObjTable[obj];
        const EnvelopeTables paths = {o.PathX, o.PathY, o.PathZ};
        if (ReadEnvelope(r, s, paths) != 1) ctx.Smooth(paths);
    } else {
        // The keys still have to be read past.
        const EnvelopeTables unused = {ctx.ScratchTable(0), ctx.ScratchTable(1),
                                       ctx.ScratchTable(2)};
        ReadEnvelope(r, s, unused);
    }
    if (!r.SkipLines(2)) ctx.NoteTruncated("a null object");
    // This line is optional. The reader steps over it even when no object was made, so that the
    // next entry is found at the right place.
    if (r.Line().StartsWithNoCase("unseenbyrays")) {
        if (obj >= 0) s.ObjTable[obj].UnseenByRays = 1;
        r.ReadLine();
    }
    return Outcome(ctx, before, obj < 0);
}

struct SphereName {
    // 0 for a whole sphere, 1 for " cut 433", 2 to 7 for the side words in list order. ReadSphere
    // builds nothing for a non-zero value.
    int32_t Cut = 0;
    bool Inside = false;
    float SizeFactor = 1.0f;
};

SphereName ParseSphereName(const SceneLine& line) {
    // The column right behind "sphere"; every variant is looked for here.
    constexpr int c = kNameColumn + 6;
    SphereName n;
    if (line.MatchesAt(c, " cut 433")) n.Cut = 1;
    static constexpr std::string_view sides[] = {"unten",  "oben",  "links",
                                                 "rechts", "vorne", "hinten"};
    // "sphereobeni" matches the second word, so Cut becomes 3, and the letter behind it sets
    // Inside.
    for (int i = 0; i < 6; ++i) {
        if (line.MatchesAt(c, sides[i])) {
            n.Cut = i + 2;
            if (line.At(c + static_cast<int>(sides[i].size())) == 'i') n.Inside = true;
        }
    }
    if (line.At(c) == 'i') n.Inside = true;
    // The factor scales the radius of a true sphere: "sphere50" with a key size of 2 gives 2 / 2 x
    // 50 = 50. The ellipsoid branch does not use it.
    if (line.MatchesAt(c, "50")) n.SizeFactor = 50;
    if (line.MatchesAt(c, "100")) n.SizeFactor = 100;
    if (line.MatchesAt(c, "150")) n.SizeFactor = 150;
    return n;
}

ObjectLineResult ReadSphere(SceneLoadContext& ctx, const SphereName& name) {
    SceneState& s = ctx.S;
    LineReader& r = ctx.Reader;
    if (!r.SkipLines(4)) {
        ctx.NoteTruncated("a sphere");
        return ObjectLineResult::NothingBuilt;
    }
    // Spheres read their own key list instead of using ReadKey, since the number of keys varies. A
    // count of 0 or less skips the loop and leaves haveKey false.
    const int32_t n = IntegerPart(NumberAfterBlanks(r.Line(), 0));
    KeyValues key{};
    bool haveKey = false;
    // Each key takes two lines, so a count of 3 moves the reader on by six. Only the first key is
    // parsed, which leaves the sphere at its starting position.
    for (int32_t k = 0; k < n; ++k) {
        if (!r.ReadLine()) break;
        if (!haveKey) key = ParseKeyLine(r.Line());
        haveKey = true;
        if (!r.ReadLine()) break;
    }
    if (r.AtEnd()) {
        ctx.NoteTruncated("a sphere");
        return ObjectLineResult::NothingBuilt;
    }
    r.SkipLines(2);
    const ObjectTags tags = ReadTagBlock(r, TagFamily::SphereCylinder);
    if (r.AtEnd()) ctx.NoteTruncated("a sphere's tags");
    // Tested after the tags have been read, so an entry that builds nothing is still passed over
    // completely.
    if (name.Cut != 0 || !haveKey) return ObjectLineResult::NothingBuilt;

    const int32_t before = s.ObjCount;
    const Point3 pos{key.X, key.Y, key.Z};
    int32_t obj;
    // The comparison is exact: the slightest difference between the three sizes makes an
    // ellipsoid.
    if (key.SX == key.SY && key.SY == key.SZ) {
        obj = AddSphereObject(s, pos, {0, 0, 0}, key.SX / 2 * name.SizeFactor, 0, KindSphere, 5, 1,
                              1);
    } else {
        // The radius comes from the largest size, whose ratio is 1; each other axis gets its
        // square divided by the sum of all three squares. Sizes 4, 2, 2 give radius 2, sum 24 and
        // ratios 1, 4/24 and 4/24.
        const float m = std::max({key.SX, key.SY, key.SZ});
        const float sum = key.SX * key.SX + key.SY * key.SY + key.SZ * key.SZ;
        auto ratio = [&](float a) { return a == m ? 1.0f : SafeDivide(a * a, sum); };
        obj = AddEllipsoidObject(s, pos, {0, 0, 0}, m / 2,
                                 {ratio(key.SX), ratio(key.SY), ratio(key.SZ)}, 0, KindEllipsoid, 5,
                                 1, {key.SX, key.SY, key.SZ});
    }
    if (obj >= 0) {
        ShapeRole role;
        role.SphereOrCylinder = true;
        role.CutDist = name.Inside ? -1.0f : 1.0f;
        // The current quad count will do for the parent shift, because this shape adds no
        // triangles or quads of its own.
        ApplyTags(s, obj, obj + 1, tags, role, s.QuadCount);
    }
    return Outcome(ctx, before, obj < 0);
}

enum class BoundField { None, MinX, MaxX, MinY, MaxY, MinZ, MaxZ };

// A side or corner word moves one bound of the box to the key's centre.
void ApplyBound(ObjRecord& o, BoundField field, const KeyValues& key) {
    // Moving one bound to the centre halves the box: with X = 10 and a size of 4 it spans 8 to 12,
    // and "links" raises MinX to 10, leaving 10 to 12. The height bounds take the negated key Y,
    // matching the world Y the boxes are built with.
    switch (field) {
        case BoundField::MinX:
            o.MinX = key.X;
            break;
        case BoundField::MaxX:
            o.MaxX = key.X;
            break;
        case BoundField::MinY:
            o.MinY = -key.Y;
            break;
        case BoundField::MaxY:
            o.MaxY = -key.Y;
            break;
        case BoundField::MinZ:
            o.MinZ = key.Z;
            break;
        case BoundField::MaxZ:
            o.MaxZ = key.Z;
            break;
        case BoundField::None:
            break;
    }
}

struct SideWord {
    std::string_view Word;
    BoundField Bound;
    bool AcceptsInside;  // " i" behind the word
};

struct CylinderAxis {
    char Letter;
    int32_t Kind;
    // Unused places hold an empty word, which ReadCylinder skips. A word with bound None moves
    // nothing and serves just to find the " i" behind it.
    SideWord Sides[6];
};

// Side words per axis, with the names that take " i" behind them.
constexpr CylinderAxis kCylinderAxes[] = {
    {'y',
     KindCylinderY,
     {{"links", BoundField::MinX, true},
      {"rechts", BoundField::MaxX, true},
      {"vorne", BoundField::MaxZ, true},
      {"hinten", BoundField::MinZ, true},
      {},
      {}}},
    {'x',
     KindCylinderX,
     {{"unten", BoundField::MaxY, true},
      {"oben", BoundField::MinY, true},
      {"vorne", BoundField::MaxZ, true},
      {"hinten", BoundField::MinZ, true},
      {},
      {}}},
    {'z',
     KindCylinderZ,
     {{"unten", BoundField::MaxY, true},
      {"oben", BoundField::MinY, true},
      {"links", BoundField::MinX, false},
      {"rechts", BoundField::MaxX, false},
      {"vorne", BoundField::None, true},
      {"hinten", BoundField::None, true}}},
};

ObjectLineResult ReadCylinder(SceneLoadContext& ctx, const CylinderAxis& axis,
                              const SceneLine& name) {
    SceneState& s = ctx.S;
    constexpr int sideColumn = kNameColumn + 11;  // after "cylinder x "
    BoundField bound = BoundField::None;
    // An "i" directly after the axis counts when no side word follows. A matching side word
    // decides anew: "cylinder x oben i" has its blank at column 30 and its "i" at column 31.
    bool inside = name.At(sideColumn) == 'i';
    for (const SideWord& side : axis.Sides) {
        if (side.Word.empty() || !name.MatchesAt(sideColumn, side.Word)) continue;
        bound = side.Bound;
        const int after = sideColumn + static_cast<int>(side.Word.size());
        inside = side.AcceptsInside && name.At(after) == ' ' && name.At(after + 1) == 'i';
    }

    KeyValues key;
    if (!ReadKey(ctx, key)) return ObjectLineResult::NothingBuilt;
    const float hx = key.SX / 2, hz = key.SZ / 2;
    const float worldY = -key.Y;
    Point3 pos{key.X, key.Y, key.Z};
    // For cylinders along x or z the circle stands upright, so its radius comes from the height. A
    // size of 19 gives radius 9.5 and, with the factor below, a box reach of 10, a little more
    // than the circle needs.
    float radius = key.SY / 2;
    // The x and z cylinders' boxes reach 10/19 of the size above and below.
    float hy = static_cast<float>(key.SY * 0.5263157894736842);
    // An upright cylinder has its circle in the x-z plane: the radius comes from the width, and
    // the box reaches exactly half the height up and down.
    if (axis.Kind == KindCylinderY) {
        pos.y = worldY;
        radius = key.SX / 2;
        hy = key.SY / 2;
    }
    const BoxBounds box{key.X - hx, key.X + hx, worldY - hy, worldY + hy, key.Z - hz, key.Z + hz};
    const int32_t before = s.ObjCount;
    const int32_t obj =
        AddTypedPrimitive(s, pos, {0, 0, 0}, radius, 0, axis.Kind, 5, 1, box, {0, 0, 128, 128});
    // Has to follow the builder, which receives the full box; the side word then cuts it down.
    if (obj >= 0) ApplyBound(s.ObjTable[obj], bound, key);

    // Read even when the table was full, to bring the reader past the entry.
    const ObjectTags tags = ReadTags(ctx, TagFamily::SphereCylinder);
    if (obj >= 0) {
        ShapeRole role;
        role.SphereOrCylinder = true;
        role.CutDist = inside ? -1.0f : 1.0f;
        ApplyTags(s, obj, obj + 1, tags, role, s.QuadCount);
    }
    return Outcome(ctx, before, obj < 0);
}

struct PlaneWord {
    std::string_view Word;
    // DiscKind replaces Kind when the name has the "c" suffix; the normal is the same for both.
    int32_t Kind, DiscKind;
    Point3 Normal;
    // Also the row of kCornerWords that holds the words allowed for this plane.
    int Family;  // 0 floor and ceiling, 1 walls normal to x, 2 walls normal to z
};

// Opposite sides share their kinds and differ in the sign of the normal. No word is the beginning
// of another, so the order of the rows does not affect which one matches.
constexpr PlaneWord kPlaneWords[] = {
    {"unten", KindPlaneY, KindDiscY, {0, 1, 0}, 0},
    {"oben", KindPlaneY, KindDiscY, {0, -1, 0}, 0},
    {"links", KindPlaneX, KindDiscX, {1, 0, 0}, 1},
    {"rechts", KindPlaneX, KindDiscX, {-1, 0, 0}, 1},
    {"vorne", KindPlaneZ, KindDiscZ, {0, 0, -1}, 2},
    {"hinten", KindPlaneZ, KindDiscZ, {0, 0, 1}, 2},
};

// Indexed by PlaneWord::Family. Each row names the four directions lying within the plane, never
// the one along its normal. Floor and ceiling words carry a leading blank, as in "untenc links",
// while walls join them directly, as in "linkscoben".
constexpr SideWord kCornerWords[3][4] = {
    {{" links", BoundField::MinX, true},
     {" rechts", BoundField::MaxX, true},
     {" vorne", BoundField::MaxZ, true},
     {" hinten", BoundField::MinZ, true}},
    {{"unten", BoundField::MaxY, true},
     {"oben", BoundField::MinY, true},
     {"vorne", BoundField::MaxZ, true},
     {"hinten", BoundField::MinZ, true}},
    {{"unten", BoundField::MaxY, true},
     {"oben", BoundField::MinY, true},
     {"links", BoundField::MinX, true},
     {"rechts", BoundField::MaxX, true}},
};

struct PlaneSuffix {
    uint8_t TwoSided = 0;
    bool Disc = false;
    float CutDist = 1.0f;
    bool Half = false;
    // Divides the key size to give the half extents of the second box: 4 makes it half as wide as
    // the first, 8/3 three quarters.
    float Divisor = 4.0f;
    int32_t SceneParam16c = 0;
    BoundField Corner = BoundField::None;
};

// The letter right behind the plane word selects the variant: "b" is two-sided, "c" a disc,
// anything else leaves the defaults. For "untenc linksih" the disc flag is set at column 20, the
// corner word moves q from 21 to 27, "i" sets CutDist to 0 and "h" sets Half.
PlaneSuffix ParsePlaneSuffix(const SceneLine& name, const PlaneWord& word) {
    PlaneSuffix p;
    const int at = kNameColumn + static_cast<int>(word.Word.size());
    if (name.At(at) == 'b') {
        p.TwoSided = 1;
        if (name.At(at + 1) == '2') p.Divisor = 8.0f / 3.0f;
    } else if (name.At(at) == 'c') {
        p.Disc = true;
        int q = at + 1;
        // The position is not advanced past the "2", so neither a corner word nor an "i" is
        // recognised behind it.
        if (word.Family == 0 && name.At(q) == '2') p.SceneParam16c = 1;
        for (const SideWord& corner : kCornerWords[word.Family]) {
            if (name.MatchesAt(q, corner.Word)) {
                p.Corner = corner.Bound;
                q += static_cast<int>(corner.Word.size());
                break;
            }
        }
        if (name.At(q) == 'i') {
            p.CutDist = 0.0f;
            if (name.At(q + 1) == 'h') p.Half = true;
        }
    }
    return p;
}

ObjectLineResult ReadPlane(SceneLoadContext& ctx, const PlaneWord& word, const SceneLine& name) {
    SceneState& s = ctx.S;
    const PlaneSuffix suffix = ParsePlaneSuffix(name, word);
    // Stored before the key is read, so it holds even for a plane that is not built. A later
    // volume64 entry takes its sidedness from here, which makes the order of entries in the file
    // matter.
    ctx.LastPlaneTwoSided = suffix.TwoSided;
    KeyValues key;
    if (!ReadKey(ctx, key)) return ObjectLineResult::NothingBuilt;
    // The tags come before building here because the builder takes two of the shadow option bits
    // as arguments.
    const ObjectTags tags = ReadTags(ctx, TagFamily::Plane);
    const int32_t v = tags.ShadowOptions;

    const float y = -key.Y;
    const float hx = key.SX / 2, hy = key.SY / 2, hz = key.SZ / 2;
    // With a size of 8 and divisor 4 the second box reaches 2 to each side where the first reaches
    // 4; with 8/3 it reaches 3.
    const float dx = key.SX / suffix.Divisor, dy = key.SY / suffix.Divisor,
                dz = key.SZ / suffix.Divisor;
    // Floors and ceilings have no height: both y bounds are the plane's own y. Walls keep their
    // extent on all three axes.
    const bool floor = word.Family == 0;
    const BoxBounds box{key.X - hx,         key.X + hx, floor ? y : y - hy,
                        floor ? y : y + hy, key.Z - hz, key.Z + hz};
    const BoxBounds second{key.X - dx,         key.X + dx, floor ? y : y - dy,
                           floor ? y : y + dy, key.Z - dz, key.Z + dz};
    const int32_t before = s.ObjCount;
    const int32_t obj = AddBoundedPrimitive(
        s, box, suffix.TwoSided, second, suffix.Disc ? word.DiscKind : word.Kind, 5,
        static_cast<uint8_t>((v >> 1) & 1), word.Normal, {0, 0, 128, 128},
        static_cast<uint8_t>(v & 1), suffix.Half);
    if (obj >= 0) {
        ApplyBound(s.ObjTable[obj], suffix.Corner, key);
        ShapeRole role;
        role.CutDist = suffix.CutDist;
        role.SceneParam16c = suffix.SceneParam16c;
        ApplyTags(s, obj, obj + 1, tags, role, s.QuadCount);
    }
    return Outcome(ctx, before, obj < 0);
}

// Builds six stacks of 64 parallel slices through one box, two opposite stacks per axis, and gives
// all 384 objects the same tags.
ObjectLineResult ReadVolume64(SceneLoadContext& ctx) {
    SceneState& s = ctx.S;
    KeyValues key;
    if (!ReadKey(ctx, key)) return ObjectLineResult::NothingBuilt;
    const ObjectTags tags = ReadTags(ctx, TagFamily::Plane);
    constexpr int kSlices = 64, kStacks = 6;
    const int32_t before = s.ObjCount;
    // Room is checked for the whole set in advance, so the volume is built completely or not at
    // all. The check follows the tags to keep the reader in step.
    if (!HasObjectRoom(s, kSlices * kStacks)) return Outcome(ctx, before, true);

    const int32_t v = tags.ShadowOptions;
    const float y = -key.Y;
    const BoxBounds keyBox{key.X - key.SX / 2, key.X + key.SX / 2, y - key.SY / 2,
                           y + key.SY / 2,     key.Z - key.SZ / 2, key.Z + key.SZ / 2};
    struct Stack {
        int32_t Kind;
        Point3 Normal;
        bool Reverse;
    };
    constexpr Stack stacks[kStacks] = {
        {KindPlaneZ, {0, 0, -1}, false}, {KindPlaneZ, {0, 0, 1}, true},
        {KindPlaneY, {0, 1, 0}, false},  {KindPlaneY, {0, -1, 0}, true},
        {KindPlaneX, {-1, 0, 0}, false}, {KindPlaneX, {1, 0, 0}, true}};
    // A forward stack runs from the lower face upwards and stops one step short of the upper face;
    // a reversed one starts at the upper face and stops one step short of the lower. For X = 0 and
    // a size of 64 these are -32 to 31 and 32 to -31.
    for (const Stack& stack : stacks) {
        const int32_t first = s.ObjCount;
        for (int k = 0; k < kSlices; ++k) {
            const int step = stack.Reverse ? kSlices - k : k;
            BoxBounds slice = keyBox;
            if (stack.Kind == KindPlaneZ) {
                slice.MinZ = slice.MaxZ = key.Z - key.SZ / 2 + step * key.SZ / kSlices;
            } else if (stack.Kind == KindPlaneY) {
                slice.MinY = slice.MaxY = y - key.SY / 2 + step * key.SY / kSlices;
            } else {
                slice.MinX = slice.MaxX = key.X - key.SX / 2 + step * key.SX / kSlices;
            }
            AddBoundedPrimitive(s, slice, ctx.LastPlaneTwoSided, slice, stack.Kind, 5,
                                static_cast<uint8_t>((v >> 1) & 1), stack.Normal, {0, 0, 64, 64},
                                static_cast<uint8_t>(v & 1), false);
        }
        // The first slice of each stack carries the size of its group; the room check above
        // ensures that this slot is in use.
        s.ObjTable[first].GroupSize = kSlices;
    }
    ApplyTags(s, before, s.ObjCount, tags, ShapeRole{}, s.QuadCount);
    return Outcome(ctx, before, false);
}

ObjectLineResult ReadDiagonal(SceneLoadContext& ctx, const SceneLine& name) {
    SceneState& s = ctx.S;
    // Stays -1 for an unknown code. The entry is still read to its tags before it is given up, so
    // the reader is not left in the middle of it.
    int code = -1;
    for (int i = 0; i < 12; ++i) {
        if (name.MatchesAtNoCase(kNameColumn + 5, kDiagonalCodes[i])) code = i;
    }
    KeyValues key;
    if (!ReadKey(ctx, key)) return ObjectLineResult::NothingBuilt;
    const ObjectTags tags = ReadTags(ctx, TagFamily::Diagonal);
    if (code < 0) return ObjectLineResult::NothingBuilt;

    const float xs[2] = {key.X - key.SX / 2, key.X + key.SX / 2};
    const float ys[2] = {key.Y - key.SY / 2, key.Y + key.SY / 2};
    const float zs[2] = {key.Z - key.SZ / 2, key.Z + key.SZ / 2};
    Point3 corners[4];
    // Each corner is described by three selectors, where 0 takes the lower and 1 the upper bound
    // of an axis: {0, 1, 0} gives xs[0], ys[1], zs[0].
    for (int k = 0; k < 4; ++k) {
        const uint8_t* sel = kDiagonalCorners[code][k];
        corners[k] = {xs[sel[0]], ys[sel[1]], zs[sel[2]]};
    }
    const int32_t before = s.ObjCount;
    const int32_t obj = AddCornerPrimitive(
        s, KindDiagonal, 7, 0, 0, static_cast<uint8_t>((tags.ShadowOptions >> 1) & 1), corners);
    if (obj >= 0) {
        // The walls' texture extents: the scale per axis is then 128 texels
        // over the box (UpdateObjectDerived), where extents of 0 would map
        // the whole piece onto one texel.
        ObjRecord& o = s.ObjTable[obj];
        o.Tx1 = o.Ty1 = 0.0f;
        o.Tx2 = o.Ty2 = 128.0f;
        ApplyTags(s, obj, obj + 1, tags, ShapeRole{}, s.QuadCount);
    }
    return Outcome(ctx, before, obj < 0);
}

enum class MeshShape { Donut, Octaeder, Prop, Cube };

// The four mesh shapes share one entry layout and differ in the builder called. The key's H, P and
// B go in as rates, and the sizes are halved to reach from the centre; the donut uses the width
// and height and ignores the depth.
ObjectLineResult ReadMesh(SceneLoadContext& ctx, MeshShape shape) {
    SceneState& s = ctx.S;
    KeyValues key;
    if (!ReadKey(ctx, key)) return ObjectLineResult::NothingBuilt;
    const ObjectTags tags = ReadTags(ctx, TagFamily::Mesh);
    const Point3 pos{key.X, key.Y, key.Z};
    const MeshRates rates{key.H, key.P, key.B};
    const float w = key.SX / 2, h = key.SY / 2, d = key.SZ / 2;
    const int32_t before = s.ObjCount;
    // Must be taken before building, as the builder's own pieces raise QuadCount and would shift
    // the parent number too far.
    const int32_t quadsBefore = s.QuadCount;
    int32_t g = -1;
    switch (shape) {
        case MeshShape::Donut:
            g = BuildDonut(s, pos, rates, key.SX / 2, key.SY / 4, 8, 8);
            break;
        case MeshShape::Octaeder:
            g = BuildOctaeder(s, pos, rates, w, h, d);
            break;
        case MeshShape::Prop:
            g = BuildProp(s, pos, rates, w, h, d);
            break;
        case MeshShape::Cube:
            g = BuildCube(s, pos, rates, w, h, d);
            break;
    }
    // A negative group means that nothing can be tagged, and Outcome then counts the entry as
    // skipped. Otherwise the tags go to the objects from FirstObj up to, but not including,
    // EndObj.
    if (g >= 0) {
        ShapeRole role;
        role.Mesh = true;
        ApplyTags(s, s.MeshGroups[g].FirstObj, s.MeshGroups[g].EndObj, tags, role, quadsBefore);
    }
    return Outcome(ctx, before, g < 0);
}

ObjectLineResult ReadPolyShape(SceneLoadContext& ctx, const SceneLine& name) {
    SceneState& s = ctx.S;
    // The caller has matched "poly_" at this column, so the line is long enough for substr. The
    // prefix stays part of the name.
    const std::string objectName(name.Text().substr(kNameColumn));
    KeyValues key;
    if (!ReadKey(ctx, key)) return ObjectLineResult::NothingBuilt;
    // Key and tags are read before the name is checked, so a refused or missing file costs just
    // this object and not the reader's position.
    const ObjectTags tags = ReadTags(ctx, TagFamily::Mesh);

    const auto path = PolyObjectPath(objectName);
    if (!path) {
        LogSceneError("polygon object name \"%s\" refused: it must name a file in Objects\\",
                      objectName.c_str());
        return ObjectLineResult::NothingBuilt;
    }
    std::string reason;
    std::ifstream file = tnfs::OpenIn(*path, std::ios::binary, reason);
    if (!file.is_open()) {
        // The existence test runs after the failed open and serves only to choose the message: a
        // file that cannot be opened is told apart from one that is not there.
        if (tnfs::Exists(*path)) {
            LogSceneError("polygon file %s cannot be opened (%s); object not built", path->c_str(),
                          reason.c_str());
        } else {
            LogSceneError("polygon file %s not found; object not built", path->c_str());
        }
        return ObjectLineResult::NothingBuilt;
    }
    const int32_t before = s.ObjCount;
    const int32_t quadsBefore = s.QuadCount;
    const PolyLoadResult result = LoadPolyObject(s, {key.X, key.Y, key.Z}, {key.H, key.P, key.B},
                                                 {key.SX / 2, key.SY / 2, key.SZ / 2}, file, *path);
    if (result.Group >= 0) {
        ShapeRole role;
        role.Mesh = true;
        ApplyTags(s, s.MeshGroups[result.Group].FirstObj, s.MeshGroups[result.Group].EndObj, tags,
                  role, quadsBefore);
    }
    // NoRoom is reported apart from the group, so a file that fails to load for another reason
    // does not count as a skipped object.
    return Outcome(ctx, before, result.NoRoom);
}

}  // namespace

// Nine numbers fill the key in the order in which KeyValues declares its fields. They are parsed
// as doubles and narrowed to float.
KeyValues ParseKeyLine(const SceneLine& line) {
    double v[9];
    ParseNumbers(line, v, 9);
    return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
            static_cast<float>(v[3]), static_cast<float>(v[4]), static_cast<float>(v[5]),
            static_cast<float>(v[6]), static_cast<float>(v[7]), static_cast<float>(v[8])};
}

// Tries each tag reader of the family once, in a fixed order. A reader that does not match
// consumes nothing and leaves its default, so tags may be absent, but one that comes later in the
// file than its place in the order allows is not picked up. Whichever line the reader stops on
// supplies the shadow options.
ObjectTags ReadTagBlock(LineReader& reader, TagFamily family) {
    static constexpr TagReader kDiagonal[] = {TagParent,           TagMetamorph,   TagDissolve,
                                              TagDistanceDissolve, TagPolygonSize, TagParticleSize,
                                              TagPolygonEdges,     TagUnseen};
    // Has no polygon-edge reader, in line with ApplyTags, which leaves the exclusion fields of
    // mesh objects alone.
    static constexpr TagReader kMesh[] = {
        TagParent,       TagMetamorph,   TagDissolve, TagDistanceDissolve,
        TagParticleSize, TagPolygonSize, TagUnseen};
    // The families differ in order as well as content: planes expect the polygon edges before the
    // particle size, diagonals after the polygon size and the particle size.
    static constexpr TagReader kPlane[] = {TagParent,           TagMetamorph,    TagDissolve,
                                           TagDistanceDissolve, TagPolygonEdges, TagParticleSize,
                                           TagPolygonSize,      TagUnseen};
    static constexpr TagReader kSphereCylinder[] = {
        TagParent,       TagMetamorph,    TagDissolve,   TagDistanceDissolve,
        TagPolygonEdges, TagParticleSize, TagPolygonSize};
    std::span<const TagReader> order;
    switch (family) {
        case TagFamily::Diagonal:
            order = kDiagonal;
            break;
        case TagFamily::Mesh:
            order = kMesh;
            break;
        case TagFamily::Plane:
            order = kPlane;
            break;
        case TagFamily::SphereCylinder:
            order = kSphereCylinder;
            break;
    }
    ObjectTags tags;
    for (TagReader tag : order) tag(reader, tags);
    // Must come last, since it reads the line left over once the optional tags are consumed. That
    // line itself is not passed.
    tags.ShadowOptions = IntegerPart(NumberAtFirstDigit(reader.Line()));
    return tags;
}

// Expects the reader on the name line. With NotAnObject the reader has not moved, so the caller
// can still try the line as something else; the other results mean that the entry's lines have
// been at least partly consumed.
ObjectLineResult ReadObjectLine(SceneLoadContext& ctx) {
    // The sections read on, so work from a copy of the name line.
    const SceneLine name = ctx.Reader.Line();
    if (name.StartsWithNoCase("addnullobject")) return ReadNullObject(ctx);

    const int c = kNameColumn;
    // The shape words are compared at one fixed column and none begins another, so the order of
    // these tests is free. Text behind a word is left to the shape reader.
    if (name.MatchesAt(c, "diag")) return ReadDiagonal(ctx, name);
    if (name.MatchesAt(c, "donut")) return ReadMesh(ctx, MeshShape::Donut);
    if (name.MatchesAt(c, "octaeder")) return ReadMesh(ctx, MeshShape::Octaeder);
    if (name.MatchesAt(c, "prop")) return ReadMesh(ctx, MeshShape::Prop);
    if (name.MatchesAt(c, "cube")) return ReadMesh(ctx, MeshShape::Cube);
    if (name.MatchesAt(c, "poly_")) return ReadPolyShape(ctx, name);
    if (name.MatchesAt(c, "volume64")) return ReadVolume64(ctx);
    for (const PlaneWord& word : kPlaneWords) {
        if (name.MatchesAt(c, word.Word)) return ReadPlane(ctx, word, name);
    }
    if (name.MatchesAt(c, "sphere") || name.MatchesAt(c, "Sphere")) {
        return ReadSphere(ctx, ParseSphereName(name));
    }
    // Needs the blank and a known axis letter: "cylinder y" is accepted, while a name with another
    // letter falls through to NotAnObject.
    if (name.MatchesAt(c, "cylinder") && name.At(c + 8) == ' ') {
        for (const CylinderAxis& axis : kCylinderAxes) {
            if (name.At(c + 9) == axis.Letter) return ReadCylinder(ctx, axis, name);
        }
    }
    return ObjectLineResult::NotAnObject;
}
