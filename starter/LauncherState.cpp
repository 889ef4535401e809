/*
 * Zeroes the whole state, then fills it: lists first, then scene 0's description, the buttons'
 * start states and its option row.
 */
#include "LauncherState.h"

#include <cstring>

#include "OptionButtons.h"
#include "SceneDescription.h"
#include "SceneLists.h"

namespace starter {

void ResetLauncherState(LauncherState& state) {
    std::memset(&state, 0, sizeof state);
}

void StartLauncherState(LauncherState& state) {
    ResetLauncherState(state);
    ReadSceneLists(state.lists);
    ReadSceneDescription(state);
    SetStartStates(state);
    ApplyOptionRow(state);
}

}  // namespace starter
