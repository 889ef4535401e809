/*
 * Checks how settings files become a ConfigSettings, from a single record up to whole files, and
 * what is said about input that cannot be used. ApplyConfigRecord sets one field, ApplyRecordRules
 * settles fields that depend on each other, and ReadConfig and ReadSceneConfig do this for files
 * and the global Config. ReadConfig comes first, because its scene value decides which scene file
 * is read next. Tests that read more than one file reset the engine state and remove error.log in
 * between, since both would carry over.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Config.h"
#include "EngineGlobals.h"
#include "TempFolder.h"

namespace {

// A record as the launcher writes it: 29 text columns, ";" and CR LF.
std::string Rec(const std::string& text) {
    std::string record = text;
    record.resize(29, ' ');
    return record + ";\r\n";
}

// Puts records end to end, 32 bytes each. No "end" record is added; a test that wants one lists
// it.
std::string File(const std::vector<std::string>& lines) {
    std::string bytes;
    for (const auto& line : lines) bytes += Rec(line);
    return bytes;
}

// Runs the rules after each record, not once at the end, and starts from the defaults. A field
// that no record names therefore shows its default.
ConfigSettings Apply(const std::vector<std::string>& records) {
    ConfigSettings config;
    for (const auto& text : records) {
        ApplyConfigRecord(ConfigRecord::FromText(Rec(text)), config);
        ApplyRecordRules(config);
    }
    return config;
}

struct ValueCase {
    const char* record;
    std::function<double(const ConfigSettings&)> field;
    double expected;
};

// Every test starts from a reset engine, because ReadConfig writes to the global Config. The
// fixture's folder holds the files that are read as well as error.log.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetEngineState(); }

    // Reads `file` as config.cfg in a fresh engine and expects `said` (one
    // line, or none) in error.log and on standard error.
    void ExpectReadSays(const std::string& file, const std::string& said) {
        // Messages are added to error.log, so an old file would be compared together with the new
        // text.
        std::filesystem::remove(folder_.HostPath("error.log"));
        folder_.WriteHostFile("config.cfg", file);
        // Has to come before the read, so that settings from the previous case cannot pass for
        // values of this file.
        ResetEngineState();
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(ReadConfig());
        const std::string terminal = ::testing::internal::GetCapturedStderr();
        // In the log a message ends with a blank, a line feed and another blank, while standard
        // error gets a plain line feed. An empty `said` means that both stay empty.
        EXPECT_EQ(folder_.ReadHostFile("error.log"), said.empty() ? "" : said + " \n ");
        EXPECT_EQ(terminal, said.empty() ? "" : said + "\n");
    }

    TempFolder folder_;
};

TEST_F(ConfigTest, RecordValuesFollowTheColumnRules) {
    // A number is read over a fixed count of columns and characters that are no digits are skipped
    // after the first, so "1 5" gives 15 and "1x2" gives 12. Limits apply afterwards: motionblur
    // stops at 128, and zoomfaktor stays between 50 and 400. The case of the letters matters for
    // scrmode but not for framestep, and a leading semicolon makes the whole record a comment.
    const std::vector<ValueCase> cases = {
        {"ambient=15", [](auto& c) { return c.ambient; }, 15},
        {"ambient=1 5", [](auto& c) { return c.ambient; }, 15},
        {"ambient=150", [](auto& c) { return c.ambient; }, 150},
        {"lengthframe=05950", [](auto& c) { return c.lengthframe; }, 5950},
        {"distancefalloff=34999", [](auto& c) { return c.distancefalloff; }, 34999},
        {"motionblur=0200", [](auto& c) { return c.motionblur; }, 128},
        {"motionblur=0008", [](auto& c) { return c.motionblur; }, 8},
        {"zoomfaktor=020", [](auto& c) { return c.zoomfaktor; }, 50},
        {"zoomfaktor=999", [](auto& c) { return c.zoomfaktor; }, 400},
        {"zoomfaktor=150", [](auto& c) { return c.zoomfaktor; }, 150},
        {"scrmode=3", [](auto& c) { return c.scrmode; }, 3},
        {"SCRMODE=3", [](auto& c) { return c.scrmode; }, -1},
        {"FRAMESTEP=005", [](auto& c) { return c.framestep; }, 5},
        {"framestep=1x2", [](auto& c) { return c.framestep; }, 12},
        // A blank is no digit: the key keeps its default.
        {"shadows= ", [](auto& c) { return c.shadows; }, 1},
        {"shadows=0", [](auto& c) { return c.shadows; }, 0},
        {"framespeed=25", [](auto& c) { return c.framespeed; }, 25},
        {"framespeed=3x", [](auto& c) { return c.framespeed; }, 3},
        {"radiositydetail=050", [](auto& c) { return c.radiositydetail; }, 0.5f},
        {"radiositysignificant=250", [](auto& c) { return c.radiositysignificant; }, 0.25f},
        {"radiosityintensity=200", [](auto& c) { return c.radiosityintensity; }, 2.0f},
        {"loop=1", [](auto& c) { return c.loop; }, 1},
        {"radiosity=1", [](auto& c) { return c.radiosity; }, 1},
        {"radiosityshadow=1", [](auto& c) { return c.radiosityshadow; }, 1},
        {"radiosityshadow=1", [](auto& c) { return c.radiosity; }, 0},
        {"arealightmaxnodes=00256", [](auto& c) { return c.arealightmaxnodes; }, 256},
        {"cam ma size=020", [](auto& c) { return c.camMaSize; }, 20},
        {"obj ma size=050", [](auto& c) { return c.objMaSize; }, 50},
        {"interpolbetweenkeys=0", [](auto& c) { return c.interpolbetweenkeys; }, 0},
        {"startframe=99999", [](auto& c) { return c.startframe; }, 99999},
        {"gridsize=16", [](auto& c) { return c.gridsize; }, 16},
        {"bitdepth=24", [](auto& c) { return c.bitdepth; }, 24},
        {";ambient=099", [](auto& c) { return c.ambient; }, 15},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(c.field(Apply({c.record})), c.expected) << c.record;
    }
}

TEST_F(ConfigTest, ChannelLettersSetTheShifts) {
    // The position of a letter sets its shift, from 24 down to 0: b gets 24, g 16, r 8 and a 0.
    // ChannelShifts lists them as alpha, red, green, blue.
    ConfigSettings config = Apply({"bitmode32=bgra"});
    EXPECT_EQ(config.bitmode32, (ChannelShifts{0, 8, 16, 24}));
    // Other characters leave their channel alone.
    config = Apply({"bitmode32=rx  "});
    // The r takes the first position's 24, while alpha, green and blue keep their defaults of 24,
    // 8 and 0. Red and alpha may thus end up with the same shift.
    EXPECT_EQ(config.bitmode32, (ChannelShifts{24, 24, 8, 0}));
}

TEST_F(ConfigTest, TextValuesStopAtTheirEnd) {
    struct Case {
        std::string record;
        std::string expected;
    };
    // A text ends at a semicolon, a line end or a NUL, and the blanks that pad a record are not
    // part of it. The NUL case passes its length of 32, because a std::string made from the bare
    // literal would stop at the NUL.
    const std::vector<Case> cases = {
        {Rec("scene:scn\\lab\\lab.lws"), "scn\\lab\\lab.lws"},
        {Rec("scene:scn\\lab\\lab.lws;x"), "scn\\lab\\lab.lws"},
        {"scene:a.lws\r\nxxxxxxxxxxxxxxxxxxxx", "a.lws"},
        {std::string("scene:a.lws\0zzzzzzzzzzzzzzzzzzzz", 32), "a.lws"},
        // No terminator before the record's end: the rest of the record.
        {"scene:abcdefghijklmnopqrstuvwxyz", "abcdefghijklmnopqrstuvwxyz"},
    };
    for (const auto& c : cases) {
        ConfigSettings config;
        ApplyConfigRecord(ConfigRecord::FromText(c.record), config);
        EXPECT_EQ(config.scene, c.expected) << c.record;
    }
    ConfigSettings config = Apply({"data:data\\other.dat", "sceneTNS:scn\\x\\x.tns"});
    EXPECT_EQ(config.data, "data\\other.dat");
    EXPECT_EQ(config.sceneTNS, "scn\\x\\x.tns");
    // The sceneTNS record begins with the letters of "scene" but must not set the scene.
    EXPECT_EQ(config.scene, "scn\\demo\\demo.lws");
}

TEST_F(ConfigTest, LongestKeyWinsAndRecordRulesHoldWhateverTheOrder) {
    // One key is the beginning of the other. If the shorter one matched first, the second record
    // would turn checkpyramid back to 1.
    ConfigSettings config = Apply({"checkpyramid=0", "checkpyramidsha=1"});
    EXPECT_EQ(config.checkpyramid, 0);
    EXPECT_EQ(config.checkpyramidsha, 1);

    // With the editor on, screenhalf is forced to 0, whichever of the two records comes first.
    EXPECT_EQ(Apply({"editor=1", "screenhalf=1"}).screenhalf, 0);
    EXPECT_EQ(Apply({"screenhalf=1", "editor=1"}).screenhalf, 0);
    EXPECT_EQ(Apply({"screenhalf=1"}).screenhalf, 1);
}

TEST_F(ConfigTest, ReadConfigReadsRecordsUntilEnd) {
    // Reading stops at the "end" record, so ambient stays 20 and the cut-off lengthframe after it
    // has no effect. The splineaccuracy of 0 is raised to 1.
    folder_.WriteHostFile("config.cfg", File({"; written by hand", "scrmode=1", "ambient=020",
                                              "splineaccuracy=0", "end", "ambient=099"}) +
                                            "lengthframe=00");
    // A setting left from before; the record in the file must win over it.
    Config.scrmode = 4;
    ASSERT_TRUE(ReadConfig());
    EXPECT_EQ(Config.scrmode, 1);
    EXPECT_EQ(Config.ambient, 20);
    EXPECT_EQ(Config.splineaccuracy, 1);
    EXPECT_EQ(Config.lengthframe, 18700);
}

TEST_F(ConfigTest, FileWithoutEndAndShortLastRecordKeepsWhatWasRead) {
    // The last piece has 12 bytes instead of 32. It is not read as a record, so volnodes keeps its
    // default of 200, but the record before it counts.
    folder_.WriteHostFile("config.cfg", File({"ambient=030"}) + "volnodes=050");
    ASSERT_TRUE(ReadConfig());
    EXPECT_EQ(Config.ambient, 30);
    EXPECT_EQ(Config.volnodes, 200);
    EXPECT_EQ(Config.scrmode, -1);
}

TEST_F(ConfigTest, FallsBackToTheDemoFileAndThenToDefaults) {
    // There is no config.cfg in the folder at this point, so the demo file is the one that gets
    // read.
    folder_.WriteHostFile("scn/demo/demo.txb", File({"ambient=040", "end"}));
    ASSERT_TRUE(ReadConfig());
    EXPECT_EQ(Config.ambient, 40);

    ResetEngineState();
    folder_.WriteHostFile("scn/demo/demo.txb", "");
    // Now neither file is there, which is the case that makes ReadConfig return false.
    std::filesystem::remove(folder_.HostPath("scn/demo/demo.txb"));
    // Set to something other than the default, to show that a failed read still puts the defaults
    // in place instead of keeping old settings.
    Config.scrmode = 2;
    EXPECT_FALSE(ReadConfig());
    EXPECT_EQ(Config.scrmode, -1);
    EXPECT_EQ(Config.ambient, 15);
    EXPECT_NE(folder_.ReadHostFile("error.log").find("config.cfg"), std::string::npos);
}

TEST_F(ConfigTest, SceneOverridesOnlyTheirKeys) {
    folder_.WriteHostFile("config.cfg",
                          File({"scene:scn\\lab\\lab.lws", "lengthframe=05000", "end"}));
    // Five of these keys may be set per scene; ambient is not one of them and stays at 15. The
    // limits hold here too, so a zoomfaktor of 10 becomes 50.
    folder_.WriteHostFile("scn/lab/lab.cfg", File({"lengthframe=00300", "framestep=002",
                                                   "startframe=00010", "distancefalloff=0012000",
                                                   "zoomfaktor=010", "ambient=099", "end"}));
    // The order matters: the scene record of config.cfg leads to lab.cfg, and the scene's
    // lengthframe has to replace the 5000 read here.
    ASSERT_TRUE(ReadConfig());
    ASSERT_TRUE(ReadSceneConfig());
    EXPECT_EQ(Config.lengthframe, 300);
    EXPECT_EQ(Config.framestep, 2);
    EXPECT_EQ(Config.startframe, 10);
    EXPECT_EQ(Config.distancefalloff, 12000);
    EXPECT_EQ(Config.zoomfaktor, 50);
    EXPECT_EQ(Config.ambient, 15);
}

TEST_F(ConfigTest, SceneOverrideFileFollowsTheEffectiveSceneText) {
    struct Case {
        std::string scene;
        int32_t length;
        std::string path;
    };
    // The length is that of the scene text without its last four characters, so 17 characters give
    // 13. Texts shorter than that give 0 and not a negative length, which leaves ".cfg" as the
    // whole path.
    const std::vector<Case> cases = {
        {"scn\\demo\\demo.lws", 13, "scn\\demo\\demo.cfg"},
        {"scn\\ab\\abcd.lws", 11, "scn\\ab\\abcd.cfg"},
        {"abc", 0, ".cfg"},
        {"", 0, ".cfg"},
    };
    for (const auto& c : cases) {
        ConfigSettings config;
        config.scene = c.scene;
        EXPECT_EQ(SceneNameLength(config), c.length) << c.scene;
        EXPECT_EQ(SceneConfigPath(config), c.path) << c.scene;
    }
    // Without a scene record the default scene's own file applies.
    folder_.WriteHostFile("scn/demo/demo.cfg", File({"lengthframe=00042", "end"}));
    EXPECT_TRUE(ReadSceneConfig());
    EXPECT_EQ(Config.lengthframe, 42);
}

TEST_F(ConfigTest, MissingSceneOverrideChangesNothing) {
    Config.scene = "scn\\none\\none.lws";
    // Neither the default nor a value from a file, so both a reset and a stray read would show.
    Config.lengthframe = 77;
    EXPECT_FALSE(ReadSceneConfig());
    EXPECT_EQ(Config.lengthframe, 77);
}

TEST_F(ConfigTest, UnusableValuesAreReplacedByDefaultsWithOneLogLineEach) {
    struct Case {
        const char* record;
        std::function<double(const ConfigSettings&)> field;
        double expected;
        bool replaced;
    };
    // Each kind of replaced value stands beside the nearest one that is kept: volnodes 0 and 1,
    // gridsize 3 and 8, lengthframe 0 and 1. The slash in framespeed=/1 is the character just
    // before 0 in ASCII, which tests the lower edge of the digit check.
    const std::vector<Case> cases = {
        {"gridsize=03", [](auto& c) { return c.gridsize; }, 4, true},
        {"gridsize=02", [](auto& c) { return c.gridsize; }, 4, true},
        {"gridsize=08", [](auto& c) { return c.gridsize; }, 8, false},
        {"gridsize=01", [](auto& c) { return c.gridsize; }, 1, false},
        {"sizefactor=3", [](auto& c) { return c.sizefactor; }, 0, true},
        {"sizefactor=2", [](auto& c) { return c.sizefactor; }, 2, false},
        {"motionblur= 20 ", [](auto& c) { return c.motionblur; }, 0, true},
        {"volnodes=000", [](auto& c) { return c.volnodes; }, 200, true},
        {"volnodes=001", [](auto& c) { return c.volnodes; }, 1, false},
        {"framespeed=00", [](auto& c) { return c.framespeed; }, 40, true},
        {"framespeed=/1", [](auto& c) { return c.framespeed; }, 40, true},
        {"framespeed=01", [](auto& c) { return c.framespeed; }, 1, false},
        {"lengthframe=00000", [](auto& c) { return c.lengthframe; }, 18700, true},
        {"lengthframe=00001", [](auto& c) { return c.lengthframe; }, 1, false},
        {"distancefalloff=0000000", [](auto& c) { return c.distancefalloff; }, 25000, true},
        {"obj ma size=000", [](auto& c) { return c.objMaSize; }, 100, true},
        {"framestep= 01", [](auto& c) { return c.framestep; }, 0, true},
        {"startframe= 0001", [](auto& c) { return c.startframe; }, 0, true},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(folder_.HostPath("error.log"));
        folder_.WriteHostFile("config.cfg", File({c.record, "end"}));
        ResetEngineState();
        ASSERT_TRUE(ReadConfig());
        EXPECT_DOUBLE_EQ(c.field(Config), c.expected) << c.record;
        std::string log = folder_.ReadHostFile("error.log");
        // Each message holds one line feed, so counting them counts the messages. A value that is
        // kept must add none.
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.replaced ? 1 : 0) << c.record << log;
    }
}

TEST_F(ConfigTest, ValidValuesRaiseNoReport) {
    ConfigSettings config;
    EXPECT_EQ(ValidateConfig(config), 0);
    // Values at or near the edge of what is accepted: they must neither be reported nor cause
    // error.log to be created.
    config.gridsize = 16;
    config.sizefactor = 1;
    config.lengthframe = 1;
    EXPECT_EQ(ValidateConfig(config), 0);
    EXPECT_FALSE(folder_.HostExists("error.log"));
}

}  // namespace

// config.cfg edited by hand: LF (or CR LF) lines of any length are read line
// by line with the same keys and column rules as the 32-byte records.
TEST_F(ConfigTest, HandEditedLinesAreReadLikeRecords) {
    // The form can change within one file: two 32-byte records may be followed by a plain line
    // such as "window=1". An "end" stops the reading in either form, so scrmode=0 after it is
    // ignored, and a last line without a line feed still counts.
    const struct {
        const char* name;
        std::string file;
        int32_t scrmode, ambient, window, lengthframe;
        std::string scene;
    } cases[] = {
        {"LF lines", "scrmode=0\nambient=20\nwindow=1\nlengthframe=00300\nend\nscrmode=2\n", 0, 20,
         1, 300, "scn\\demo\\demo.lws"},
        {"CR LF lines", "; mine\r\nscrmode=2\r\nscene:scn\\cube\\cube.lws\r\nend\r\n", 2, 15, 0,
         18700, "scn\\cube\\cube.lws"},
        {"no end, no last LF", "window=1\nscrmode=4", 4, 15, 1, 18700, "scn\\demo\\demo.lws"},
        {"blank and comment lines", "\n;scrmode=2\n\nscrmode=1\n", 1, 15, 0, 18700,
         "scn\\demo\\demo.lws"},
        {"records then appended lines", File({"scrmode=1", "ambient=030"}) + "window=1\n", 1, 30, 1,
         18700, "scn\\demo\\demo.lws"},
        {"records with end, lines after", File({"scrmode=2", "end"}) + "scrmode=0\n", 2, 15, 0,
         18700, "scn\\demo\\demo.lws"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        folder_.WriteHostFile("config.cfg", c.file);
        // A local object starts from the defaults, so no engine reset is needed between these
        // cases.
        ConfigSettings read;
        ASSERT_TRUE(ReadConfigFile("config.cfg", read));
        EXPECT_EQ(read.scrmode, c.scrmode);
        EXPECT_EQ(read.ambient, c.ambient);
        EXPECT_EQ(read.window, c.window);
        EXPECT_EQ(read.lengthframe, c.lengthframe);
        EXPECT_EQ(read.scene, c.scene);
        // Checked in each round, so none of these forms may give rise to a message.
        EXPECT_FALSE(folder_.HostExists("error.log"));
    }
}

// What cannot be read as a record is said once in error.log; the records
// around it still count.
TEST_F(ConfigTest, AnUnreadableRecordGetsOneErrorLogLine) {
    const struct {
        const char* name;
        std::string file;
        const char* logged;
    } cases[] = {
        {"short last record", File({"ambient=030"}) + "volnodes=050",
         "Config: config.cfg ends in a short record of 12 bytes, not read"},
        {"line longer than a record", "ambient=030\n;" + std::string(40, '-') + "\nwindow=1\n",
         "Config: line 2 of config.cfg is longer than 32 characters, read up to column 31"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder_.HostPath("error.log"));
        folder_.WriteHostFile("config.cfg", c.file);
        ConfigSettings read;
        ASSERT_TRUE(ReadConfigFile("config.cfg", read));
        EXPECT_EQ(read.ambient, 30);
        const std::string log = folder_.ReadHostFile("error.log");
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // The first and the last match are the same position only if the log holds one message;
        // that there is one at all was checked just before.
        EXPECT_EQ(log.find("Config:"), log.rfind("Config:")) << log;
    }
}

// A value that cannot be used as written is said once per file, in error.log
// and on standard error, as it stands in the file and with the value the
// engine goes on with; the values themselves follow the column rules as ever.
TEST_F(ConfigTest, AValueThatCannotBeUsedIsSaidAsWrittenWithTheValueUsed) {
    // Shared by several rows of the table; fields that are used once have their lambda in the row
    // itself.
    const auto framestep = [](const ConfigSettings& c) { return c.framestep; };
    const auto scrmode = [](const ConfigSettings& c) { return c.scrmode; };
    const auto ambient = [](const ConfigSettings& c) { return c.ambient; };
    // The message is about the value in force at the end of the file: of -5 and -7 the later one
    // is named, and a later 007 leaves nothing to say. Values are quoted if they do not begin with
    // a digit or hold a blank, so 3x stands bare. In "2;5" the text ends at the semicolon, but the
    // three columns still give 25, which is the value reported as used.
    const struct {
        std::string file;
        std::string said;  // the one line, or none
        std::function<double(const ConfigSettings&)> field;
        // What Config holds afterwards. For scrmode this can differ from the message: 7 stays in
        // the field although no screen mode belongs to it.
        double used;
    } cases[] = {
        {File({"framestep=-5"}), "Config: framestep \"-5\" is not usable, using 0", framestep, 0},
        {File({"framestep=1000"}), "Config: framestep 1000 is not usable, using 100", framestep,
         100},
        {File({"framestep=-5", "framestep=-7"}), "Config: framestep \"-7\" is not usable, using 0",
         framestep, 0},
        {File({"framestep=-5", "framestep=007"}), "", framestep, 7},
        {File({"framestep=5"}), "", framestep, 5},
        {File({"scrmode=abc"}),
         "Config: scrmode \"abc\" is not usable, using no screen mode (320 x 240)", scrmode, -1},
        {File({"scrmode=99999"}),
         "Config: scrmode 99999 is not usable, using no screen mode (320 x 240)", scrmode, 9},
        {File({"scrmode=7"}), "Config: scrmode 7 is not usable, using no screen mode (320 x 240)",
         scrmode, 7},
        {File({"scrmode=-1"}),
         "Config: scrmode \"-1\" is not usable, using no screen mode (320 x 240)", scrmode, -1},
        {File({"scrmode=3x"}), "Config: scrmode 3x is not usable, using 3 (800 x 600)", scrmode, 3},
        {"scrmode=2 ; hand-edited\nframestep=12\n", "", scrmode, 2},
        {File({"shadows= "}), "Config: shadows \" \" is not usable, using 1",
         [](auto& c) { return c.shadows; }, 1},
        {File({"gridsize=77"}), "Config: gridsize 77 is not usable, using 4",
         [](auto& c) { return c.gridsize; }, 4},
        {File({"gridsize=7x"}), "Config: gridsize 7x is not usable, using 4",
         [](auto& c) { return c.gridsize; }, 4},
        {File({"ambient=1 5"}), "", ambient, 15},
        {File({"ambient=20; twenty"}), "", ambient, 20},
        {File({"ambient=1 x"}), "Config: ambient \"1 x\" is not usable, using 1", ambient, 1},
        {File({"ambient=2;5"}), "Config: ambient 2 is not usable, using 25", ambient, 25},
        {File({"motionblur= 20 "}), "Config: motionblur \" 20\" is not usable, using 0",
         [](auto& c) { return c.motionblur; }, 0},
        {File({"framespeed=/1"}), "Config: framespeed \"/1\" is not usable, using 40",
         [](auto& c) { return c.framespeed; }, 40},
        {File({"radiositydetail=5x0"}), "Config: radiositydetail 5x0 is not usable, using 0.5",
         [](auto& c) { return c.radiositydetail; }, 0.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExpectReadSays(c.file, c.said);
        EXPECT_DOUBLE_EQ(c.field(Config), c.used);
    }
}

TEST_F(ConfigTest, TheSceneFileSaysOnlyItsOwnKeys) {
    // The bad scrmode and ambient values are not reported, because the scene file does not own
    // those keys. Only framestep is judged.
    folder_.WriteHostFile("scene.cfg", File({"scrmode=abc", "ambient=x", "framestep=-5", "end"}));
    ConfigSettings config;
    ASSERT_TRUE(ReadSceneConfigFile("scene.cfg", config));
    EXPECT_EQ(config.framestep, 0);
    EXPECT_EQ(config.scrmode, -1);
    EXPECT_EQ(folder_.ReadHostFile("error.log"),
              "Config: framestep \"-5\" is not usable, using 0 \n ");
}

// A config.cfg that is there but gives nothing is said once; the settings
// are what they were before (a folder is passed over for the fallback file).
TEST_F(ConfigTest, AConfigFileThatGivesNothingIsSaidOnce) {
    // Kept apart because two cases expect it, once alone and once followed by the message that no
    // file could be opened.
    const std::string folderLine = "Config: config.cfg is a folder, not a settings file \n ";
    // Whether config.cfg opens decides about the fallback. Missing or a folder: the demo file is
    // read and ambient becomes 40. Empty or failing on the first read: the file did open, so the
    // demo file is left alone and ambient stays at the default of 15.
    const struct {
        const char* name;
        std::function<void(const TempFolder&)> make;
        bool fallback;
        std::string said;
        int32_t ambient;
    } cases[] = {
        {"missing", [](auto&) {}, true, "", 40},
        {"empty", [](auto& f) { f.WriteHostFile("config.cfg", ""); }, true,
         "Config: config.cfg is empty, no setting read from it \n ", 15},
        {"a folder", [](auto& f) { std::filesystem::create_directory(f.HostPath("config.cfg")); },
         true, folderLine, 40},
        {"a folder and no fallback",
         [](auto& f) { std::filesystem::create_directory(f.HostPath("config.cfg")); }, false,
         folderLine +
             "Config: neither config.cfg nor scn\\demo\\demo.txb opened, using defaults \n ",
         15},
        // Opens, but reading fails at once.
        {"a read error",
         [](auto& f) {
             // On Linux this file opens, but a read from address 0 fails, because nothing is
             // mapped there. That gives an input/output error with 0 bytes read.
             std::filesystem::create_symlink("/proc/self/mem", f.HostPath("config.cfg"));
         },
         true,
         "Config: config.cfg could not be read to its end (Input/output error), 0 bytes read \n ",
         15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, since config.cfg is a file, a folder or a link in turn and
        // must not be left for the next one.
        TempFolder folder;
        c.make(folder);
        if (c.fallback) folder.WriteHostFile("scn/demo/demo.txb", File({"ambient=040", "end"}));
        ResetEngineState();
        ::testing::internal::CaptureStderr();
        // The result is not checked, because the cases differ in whether a file opens; the
        // settings and the messages tell them apart.
        ReadConfig();
        const std::string terminal = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Config.ambient, c.ambient);
        EXPECT_EQ(folder.ReadHostFile("error.log"), c.said);
        // Compares the number of messages and not their text, as the log puts extra blanks around
        // each line feed.
        EXPECT_EQ(std::count(terminal.begin(), terminal.end(), '\n'),
                  std::count(c.said.begin(), c.said.end(), '\n'));
    }
}

// A numeric value that does not begin with a digit (a letter, a blank, a sign,
// a byte above 127) is no number: the key keeps the value it had, as if the
// record were missing, and one line quotes the value as written, blanks kept.
TEST_F(ConfigTest, AValueThatIsNoNumberIsNotUsedAndSaidAsWritten) {
    const auto shadows = [](const ConfigSettings& c) { return c.shadows; };
    const auto depthoffield = [](const ConfigSettings& c) { return c.depthoffield; };
    const auto ambient = [](const ConfigSettings& c) { return c.ambient; };
    // The whole value is quoted, even if the key reads fewer columns: shadows reads one but the
    // message says "yes please". A complete UTF-8 character is quoted as it is, while a lone lead
    // byte is shown as a question mark. The value named as used is the one in force, which is the
    // default or that of an earlier record.
    const struct {
        std::string file;
        std::string said;
        std::function<double(const ConfigSettings&)> field;
        double used;
    } cases[] = {
        {"shadows=yes\n", "Config: shadows \"yes\" is not usable, using 1", shadows, 1},
        {"depthoffield= \n", "Config: depthoffield \" \" is not usable, using 0", depthoffield, 0},
        {File({"depthoffield= "}), "Config: depthoffield \" \" is not usable, using 0",
         depthoffield, 0},
        {"depthoffield=\n", "Config: depthoffield \"\" is not usable, using 0", depthoffield, 0},
        {"depthoffield= 3\n", "Config: depthoffield \" 3\" is not usable, using 0", depthoffield,
         0},
        {"ambient=+15\n", "Config: ambient \"+15\" is not usable, using 15", ambient, 15},
        {"ambient=-15\n", "Config: ambient \"-15\" is not usable, using 15", ambient, 15},
        {"lengthframe=-1\n", "Config: lengthframe \"-1\" is not usable, using 18700",
         [](auto& c) { return c.lengthframe; }, 18700},
        {"startframe=abc\n", "Config: startframe \"abc\" is not usable, using 0",
         [](auto& c) { return c.startframe; }, 0},
        {"mousespeed=\xEF\xBC\x91\n", "Config: mousespeed \"\xEF\xBC\x91\" is not usable, using 1",
         [](auto& c) { return c.mousespeed; }, 1},
        {"window=\xC3\n", "Config: window \"?\" is not usable, using 0",
         [](auto& c) { return c.window; }, 0},
        {"framespeed=x5\n", "Config: framespeed \"x5\" is not usable, using 40",
         [](auto& c) { return c.framespeed; }, 40},
        {"radiositydetail=-50\n", "Config: radiositydetail \"-50\" is not usable, using 1",
         [](auto& c) { return c.radiositydetail; }, 1},
        // An earlier record of the key stays in force.
        {"shadows=0\nshadows=yes please\n", "Config: shadows \"yes please\" is not usable, using 0",
         shadows, 0},
        {"scrmode=1\nscrmode=x\n", "Config: scrmode \"x\" is not usable, using 1 (640 x 480)",
         [](auto& c) { return c.scrmode; }, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExpectReadSays(c.file, c.said);
        EXPECT_DOUBLE_EQ(c.field(Config), c.used);
    }

    // The scene's own file: the value of config.cfg stays.
    std::filesystem::remove(folder_.HostPath("error.log"));
    folder_.WriteHostFile("config.cfg",
                          File({"scene:scn\\lab\\lab.lws", "lengthframe=05000", "end"}));
    // The lengthframe here starts with a letter, so the 5000 from config.cfg has to survive, while
    // the good framestep beside it is taken.
    folder_.WriteHostFile("scn/lab/lab.cfg", File({"lengthframe=x0300", "framestep=002", "end"}));
    ResetEngineState();
    ASSERT_TRUE(ReadConfig());
    ASSERT_TRUE(ReadSceneConfig());
    EXPECT_EQ(Config.lengthframe, 5000);
    EXPECT_EQ(Config.framestep, 2);
    // The message names 5000 and not the default of 18700, because that is the value the engine
    // goes on with.
    EXPECT_EQ(folder_.ReadHostFile("error.log"),
              "Config: lengthframe \"x0300\" is not usable, using 5000 \n ");
}

// The reader takes the first 1 MiB of a settings file; a longer file says so
// once, naming the file and the limit, and what stands in that first 1 MiB
// is read as ever.
TEST_F(ConfigTest, AFileLongerThanTheReaderTakesIsSaidOnce) {
    constexpr size_t kLimit = 1u << 20;
    // The limit is 32768 records of 32 bytes. Two places are left free for the ambient record in
    // front and the volnodes record at the end, which makes 32766 comments.
    const std::vector<std::string> comments(kLimit / 32 - 2, ";");
    const std::string full = File({"ambient=030"}) + File(comments) + File({"volnodes=050"});
    // Guards the arithmetic above: with a size off by a single byte the first two cases would no
    // longer test the limit.
    ASSERT_EQ(full.size(), kLimit);
    // The message depends on there being more bytes than the limit, even a single line feed. The
    // ambient=040 in the last case lies past the limit and must not replace the 30.
    const struct {
        const char* name;
        std::string file;
        const char* said;
    } cases[] = {
        {"exactly 1 MiB", full, ""},
        {"one byte more", full + "\n",
         "Config: config.cfg is longer than 1048576 bytes, only its first 1048576 bytes are read"},
        {"a record after the limit", full + File({"ambient=040", "end"}),
         "Config: config.cfg is longer than 1048576 bytes, only its first 1048576 bytes are read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(folder_.HostPath("error.log"));
        folder_.WriteHostFile("config.cfg", c.file);
        ConfigSettings read;
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(ReadConfigFile("config.cfg", read));
        const std::string terminal = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(read.ambient, 30);
        // This record fills the last 32 bytes before the limit, so its value shows that the reader
        // really gets that far.
        EXPECT_EQ(read.volnodes, 50);
        const std::string said = c.said;
        EXPECT_EQ(folder_.ReadHostFile("error.log"), said.empty() ? "" : said + " \n ");
        EXPECT_EQ(terminal, said.empty() ? "" : said + "\n");
    }

    std::filesystem::remove(folder_.HostPath("error.log"));
    // The lengthframe record starts right after the limit, so the default stays. The message names
    // the path as it was passed in, with backslashes.
    folder_.WriteHostFile("scn/lab/lab.cfg", full + File({"lengthframe=00300", "end"}));
    ConfigSettings read;
    ASSERT_TRUE(ReadSceneConfigFile("scn\\lab\\lab.cfg", read));
    EXPECT_EQ(read.lengthframe, 18700);
    EXPECT_EQ(folder_.ReadHostFile("error.log"),
              "Config: scn\\lab\\lab.cfg is longer than 1048576 bytes, only its first 1048576 "
              "bytes are read \n ");
}

// Some editors start a text file with the UTF-8 byte-order mark. At the very
// start of a file it is no part of the first record, whichever form the file
// has: the launcher's 32-byte records would otherwise shift by three columns
// and the first key would match nothing. Anywhere else it stays a character.
TEST_F(ConfigTest, AByteOrderMarkAtTheStartOfTheFileIsSkipped) {
    const std::string mark = "\xEF\xBB\xBF";
    // The short last record is reported with 11 bytes, the length of "ambient=020", so the mark
    // must not be counted. In the last case the mark stands before a later line; it becomes part
    // of the key, which then matches nothing, and scrmode stays at -1 without a message.
    const struct {
        const char* name;
        std::string file;
        int32_t scrmode, ambient;
        std::string said;
    } cases[] = {
        {"records", mark + File({"scrmode=1", "ambient=020", "end", "scrmode=2"}), 1, 20, ""},
        {"records without end and a short last one", mark + File({"scrmode=1"}) + "ambient=020", 1,
         15, "Config: config.cfg ends in a short record of 11 bytes, not read"},
        {"LF lines", mark + "scrmode=1\nambient=20\n", 1, 20, ""},
        {"CR LF lines", mark + "scrmode=1\r\nambient=20\r\nend\r\n", 1, 20, ""},
        {"a mark that starts a later line", "ambient=20\n" + mark + "scrmode=1\n", -1, 20, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectReadSays(c.file, c.said);
        EXPECT_EQ(Config.scrmode, c.scrmode);
        EXPECT_EQ(Config.ambient, c.ambient);
    }

    // The scene file has a reading function of its own, so the mark is tried there as well, with a
    // key that it owns.
    folder_.WriteHostFile("scn/lab/lab.cfg", mark + File({"lengthframe=00300", "end"}));
    ConfigSettings read;
    ASSERT_TRUE(ReadSceneConfigFile("scn\\lab\\lab.cfg", read));
    EXPECT_EQ(read.lengthframe, 300);
}
