/*
 * Checks the launcher's option buttons on a plain LauncherState, without opening a window: which
 * are on at the start, how a scene's option row switches them, where they are placed and which one
 * a point hits. The fixture resets the state and then sets the start states before a test body
 * runs. In the expected strings the leftmost character is button 201 and the rightmost 215.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "LauncherState.h"
#include "OptionButtons.h"

using namespace starter;

namespace {

// The state of buttons 201 to 215 as a string of '0' and '1'.
std::string States(const LauncherState& state) {
    std::string s;
    for (int id = 201; id <= 215; ++id) s += IsOn(state, id) ? '1' : '0';
    return s;
}

class Buttons : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLauncherState(*state_);
        SetStartStates(*state_);
    }
    void ApplyRow(const char* row) {
        char* entry = state_->lists.SceneOptionRows[state_->SceneIndex];
        // Clears the whole slot first, since a shorter row would otherwise leave characters of a
        // longer one behind its terminator.
        std::memset(entry, 0, kOptionRowWidth);
        std::strcpy(entry, row);
        ApplyOptionRow(*state_);
    }
    std::unique_ptr<LauncherState> state_ = std::make_unique<LauncherState>();
};

TEST_F(Buttons, StartWithScreenMode1ShadowsReflectionAndAntiAliasing) {
    //                  201   206  211  215
    EXPECT_EQ(States(*state_), "000100111000000");
}

TEST_F(Buttons, OptionRowSetsItsColumnsAndSkipsColumn4) {
    // Column 0 belongs to 203 and column 3 to 206; with column 4 left out, column 5 belongs to
    // 207. So the '1's in columns 3 and 5 to 7 of the first row turn on 206 to 209.
    struct Case {
        const char* row;
        const char* states;
    } cases[] = {
        {"00011111000", "000001111000000"},
        // Two characters: 203 and 204 on, everything else keeps its state.
        {"11", "001100111000000"},
        // Neither '0' nor '1' leaves a button alone; several modes may be on.
        {"1x1-1xx0?1a", "001110110010000"},
        {"", "000100111000000"},
    };
    for (const Case& c : cases) {
        // A row can leave buttons as they were, so each case has to begin from the start states.
        SetStartStates(*state_);
        ApplyRow(c.row);
        EXPECT_EQ(States(*state_), c.states) << c.row;
    }
}

TEST_F(Buttons, LayoutFollowsTheClientWidth) {
    struct Case {
        int width;
        int firstX;
    } cases[] = {{640, 50}, {800, 138}, {634, 38}};
    for (const Case& c : cases) {
        LayoutOptionButtons(*state_, c.width);
        EXPECT_EQ(Button(*state_, 201).x, c.firstX) << c.width;
        const int ys[] = {0, 32, 78, 111, 144, 177, 223, 257, 291, 325, 359, 393, 441};
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(Button(*state_, 201 + i).x, c.firstX);
            EXPECT_EQ(Button(*state_, 201 + i).y, ys[i]);
        }
        EXPECT_EQ(Button(*state_, 214).x, c.firstX + 291);
        EXPECT_EQ(Button(*state_, 214).y, 0);
        EXPECT_EQ(Button(*state_, 215).x, c.firstX + 291);
        EXPECT_EQ(Button(*state_, 215).y, 32);
    }
}

TEST_F(Buttons, HitsOnlyInsideAMadeButton) {
    // At this width 201 covers x 50 to 81 and y 0 to 31, and 215 starts at x 50 + 291 = 341.
    LayoutOptionButtons(*state_, 640);
    EXPECT_EQ(ButtonAt(*state_, 50, 0), 201);
    EXPECT_EQ(ButtonAt(*state_, 81, 31), 201);
    EXPECT_EQ(ButtonAt(*state_, 82, 0), 0);
    EXPECT_EQ(ButtonAt(*state_, 50, 32), 202);
    EXPECT_EQ(ButtonAt(*state_, 60, 70), 0);  // between 202 and 203
    EXPECT_EQ(ButtonAt(*state_, 341 + 16, 32 + 16), 215);
    Button(*state_, 215).hasWindow = false;
    EXPECT_EQ(ButtonAt(*state_, 341 + 16, 32 + 16), 0);
}

}  // namespace
