/*
 * Checks the text of config.cfg that is made from a launcher state, and what happens when it
 * cannot be written. The fixture fills a state with the start settings and one scene entry; a test
 * then changes buttons or names, calls WriteConfigFile and reads the file back from the working
 * folder. The file is a row of fixed-width records, so most checks cut it into records and look at
 * columns. Refusals are seen through a false result, the recorded message boxes and an earlier
 * file that must stay as it was.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ConfigWriter.h"
#include "FileSizeLimit.h"
#include "LauncherState.h"
#include "LauncherTestSupport.h"
#include "OptionButtons.h"

using namespace starter;

namespace {

// "config.cfg" for the start states with scene "demo" and data "ray".
const char* const kStartConfig =
    ";-----------------------------\r\n"
    ";           SCRMODE          ;\r\n"
    ";-----------------------------\r\n"
    ";0= 512x 384                 ;\r\n"
    ";1= 640x 480  2=1024x 768    ;\r\n"
    ";             4=1280x1024    ;\r\n"
    "scrmode=1                    ;\r\n"
    "window=0                     ;\r\n"
    "demoeffects=1                ;\r\n"
    ";----------------------------;\r\n"
    ";1-99                        ;\r\n"
    "framestep=5                  ;\r\n"
    "framespeed=40                ;\r\n"
    "interpolbetweenkeys=1        ;\r\n"
    "startframe=00000             ;\r\n"
    "lengthframe=05950            ;\r\n"
    "loop=0                       ;\r\n"
    "splineaccuracy=1             ;\r\n"
    "showfps=0                    ;\r\n"
    "cam ma size=001              ;\r\n"
    "obj ma size=100              ;\r\n"
    ";----------------------------;\r\n"
    ";                        1..9;\r\n"
    "mousespeed=3                 ;\r\n"
    ";----------------------------;\r\n"
    ";                  0=off 1=on;\r\n"
    "volumetric=1                 ;\r\n"
    "volumirror=1                 ;\r\n"
    "volnodes=200                 ;\r\n"
    ";                     0..9999;\r\n"
    "arealightmaxnodes=0000       ;\r\n"
    ";                  0=off 1=on;\r\n"
    "radiosity=0                  ;\r\n"
    ";                  0=off 1=on;\r\n"
    "radiosityshadow=1            ;\r\n"
    ";   0=none 100=normal 999=max;\r\n"
    "radiositydetail=100          ;\r\n"
    ";   0=high 100=normal 999=low;\r\n"
    "radiositysignificant=100     ;\r\n"
    ";                  0=off 1=on;\r\n"
    "shadows=1                    ;\r\n"
    ";                  0=off 1=on;\r\n"
    "reflection=1                 ;\r\n"
    ";                  0=off 1..9;\r\n"
    "depthoffield=0               ;\r\n"
    ";                  0=off 6=on;\r\n"
    "alias=6                      ;\r\n"
    ";              0-128 strength;\r\n"
    "motionblur=0                 ;\r\n"
    ";          0=full 1=1/2 2=1/4;\r\n"
    "sizefactor=0                 ;\r\n"
    ";                  0=off 1=on;\r\n"
    "filtering=0                  ;\r\n"
    ";           16:9   0=off 1=on;\r\n"
    "screenhalf=1                 ;\r\n"
    ";                         1,4;\r\n"
    "gridsize=4                   ;\r\n"
    ";               000000-999999;\r\n"
    "distancefalloff=34999        ;\r\n"
    ";                       0-100;\r\n"
    "ambient=15                   ;\r\n"
    ";                     100-400;\r\n"
    "zoomfaktor=100               ;\r\n"
    "texturebrightness=000        ;\r\n"
    "addbrightness=000            ;\r\n"
    ";----------------------------;\r\n"
    "editor=0                     ;\r\n"
    "testflag=0                   ;\r\n"
    "showtimes=0                  ;\r\n"
    "showvistypes=0               ;\r\n"
    "showvolsphere=0              ;\r\n"
    "flushperframe=0              ;\r\n"
    "gridonly=0                   ;\r\n"
    ";----- optimization ---------;\r\n"
    "checkpyramid=1               ;\r\n"
    "checkpyramidsha=1            ;\r\n"
    "checkvisibles=1              ;\r\n"
    ";       0=prebsp 1=per Object;\r\n"
    "mirrorpremode=1              ;\r\n"
    ";   0=noshadowbsp 1=shadowbsp;\r\n"
    "shadowbsp=0                  ;\r\n"
    ";----------------------------;\r\n"
    "animationsave=0              ;\r\n"
    ";----------------------------;\r\n"
    "scene:scn\\demo\\demo.lws      ;\r\n"
    "data:data\\ray.dat            ;\r\n"
    ";----------------------------;\r\n"
    "language=1                   ;\r\n"
    ";----------------------------;\r\n"
    "end                          ;\r\n";

// Cuts the file every kConfigRecord bytes without looking for line ends. A file of uneven length
// gives a shorter last piece, and one record of a wrong width shifts all that follow it.
std::vector<std::string> Records(const std::string& file) {
    std::vector<std::string> records;
    for (size_t at = 0; at < file.size(); at += kConfigRecord) {
        records.push_back(file.substr(at, kConfigRecord));
    }
    return records;
}

// The text must start the record and be followed by a blank, so "loop=1" does not match a record
// holding "loop=10". The index stays in range because the comparison has already matched that many
// characters.
bool HasRecord(const std::string& file, const std::string& text) {
    for (const std::string& r : Records(file)) {
        if (r.compare(0, text.size(), text) == 0 && r[text.size()] == ' ') return true;
    }
    return false;
}

class Config : public ::testing::Test {
  protected:
    void SetUp() override {
        ResetLauncherState(*state_);
        SetStartStates(*state_);
        SetNames("demo", "ray");
        state_->lists.SceneCount = 1;
    }
    // Sets entry 0, the only one that SceneCount covers. strncpy fills the rest of its count with
    // zeros, so a short name leaves nothing of a longer one set before. The last byte of the width
    // is not written and has to be zero already to end a name that fills the field.
    void SetNames(const char* scene, const char* data) {
        std::strncpy(state_->lists.SceneNames[0], scene, kNameWidth - 1);
        std::strncpy(state_->lists.SceneDataNames[0], data, kNameWidth - 1);
    }
    std::string Written() { return folder_.ReadHostFile("config.cfg"); }

    TempFolder folder_;
    starter_test::BoxRecorder boxes_;
    std::unique_ptr<LauncherState> state_ = std::make_unique<LauncherState>();
};

TEST_F(Config, StartStateIsWrittenByteForByte) {
    ASSERT_TRUE(WriteConfigFile(*state_));
    std::string file = Written();
    EXPECT_EQ(file, kStartConfig);
    // Checked before the loop, because substr(30) throws on a last piece shorter than 30 bytes.
    // The loop then fixes the record at 30 characters and a CR LF pair.
    ASSERT_EQ(file.size() % kConfigRecord, 0u);
    for (const std::string& r : Records(file)) EXPECT_EQ(r.substr(30), "\r\n") << r;
    EXPECT_TRUE(boxes_.texts().empty());
}

// Where the engine's reader looks: the first character of each value at the
// column that follows its key, and the texts up to the first blank.
TEST_F(Config, ValuesStandWhereTheEngineReadsThem) {
    ASSERT_TRUE(WriteConfigFile(*state_));
    std::string file = Written();
    // For a key given without its sign, the column is the key's length plus one for the "=":
    // "scrmode" has 7 letters, so its value stands at 8. Blanks at the end of a text check that
    // the value stops there, as "5  " does for framestep.
    struct Value {
        const char* key;
        size_t column;
        const char* text;
    } values[] = {
        {"scrmode", 8, "1"},
        {"framestep", 10, "5  "},
        {"framespeed", 11, "40"},
        {"volumetric", 11, "1"},
        {"reflection", 11, "1"},
        {"shadows", 8, "1"},
        {"alias", 6, "6"},
        {"window", 7, "0"},
        {"depthoffield", 13, "0"},
        {"volnodes", 9, "200"},
        {"ambient", 8, "15 "},
        {"loop=", 5, "0"},
        {"radiosity=", 10, "0"},
        {"radiosityshadow", 16, "1"},
        {"arealightmaxnodes", 18, "0000 "},
        {"lengthframe", 12, "05950"},
        {"distancefalloff", 16, "34999  "},
        {"zoomfaktor", 11, "100"},
        {"radiositydetail", 16, "100"},
        {"radiositysignificant", 21, "100"},
        {"scene:", 6, "scn\\demo\\demo.lws "},
        {"data:", 5, "data\\ray.dat "},
    };
    for (const Value& v : values) {
        bool found = false;
        for (const std::string& r : Records(file)) {
            if (r.compare(0, std::strlen(v.key), v.key) != 0) continue;
            // "radiosity" must not be taken for "radiositydetail" and the like.
            char last = v.key[std::strlen(v.key) - 1];
            // The two signs are let through because a letter may rightly follow them: "scene:" is
            // followed by the "s" of "scn", and without the exemption the record would be skipped
            // and reported as not found.
            if (last != '=' && last != ':' && std::isalpha(r[std::strlen(v.key)])) continue;
            EXPECT_EQ(r.substr(v.column, std::strlen(v.text)), v.text) << v.key;
            found = true;
        }
        // Without this a key that is absent from the file would pass, since the comparison above
        // would not run for it.
        EXPECT_TRUE(found) << v.key;
    }
}

// The state is written twice, first with the buttons on and then with them off. The second write
// also shows that an existing config.cfg is replaced.
TEST_F(Config, ButtonsChooseTheirLines) {
    for (int id : {203, 204, 205, 206, 207, 208, 209, 210, 211, 212}) SetOn(*state_, id, true);
    SetOn(*state_, kDemoLoopButton, true);
    ASSERT_TRUE(WriteConfigFile(*state_));
    std::string on = Written();
    for (const char* line : {"scrmode=0", "scrmode=1", "scrmode=2", "scrmode=4", "loop=1",
                             "arealightmaxnodes=9999", "radiosity=1", "radiosityshadow=1",
                             "shadows=1", "reflection=1", "depthoffield=1", "alias=6"}) {
        EXPECT_TRUE(HasRecord(on, line)) << line;
    }
    // The start file has one scrmode record and this one has four, which makes three more. The
    // other settings change their value inside their record and add no length.
    EXPECT_EQ(on.size(), std::strlen(kStartConfig) + 3 * kConfigRecord);

    // The range has to take in kDemoLoopButton as well, since it was switched on above and loop=0
    // is expected below.
    for (int id = 201; id <= 215; ++id) SetOn(*state_, id, false);
    ASSERT_TRUE(WriteConfigFile(*state_));
    std::string off = Written();
    // With no mode chosen the scrmode records are left out altogether. The heading does not
    // disturb the search, as it spells the word in capitals.
    EXPECT_EQ(off.find("scrmode"), std::string::npos);
    for (const char* line : {"loop=0", "arealightmaxnodes=0000", "radiosity=0", "radiosityshadow=0",
                             "shadows=0", "reflection=0", "depthoffield=0", "alias=0"}) {
        EXPECT_TRUE(HasRecord(off, line)) << line;
    }
}

// A scene path takes 15 + 2n characters for a name of n letters, a data path 14 + n. The longest
// names here give 27 and 28, which leaves two blanks and one blank before the semicolon in column
// 29.
TEST_F(Config, SceneAndDataLinesArePaddedToTheirRecord) {
    struct Case {
        const char* scene;
        const char* data;
        const char* sceneRecord;
        const char* dataRecord;
    } cases[] = {
        {"demo", "ray", "scene:scn\\demo\\demo.lws      ;\r\n",
         "data:data\\ray.dat            ;\r\n"},
        {"abcdef", "abcdefghijklmn", "scene:scn\\abcdef\\abcdef.lws  ;\r\n",
         "data:data\\abcdefghijklmn.dat ;\r\n"},
        // A missing entry gives empty names, padded by the same rule.
        {"", "", "scene:scn\\\\.lws              ;\r\n", "data:data\\.dat               ;\r\n"},
    };
    for (const Case& c : cases) {
        SetNames(c.scene, c.data);
        ASSERT_TRUE(WriteConfigFile(*state_)) << c.scene;
        std::vector<std::string> records = Records(Written());
        ASSERT_GE(records.size(), 6u);
        // Four records follow the data line: a rule, the language, another rule and "end".
        // Counting from the end keeps this free of how many records come before.
        EXPECT_EQ(records[records.size() - 6], c.sceneRecord);
        EXPECT_EQ(records[records.size() - 5], c.dataRecord);
    }
}

// One letter more than allowed fills the path up to column 29: 15 + 2 * 7 = 29 for a scene and 14
// + 15 = 29 for data. No blank would be left before the semicolon, and the blank is what ends the
// text for the engine's reader.
TEST_F(Config, NamesThatCannotBeRecordsAreRefused) {
    struct Case {
        const char* scene;
        const char* data;
    } refused[] = {
        {"abcdefg", "ray"},
        {"de mo", "ray"},
        {"..", "ray"},
        {"a\\b", "ray"},
        {"a/b", "ray"},
        {"d\xE9mo", "ray"},
        {"demo", "abcdefghijklmno"},
        {"demo", "r.y"},
        {"demo", "%s%n"},
        {"x;y", "ray"},
    };
    // Stands in for the settings of an earlier run; a refused name must be noticed before this
    // file is touched.
    folder_.WriteHostFile("config.cfg", "earlier");
    for (const Case& c : refused) {
        SetNames(c.scene, c.data);
        EXPECT_FALSE(BuildConfigText(*state_).has_value()) << c.scene << " " << c.data;
        EXPECT_FALSE(WriteConfigFile(*state_)) << c.scene << " " << c.data;
    }
    EXPECT_EQ(Written(), "earlier");
    // Each case calls both functions, yet there is one box per case: BuildConfigText refuses
    // silently and only WriteConfigFile tells the user.
    ASSERT_EQ(boxes_.texts().size(), std::size(refused));
    EXPECT_EQ(boxes_.texts()[0],
              "The scene name \"abcdefg\" of scn\\scenes.ini cannot be used (at most 6 letters, "
              "digits, _ or -); config.cfg was not written.");
    // The byte 0xE9 is outside ASCII and is shown as a question mark.
    EXPECT_EQ(boxes_.texts()[5],
              "The scene name \"d?mo\" of scn\\scenes.ini cannot be used (at most 6 letters, "
              "digits, _ or -); config.cfg was not written.");
    // The percent signs must come out unchanged, which shows that the name is not used as a format
    // string.
    EXPECT_EQ(boxes_.texts()[8],
              "The data name \"%s%n\" of scn\\datas.ini cannot be used (at most 14 letters, "
              "digits, _ or -); config.cfg was not written.");

    for (const char* ok : {"a", "A_b-9", "Scene1"}) EXPECT_TRUE(IsValidSceneName(ok)) << ok;
}

// Every case starts from its own folder with an earlier file in it, makes the write fail in one
// way and then expects the same four things: one box with the reason, the old content, the old
// file mode and nothing left over in the folder.
TEST_F(Config, FailedWriteSaysWhyAndKeepsTheEarlierFile) {
    const struct {
        const char* what;
        // With "config.cfg/keep" the name config.cfg is itself a folder, so no file can be renamed
        // onto it.
        const char* earlierFile;  // host file set up before, unchanged after
        rlim_t sizeLimit;         // 0: none; the file takes 2,976 bytes
        bool readOnlyFolder;
        const char* reason;
        // The read-only file needs a case of its own: a rename over it needs write permission for
        // the folder only, so the system alone would let the file be replaced.
        mode_t fileMode = 0644;
    } cases[] = {
        {"a folder in the way of the rename", "config.cfg/keep", 0, false,
         "a folder of that name is in the way"},
        {"a file size limit below the file", "config.cfg", 100, false, "File too large"},
        {"a read-only working folder", "config.cfg", 0, true, "Permission denied"},
        {"a read-only file", "config.cfg", 0, false, "Permission denied", 0444},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.readOnlyFolder && ::geteuid() == 0) {
            // Folder permissions do not bind the superuser: the file is written.
            continue;
        }
        TempFolder folder;
        folder.WriteHostFile(c.earlierFile, "earlier");
        ::chmod(folder.HostPath(c.earlierFile).c_str(), c.fileMode);
        // Done after the earlier file is in place, since nothing can be created in the folder from
        // here on.
        if (c.readOnlyFolder) ::chmod(folder.Path().c_str(), 0555);
        boxes_.texts().clear();
        bool written = true;
        {
            // The limit is held only in this block, so that it binds the write under test and is
            // gone before the checks run.
            std::optional<FileSizeLimit> limit;
            if (c.sizeLimit != 0) limit.emplace(c.sizeLimit);
            written = WriteConfigFile(*state_);
        }
        ::chmod(folder.Path().c_str(), 0755);
        // The mode is read before it is set back to 0644 below; the other way round, a change made
        // by the writer would go unseen.
        struct stat info {};
        ASSERT_EQ(::stat(folder.HostPath(c.earlierFile).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, c.fileMode);
        ::chmod(folder.HostPath(c.earlierFile).c_str(), 0644);
        EXPECT_FALSE(written);
        ASSERT_EQ(boxes_.texts().size(), 1u);
        EXPECT_EQ(
            boxes_.texts()[0],
            std::string("The settings file config.cfg could not be written: ") + c.reason + ".");
        EXPECT_EQ(folder.ReadHostFile(c.earlierFile), "earlier");
        // Counts the entries directly in the folder. Only config.cfg, file or folder, may be
        // there, so a temporary file left behind by the failed write would make it two.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
    }
}

}  // namespace
