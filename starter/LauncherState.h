#pragma once
// Everything the launcher knows between two clicks: the four scene lists, the
// current scene and its description, and the option buttons. One instance
// lives for the whole run of the program; tests make their own.

#include <cstdint>

namespace starter {

constexpr int kListCapacity = 256;
constexpr int kNameWidth = 32;
constexpr int kTitleWidth = 64;
constexpr int kOptionRowWidth = 64;

constexpr int kDescriptionLines = 6;
constexpr int kDescriptionRecord = 64;
// Bytes 61 to 63 of a description record never show.
constexpr int kDescriptionShown = 61;

constexpr int kFirstButtonId = 201;
constexpr int kButtonCount = 15;
constexpr int kButtonSize = 32;

// Each table is filled once at start; unused entries stay zero.
struct SceneLists {
    char SceneNames[kListCapacity][kNameWidth];
    char SceneDataNames[kListCapacity][kNameWidth];
    char SceneTitles[kListCapacity][kTitleWidth];
    char SceneOptionRows[kListCapacity][kOptionRowWidth];
    // Number of scenes: what "scn\scenes.ini" really held.
    int32_t SceneCount;
    // What the other three lists really held; they only bound their own reading.
    int32_t SceneDataCount;
    int32_t SceneTitleCount;
    int32_t SceneOptionRowCount;
};

struct OptionButton {
    // False when the button could not be made; it is then never drawn or hit.
    bool hasWindow;
    int x;
    int y;
    // The button's state: on shows the "on" picture, off the "off" picture.
    bool on;
};

struct LauncherState {
    SceneLists lists;
    int32_t SceneIndex;
    char SceneDescription[kDescriptionLines][kDescriptionRecord];
    OptionButton OptionButtons[kButtonCount];
    // 1 after a benchmark start, 0 again after a demo-loop start.
    int32_t BenchmarkStarted;
};

// Everything zero: no scenes, scene 0, every button off and without a window.
void ResetLauncherState(LauncherState& state);

// The start-up of the launcher's data, in order: the four lists, the
// description of scene 0, the start states of the buttons and the option row
// of scene 0. Button positions are laid out separately, once the window's
// width is known.
void StartLauncherState(LauncherState& state);

}  // namespace starter
