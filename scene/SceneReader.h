#pragma once
// The scene file reader: a LightWave scene text read line by line into the
// object and light tables, the mesh groups, the camera path and the fog
// envelopes (focus, view range, zoom). Several LightWave keywords carry engine
// parameters: lens-flare keywords steer area lights and flare spheres, the fog
// envelopes steer depth of field, view range and zoom.
//
// Problems in the file (truncation, full tables, bad polygon objects, parents
// that name no null object) go to the error log; loading always finishes with
// consistent tables.

#include <cstdint>
#include <functional>
#include <string>

#include "SceneLoadContext.h"
#include "SceneState.h"

struct ConfigSettings;

// Called while loading to draw the progress picture; gets the objects built so far.
using SceneProgress = std::function<void(int32_t objCount)>;

struct SceneLoadReport {
    bool Opened = false;         // the scene file was found and read
    std::string OpenFailure;     // why it could not be opened, as the system says it
    bool Empty = false;          // it opened but held not one line
    int32_t Objects = 0;         // objects the scene gave
    bool Truncated = false;      // it ended inside a section
    int32_t SkippedObjects = 0;  // scene entries that found the object table full
    int32_t SkippedLights = 0;   // lights beyond the light table
    // Problems written to the error log while loading, those above included:
    // a scene that met any may not hold the objects its attribute files were
    // written for.
    int32_t Errors = 0;
};

// Loads the scene named by settings.ScenePath into `s`, which starts from a
// reset state (FocusTable and ViewRangeTable excepted: they keep what the view
// set-up put there where the scene does not animate them). rangeBoxFactor is
// handed to every light (RangeBox = range x (1 - factor)).
SceneLoadReport LoadLwsScene(SceneState& s, const SceneLoadSettings& settings,
                             float rangeBoxFactor = 0.0f, const SceneProgress& progress = {});

// Why a run cannot be made of what the load gave: the file could not be
// opened, or it gave no object. Empty when the scene loaded, with problems
// or without.
std::string SceneNotLoadedReason(const SceneLoadReport& report);

// The loading values of a configuration (`scene:`, `zoomfaktor`, `volnodes`,
// `splineaccuracy`, `obj ma size`, `arealightmaxnodes`, `bspmode`).
SceneLoadSettings SceneSettingsFromConfig(const ConfigSettings& config);

// The engine's load: the global `Scene` from the global `Config`.
SceneLoadReport LoadLwsScene(float rangeBoxFactor = 0.0f, const SceneProgress& progress = {});
