/*
 * Puts the scene tables back to zero and handles the path buffers of the null objects.
 * NullPathStore owns each buffer while the object record holds plain pointers into it, so both are
 * changed together here.
 */
#include "SceneState.h"

#include <cstring>
#include <type_traits>

SceneState Scene;

namespace {

template <typename T>
void Clear(T& value) {
    // Zeroing raw bytes would destroy an owning member such as a unique_ptr without freeing it, so
    // such types fail to compile.
    static_assert(std::is_trivially_copyable_v<T>);
    std::memset(&value, 0, sizeof value);
}

}  // namespace

void FreeObjectPaths(SceneState& s) {
    for (int32_t i = 0; i < MaxObjects; ++i) {
        s.NullPathStore[i].reset();
        s.ObjTable[i].PathX = s.ObjTable[i].PathY = s.ObjTable[i].PathZ = nullptr;
    }
}

void ResetSceneTables(SceneState& s) {
    // NullPathStore cannot go through Clear, so its buffers are released here.
    FreeObjectPaths(s);
    Clear(s.ObjTable);
    Clear(s.ObjCount);
    Clear(s.LightTable);
    Clear(s.LightCount);
    Clear(s.LightMovedFlag);
    Clear(s.LightRangeChangedFlag);
    Clear(s.ObjVisible);
    Clear(s.ObjVisibleBase);
    Clear(s.ObjShaChanged);
    Clear(s.ObjShaPairStamp);
    Clear(s.ShaPairStamp);
    Clear(s.LAttrFirstObj);
    Clear(s.MeshGroups);
    Clear(s.MeshGroupCount);
    Clear(s.MeshFaceTable);
    Clear(s.MeshFaceCount);
    Clear(s.MeshVertexTable);
    Clear(s.VertexCounter);
    Clear(s.MeshVertexCount);
    Clear(s.QuadCount);
    Clear(s.SceneBounds);
    Clear(s.CameraPath);
    Clear(s.ZoomTable);
    Clear(s.SmoothWindowTable);
    Clear(s.FrameShiftTable);
}

void ResetSceneState(SceneState& s) {
    ResetSceneTables(s);
    Clear(s.FocusTable);
    Clear(s.ViewRangeTable);
}

float* AllocateNullPath(SceneState& s, int32_t obj) {
    auto& store = s.NullPathStore[obj];
    // The array starts zeroed: 30000 floats, with y from 10000 and z from 20000. Assigning frees
    // any earlier buffer of this object.
    store = std::make_unique<float[]>(3 * static_cast<size_t>(MaxFrames));
    ObjRecord& o = s.ObjTable[obj];
    o.PathX = store.get();
    o.PathY = o.PathX + MaxFrames;
    o.PathZ = o.PathY + MaxFrames;
    return o.PathX;
}
