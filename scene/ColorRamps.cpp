/*
 * Creates the shared buffers of procedural spaces and colour ramps and connects spheres to them.
 * Setup releases the old buffers, allocates new ones, fills the ramps from the preset keys, warms
 * the spaces up and then hands out pointers. Procedural owns the buffers and the objects only
 * borrow them, so freeing clears the objects' pointers as well. The objects' current textures must
 * be set before setup, since the texture width decides which spheres take part.
 */
#include "ColorRamps.h"

#include "MemoryManager.h"
#include "Random.h"
#include "SceneLog.h"
#include "TextureTable.h"

// clang-format off
const std::array<RampKeys, ColorRampPresetCount> ColorRampPresets = {{
    // 0
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0.1f, 0.1f, 0.1f}, {0, 0, 0}, {0.3f, 0.05f, 0}, {0.2f, 0.2f, 0}, {0.2f, 0.1f, 0},
      {0.15f, 0.05f, 0.02f}, {0.1f, 0.02f, 0.04f}, {0.05f, 0.01f, 0.06f}, {0.02f, 0, 0.08f},
      {0.01f, 0, 0.1f}}},
    // 1
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0.15f, 0, 0}, {0.7f, 0.56f, 0}, {0, 0.1f, 0.2f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    // 2
    {{{0.01f, 0.01f, 0.01f}, {0.01f, 0.02f, 0.02f}, {0.03f, 0.05f, 0.05f},
      {0.02f, 0.03f, 0.03f}, {0.02f, 0.04f, 0.04f}, {0.02f, 0.03f, 0.03f},
      {0.02f, 0.02f, 0.02f}, {0.01f, 0.01f, 0.01f}, {0.02f, 0.03f, 0.03f},
      {0.01f, 0.02f, 0.02f}, {0.03f, 0.05f, 0.05f}, {0.01f, 0.01f, 0.01f},
      {0.01f, 0.02f, 0.02f}, {0.01f, 0.01f, 0.01f}, {0.02f, 0.03f, 0.03f},
      {0.01f, 0.01f, 0.01f}, {0.01f, 0.02f, 0.02f}}},
    // 3
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0.1f, 0.1f, 0.1f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0, 0, 0}}},
    // 4
    {{{0, 0, 0}, {0, 0, 0.1f}, {0, 0, 0.2f}, {0, 0, 0.4f}, {0, 0, 0.6f}, {0, 0.1f, 0.8f},
      {0, 0.2f, 0.99f}, {0, 0.4f, 0.99f}, {0, 0.6f, 0.99f}, {0.1f, 0.8f, 0.99f},
      {0.2f, 0.99f, 0.99f}, {0.4f, 0.99f, 0.99f}, {0.6f, 0.99f, 0.99f}, {0.8f, 0.99f, 0.99f},
      {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f}}},
    // 5
    {{{0, 0, 0}, {0.03f, 0, 0.1f}, {0.15f, 0, 0.3f}, {0.5f, 0, 0.6f}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    // 6
    {{{0, 0, 0}, {0, 0.05f, 0}, {0, 0.1f, 0}, {0, 0.2f, 0}, {0, 0.4f, 0}, {0.1f, 0.7f, 0.1f},
      {0.2f, 0.9f, 0.2f}, {0.3f, 0.99f, 0.3f}, {0.4f, 0.99f, 0.4f}, {0.5f, 0.99f, 0.5f},
      {0.6f, 0.99f, 0.6f}, {0.7f, 0.99f, 0.7f}, {0.8f, 0.99f, 0.8f}, {0.9f, 0.99f, 0.9f},
      {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f}}},
    // 7
    {{{0, 0, 0}, {0.1f, 0.05f, 0}, {0.22f, 0.1f, 0.02f}, {0.34f, 0.15f, 0.04f},
      {0.46f, 0.2f, 0.06f}, {0.6f, 0.25f, 0.1f}, {0.7f, 0.3f, 0.15f}, {0.85f, 0.35f, 0.2f},
      {0.9f, 0.4f, 0.25f}, {0.9f, 0.45f, 0.3f}, {0.9f, 0.5f, 0.35f}, {0.9f, 0.6f, 0.4f},
      {0.9f, 0.7f, 0.5f}, {0.9f, 0.7f, 0.6f}, {0.9f, 0.7f, 0.7f}, {0.9f, 0.7f, 0.7f},
      {0.9f, 0.7f, 0.7f}}},
    // 8
    {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0.5f, 0.55f, 0.65f}, {0.15f, 0.15f, 0.2f}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0},
      {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    // 9
    {{{0, 0, 0}, {0.03f, 0.03f, 0.05f}, {0.07f, 0.07f, 0.1f}, {0.15f, 0.15f, 0.2f},
      {0.3f, 0.3f, 0.4f}, {0.6f, 0.6f, 0.7f}, {0.7f, 0.7f, 0.9f}, {0.7f, 0.7f, 0.99f},
      {0.7f, 0.7f, 0.99f}, {0.7f, 0.7f, 0.99f}, {0.7f, 0.7f, 0.99f}, {0.7f, 0.7f, 0.99f},
      {0.8f, 0.8f, 0.99f}, {0.9f, 0.9f, 0.99f}, {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f},
      {0.99f, 0.99f, 0.99f}}},
    // 10
    {{{0, 0, 0}, {0.1f, 0.05f, 0}, {0.2f, 0.1f, 0}, {0.4f, 0.2f, 0}, {0.6f, 0.3f, 0},
      {0.8f, 0.4f, 0.1f}, {0.9f, 0.5f, 0.2f}, {0.99f, 0.6f, 0.29f}, {0.99f, 0.7f, 0.39f},
      {0.99f, 0.8f, 0.49f}, {0.99f, 0.9f, 0.59f}, {0.99f, 0.99f, 0.69f}, {0.99f, 0.99f, 0.79f},
      {0.99f, 0.99f, 0.89f}, {0.99f, 0.99f, 0.99f}, {0.99f, 0.99f, 0.99f},
      {0.99f, 0.99f, 0.99f}}},
}};
// clang-format on

