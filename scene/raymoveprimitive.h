#pragma once
// Per-frame motion of the scene: the camera with its zoom and shake, the
// objects carried by their parent nulls, the lights with their range flicker
// and flare spheres, and the turning mesh groups. Everything is read from the
// per-frame tables the loader built; a table value at a frame is blended
// towards the next frame's by the fraction of the frame time.

#include <cstdint>

#include "ObjectBuilders.h"
#include "SceneState.h"

// Camera angles in degrees and its position for the current frame.
struct CameraState {
    float CamAngle0 = 0.0f;  // heading
    float CamAngle1 = 0.0f;  // pitch
    float CamAngle2 = 0.0f;  // bank
    float CamX = 0.0f;
    float CamY = 0.0f;
    float CamZ = 0.0f;
};

// Effect lists whose code 15 shakes the camera: eff1, eff2, eff3.
constexpr int32_t ShakeEffectLists = 3;
constexpr int32_t ShakeEffectCode = 15;

struct MotionState {
    CameraState Camera;
    // The zoom last given to SetupViewPyramid.
    float CurrentZoom = 0.0f;
    // Camera-shake hits over the run; its parity chooses the shake direction.
    int32_t ShakeCounter = 0;
    int32_t RandomSeed = 0;
    // Code and parameter timelines (MaxFrames entries) of the effect lists
    // eff1..eff3, set by the run loop once the effects script is built; null
    // while there is none (no shake).
    const int32_t* EffectCode[ShakeEffectLists] = {};
    const int32_t* EffectParam[ShakeEffectLists] = {};
};

extern MotionState Motion;

// Back to the state at program start.
void ResetMotionState();

// Camera, zoom and shake (when cameraFlag is set and the editor is off), the
// objects hanging on moving nulls, the lights and their ranges.
// rangeBoxFactor: RangeBox = Range x (1 - factor). time: the frame position,
// whose fraction blends each table entry towards the next frame's.
void AnimateFrame(SceneState& s, int32_t frame, int32_t cameraFlag, float rangeBoxFactor,
                  float time);
void AnimateFrame(int32_t frame, int32_t cameraFlag, float rangeBoxFactor, float time);

// Turns every mesh group to its angles at `time` and re-emits its faces.
void AnimateMeshGroups(SceneState& s, float time);
void AnimateMeshGroups(float time);

void SetCameraValues(float x, float y, float z, float heading, float pitch, float bank);

// RandomSeed = RandomSeed x 22,695,477 + 1 (32-bit wrap-around); returns it
// shifted right by 16 with the sign kept.
int32_t NextRandom();

// The 15-bit range-flicker value of a light's seed: one NextRandom step from
// it, without advancing RandomSeed.
int32_t FlickerValue(int32_t seed);

// Turns vertices first .. end - 1 of the mesh vertex table by heading, pitch
// and bank (degrees) into their Rot coordinates.
void RotatePoints(SceneState& s, float heading, float pitch, float bank, int32_t first,
                  int32_t end);

// Stores a polygon's new corners; when none changed the object is marked not
// visible, otherwise visible with its box, normals, centre, radius and
// projection data rederived. count: 3 (triangle) or 4.
void CheckObjectMoved(SceneState& s, int32_t obj, const Point3 corners[4], int32_t count);

// Shifts a diagonal piece so its position becomes the target and rederives
// its normals, box, centre and radius.
void MoveObjectPoints(ObjRecord& o, float x, float y, float z);
