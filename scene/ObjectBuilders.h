#pragma once
// Builders that append one object (or light) and derive from a few arguments
// every value that preselection and the ray tracer read: box, radii and their
// inverses, normals, corners, projection data. Each returns the new entry's
// index, or -1 when its table is full (nothing is written then).
//
// Degenerate input (zero radius, zero extent, zero-area polygons) still builds
// the entry, since object numbers must not shift; every inverse of a zero or
// an overflow is stored as 0, so no infinity or NaN enters the tables.

#include <cstdint>

#include "SceneState.h"

struct Point3 {
    float x, y, z;
};

struct BoxBounds {
    float MinX, MaxX, MinY, MaxY, MinZ, MaxZ;
};

struct TexExtents {
    float Tx1, Ty1, Tx2, Ty2;
};

// num / den, or 0 where that is not a finite float (den 0, overflow).
float SafeDivide(float num, float den);
inline float SafeInverse(float value) {
    return SafeDivide(1.0f, value);
}

int32_t AddSphereObject(SceneState& s, Point3 pos, Point3 cutNormal, float radius, float add,
                        int32_t kind, int32_t texture, uint8_t radioSource, uint8_t volSphere);

// ratios: per-axis ratio to the largest axis (1 for the largest); sizes: full
// box sizes.
int32_t AddEllipsoidObject(SceneState& s, Point3 pos, Point3 cutNormal, float radius, Point3 ratios,
                           float add, int32_t kind, int32_t texture, uint8_t radioSource,
                           Point3 sizes);

int32_t AddPointObject(SceneState& s, Point3 pos);

// Cylinders (kinds 5, 6, 7).
int32_t AddTypedPrimitive(SceneState& s, Point3 pos, Point3 cutNormal, float radius, float add,
                          int32_t kind, int32_t texture, uint8_t radioSource,
                          const BoxBounds& bounds, TexExtents extents);

// Axis planes and discs (kinds 2-4, 12-14).
int32_t AddBoundedPrimitive(SceneState& s, const BoxBounds& box, uint8_t twoSided,
                            const BoxBounds& secondBox, int32_t kind, int32_t texture,
                            uint8_t radioSource, Point3 normal, TexExtents extents,
                            uint8_t receiveShadow, bool half);

int32_t AddTriangleObject(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                          uint8_t receiveShadow, uint8_t radioSource, const Point3 corners[3],
                          int32_t meshId);

int32_t AddQuadObject(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                      uint8_t receiveShadow, uint8_t radioSource, const Point3 corners[4],
                      int32_t meshId);

// Diagonal plane pieces (kind 16).
int32_t AddCornerPrimitive(SceneState& s, int32_t kind, int32_t texture, uint8_t twoSided,
                           uint8_t receiveShadow, uint8_t radioSource, const Point3 corners[4]);

// color: red, green, blue on the scale where 1.0 is full intensity.
int32_t AddLight(SceneState& s, Point3 pos, Point3 color, float range, int32_t shadowFlag,
                 float rangeBoxFactor, int32_t flareMarker, float flareIntensity,
                 float flareOpacity, bool bspMode);

// Shared with the per-frame motion of polygons, which re-derives these from
// moved corners.
// Unit normal of corners 0-2 into PolyNorm (y negated) and Normal (facing).
void CalcPolygonNormal(ObjRecord& o);
// PolyEdge: the projection plane with the largest determinant and its edges.
void CalcPolygonProjection(ObjRecord& o);
// The same for a quad: CalcPolygonProjection for its triangle (0, 1, 2), and
// in PolyEdge[6..8] the third edge (corner 3 - corner 0) on the same two axes
// and 1 / determinant of its triangle (0, 2, 3).
void CalcQuadProjection(ObjRecord& o);
