// The built engine program "Tessarion.dat", started as the launcher starts it:
// in a fresh working folder made from the build's working folder, headless,
// for a short run. It must end with exit code 0 and a complete log whose
// figures add up. The run includes the real five-second warm-up.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTimeoutSeconds = 120;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A working folder with the build's data, scenes and objects.
fs::path MakeWorkingFolder() {
    std::string pattern = (fs::temp_directory_path() / "tessarion-program-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    const fs::path folder = pattern;
    const fs::path run = TESSARION_RUN_FOLDER;
    fs::create_directories(folder / "data");
    fs::create_directories(folder / "shots");
    for (const auto& entry : fs::directory_iterator(run / "data")) {
        const std::string ext = entry.path().extension().string();
        if (ext == ".dat" || ext == ".tff") fs::copy(entry.path(), folder / "data");
    }
    for (const char* tree : {"scn", "Objects"}) {
        if (fs::exists(run / tree))
            fs::copy(run / tree, folder / tree, fs::copy_options::recursive);
    }
    return folder;
}

// Runs the program in `folder` on the headless display; the exit code, or
// -1 when it did not end normally in time.
int RunProgram(const fs::path& folder) {
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) ::_exit(126);
        ::setenv("TESSARION_VIDEO", "null", 1);
        ::execl(TESSARION_ENGINE_PROGRAM, "Tessarion.dat", static_cast<char*>(nullptr));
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
    const std::time_t started = std::time(nullptr);

    EXPECT_EQ(RunProgram(folder), 0) << ReadFile(folder / "error.log");
    const std::string log = ReadFile(folder / "data" / "log.llf");
    const std::vector<std::string> lines = SplitCrLf(log);
    ASSERT_GE(lines.size(), 45u) << log;

    // The layout: sections in their order, the date of the start in year,
    // day, month order, four timeline lines for frames 0, 5, 10 and 15.
    std::tm utc{};
    ::gmtime_r(&started, &utc);
    char date[32];
    std::strftime(date, sizeof date, "Date=%Y-%d-%m", &utc);
    EXPECT_EQ(lines[0], "[Lumacore LogFile]");
    EXPECT_EQ(lines[1], date);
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

}  // namespace
