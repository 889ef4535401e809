/*
 * Builds meshes as groups of faces, vertices and scene objects in the shared tables of SceneState.
 * BeginMeshGroup checks room, adds the anchor and records where the group's runs start; then come
 * the faces, the vertices and one object per face, and EndMeshGroup records the ends and counts
 * the group. Just one group can be open at a time, since its index is the current MeshGroupCount
 * until it is closed. The fixed shapes pass local tables to BuildMesh, while BuildDonut computes
 * its grid and makes the same calls itself.
 */
#include "MeshBuilders.h"

#include <cmath>
#include <numbers>

namespace {

struct Face {
    int32_t a, b, c, d;
};

struct Vertex {
    float x, y, z;
};

// The common road of the built-in meshes.
int32_t BuildMesh(SceneState& s, Point3 pos, MeshRates rates, const Face* faces, int32_t faceCount,
                  const Vertex* vertices, int32_t vertexCount) {
    const int32_t g = BeginMeshGroup(s, pos, rates, faceCount, vertexCount);
    if (g < 0) return -1;
    // Faces go in before vertices: AddMeshQuad adds the current VertexCounter to each index, and
    // that is the group's first vertex only until AddMeshVertex moves it.
    for (int32_t k = 0; k < faceCount; ++k) {
        AddMeshQuad(s, g, k, faces[k].a, faces[k].b, faces[k].c, faces[k].d);
    }
    for (int32_t i = 0; i < vertexCount; ++i) {
        AddMeshVertex(s, vertices[i].x, vertices[i].y, vertices[i].z, 0, 0);
    }
    // MeshVertexCount serves as the mesh identity here: all faces share its value, and it goes up
    // by one per mesh, not per vertex.
    for (int32_t k = 0; k < faceCount; ++k) AddMeshFaceObject(s, g, k, s.MeshVertexCount);
    ++s.MeshVertexCount;
    EndMeshGroup(s, g);
    return g;
}

}  // namespace

int32_t BeginMeshGroup(SceneState& s, Point3 pos, MeshRates rates, int32_t faceCount,
                       int32_t vertexCount) {
    if (faceCount < 0 || vertexCount < 0) return -1;
    // The extra object is the anchor, so a cube with 6 faces needs 7 entries. Comparing against
    // the limit minus the request keeps the sums from overflowing.
    if (!HasObjectRoom(s, faceCount + 1) || s.MeshGroupCount >= MaxMeshGroups ||
        s.MeshFaceCount > MaxMeshFaces - faceCount ||
        s.VertexCounter > MaxMeshVertices - vertexCount) {
        return -1;
    }
    const int32_t g = s.MeshGroupCount;
    MeshGroup& group = s.MeshGroups[g];
    group = MeshGroup{};
    group.AnchorObj = AddPointObject(s, pos);
    group.BasePosX = pos.x;
    group.BasePosY = pos.y;
    group.BasePosZ = pos.z;
    group.RateH = rates.H;
    group.RateP = rates.P;
    group.RateB = rates.B;
    // Read after the anchor was added, so the group's object run starts at its first face. The
    // faces are reserved at once below, whereas vertices are counted as they are added.
    group.FirstObj = s.ObjCount;
    group.FirstFace = s.MeshFaceCount;
    group.FirstVertex = s.VertexCounter;
    s.MeshFaceCount += faceCount;
    return g;
}

void AddMeshQuad(SceneState& s, int32_t group, int32_t face, int32_t a, int32_t b, int32_t c,
                 int32_t d) {
    MeshFace& f = s.MeshFaceTable[s.MeshGroups[group].FirstFace + face];
    const int32_t base = s.VertexCounter;
    // Indices become absolute in the shared vertex table and are held in 16 bits, so base plus
    // index has to stay below 65,536.
    f.V[0] = static_cast<uint16_t>(a + base);
    f.V[1] = static_cast<uint16_t>(b + base);
    f.V[2] = static_cast<uint16_t>(c + base);
    f.V[3] = static_cast<uint16_t>(d + base);
}

void AddMeshVertex(SceneState& s, float x, float y, float z, float u, float v) {
    MeshVertex& m = s.MeshVertexTable[s.VertexCounter++];
    m = MeshVertex{};
    m.X = x;
    m.Y = y;
    m.Z = z;
    m.U = u;
    m.V = v;
}

void AddMeshFaceObject(SceneState& s, int32_t group, int32_t face, int32_t meshId) {
    const MeshFace& f = s.MeshFaceTable[s.MeshGroups[group].FirstFace + face];
    const Point3 zero[4] = {};
    if (f.V[2] == f.V[3]) {
        AddTriangleObject(s, KindTriangle, 0, 0, 0, 1, zero, meshId);
    } else {
        AddQuadObject(s, KindQuad, 0, 0, 0, 1, zero, meshId);
    }
}

