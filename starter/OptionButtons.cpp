/*
 * Keeps the on/off state and place of the picture buttons in LauncherState, driven by one constant
 * table. Start states, layout, the scene's option row and hit testing each walk that table and
 * reach the state through Button, so a new button needs its id, its table row and kButtonCount
 * changed together. ButtonAt skips a button until LayoutOptionButtons has marked it as made.
 */
#include "OptionButtons.h"

namespace starter {

const ButtonSpec kButtonTable[kButtonCount] = {
    {kBenchmarkButton, 0, 0, false, -1},    {kBrowserButton, 0, 32, false, -1},
    {kScreenMode0Button, 0, 78, false, 0},  {kScreenMode1Button, 0, 111, true, 1},
    {kScreenMode2Button, 0, 144, false, 2}, {kScreenMode4Button, 0, 177, false, 3},
    {kShadowsButton, 0, 223, true, 5},      {kReflectionButton, 0, 257, true, 6},
    {kAntiAliasButton, 0, 291, true, 7},    {kDepthOfFieldButton, 0, 325, false, 8},
    {kAreaLightsButton, 0, 359, false, 9},  {kRadiosityButton, 0, 393, false, 10},
    {kExitButton, 0, 441, false, -1},       {kDemoLoopButton, 291, 0, false, -1},
    {kNextSceneButton, 291, 32, false, -1},
};

bool IsButtonId(int id) {
    return id >= kFirstButtonId && id < kFirstButtonId + kButtonCount;
}

OptionButton& Button(LauncherState& state, int id) {
    // There is no range check: a foreign id would index outside the array, which is why IsOn and
    // SetOn ask IsButtonId first.
    return state.OptionButtons[id - kFirstButtonId];
}

const OptionButton& Button(const LauncherState& state, int id) {
    return state.OptionButtons[id - kFirstButtonId];
}

bool IsOn(const LauncherState& state, int id) {
    return IsButtonId(id) && Button(state, id).on;
}

void SetOn(LauncherState& state, int id, bool on) {
    if (IsButtonId(id)) Button(state, id).on = on;
}

void SetStartStates(LauncherState& state) {
    for (const ButtonSpec& spec : kButtonTable) SetOn(state, spec.id, spec.onAtStart);
}

void LayoutOptionButtons(LauncherState& state, int clientWidth) {
    // The column is rounded down to an even number, then shifted: a width of 1024 gives 51 * 11 =
    // 561, then 560, then x = 258.
    int x = ((clientWidth / 20) * 11 & ~1) + 8 - 310;
    int y = 0;
    for (const ButtonSpec& spec : kButtonTable) {
        OptionButton& button = Button(state, spec.id);
        button.hasWindow = true;
        button.x = x + spec.offsetX;
        button.y = y + spec.offsetY;
    }
}

void ApplyOptionRow(LauncherState& state) {
    // Rows past the loaded ones are zero-filled by ReadSceneLists, so such an index changes no
    // button.
    if (state.SceneIndex < 0 || state.SceneIndex >= kListCapacity) return;
    const char* row = state.lists.SceneOptionRows[state.SceneIndex];
    for (const ButtonSpec& spec : kButtonTable) {
        if (spec.optionRowColumn < 0) continue;
        char c = row[spec.optionRowColumn];
        if (c == '0') SetOn(state, spec.id, false);
        if (c == '1') SetOn(state, spec.id, true);
    }
}

int ButtonAt(const LauncherState& state, int x, int y) {
    for (const ButtonSpec& spec : kButtonTable) {
        const OptionButton& b = Button(state, spec.id);
        if (!b.hasWindow) continue;
        if (x >= b.x && x < b.x + kButtonSize && y >= b.y && y < b.y + kButtonSize) {
            return spec.id;
        }
    }
    return 0;
}

}  // namespace starter
