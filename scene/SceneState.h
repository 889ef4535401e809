#pragma once
// All scene tables of one run in one place: the engine keeps one global
// instance (`Scene`), tests make their own. Zero is the state at program start.

#include <cstdint>
#include <memory>

#include "SceneTables.h"

struct SceneState {
    ObjRecord ObjTable[MaxObjects];
    int32_t ObjCount;
    LightRecord LightTable[MaxLights];
    int32_t LightCount;

    // Per-light and per-object values kept beside the tables: set by the loader,
    // rewritten by motion and the shadow tables every frame.
    uint8_t LightMovedFlag[MaxLights];
    uint8_t LightRangeChangedFlag[MaxLights];
    uint8_t ObjVisible[MaxObjects];
    uint8_t ObjVisibleBase[MaxObjects];
    uint8_t ObjShaChanged[MaxObjects];
    int32_t ObjShaPairStamp[MaxObjects];
    int32_t ShaPairStamp;
    // First object of the light section (where the light-section attribute files begin).
    int32_t LAttrFirstObj;

    MeshGroup MeshGroups[MaxMeshGroups];
    int32_t MeshGroupCount;
    MeshFace MeshFaceTable[MaxMeshFaces];
    int32_t MeshFaceCount;
    MeshVertex MeshVertexTable[MaxMeshVertices];
    int32_t VertexCounter;    // next free entry of MeshVertexTable
    int32_t MeshVertexCount;  // mesh identity handed to the faces as MeshId
    int32_t QuadCount;        // triangles and quads built so far
    float SceneBounds[6];     // min x, max x, min y, max y, min z, max z of the bounded primitives

    CameraPathTables CameraPath;
    float ZoomTable[MaxFrames];
    float FocusTable[MaxFrames];
    float ViewRangeTable[MaxFrames];
    int32_t SmoothWindowTable[MaxFrames];
    int32_t FrameShiftTable[MaxFrames];

    // Storage behind ObjRecord.PathX/PathY/PathZ: 3 x MaxFrames floats per null.
    std::unique_ptr<float[]> NullPathStore[MaxObjects];
};

// The engine's scene.
extern SceneState Scene;

// Back to the state at program start, path buffers released.
void ResetSceneState(SceneState& s);

// Everything but FocusTable and ViewRangeTable, which the view set-up fills
// with the configured distance before the scene is loaded.
void ResetSceneTables(SceneState& s);

// Gives object `obj` its three zeroed per-frame path tables; returns PathX.
float* AllocateNullPath(SceneState& s, int32_t obj);

// Releases every path buffer and clears the pointers (end of the run).
void FreeObjectPaths(SceneState& s);

// Room for `count` more objects.
inline bool HasObjectRoom(const SceneState& s, int32_t count) {
    return count >= 0 && s.ObjCount <= MaxObjects - count;
}
