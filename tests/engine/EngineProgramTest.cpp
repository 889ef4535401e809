// The built engine program "Tessarion.dat", started as the launcher starts it:
// in a fresh working folder made from the build's working folder, headless,
// for a short run. It must end with exit code 0 and a complete log whose
// figures add up. The run includes the real five-second warm-up.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "ProgramFolder.h"
#ifdef TN_BROWSER_PROGRAM
#include "Database.h"
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 120;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A working folder with the build's data, scenes and objects.
fs::path MakeWorkingFolder() {
    return MakeProgramFolder(TESSARION_RUN_FOLDER);
}

// The run depends on nothing of the caller's: headless display and sound, no
// scripted input or frame dumps, and a fixed date for the log (a run that
// crosses midnight UTC must not change what the log says).
constexpr const char* kFixedDate = "2003-06-21";
constexpr const char* kFixedDateLine = "Date=2003-21-06";

void SetProgramEnvironment() {
    ::setenv("TESSARION_VIDEO", "null", 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("TESSARION_DATE", kFixedDate, 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("TESSARION_BROWSER_AUTOCLOSE_MS", "100", 1);
    for (const char* name : {"TESSARION_NULL_EVENTS", "TESSARION_NULL_FRAMES",
                             "TESSARION_NULL_FRAMES_EVERY", "TESSARION_PLATFORM_TRACE"}) {
        ::unsetenv(name);
    }
}

// Runs a program in `folder` on the headless display, named and given its
// argument as the launcher starts it, its standard error into `errors` when
// one is named, within `addressSpace` bytes of memory; the exit code, or -1
// when it did not end normally in time.
int RunProgram(const fs::path& folder, const char* program = TESSARION_ENGINE_PROGRAM,
               const char* name = "Tessarion.dat", const char* argument = nullptr,
               const fs::path& errors = {}, rlim_t addressSpace = RLIM_INFINITY) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        if (!errors.empty()) {
            const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || ::dup2(fd, STDERR_FILENO) < 0) ::_exit(125);
        }
        const rlimit limit{addressSpace, addressSpace};
        if (addressSpace != RLIM_INFINITY && ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(124);
        SetProgramEnvironment();
        ::execl(program, name, argument, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kTimeoutSeconds);
    int status = 0;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rewrites the scene's overrides for frames 0, 5, 10 and 15 only.
void ShortenSceneRun(const fs::path& sceneConfig) {
    std::vector<std::string> records = {"framestep=005", "lengthframe=00020"};
    const std::string old = ReadFile(sceneConfig);
    for (size_t at = 0; at + 32 <= old.size(); at += 32) {
        const std::string record = old.substr(at, 29);
        if (record.rfind("end", 0) == 0) break;
        if (record.rfind("framestep", 0) != 0 && record.rfind("lengthframe", 0) != 0 &&
            record.rfind("startframe", 0) != 0) {
            records.push_back(record);
        }
    }
    fs::create_directories(sceneConfig.parent_path());
    std::ofstream(sceneConfig, std::ios::binary) << enginetest::ConfigFile(records);
}

std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

TEST(EngineProgram, AShortHeadlessRunEndsWithZeroAndACompleteLog) {
    ASSERT_TRUE(fs::exists(TESSARION_ENGINE_PROGRAM)) << TESSARION_ENGINE_PROGRAM;
    ASSERT_TRUE(fs::exists(fs::path(TESSARION_RUN_FOLDER) / "data" / "gfx.dat"))
        << "the build's working folder has no pools";
    const fs::path folder = MakeWorkingFolder();
    ASSERT_FALSE(folder.empty());
    {
        std::ofstream config(folder / "config.cfg", std::ios::binary);
        config << enginetest::ConfigFile({"scrmode=0", "window=1", "demoeffects=1"});
    }
    // The scene's own ".cfg" sets the run length; the short run goes there,
    // the scene's other settings stay.
    ShortenSceneRun(folder / "scn" / "demo" / "demo.cfg");

    EXPECT_EQ(RunProgram(folder), 0) << ReadFile(folder / "error.log");
    const std::string log = ReadFile(folder / "data" / "log.llf");
    const std::vector<std::string> lines = SplitCrLf(log);
    ASSERT_GE(lines.size(), 45u) << log;

    // The layout: sections in their order, the fixed date in year, day,
    // month order, four timeline lines for frames 0, 5, 10 and 15.
    EXPECT_EQ(lines[0], "[Lumacore LogFile]");
    EXPECT_EQ(lines[1], kFixedDateLine);
    EXPECT_EQ(lines[3], "[Settings]");
    EXPECT_EQ(lines[4], "Screen_X_Size=512");
    EXPECT_EQ(lines[5], "Screen_Y_Size=384");
    EXPECT_EQ(lines[15], "[Results]");
    EXPECT_EQ(lines[22], "[detailed Results]");
    EXPECT_EQ(lines[38], "[Timeline]");
    EXPECT_EQ(lines.size(), 45u) << log;
    EXPECT_EQ(lines[lines.size() - 2], "");
    EXPECT_EQ(lines.back(), "[End of LogFile]");

    std::map<std::string, unsigned long> values;
    for (size_t i = 16; i < 38; ++i) {
        const size_t eq = lines[i].find('=');
        if (eq != std::string::npos)
            values[lines[i].substr(0, eq)] = std::stoul(lines[i].substr(eq + 1));
    }
    EXPECT_EQ(values["FramesRendered"], 4u);
    EXPECT_LE(values["MinFrameTime"], values["MaxFrameTime"]);
    unsigned long detail = 0;
    for (size_t i = 23; i < 37; ++i) detail += values[lines[i].substr(0, lines[i].find('='))];
    EXPECT_LE(detail, values["AllFrameTime"]) << "the stage lines lie within the total";
    for (size_t i = 39; i < 43; ++i) {
        const unsigned long ms = std::stoul(lines[i].substr(0, lines[i].find('.')));
        EXPECT_GE(ms, values["MinFrameTime"]) << lines[i];
        EXPECT_LE(ms, values["MaxFrameTime"]) << lines[i];
        EXPECT_EQ(lines[i].size() - lines[i].find('.'), 3u) << "two decimals: " << lines[i];
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// An empty scene file is no benchmark: the engine says which scene and why on
// standard error and in error.log, and ends with its own code before the
// warm-up, writing neither a log nor the scene's attribute files.
TEST(EngineProgram, AnEmptySceneFileEndsWithFiveAndNoLog) {
    const fs::path folder = MakeWorkingFolder();
    ASSERT_FALSE(folder.empty());
    {
        std::ofstream config(folder / "config.cfg", std::ios::binary);
        config << enginetest::ConfigFile({"scrmode=0", "window=1"});
    }
    std::ofstream(folder / "scn" / "demo" / "demo.lws", std::ios::binary | std::ios::trunc);
    const std::string textures = ReadFile(folder / "scn" / "demo" / "demo.tex");
    ASSERT_FALSE(textures.empty());

    const fs::path errors = folder / "stderr.txt";
    EXPECT_EQ(RunProgram(folder, TESSARION_ENGINE_PROGRAM, "Tessarion.dat", nullptr, errors), 5);
    EXPECT_FALSE(fs::exists(folder / "data" / "log.llf"));
    EXPECT_EQ(ReadFile(folder / "scn" / "demo" / "demo.tex"), textures);
    EXPECT_NE(ReadFile(errors).find("The scene scn\\demo\\demo.lws did not load: the file is "
                                    "empty. The run was not started and no benchmark log was "
                                    "written."),
              std::string::npos)
        << ReadFile(errors);
    EXPECT_NE(ReadFile(folder / "error.log")
                  .find("Scene: scn\\demo\\demo.lws did not load: the file is empty"),
              std::string::npos)
        << ReadFile(folder / "error.log");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Without the memory for its render buffers the engine says so where the user
// sees it, not only in error.log, and ends with its own code before the
// warm-up. At 1600 x 1200 the buffers take over 200 MB; the start-up before
// them takes well under 100.
TEST(EngineProgram, WithoutMemoryForItsRenderBuffersItSaysSoAndEndsWithTwo) {
    const fs::path folder = MakeWorkingFolder();
    ASSERT_FALSE(folder.empty());
    {
        std::ofstream config(folder / "config.cfg", std::ios::binary);
        config << enginetest::ConfigFile({"scrmode=6", "window=1", "screenhalf=0"});
    }
    const fs::path errors = folder / "stderr.txt";
    EXPECT_EQ(RunProgram(folder, TESSARION_ENGINE_PROGRAM, "Tessarion.dat", nullptr, errors,
                         rlim_t{160} << 20),
              2);
    EXPECT_EQ(ReadFile(errors),
              "ERROR: There is not enough memory for the render buffers of 1600x1200. The run "
              "was not started and no benchmark log was written.\n");
    EXPECT_NE(
        ReadFile(folder / "error.log").find("Render Buffers: not enough memory for 1600x1200"),
        std::string::npos)
        << ReadFile(folder / "error.log");
    EXPECT_FALSE(fs::exists(folder / "data" / "log.llf"));
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// A named pipe in place of a file the engine reads is refused at once,
// through that file's own error path, and left as it is. Opening the pipe
// used to wait for a writer for ever: the run's deadline ends such a run.
TEST(EngineProgram, ANamedPipeInPlaceOfAFileIsRefusedAtOnce) {
    const struct {
        const char* file;
        int exitCode;
        const char* said;  // in error.log or on standard error
    } cases[] = {
        {"scn/demo/demo.glo", 0,
         "attribute file scn\\demo\\demo.glo cannot be read (not a regular file (a named "
         "pipe))"},
        {"config.cfg", 0,
         "Config: config.cfg cannot be opened (not a regular file (a named pipe))"},
        {"data/ray.dat", 0, "textures used by the scene are not in the ray pool (0 entries)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path folder = MakeWorkingFolder();
        ASSERT_FALSE(folder.empty());
        {
            std::ofstream config(folder / "config.cfg", std::ios::binary);
            config << enginetest::ConfigFile({"scrmode=0", "window=1"});
        }
        ShortenSceneRun(folder / "scn" / "demo" / "demo.cfg");
        fs::remove(folder / c.file);
        ASSERT_EQ(::mkfifo((folder / c.file).c_str(), 0644), 0);
        const fs::path errors = folder.string() + ".stderr";

        EXPECT_EQ(RunProgram(folder, TESSARION_ENGINE_PROGRAM, "Tessarion.dat", nullptr, errors),
                  c.exitCode);
        const std::string said = ReadFile(folder / "error.log") + ReadFile(errors);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(folder / c.file)));
        std::error_code ec;
        fs::remove_all(folder, ec);
        fs::remove(errors, ec);
    }
}

#ifdef TN_BROWSER_PROGRAM
// The programs one after the other, as the launcher starts them: a short
// headless engine run writes "data\log.llf", the browser (offscreen, closing
// itself) adds it to "Data\Database.tdb", and the database read back holds
// the run as the log gave it.
TEST(ProgramChain, TheEngineRunArrivesInTheBrowserDatabase) {
    ASSERT_TRUE(fs::exists(TN_BROWSER_PROGRAM)) << TN_BROWSER_PROGRAM;
    const fs::path folder = MakeWorkingFolder();
    ASSERT_FALSE(folder.empty());
    {
        std::ofstream config(folder / "config.cfg", std::ios::binary);
        config << enginetest::ConfigFile({"scrmode=0", "window=1", "shadows=1", "reflection=0"});
    }
    ShortenSceneRun(folder / "scn" / "demo" / "demo.cfg");
    ASSERT_EQ(RunProgram(folder), 0) << ReadFile(folder / "error.log");
    const std::vector<std::string> lines = SplitCrLf(ReadFile(folder / "data" / "log.llf"));
    ASSERT_EQ(lines.size(), 45u);
    std::map<std::string, std::string> values;
    for (const std::string& line : lines) {
        const size_t eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }

    ASSERT_EQ(RunProgram(folder, TN_BROWSER_PROGRAM, "TNResultBrowser.exe", "-opt1"), 0);
    ASSERT_TRUE(fs::exists(folder / "data" / "Database.tdb"));

    TempFolder reader;  // restores the working folder afterwards
    tnfs::SetWorkingFolder(folder.string());
    browser::CDatabase database;
    database.Load();
    ASSERT_EQ(database.Count(), 1);
    const browser::CBenchEntry& e = database.Entries()[0];
    EXPECT_EQ(e.Date, "2003-21-06");
    EXPECT_EQ(e.Settings.Screen_X_Size, 512);
    EXPECT_EQ(e.Settings.Screen_Y_Size, 384);
    EXPECT_EQ(e.Settings.Screen_Bitdepth, 32);
    EXPECT_EQ(e.Settings.Shadows, 1);
    EXPECT_EQ(e.Settings.Reflections, 0);
    EXPECT_EQ(e.Settings.ActSceneName, values["ActSceneName"]);
    EXPECT_EQ(e.FramesRendered, 4);
    EXPECT_EQ(e.AllFrameTime, std::stof(values["AllFrameTime"]));
    EXPECT_EQ(e.AllVGATime, std::stof(values["AllVGATime"]));
    EXPECT_EQ(e.RenderingPass1, std::stof(values["RenderingPass1"]));
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(e.FrameTimes[i], std::stof(lines[39 + i]), 0.005f) << lines[39 + i];
    }
    EXPECT_EQ(e.FrameTimes[4], 0.0f);
    EXPECT_GT(e.Glintpoints, 0);
    std::error_code ec;
    fs::remove_all(folder, ec);
}
#endif

}  // namespace
