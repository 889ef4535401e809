#pragma once
// The stages the frame driver calls, owned by the scene, ray-tracing,
// preselection and post-pass modules, and the few of their tables the
// driver reads. Arguments that a stage does not use are left out.

#include <cstdint>

#include "RenderBuffers.h"

// Scene, preselection and shading state the frame driver reads, reached
// through pointers so the driver sees the values the stages leave behind.
struct FrameLinks {
    // Scene.
    const int32_t* objCount = nullptr;
    const int32_t* lightCount = nullptr;
    const float* camX = nullptr;
    const float* camY = nullptr;
    const float* camZ = nullptr;
    const float* camAngle0 = nullptr;     // heading, degrees
    const float* camAngle1 = nullptr;     // pitch
    const float* camAngle2 = nullptr;     // bank
    const float* viewPyramidX = nullptr;  // 47 rows each, rows 0..34 in use
    const float* viewPyramidY = nullptr;
    const float* viewPyramidZ = nullptr;
    const float* viewRangeTable = nullptr;  // 10,000 entries
    const float* focusTable = nullptr;      // 10,000 entries
    // Preselection.
    int32_t* visObjCount = nullptr;
    int32_t* topVisObjCount = nullptr;
    const int32_t* visObjList = nullptr;
    const int32_t* bspPlaneCount = nullptr;
    const int32_t* frameLightCount = nullptr;
    const int32_t* lineOffset = nullptr;  // the line start offsets of the line table
    // Shading.
    int32_t* lineVolFlag = nullptr;  // per screen line: volumetric values to smooth
};

// The links in force; the driver fetches them once per frame.
FrameLinks GetFrameLinks();

// Scene motion.
void AnimateFrame(int32_t frame, int32_t cameraFlag, float rangeBoxFactor, float time);
void AnimateMeshGroups(float time);

// Per-frame object set-up and preselection.
void SetupLineValues(float step, float ox, float oy, float oz, float x0, float x1, float x2,
                     float x3, float y0, float y1, float y2, float y3, float z0, float z1, float z2,
                     float z3, int32_t rowPitch, int32_t lastLine);
void SetupRayBox(int32_t lastLine, float span);
void SetupGlobalObjTables();
void SetupLightSampleBoxes();
void SetupNormBoxes();
void SetupBspViewPyramidPositions();
void GenActTexture(int32_t frame);
void GenxyzDummy(int32_t frameIndex, float ox, float oy, float oz);
void SortShadowsTables();
void GenObjectVisibility(float vx, float vy, float vz, int32_t width, int32_t height,
                         int32_t* visObjCount, int32_t* topVisObjCount);
void BspSetupTable();
void BspRemoveUnseen();
void BspSearchHidden();
void BspUpdateLRTopTable();
// Zeroes the mirror counters and clears ObjOk for all objects.
void PreselectMirrorInitTables();
int32_t CheckCalcMirr(int32_t count);
void SetupPlaneCutBoxes(int32_t count, const int32_t* list, int32_t width, int32_t height,
                        int32_t blockX, int32_t blockY);
void FlushMirrBspTable();
void SetupNearMirrTable();
void SetupMirrObjPairTable(int32_t count);
void LightSelectInit();
void LightSelectShadows(float reach, int32_t mirrorFlag, int32_t width, int32_t height, float vx,
                        float vy, float vz);
// Sets ObjOk to 1 for every object.
void InitObjOkTable();
void LightShadowInitTables();
void SetupShadowAllTable(int32_t lightCount, int32_t width, int32_t height);
void SetupShadowAllTableMirr(int32_t lightCount, int32_t width, int32_t height);
void SetupShadowObjObjTable(int32_t mirrorFlag);
// Zeroes the frame's working counters of the render and preselection parts.
void ResetFrameCounters();

// Ray tracing and shading.
void ProceduralSpacesCalc(int32_t force, float time);
void CalcTextureAdd();
void SetAreaLightData();
void SetAreaRadioLightData(const float* acosCentre, float reach, int32_t flag);
void SetupExcludeTable();
void RaySetupxyzNull(float camX, float camY, float camZ);
void RayRenderPass1(int32_t width, int32_t height, int32_t lineLimit, int32_t pitch,
                    int32_t splitColumn, uint32_t* frame);
void RayRenderPass2(int32_t width, int32_t height, int32_t step, int32_t blockSize, int32_t pitch,
                    uint32_t* frame, float columnUnit);
// At grid steps 8 and 16: ray directions, depths and sample records of the
// effects' 4-pixel grid that the render passes left out.
void FillCoarseGrid(int32_t width, int32_t height, int32_t step);
void RayInitObjectGlow(int32_t width, int32_t height, int32_t stepX, int32_t stepY);
void RayCalcObjectGlow(int32_t width, int32_t height, int32_t stepX, int32_t stepY);
void VolSetupLightParams(float invVolNodes);
void VolSetupObjParams();
void VolSetupObjDist();
void VolCalcMirrorLights(int32_t width, int32_t height);
void VolSetupObjParams2();
void VolSetupVerticalInit();
void VolCalcLights(int32_t width, int32_t height);

// Post-passes, banner and overlays of the shell.
void FillGridBlocks(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                    int32_t recordsPerRow);
void AntiAliasIdEdges(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, SampleRecord* samples, int32_t blockWidth, int32_t blockHeight,
                      int32_t recordsPerRow, int32_t rows, uint32_t maskColour);
void SmoothMaskedPixels(uint32_t* frame, int32_t pitch, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1, int32_t blockWidth, int32_t blockHeight, int32_t width,
                        int32_t height, uint32_t maskColour);
void DofExpandFrame(int32_t width, int32_t height, uint32_t* frame, int32_t pitch);
void DepthOfField(int32_t width, int32_t height, int32_t blockWidth, int32_t blockHeight,
                  uint32_t* frame, int32_t pitch, float focus, float nearLimit, float farLimit);
void LightSmoothing(int32_t width, int32_t height, int32_t stepX, int32_t stepY,
                    VolPixel* volPixels, const int32_t* lineOffset, int32_t* lineVolFlag);
void PaintVolumetric(int32_t width, int32_t height, int32_t stepX, int32_t stepY,
                     int32_t gridLevelX, int32_t gridLevelY, int32_t pitch, VolPixel* volPixels,
                     uint32_t* frame, const int32_t* lineOffset, int32_t* lineVolFlag);
// Draws picture `picture` of the picture table at the frame origin.
void DrawBanner(uint32_t* frame, int32_t pitch, int32_t picture);
// Text output of the diagnostics overlay at (x, y) in the current colours.
void DrawOverlayText(int32_t x, int32_t y, const char* text);
// The editor overlay and the attribute paste.
void ShowObjectInfo(int32_t keyCode);
