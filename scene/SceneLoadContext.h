#pragma once
// What the scene reader and the object grammar share while one file loads.

#include <cstdint>
#include <string>
#include <vector>

#include "Envelopes.h"
#include "SceneState.h"
#include "SceneText.h"

// The configuration values that loading reads.
struct SceneLoadSettings {
    std::string ScenePath = "scn\\demo\\demo.lws";  // `scene:`
    int32_t ZoomFaktor = 100;                       // `zoomfaktor`, percent
    int32_t VolNodes = 200;                         // `volnodes`
    int32_t SplineAccuracy = 1;                     // `splineaccuracy`
    int32_t ObjMaSize = 100;                        // `obj ma size`
    int32_t AreaLightMaxNodes = 0;                  // `arealightmaxnodes`
    bool BspMode = false;                           // `bspmode`
};

struct SceneLoadContext {
    SceneLoadContext(SceneState& state, const SceneLoadSettings& settings, LineReader& reader)
        : S(state),
          Settings(settings),
          Reader(reader),
          Scratch(6 * static_cast<size_t>(MaxFrames)) {}

    SceneState& S;
    const SceneLoadSettings& Settings;
    LineReader& Reader;
    KeyLists Keys;
    // Six frame tables for channels that are read but not kept.
    std::vector<float> Scratch;
    float* ScratchTable(int i) { return Scratch.data() + static_cast<size_t>(i) * MaxFrames; }

    // Two-sided flag of the latest plane, which the volume slices take over.
    uint8_t LastPlaneTwoSided = 0;
    // LensFlareFade carries over from one light to the next within a file.
    int32_t LensFlareFade = 0;

    int32_t SkippedObjects = 0;  // scene entries that found the object table full
    int32_t SkippedLights = 0;
    bool Truncated = false;

    // The file ended inside a section; reported once per load.
    void NoteTruncated(const char* section);
    // Smoothing as configured.
    void Smooth(const EnvelopeTables tables) const {
        SmoothTables(S, Settings.ObjMaSize, Settings.SplineAccuracy, tables);
    }
};
