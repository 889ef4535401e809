#pragma once
// The scene file's object grammar: the name at column 15 of a line picks the
// shape, the key line gives position, rotation and size, and the tag block that
// follows carries the engine's per-object attributes in LightWave keywords.

#include <cstdint>

#include "SceneLoadContext.h"
#include "SceneText.h"

// x, y, z, heading, pitch, bank, sx, sy, sz as read (y not negated).
struct KeyValues {
    float X, Y, Z, H, P, B, SX, SY, SZ;
};

KeyValues ParseKeyLine(const SceneLine& line);

// Tag order of each shape family; a tag is looked for once, in this order.
enum class TagFamily {
    Diagonal,        // parent, metamorph, dissolve, distance, PolygonSize, particle, edges, unseen
    Mesh,            // parent, metamorph, dissolve, distance, particle, PolygonSize, unseen
    Plane,           // parent, metamorph, dissolve, distance, edges, particle, PolygonSize, unseen
    SphereCylinder,  // parent, metamorph, dissolve, distance, edges, particle, PolygonSize
};

struct ObjectTags {
    int32_t Parent = -1;
    float Metamorph = 1.0f;
    float Dissolve = 0.0f;
    int32_t Reflectivity = 0;
    int32_t DistanceDissolve = 0;
    float PolygonSize = 0.0f;
    float ParticleSize = 0.0f;
    int32_t ExcludeMode = 0;
    int32_t ExcludeGroup = 0;
    uint8_t ExcludeAny = 0;
    uint8_t Unseen = 0;
    int32_t ShadowOptions = 0;  // v: the number at the first digit of the line after the block
};

// Reads the tag block starting at the current line; the reader stops on the
// shadow-options line.
ObjectTags ReadTagBlock(LineReader& reader, TagFamily family);

enum class ObjectLineResult {
    NotAnObject,   // the line names no shape
    NothingBuilt,  // a shape whose lines were read but which built nothing
    Built,
};

// Tests the current line for "addnullobject" at column 0 and the shape names
// at column 15; on a match reads the object's lines and builds it.
ObjectLineResult ReadObjectLine(SceneLoadContext& ctx);