namespace {

// The loop variables are references, so MemFree's result replaces the pointer in the table itself
// and not in a copy.
void ReleaseBuffers() {
    for (uint16_t*& space : Procedural.ProceduralSpaces) {
        space = static_cast<uint16_t*>(MemoryManager::MemFree(space));
    }
    for (float*& ramp : Procedural.ColorRampTables) {
        ramp = static_cast<float*>(MemoryManager::MemFree(ramp));
    }
}

// Counted blocks come zero-filled: the spaces start cleared.
bool AllocateBuffers() {
    // A failed allocation does not end the loops: the other buffers are still tried, and false
    // means that at least one entry is null.
    bool complete = true;
    for (uint16_t*& space : Procedural.ProceduralSpaces) {
        space = static_cast<uint16_t*>(MemoryManager::MemAlloc(SpaceBytes));
        if (space) {
            TextureTable.TextureMemory += SpaceBytes;
        } else {
            complete = false;
        }
    }
    for (float*& ramp : Procedural.ColorRampTables) {
        ramp = static_cast<float*>(MemoryManager::MemAlloc(ColorRampBytes));
        complete = complete && ramp;
    }
    return complete;
}

bool CarriesSpace(const ObjRecord& o) {
    // Looks at the current texture, which DeriveCurrentTextures sets from TexBase, so attributes
    // loaded after setup would not change the choice.
    return o.Kind == KindSphere && o.VolSphereFlag == 0 && TextureWidth(o.Tex) == SpaceTextureWidth;
}

void ConnectSphere(ObjRecord& o) {
    // Cleared first, so each early return below leaves the sphere with neither table.
    o.SpaceTable = o.RampTable = nullptr;
    // Both indices count from 1: SpaceIndex 1 means entry 0 of ProceduralSpaces. Zero, negative
    // and too large numbers leave the sphere unconnected.
    if (o.SpaceIndex <= 0 || o.SpaceIndex > ProceduralSpaceCount) return;
    if (o.RampIndex < 1 || o.RampIndex > ColorRampCount) return;
    uint16_t* space = Procedural.ProceduralSpaces[o.SpaceIndex - 1];
    float* ramp = Procedural.ColorRampTables[o.RampIndex - 1];
    // Readers take both or neither.
    if (!space || !ramp) return;
    o.SpaceTable = space;
    o.RampTable = ramp;
}

}  // namespace

void SetupColorRamps(SceneState& s) {
    // Makes setup repeatable: the old buffers are released before their pointers are overwritten,
    // and spheres that no longer qualify lose their tables.
    FreeColorRamps(s);
    // A shortage is logged and setup goes on. ConnectSphere then passes over the spheres whose
    // space or ramp is null.
    if (!AllocateBuffers()) {
        LogSceneError("not enough memory for all procedural spaces and colour ramps");
    }
    for (int32_t n = 0; n < ColorRampPresetCount; ++n) {
        // Preset n fills ramp table n, which an object selects with RampIndex n + 1.
        SetSpaceColorRamp(n, Procedural.ColorRampTables[n], ColorRampPresets[n]);
    }
    ResetProceduralRunState();
    // Seeded right before the warm-up, so whatever the warm-up draws from this generator starts at
    // the same point on every setup.
    SeedRand15(SpaceRandomSeed);
    for (int32_t call = 0; call < SpaceWarmUpCalls; ++call) ProceduralSpacesCalc(1, 0.0f);
    for (int32_t obj = 0; obj < s.ObjCount && obj < MaxObjects; ++obj) {
        ObjRecord& o = s.ObjTable[obj];
        // Objects that are passed over keep the null pointers set by FreeColorRamps above.
        if (CarriesSpace(o)) ConnectSphere(o);
    }
}

void SetupColorRamps() {
    SetupColorRamps(Scene);
}

// The buffers are global while the pointers cleared are those of s, so s has to be the scene that
// was connected to them. Otherwise the other scene's objects would go on pointing at freed memory.
void FreeColorRamps(SceneState& s) {
    // Runs over the whole table, not just ObjCount entries, so no pointer survives in a slot left
    // over from a larger scene. It comes before the release, so no object refers to a freed buffer
    // in between.
    for (ObjRecord& o : s.ObjTable) o.SpaceTable = o.RampTable = nullptr;
    ReleaseBuffers();
}

void FreeColorRamps() {
    FreeColorRamps(Scene);
}
