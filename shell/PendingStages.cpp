// Stages of the frame that are not built yet: each does nothing, and the
// links show an empty scene (no objects, no lights, camera at the origin,
// view range 0). Remove an entry when its module brings the real one.

#include <array>

#include "FrameStages.h"

namespace {

struct PendingTables {
    int32_t zero = 0;
    int32_t visObjCount = 0;
    int32_t topVisObjCount = 0;
    float camera[6] = {};
    std::array<float, 47> pyramid[3] = {};
    std::array<float, 10'000> viewRange{};
    std::array<float, 10'000> focus{};
    std::array<int32_t, 800> visObjList{};
    std::array<int32_t, 1'201> lineOffset{};
    std::array<int32_t, 1'280> lineVolFlag{};
};

PendingTables g_pending;

}  // namespace

FrameLinks PendingFrameLinks() {
    PendingTables& p = g_pending;
    FrameLinks links;
    links.objCount = &p.zero;
    links.lightCount = &p.zero;
    links.camX = &p.camera[0];
    links.camY = &p.camera[1];
    links.camZ = &p.camera[2];
    links.camAngle0 = &p.camera[3];
    links.camAngle1 = &p.camera[4];
    links.camAngle2 = &p.camera[5];
    links.viewPyramidX = p.pyramid[0].data();
    links.viewPyramidY = p.pyramid[1].data();
    links.viewPyramidZ = p.pyramid[2].data();
    links.viewRangeTable = p.viewRange.data();
    links.focusTable = p.focus.data();
    links.visObjCount = &p.visObjCount;
    links.topVisObjCount = &p.topVisObjCount;
    links.visObjList = p.visObjList.data();
    links.bspPlaneCount = &p.zero;
    links.frameLightCount = &p.zero;
    links.lineOffset = p.lineOffset.data();
    links.lineVolFlag = p.lineVolFlag.data();
    return links;
}

void SetupLineValues(float, float, float, float, float, float, float, float, float, float, float,
                     float, float, float, float, float, int32_t, int32_t) {}
void SetupRayBox(int32_t, float) {}
void SetupGlobalObjTables() {}
void SetupLightSampleBoxes() {}
void SetupNormBoxes() {}
void SetupBspViewPyramidPositions() {}
void GenActTexture(int32_t) {}
void GenxyzDummy(int32_t, float, float, float) {}
void SortShadowsTables() {}
void GenObjectVisibility(float, float, float, int32_t, int32_t, int32_t* visObjCount,
                         int32_t* topVisObjCount) {
    *visObjCount = 0;
    *topVisObjCount = 0;
}
void BspSetupTable() {}
void BspRemoveUnseen() {}
void BspSearchHidden() {}
void BspUpdateLRTopTable() {}
void PreselectMirrorInitTables() {}
int32_t CheckCalcMirr(int32_t) {
    return 0;
}
void SetupPlaneCutBoxes(int32_t, const int32_t*, int32_t, int32_t, int32_t, int32_t) {}
void FlushMirrBspTable() {}
void SetupNearMirrTable() {}
void SetupMirrObjPairTable(int32_t) {}
void LightSelectInit() {}
void LightSelectShadows(float, int32_t, int32_t, int32_t, float, float, float) {}
void InitObjOkTable() {}
void LightShadowInitTables() {}
void SetupShadowAllTable(int32_t, int32_t, int32_t) {}
void SetupShadowAllTableMirr(int32_t, int32_t, int32_t) {}
void SetupShadowObjObjTable(int32_t) {}
void ResetFrameCounters() {}

void CalcTextureAdd() {}
void SetAreaLightData() {}
void SetAreaRadioLightData(const float*, float, int32_t) {}
void SetupExcludeTable() {}
void RaySetupxyzNull(float, float, float) {}
void RayRenderPass1(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t*) {}
void RayRenderPass2(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t*, float) {}
void RayInitObjectGlow(int32_t, int32_t, int32_t, int32_t) {}
void RayCalcObjectGlow(int32_t, int32_t, int32_t, int32_t) {}
void VolSetupLightParams(float) {}
void VolSetupObjParams() {}
void VolSetupObjDist() {}
void VolCalcMirrorLights(int32_t, int32_t) {}
void VolSetupObjParams2() {}
void VolSetupVerticalInit() {}
void VolCalcLights(int32_t, int32_t) {}

void FillGridBlocks(uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, SampleRecord*, int32_t,
                    int32_t, int32_t) {}
void AntiAliasIdEdges(uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, SampleRecord*,
                      int32_t, int32_t, int32_t, int32_t, uint32_t) {}
void SmoothMaskedPixels(uint32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                        int32_t, int32_t, uint32_t) {}
void DofExpandFrame(int32_t, int32_t, uint32_t*, int32_t) {}
void DepthOfField(int32_t, int32_t, int32_t, int32_t, uint32_t*, int32_t, float, float, float) {}
void LightSmoothing(int32_t, int32_t, int32_t, int32_t, VolPixel*, const int32_t*, int32_t*) {}
void PaintVolumetric(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, VolPixel*,
                     uint32_t*, const int32_t*, int32_t*) {}
void ShowObjectInfo(int32_t) {}
