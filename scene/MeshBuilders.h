#pragma once
// Mesh groups: an anchor point, a run of vertices and one triangle or quad
// object per face, turned every frame by the motion code. A group is built
// whole or not at all: each builder first checks room for every object,
// face and vertex it needs and returns -1 (building nothing) when the tables
// cannot take it; otherwise it returns the group's index.

#include <cstdint>

#include "ObjectBuilders.h"
#include "SceneState.h"

// Rotation rates (heading, pitch, bank) in degrees per unit of frame time.
struct MeshRates {
    float H, P, B;
};

int32_t BuildOctaeder(SceneState& s, Point3 pos, MeshRates rates, float w, float h, float d);
int32_t BuildCube(SceneState& s, Point3 pos, MeshRates rates, float w, float h, float d);
int32_t BuildProp(SceneState& s, Point3 pos, MeshRates rates, float w, float h, float d);
// Torus of major radius R and tube radius r in n rings of m quads.
int32_t BuildDonut(SceneState& s, Point3 pos, MeshRates rates, float R, float r, int32_t n,
                   int32_t m);

// The steps the builders (and the polygon files) are made of.
// Adds the anchor and opens the group after checking room for it.
int32_t BeginMeshGroup(SceneState& s, Point3 pos, MeshRates rates, int32_t faceCount,
                       int32_t vertexCount);
// Face `face` of the open group; indices relative to its first vertex.
void AddMeshQuad(SceneState& s, int32_t group, int32_t face, int32_t a, int32_t b, int32_t c,
                 int32_t d);
void AddMeshVertex(SceneState& s, float x, float y, float z, float u, float v);
// One triangle (equal third and fourth index) or quad object per face, with
// zero corners: the motion code places them every frame.
void AddMeshFaceObject(SceneState& s, int32_t group, int32_t face, int32_t meshId);
void EndMeshGroup(SceneState& s, int32_t group);
