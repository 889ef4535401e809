#pragma once
// The frame values the preselection reads, set the way the frame driver sets
// them, and the preselection stages run in the driver's order. Small scenes
// are built straight from the builders into the engine's Scene.

#include <cmath>
#include <cstdint>

#include "Config.h"
#include "EngineGlobals.h"
#include "FrameStages.h"
#include "SceneState.h"
#include "ViewPyramid.h"
#include "checkviewplane.h"
#include "raymoveprimitive.h"
#include "raypreselect.h"
#include "rayrender.h"

namespace preselectfixture {

constexpr float kPi = 3.14159265358979f;

// The view pyramid turned by the camera angles (degrees), as the frame
// driver's prologue does it.
inline void SetFrustum(const ViewPyramidPoints& pyramid, float heading, float pitch, float bank) {
    FrustumTable& f = FrameVars.FrustumPointTable;
    const float a = heading * kPi / 180.0f, b = pitch * kPi / 180.0f, c = bank * kPi / 180.0f;
    const float ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const float cc = std::cos(c), sc = std::sin(c);
    for (int row = 0; row < kRotatedFrustumRows; ++row) {
        const float x = pyramid.X[row], y = pyramid.Y[row], z = pyramid.Z[row];
        const float y1 = -y * ca - z * sa, z1 = z * ca - y * sa;
        const float x2 = x * cb - z1 * sb, y2 = -y1, z2 = z1 * cb + x * sb;
        f.x[row] = y2 * sc + x2 * cc;
        f.y[row] = y2 * cc - x2 * sc;
        f.z[row] = z2;
    }
    for (int row : {6, 8, 10, 12}) {
        f.dx[row] = f.x[row] - f.x[row - 1];
        f.dy[row] = f.y[row] - f.y[row - 1];
        f.dz[row] = f.z[row] - f.z[row - 1];
        f.len2[row] = f.dx[row] * f.dx[row] + f.dy[row] * f.dy[row] + f.dz[row] * f.dz[row];
    }
}

struct View {
    float camX = 0, camY = 0, camZ = 0;  // camera y held negated, as the motion sets it
    float heading = 0, pitch = 0, bank = 0;
    float zoom = 1;
    float range = 100;
    int32_t width = 640;
    int32_t height = 480;
    int32_t grid = 4;
};

// Camera, frustum and the frame values of the prologue and of InitVariables.
inline void SetView(const View& v) {
    Motion.Camera.CamX = v.camX;
    Motion.Camera.CamY = v.camY;
    Motion.Camera.CamZ = v.camZ;
    Motion.Camera.CamAngle0 = v.heading;
    Motion.Camera.CamAngle1 = v.pitch;
    Motion.Camera.CamAngle2 = v.bank;
    SetFrustum(BuildViewPyramid(v.zoom, 0.75f), v.heading, v.pitch, v.bank);
    FrameValues& f = FrameVars;
    f.ScreenStepX = 1.0f / static_cast<float>(v.width);
    f.ScreenStepY = 1.0f / static_cast<float>(v.height);
    f.ViewRange2 = v.range * v.range;
    f.ViewRange = std::sqrt(f.ViewRange2);
    f.HalfPi = kPi * 0.5f;
    for (int32_t c = 0; c <= v.width; ++c) {
        f.ColumnRamp[static_cast<size_t>(c)] = static_cast<float>(c) * f.ScreenStepX;
    }
    const FrustumTable& t = f.FrustumPointTable;
    f.RayOrigin = {v.camX + t.x[0], v.camY + t.y[0], v.camZ + t.z[0]};
    f.BlockSizeX = f.BlockSizeY = v.grid;
    Config.gridsize = v.grid;
}

// Blocks ClearBuffer (its preselection part), PreselectObjects and
// PreselectVisibility.
inline void RunObjectStages(int32_t frame, int32_t width, int32_t height) {
    const FrustumTable& f = FrameVars.FrustumPointTable;
    SetupLineValues(FrameVars.ScreenStepY, f.x[0], f.y[0], f.z[0], f.x[1], f.x[2], f.x[3], f.x[4],
                    f.y[1], f.y[2], f.y[3], f.y[4], f.z[1], f.z[2], f.z[3], f.z[4], width, height);
    SetupRayBox(height, static_cast<float>(width) / static_cast<float>(Config.gridsize));
    SetupGlobalObjTables();
    SetupLightSampleBoxes();
    SetupNormBoxes();
    SetupBspViewPyramidPositions();
    GenActTexture(frame);
    GenxyzDummy(frame, 0.0f, 0.0f, 0.0f);
    SortShadowsTables();
    GenObjectVisibility(f.x[0], f.y[0], f.z[0], width, height, &Preselect.VisObjCount,
                        &Preselect.TopVisObjCount);
    if (Config.checkvisibles >= 1) {
        BspSetupTable();
        BspRemoveUnseen();
        if (Preselect.BspPlaneCount != 0) {
            BspSearchHidden();
            BspUpdateLRTopTable();
        }
    }
}

// Blocks PreselectMirrorObjects and PreselectLights, and the view-ray set-up.
inline void RunMirrorAndLightStages(int32_t width, int32_t height) {
    const FrustumTable& f = FrameVars.FrustumPointTable;
    PreselectState& p = Preselect;
    PreselectMirrorInitTables();
    FrameVars.MirrorFlag = 0;
    if (Config.reflection != 0) {
        FrameVars.MirrorFlag = CheckCalcMirr(p.VisObjCount);
        if (FrameVars.MirrorFlag != 0) {
            SetupPlaneCutBoxes(p.VisObjCount, p.VisObjList, width, height, FrameVars.BlockSizeX,
                               FrameVars.BlockSizeY);
            FlushMirrBspTable();
            SetupNearMirrTable();
            SetupMirrObjPairTable(p.VisObjCount);
        }
    }
    const int32_t mirror = FrameVars.MirrorFlag;
    LightSelectInit();
    LightSelectShadows(0.0f, mirror, width, height, f.x[0], f.y[0], f.z[0]);
    InitObjOkTable();
    LightShadowInitTables();
    if (mirror != 0) {
        SetupShadowAllTableMirr(p.FrameLightCount, width, height);
    } else {
        SetupShadowAllTable(p.FrameLightCount, width, height);
    }
    SetupShadowObjObjTable(mirror);
    RaySetupxyzNull(Motion.Camera.CamX, Motion.Camera.CamY, Motion.Camera.CamZ);
}

inline void RunPreselection(int32_t frame, int32_t width, int32_t height) {
    RunObjectStages(frame, width, height);
    RunMirrorAndLightStages(width, height);
}

// Everything the preselection reads or writes back to program start.
inline void ResetAll() {
    ResetEngineState();
    ResetMotionState();
    ResetSceneState(Scene);
    ResetPreselectionState();
    ResetRenderPassState();
}

// The loader's end steps for objects built straight from the builders.
inline void FinishObjects() {
    for (int32_t i = 0; i < Scene.ObjCount; ++i) {
        Scene.ObjVisible[i] = Scene.ObjVisibleBase[i] = 1;
        Scene.ObjShaChanged[i] = 1;
    }
    for (int32_t i = 0; i < Scene.LightCount; ++i) Scene.LightTable[i].NodeCount = 0;
}

}  // namespace preselectfixture
