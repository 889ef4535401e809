/*
 * Checks that the launcher's config writer and the engine's config reader agree, by writing
 * config.cfg from a launcher state and reading it back with the engine's functions. One test
 * compares the screen sizes named in the file's comment records with the sizes the engine maps the
 * modes to. The other drives the buttons to their extremes and expects the reader to log nothing.
 * Both set the state directly, without running launcher commands.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Config.h"
#include "ConfigWriter.h"
#include "LauncherState.h"
#include "LauncherTestSupport.h"
#include "OptionButtons.h"
#include "ScreenModes.h"

using namespace starter;

namespace {

class LauncherEngineConfig : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLauncherState(*state_);
        SetStartStates(*state_);
        // A single scene is declared by hand, as no list files are read here.
        state_->lists.SceneCount = 1;
    }
    void OnlyScreenMode(int button) {
        for (int b :
             {kScreenMode0Button, kScreenMode1Button, kScreenMode2Button, kScreenMode4Button}) {
            SetOn(*state_, b, b == button);
        }
    }

    TempFolder folder_;
    starter_test::BoxRecorder boxes_;
    std::unique_ptr<LauncherState> state_ = std::make_unique<LauncherState>();
};

// The size the comment lines of the written file give a scrmode value.
ScreenSize CommentedSize(const std::string& file, int scrmode) {
    // The mark for mode 2 is "2=", which is also the end of "12=". A hit therefore counts only at
    // the start of a word, after a blank or the semicolon.
    const std::string mark = std::to_string(scrmode) + "=";
    for (size_t at = 0; at + kConfigRecord <= file.size(); at += kConfigRecord) {
        const std::string record = file.substr(at, kConfigRecord);
        if (record[0] != ';') continue;
        for (size_t i = record.find(mark); i != std::string::npos; i = record.find(mark, i + 1)) {
            if (i > 0 && record[i - 1] != ' ' && record[i - 1] != ';') continue;
            int width = 0, height = 0;
            // Both numbers must be there. Otherwise the search goes on, first in the same record
            // and then in later ones.
            if (std::sscanf(record.c_str() + i + mark.size(), "%dx%d", &width, &height) == 2) {
                return {width, height};
            }
        }
    }
    return {};
}

}  // namespace

// Each screen-mode button: the file names the size the engine then opens.
TEST_F(LauncherEngineConfig, ScreenModeCommentsNameTheSizesTheEngineOpens) {
    const struct {
        int button;
        int scrmode;
    } cases[] = {{kScreenMode0Button, 0},
                 {kScreenMode1Button, 1},
                 {kScreenMode2Button, 2},
                 {kScreenMode4Button, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scrmode);
        OnlyScreenMode(c.button);
        ASSERT_TRUE(WriteConfigFile(*state_));
        ConfigSettings read;
        ASSERT_TRUE(ReadConfigFile("config.cfg", read));
        EXPECT_EQ(read.scrmode, c.scrmode);
        const std::string file = folder_.ReadHostFile("config.cfg");
        // Ties the comment text to the engine's table, so changing a size in one place alone fails
        // here.
        EXPECT_EQ(CommentedSize(file, c.scrmode), MapScreenMode(c.scrmode).size);
    }
}

// Whatever the buttons, every value the launcher writes is one the engine can
// use as written, so reading the file says nothing.
TEST_F(LauncherEngineConfig, TheWrittenFileReadsWithoutAnErrorLogLine) {
    // The limit of kNameWidth - 1 keeps the last byte of the field for the terminator.
    std::strncpy(state_->lists.SceneNames[0], "demo", kNameWidth - 1);
    std::strncpy(state_->lists.SceneDataNames[0], "ray", kNameWidth - 1);
    const struct {
        const char* name;
        bool setAll;
        bool on;
    } cases[] = {{"start states", false, false}, {"all on", true, true}, {"all off", true, false}};
    // The cases share one state, so "start states" has to come first, before the others overwrite
    // the buttons.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setAll) {
            // SetOn goes around the rules that clicks follow: the four screen modes end up on
            // together or off together, and the writer must still produce a usable value.
            for (int id = kScreenMode0Button; id <= kRadiosityButton; ++id)
                SetOn(*state_, id, c.on);
            SetOn(*state_, kDemoLoopButton, c.on);
        }
        ASSERT_TRUE(WriteConfigFile(*state_));
        ConfigSettings read;
        ASSERT_TRUE(ReadConfigFile("config.cfg", read));
        ASSERT_TRUE(ReadSceneConfigFile("config.cfg", read));
        EXPECT_EQ(read.framestep, 5);
        // The log isn't removed between cases, so the first case that fails is the one to look at.
        EXPECT_FALSE(folder_.HostExists("error.log")) << folder_.ReadHostFile("error.log");
    }
}
