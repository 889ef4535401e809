#pragma once
// The fifteen picture buttons: their ids, places, start states and the column
// of the scene's option row that sets each of them.

#include "LauncherState.h"

namespace starter {

enum ButtonId : int {
    kBenchmarkButton = 201,
    kBrowserButton = 202,
    kScreenMode0Button = 203,
    kScreenMode1Button = 204,
    kScreenMode2Button = 205,
    kScreenMode4Button = 206,
    kShadowsButton = 207,
    kReflectionButton = 208,
    kAntiAliasButton = 209,
    kDepthOfFieldButton = 210,
    kAreaLightsButton = 211,
    kRadiosityButton = 212,
    kExitButton = 213,
    kDemoLoopButton = 214,
    kNextSceneButton = 215,
};

struct ButtonSpec {
    int id;
    int offsetX;
    int offsetY;
    bool onAtStart;
    // Column of the option row that sets the button; -1 for none.
    int optionRowColumn;
};

extern const ButtonSpec kButtonTable[kButtonCount];

bool IsButtonId(int id);
OptionButton& Button(LauncherState& state, int id);
const OptionButton& Button(const LauncherState& state, int id);
bool IsOn(const LauncherState& state, int id);
void SetOn(LauncherState& state, int id, bool on);

// Every button off, then 204, 207, 208 and 209 on.
void SetStartStates(LauncherState& state);

// Places the buttons for a client area `clientWidth` pixels wide and marks
// each as made.
void LayoutOptionButtons(LauncherState& state, int clientWidth);

// The option row of the current scene: '0' sets its button off, '1' on, any
// other character (the NUL of a short row included) leaves it unchanged.
void ApplyOptionRow(LauncherState& state);

// The id of the made button under client point (x, y), or 0.
int ButtonAt(const LauncherState& state, int x, int y);

}  // namespace starter