void EndMeshGroup(SceneState& s, int32_t group) {
    MeshGroup& g = s.MeshGroups[group];
    g.EndVertex = s.VertexCounter;
    g.EndObj = s.ObjCount;
    ++s.MeshGroupCount;
}

int32_t BuildOctaeder(SceneState& s, Point3 pos, MeshRates rates, float w, float h, float d) {
    // The four corners at y = 0 appear twice: faces around vertex 8 use 0, 3, 4, 7 and those
    // around vertex 9 use 1, 2, 5, 6, so the halves share no vertex.
    const Vertex v[10] = {{-w, 0, -d}, {-w, 0, -d}, {w, 0, -d}, {w, 0, -d}, {-w, 0, d},
                          {-w, 0, d},  {w, 0, d},   {w, 0, d},  {0, -h, 0}, {0, h, 0}};
    const Face f[8] = {{8, 0, 3, 3}, {8, 3, 7, 7}, {8, 7, 4, 4}, {8, 4, 0, 0},
                       {9, 2, 1, 1}, {9, 6, 2, 2}, {9, 5, 6, 6}, {9, 1, 5, 5}};
    return BuildMesh(s, pos, rates, f, 8, v, 10);
}

int32_t BuildCube(SceneState& s, Point3 pos, MeshRates rates, float w, float h, float d) {
    const Vertex v[10] = {{-w, -h, -d}, {-w, h, -d}, {w, h, -d}, {w, -h, -d}, {-w, -h, d},
                          {-w, h, d},   {w, h, d},   {w, -h, d}, {0, -h, 0},  {0, h, 0}};
    const Face f[6] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {3, 2, 6, 7},
                       {4, 5, 1, 0}, {4, 0, 3, 7}, {1, 5, 6, 2}};
    return BuildMesh(s, pos, rates, f, 6, v, 10);
}

int32_t BuildProp(SceneState& s, Point3 pos, MeshRates rates, float w, float h, float d) {
    const float w10 = w / 10, d10 = d / 10;
    Vertex v[32] = {{-w, -h, -d10}, {0, -h, -d10}, {0, h, d10},   {-w, h, d10},
                    {0, h, -d10},   {w, h, -d10},  {w, -h, d10},  {0, -h, d10},
                    {-w10, h, 0},   {-w10, h, -d}, {w10, -h, -d}, {w10, -h, 0},
                    {w10, h, 0},    {w10, h, d},   {-w10, -h, d}, {-w10, -h, 0}};
    // The back faces of the blades sit 0.1 lower.
    for (int i = 0; i < 16; ++i) v[16 + i] = {v[i].x, v[i].y - 0.1f, v[i].z};
    // Each blade has a front and a back. Vertex 16 + i copies vertex i, and the back lists its
    // corners in reverse, as 19, 18, 17, 16 against 0, 1, 2, 3, which turns its normal round.
    const Face f[8] = {{0, 1, 2, 3},   {19, 18, 17, 16}, {4, 5, 6, 7},     {23, 22, 21, 20},
                       {8, 9, 10, 11}, {27, 26, 25, 24}, {12, 13, 14, 15}, {31, 30, 29, 28}};
    return BuildMesh(s, pos, rates, f, 8, v, 32);
}

int32_t BuildDonut(SceneState& s, Point3 pos, MeshRates rates, float R, float r, int32_t n,
                   int32_t m) {
    if (n < 1 || m < 1 || n > MaxObjects || m > MaxObjects) return -1;
    const int32_t count = n * m;
    const int32_t g = BeginMeshGroup(s, pos, rates, count, count);
    if (g < 0) return -1;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = (i + 1) % n;
        for (int32_t j = 0; j < m; ++j) {
            const int32_t j1 = (j + 1) % m;
            // Both directions wrap, closing ring and tube. With n = 3 and m = 4, face 7 (i = 1, j
            // = 3) joins vertices 7, 4, 8 and 11.
            AddMeshQuad(s, g, m * i + j, m * i + j, m * i + j1, m * next + j1, m * next + j);
        }
    }
    const double twoPi = 2.0 * std::numbers::pi;
    for (int32_t i = 0; i < n; ++i) {
        const double a = i * twoPi / n;
        for (int32_t j = 0; j < m; ++j) {
            const double b = j * twoPi / m;
            // Distance from the y axis: R = 10 and r = 2 give 12 on the outside and 8 on the
            // inside.
            const double rho = R + r * std::cos(b);
            AddMeshVertex(s, static_cast<float>(rho * std::cos(a)),
                          static_cast<float>(r * std::sin(b)),
                          static_cast<float>(rho * std::sin(a)), 0, 0);
        }
    }
    // Each ring is one mesh identity.
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < m; ++j) AddMeshFaceObject(s, g, m * i + j, s.MeshVertexCount);
        ++s.MeshVertexCount;
    }
    EndMeshGroup(s, g);
    return g;
}
