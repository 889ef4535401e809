/*
 * Sends launcher commands by number through LauncherCommand and checks what they leave behind: the
 * button states, the calls made on the host, the text of message boxes and the written config.cfg.
 * The Commands fixture fills a temporary folder with three scenes and loads the state from it, and
 * its host just notes what it is asked to do. The Starts fixture builds on it but lets the host
 * start stub programs, which append their command lines to calls.txt. The state lives for a whole
 * test, so the commands within one test build on each other and their order matters.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ConfigWriter.h"
#include "LauncherCommand.h"
#include "LauncherState.h"
#include "LauncherTestSupport.h"
#include "OptionButtons.h"
#include "ProgramStarter.h"
#include "SceneDescription.h"

using namespace starter;
using starter_test::RecordingHost;

namespace {

using Calls = std::vector<std::string>;

// Gives one digit per button, so the first character is button 201 and the last is 215. In
// "000010111000000" the ones stand for 205, 207, 208 and 209.
std::string States(const LauncherState& state) {
    std::string s;
    for (int id = 201; id <= 215; ++id) s += IsOn(state, id) ? '1' : '0';
    return s;
}

// Walks the file in steps of kConfigRecord and matches text only at the start of a record. The
// blank required after it stops a prefix from passing: "alias=6" must not match a record that
// holds "alias=64". A tail shorter than one record is not looked at.
bool HasRecord(const std::string& file, const std::string& text) {
    for (size_t at = 0; at + kConfigRecord <= file.size(); at += kConfigRecord) {
        if (file.compare(at, text.size(), text) == 0 && file[at + text.size()] == ' ') return true;
    }
    return false;
}

class Commands : public ::testing::Test {
  protected:
    // The files have to be in place before StartLauncherState, which takes the scenes from them.
    // The four lists are matched by position, so index 1 is city in each. City's description is 11
    // characters and 53 zero bytes, one record of 64; cave gets no description file on purpose,
    // see the next-scene test.
    void SetUp() override {
        starter_test::WriteScenes(folder_, {"demo", "city", "cave"}, {"ray", "city", "cave"},
                                  {"Demo", "City", "Cave"}, {"", "10000000000", "00101000111"});
        folder_.WriteHostFile("scn/city/city.txt",
                              std::string("City lights") + std::string(53, '\0'));
        StartLauncherState(*state_);
    }
    int Run(int command) { return LauncherCommand(*state_, host_, command); }
    std::string Config() { return folder_.ReadHostFile("config.cfg"); }

    // Declared first so that the folder exists before the other members and is removed after them.
    TempFolder folder_;
    starter_test::BoxRecorder boxes_;
    RecordingHost host_;
    std::unique_ptr<LauncherState> state_ = std::make_unique<LauncherState>();
};

// The rows share one state and run from top to bottom. 202 expects "-opt1" because 201 ran just
// before it and set BenchmarkStarted; moving the rows apart changes that result. 200 and 216 lie
// just outside the button range and stand for commands that belong to no button.
TEST_F(Commands, EachCommandTakesItsStepsInOrder) {
    struct Case {
        int command;
        int result;
        Calls calls;
        bool writesConfig;
    } cases[] = {
        {201, 0, {"stop music", "start Tessarion.dat", "focus"}, true},
        {202, 0, {"stop music", "start TNResultBrowser.exe -opt1", "focus"}, false},
        {203, 1, {"stop music", "focus", "repaint"}, true},
        {207, 1, {"stop music", "focus", "repaint"}, true},
        {211, 1, {"stop music", "focus", "repaint"}, true},
        {212, 1, {"stop music", "focus", "repaint"}, true},
        {213, 0, {"quit"}, false},
        {214, 0, {"stop music", "start Tessarion.dat", "focus"}, true},
        {215, 1, {"stop music", "focus", "repaint"}, true},
        {200, 1, {"repaint", "stop music", "start music"}, false},
        {216, 1, {"repaint", "stop music", "start music"}, false},
    };
    for (const Case& c : cases) {
        // Without clearing the calls and removing the file, a row could pass or fail on what the
        // row before it left.
        host_.calls.clear();
        tnfs::Remove("config.cfg");
        EXPECT_EQ(Run(c.command), c.result) << c.command;
        EXPECT_EQ(host_.calls, c.calls) << c.command;
        EXPECT_EQ(folder_.HostExists("config.cfg"), c.writesConfig) << c.command;
    }
}

// Pins the settings a user gets without touching an option. radiosityshadow=1 next to radiosity=0
// is intended here: that value goes with the shadows button and not with radiosity, as
// OptionsToggle shows.
TEST_F(Commands, BenchmarkRightAfterStartWritesTheStartSettings) {
    Run(201);
    std::string config = Config();
    for (const char* line : {"scrmode=1", "loop=0", "arealightmaxnodes=0000", "radiosity=0",
                             "radiosityshadow=1", "shadows=1", "reflection=1", "depthoffield=0",
                             "alias=6", "scene:scn\\demo\\demo.lws", "data:data\\ray.dat"}) {
        EXPECT_TRUE(HasRecord(config, line)) << line;
    }
    EXPECT_EQ(state_->BenchmarkStarted, 1);
}

// 205 must switch off the mode that was on at the start, while the options 207 to 209 keep their
// start state.
TEST_F(Commands, ScreenModesAreRadioButtons) {
    Run(205);
    EXPECT_EQ(States(*state_), "000010111000000");
    std::string config = Config();
    EXPECT_TRUE(HasRecord(config, "scrmode=2"));
    // First and last position are equal when the word occurs once, so no second record can
    // contradict the chosen mode. The check above has already ruled out that it is absent.
    EXPECT_EQ(config.find("scrmode"), config.rfind("scrmode"));
}

// One button drives two records: 207 changes shadows and radiosityshadow together, in both
// directions. Config() reads the file afresh each time, so the test also shows that a toggle
// rewrites it at once.
TEST_F(Commands, OptionsToggle) {
    Run(207);
    EXPECT_FALSE(IsOn(*state_, 207));
    EXPECT_TRUE(HasRecord(Config(), "shadows=0"));
    EXPECT_TRUE(HasRecord(Config(), "radiosityshadow=0"));
    Run(210);
    EXPECT_TRUE(HasRecord(Config(), "depthoffield=1"));
    Run(207);
    EXPECT_TRUE(HasRecord(Config(), "shadows=1"));
    EXPECT_TRUE(HasRecord(Config(), "radiosityshadow=1"));
}

// The rule kept is that radiosity is never on while the area lights are off. Both start off, and
// each step goes on from the state the step before it left, so the rows can't be reordered.
TEST_F(Commands, RadiosityNeedsAreaLights) {
    struct Step {
        int command;
        bool area;
        bool radiosity;
    } steps[] = {
        {212, true, true},                        // radiosity on takes the area lights along
        {211, false, false},                      // area lights off takes radiosity along
        {211, true, false},                       // area lights on alone
        {212, true, true},   {212, true, false},  // radiosity off leaves the area lights
    };
    for (const Step& s : steps) {
        Run(s.command);
        EXPECT_EQ(IsOn(*state_, 211), s.area) << s.command;
        EXPECT_EQ(IsOn(*state_, 212), s.radiosity) << s.command;
        // The file has to agree with the buttons after each step, where 9999 nodes means area
        // lights on and 0000 means off.
        EXPECT_TRUE(
            HasRecord(Config(), s.area ? "arealightmaxnodes=9999" : "arealightmaxnodes=0000"));
        EXPECT_TRUE(HasRecord(Config(), s.radiosity ? "radiosity=1" : "radiosity=0"));
    }
}

// The mark is set by hand first so that its clearing by 214 can be seen. The loop setting reaches
// the file, but button 214 is off again afterwards, so the next write, caused here by 208, says
// loop=0.
TEST_F(Commands, DemoLoopIsChosenForOneStartOnly) {
    state_->BenchmarkStarted = 1;
    Run(214);
    EXPECT_TRUE(HasRecord(Config(), "loop=1"));
    EXPECT_FALSE(IsOn(*state_, 214));
    EXPECT_EQ(state_->BenchmarkStarted, 0);
    Run(208);
    EXPECT_TRUE(HasRecord(Config(), "loop=0"));
}

// Steps through the indices 1, 2 and back to 0 with three scenes. The title counts from one, so
// index 1 of 3 reads "2/3".
TEST_F(Commands, NextSceneLoadsItsDescriptionAndOptionsAndWraps) {
    Run(215);
    EXPECT_EQ(state_->SceneIndex, 1);
    EXPECT_EQ(DescriptionLine(*state_, 0), "City lights");
    EXPECT_EQ(TitleLine(*state_), "2/3: City");
    // Row "10000000000": 203 on, the other screen modes and options off.
    EXPECT_EQ(States(*state_), "001000000000000");
    EXPECT_TRUE(HasRecord(Config(), "scene:scn\\city\\city.lws"));

    Run(215);
    EXPECT_EQ(state_->SceneIndex, 2);
    // Cave has no description file, so the line must come out empty instead of still showing "City
    // lights" from the scene before.
    EXPECT_EQ(DescriptionLine(*state_, 0), "");
    Run(215);
    EXPECT_EQ(state_->SceneIndex, 0);
    EXPECT_TRUE(HasRecord(Config(), "scene:scn\\demo\\demo.lws"));
    EXPECT_FALSE(IsOn(*state_, 215));
}

// The reset drops the scenes that SetUp loaded, leaving a count of zero. A wrap must cope with
// that count, and three rounds show that the index doesn't creep upwards.
TEST_F(Commands, NextSceneWithoutScenesStaysAtSceneZero) {
    ResetLauncherState(*state_);
    SetStartStates(*state_);
    for (int i = 0; i < 3; ++i) {
        Run(215);
        EXPECT_EQ(state_->SceneIndex, 0);
    }
    EXPECT_EQ(TitleLine(*state_), "1/0: ");
}

TEST_F(Commands, UnwritableConfigStartsNoEngine) {
    // Writing a file below config.cfg turns that name into a folder, so the launcher can't open it
    // as a file to write.
    folder_.WriteHostFile("config.cfg/in-the-way", "");
    state_->BenchmarkStarted = 0;
    Run(201);
    EXPECT_EQ(host_.calls, Calls{});
    EXPECT_EQ(state_->BenchmarkStarted, 0);
    // Tried with the mark at 0 for 201 and at 1 for 214, the values those commands would otherwise
    // change. A refused start must leave the mark alone, and not even the music is stopped.
    state_->BenchmarkStarted = 1;
    Run(214);
    EXPECT_EQ(host_.calls, Calls{});
    EXPECT_EQ(state_->BenchmarkStarted, 1);
    EXPECT_FALSE(IsOn(*state_, 214));
    EXPECT_EQ(boxes_.texts().size(), 2u);

    // An invalid scene name is refused the same way.
    std::strcpy(state_->lists.SceneNames[0], "../../x");
    folder_.WriteHostFile("config.cfg/in-the-way", "");
    Run(201);
    EXPECT_EQ(host_.calls, Calls{});
    EXPECT_EQ(boxes_.texts().size(), 3u);
}

// The start contract, with stub programs in place of the engine and the
// browser that note their command lines in "calls.txt".
class Starts : public Commands {
  protected:
    // The base SetUp runs first, and the stubs then go into the same folder under the names the
    // launcher starts.
    void SetUp() override {
        Commands::SetUp();
        starter_test::InstallStub(folder_, "Tessarion.dat");
        starter_test::InstallStub(folder_, "TNResultBrowser.exe");
        host_.realStarts = true;
    }
    // Waiting for the program to end makes calls.txt complete and keeps its lines in click order.
    // A failed assertion here leaves only Click and not the calling test, which goes on.
    void Click(int command) {
        Run(command);
        ASSERT_TRUE(starter_test::WaitForStartedPrograms());
    }
    // Inside this fixture the name hides the Calls type above.
    std::string Calls() { return folder_.ReadHostFile("calls.txt"); }
};

// The browser is opened before and after a benchmark start, so both forms of its command line
// appear, and the argument can be traced to the click on 201.
TEST_F(Starts, BrowserGetsOpt1AfterABenchmarkStart) {
    Click(202);
    Click(201);
    Click(202);
    EXPECT_EQ(Calls(), "TNResultBrowser.exe\nTessarion.dat\nTNResultBrowser.exe -opt1\n");
}

TEST_F(Starts, DemoLoopStartClearsTheMark) {
    Click(201);
    Click(214);
    Click(202);
    EXPECT_EQ(Calls(), "Tessarion.dat\nTessarion.dat\nTNResultBrowser.exe\n");
}

TEST_F(Starts, ProgramsGetNoFilesOfTheLauncher) {
    // An open file without close-on-exec would pass through exec into the started program unless
    // the starter prevents it.
    int fd = ::open(folder_.HostPath("scn/scenes.ini").c_str(), O_RDONLY);  // not close-on-exec
    // Rules out a failed open, which gives -1, as well as the three standard streams.
    ASSERT_GE(fd, 3);
    Click(201);
    ::close(fd);
    EXPECT_EQ(Calls(), "Tessarion.dat\n");
}

TEST_F(Starts, ProgramIsFoundRegardlessOfLetterCase) {
    // The exact spelling has to go, or the search would find it and never need to ignore case. The
    // noted name stays the one in the command, not the one on disk.
    tnfs::Remove("Tessarion.dat");
    starter_test::InstallStub(folder_, "TESSARION.DAT");
    Click(201);
    EXPECT_EQ(Calls(), "Tessarion.dat\n");
}

// A program that does not start is said, by the name the user knows and with
// the system's reason, else a new user clicks again and again. The run is
// marked all the same.
TEST_F(Starts, FailedStartIsSaidAndStillMarksTheRun) {
    const std::string engine = folder_.HostPath("Tessarion.dat");
    const struct {
        const char* what;
        void (*spoil)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"missing", [](const std::string& path) { ::unlink(path.c_str()); },
         "not found in the working folder"},
        {"not executable", [](const std::string& path) { ::chmod(path.c_str(), 0644); },
         "Permission denied"},
        {"no program",
         [](const std::string& path) {
             // Truncating keeps the file's execute permission, so the start gets past the
             // permission check and fails on the contents.
             std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a program\n";
         },
         "Exec format error"},
        {"a folder",
         [](const std::string& path) {
             ::unlink(path.c_str());
             ::mkdir(path.c_str(), 0755);
         },
         "Is a directory"},
        {"a link loop",
         [](const std::string& path) {
             ::unlink(path.c_str());
             ::symlink("Tessarion.dat", path.c_str());
         },
         "Too many levels of symbolic links"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The case before may have left a folder or a link to itself, which a plain copy could not
        // replace. remove_all deletes the link and does not follow it.
        std::filesystem::remove_all(engine);
        starter_test::InstallStub(folder_, "Tessarion.dat");
        c.spoil(engine);
        boxes_.texts().clear();
        // Reset for each case, so that a 1 afterwards comes from this failed start.
        state_->BenchmarkStarted = 0;
        Click(201);
        EXPECT_EQ(state_->BenchmarkStarted, 1);
        EXPECT_EQ(boxes_.texts(),
                  std::vector<std::string>{std::string("The program Tessarion.dat could not be "
                                                       "started: ") +
                                           c.reason + "."});
    }
    // Failed starts must not stay in the count of running programs, and no stub may have run.
    EXPECT_EQ(RunningProgramCount(), 0);
    EXPECT_FALSE(folder_.HostExists("calls.txt"));

    // The browser after a benchmark start: its name without the argument.
    ::chmod(folder_.HostPath("TNResultBrowser.exe").c_str(), 0644);
    // The mark is still 1 from the last case, so the command carries "-opt1", yet the message
    // names just the program.
    boxes_.texts().clear();
    Click(202);
    EXPECT_EQ(boxes_.texts(), std::vector<std::string>{"The program TNResultBrowser.exe could "
                                                       "not be started: Permission denied."});
    EXPECT_FALSE(folder_.HostExists("calls.txt"));
    EXPECT_EQ(StartProgram(""), -1);
}

TEST_F(Starts, EndedProgramsAreCollected) {
    pid_t pid = StartProgram("Tessarion.dat");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(RunningProgramCount(), 1);
    ASSERT_TRUE(starter_test::WaitForStartedPrograms());
    // Nothing is left to wait for: the child is gone, not a zombie.
    errno = 0;
    // With WNOHANG a child still running would give 0 and a zombie would give its pid. Only a
    // child already collected gives -1 with ECHILD.
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

}  // namespace
