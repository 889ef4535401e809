#pragma once
// Hit-point lighting and the area-light nodes.
//
// The lighting loops over the lights that light selection attached to the hit
// object, shades each point light or area-light node with the object's
// material strengths and two shading curves, asks the shadow rays what lies
// between, and sums the light into LightSum. It leaves per-light bits in the
// sample record (word 14 lit, word 2 shadowed at the direct hit, word 3 not
// fully reaching the reflected hit) that pass 2 reuses to avoid shadow rays.
//
// Once per frame the area-light set-up lays out the sample nodes of every area
// light and, with radiosity on, appends nodes for light bounced off emitting
// objects.
//
// Stages defined here (declared in FrameStages.h): SetAreaLightData,
// SetAreaRadioLightData.

#include <cstdint>

#include "FrameStages.h"
#include "SceneTables.h"

// Jitter tables of the node layouts, indexed with the node or sample number
// modulo their length.
inline constexpr float J23[23] = {0.3f, 0.7f,  0.5f, 0.9f,  0.2f,  0.4f,  0.1f, 0.8f,
                                  0.0f, 0.35f, 0.5f, 0.9f,  0.2f,  0.4f,  0.8f, 0.6f,
                                  0.1f, 0.0f,  0.3f, 0.65f, 0.67f, 0.32f, 0.16f};
inline constexpr float J17[17] = {0.5f,  0.2f,  0.9f,  0.4f,  0.6f,  0.8f,  0.1f,  0.7f, 0.3f,
                                  0.28f, 0.63f, 0.71f, 0.29f, 0.46f, 0.34f, 0.12f, 0.59f};
inline constexpr float J19[19] = {0.3f,  0.7f,  0.5f,  0.1f,  0.9f,  0.0f,  0.4f,
                                  0.2f,  0.6f,  0.8f,  0.17f, 0.53f, 0.21f, 0.46f,
                                  0.07f, 0.34f, 0.76f, 0.64f, 0.11f};
inline constexpr float S13[13] = {1, -1, 1, 1, -1, 1, -1, -1, 1, -1, 1, 1, -1};
// Lift of a radiosity sample off a plane surface.
inline constexpr float L19[19] = {1.0f, 1.3f, 2.7f, 3.1f, 1.6f, 1.2f, 3.1f, 2.1f, 3.7f, 1.4f,
                                  2.3f, 3.5f, 1.9f, 1.2f, 1.6f, 2.1f, 1.8f, 3.2f, 3.8f};

// NodeCount2 of a light whose radiosity samples cast shadows.
inline constexpr int32_t RadioShadowNodeCount = 257;
// NodeOrder of an area node (radiosity samples carry their emitter).
inline constexpr int32_t AreaNodeOrder = 800;
// Lights with this many nodes or more are shaded by node groups.
inline constexpr int32_t NodeGroupThreshold = 256;

// Working values of the lighting, overwritten for every light; the mapping
// (AddTexelColor) and the shadow rays read them during the calls made from
// the lighting.
struct HitLightState {
    float LightSum[3];  // R, G, B of the current hit; 0 at every entry
    // From the hit point to the light (or to the current node).
    float LightVecX, LightVecY, LightVecZ;
    // Its squared length; after the attenuation step the light factor that
    // AddTexelColor reads.
    float LightDist2;
    float LightInvDist;
    // Shadow candidates of the current area light; count -1: not built yet in
    // this call.
    int32_t ShaCandList[MaxObjects];
    int32_t ShaCandCount;
    // Those of them that can lie between the hit and a node of the light, in
    // the same order; the node walks of lights below NodeGroupThreshold take
    // these.
    int32_t ShaNearList[MaxObjects];
    int32_t ShaNearCount;
    // Candidates of the current node group; count -1: not built for this group.
    int32_t ShaGroupList[MaxObjects];
    int32_t ShaGroupCount;
    int32_t ShaGroupId;
};

extern HitLightState HitLight;

struct AreaLightState {
    // Editor values: jitter of the node positions in percent and the node
    // colour weighting (0 equal shares, 1 by distance from the centre).
    int32_t AreaJitterPercent = 60;
    int32_t AreaNodeWeighting = 0;
    // Objects in range that cast shadows (RadioSource set), the candidates of
    // the radiosity samples' shadow test.
    int32_t RadioCasterList[MaxObjects] = {};
    int32_t RadioCasterCount = 0;
};

extern AreaLightState AreaLight;

// Back to the state at program start: the lighting values and the area-light
// values (editor values at their defaults).
void ResetCalcLightState();

// --- Entry operations; the result is in LightSum and the record bits ---
// Pass 1, direct hit on HitObj at grid point (column, line).
void RayCalcHitLightsPass1(int32_t column, int32_t line);
// Pass 1, hit of the reflected ray on MirrHitObj.
void RayCalcMirrorHitLightsPass1();
// Pass 2, inner point `pointType` (0..4) of a block.
void RayCalcHitLights(int32_t pointType);
// Pass 2, hit of the reflected ray.
void RayCalcMirrorHitLights();
// Pass 2, single pixel whose surface colour the caller computed; pointType is
// its running number in the sub-block (1 right, 2 lower, 3 diagonal).
void RayCalcHitLights2(int32_t pointType);

// --- Area-light node loops, one light each ---
void RayCalcAreaLightShadowPass1(int32_t light, int32_t column);
void RayCalcMirrAreaLightShadowPass1(int32_t light);
void RayCalcAreaLightShadow(int32_t light);
void RayCalcMirrAreaLightShadow(int32_t light);

// Material of the object for the node-group loops: the two strengths (from
// the diffuse and specular maps at the record's (u, v) when flagged) and the
// centres of its Dim and Phm shading curves.
void RayGetMaterialLightFactors(int32_t object, int32_t uWord, float& first, float& second,
                                const float*& dimCurve, const float*& phmCurve);

// Finishes radiosity sample `sample` of `emitter` into node base + sample of
// the light: reach, camera distance, shadow, colour, significance. Returns 1
// when the sample became a node (NodeCount grew), else 0.
int32_t CalcRadioSampleTerms(int32_t light, int32_t base, int32_t sample, int32_t emitter,
                             int32_t red, int32_t green, int32_t blue, float weightR, float weightG,
                             float weightB, float sampleWeight, float angleExcess,
                             int32_t candCount, const int32_t* candList);
