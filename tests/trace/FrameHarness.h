#pragma once
// The run loop's set-up of a scene for one render size, without a display,
// and one frame through the frame driver into a plain pixel buffer. The
// frame guard and the tracing benchmark share it, so both render exactly
// what a run renders.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "AttributeFiles.h"
#include "ColorRamps.h"
#include "Config.h"
#include "DataPools.h"
#include "EngineGlobals.h"
#include "FrameDriver.h"
#include "MathTables.h"
#include "SceneReader.h"
#include "TextureTable.h"
#include "ViewPyramid.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace framefix {

inline void ResetAll() {
    FreeColorRamps();
    FreeTextureTable();
    ClosePools();
    ResetEngineState();
    ResetSceneState(Scene);
    ResetMotionState();
    ResetPreselectionState();
    ResetRayTracingState();
}

// The demo scene and its texture pool, as the build assembles them in the
// working folder.
inline bool DemoBuilt(const std::string& runFolder) {
    return std::filesystem::exists(runFolder + "/scn/demo/demo.lws") &&
           std::filesystem::exists(runFolder + "/data/ray.dat");
}

inline TextureSource RayPoolSource() {
    TextureSource source;
    source.count = Pools.RayPoolCount;
    source.load = [](int32_t entry) { return LoadRayPoolImage(entry); };
    source.release = [](PictureHeader* picture) { ReleaseRayPoolImage(picture); };
    return source;
}

// Loads Config.scene with its attribute files and the ray flags of its
// ".gen" file, as a run takes them; false when the scene cannot be opened.
inline bool LoadSceneObjects() {
    const SceneLoadReport report = LoadLwsScene();
    if (!report.Opened) return false;
    LoadObjectAttributes(report);
    AttributeFiles.SaveAllowed = false;  // frames for tests never write them back
    for (int32_t o = 0; o < Scene.ObjCount; ++o) {
        Scene.ObjVisible[o] = 1;
        UpdateObjectDerived(o);
        ObjRecord& obj = Scene.ObjTable[o];
        obj.ViewRayFlag = obj.Gen & 1;
        obj.ShaRayFlag = (obj.Gen >> 1) & 1;
    }
    CalcTextureAdd();
    return true;
}

// Loads Config.scene from the current working folder and prepares it for
// frames of width x height, step by step as the run loop does. Textures come
// from the ray pool when `withTextures` is set.
inline bool SetUpScene(int32_t width, int32_t height, bool withTextures) {
    FrameVars.ViewRange2 = static_cast<float>(Config.distancefalloff) * Config.distancefalloff;
    if (!AllocRenderBuffers(width, height, width, height)) return false;
    InitMathTables();
    FillViewTableDefaults(Scene.ViewRangeTable, Scene.FocusTable, FrameVars.ViewRange2);
    if (!LoadSceneObjects()) return false;
    const float scale = static_cast<float>(Scene.LightCount);
    for (int32_t i = 0; i < Scene.LightCount; ++i) {
        LightRecord& light = Scene.LightTable[i];
        light.ColorR *= scale, light.ColorG *= scale, light.ColorB *= scale;
    }
    if (withTextures && OpenRayPool()) SetupTextureTable(0, RayPoolSource());
    SetupColorRamps();
    SetupViewPyramid(static_cast<float>(Config.zoomfaktor) * 0.01f);
    return true;
}

// FNV-1a over the pixels' bytes, lowest byte first: the frame guard's
// checksum.
inline uint64_t FrameChecksum(const std::vector<uint32_t>& pixels) {
    uint64_t h = 14695981039346656037ull;
    for (uint32_t p : pixels) {
        for (int b = 0; b < 4; ++b) {
            h ^= (p >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

inline FrameRequest RequestFor(int32_t frameIndex, std::vector<uint32_t>& pixels, int32_t width,
                               int32_t height) {
    FrameRequest r;
    r.renderWidth = width;
    r.renderHeight = height;
    r.frameIndex = frameIndex;
    r.framePosition = static_cast<float>(frameIndex);
    r.target = {pixels.data(), width, width, height};
    return r;
}

}  // namespace framefix
