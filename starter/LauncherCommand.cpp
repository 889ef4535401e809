#include "LauncherCommand.h"

#include <cstring>

#include "ConfigWriter.h"
#include "LauncherMessages.h"
#include "OptionButtons.h"
#include "SceneDescription.h"

namespace starter {
namespace {

// A program that does not start is said, by the name the user knows: else
// nothing visible happens, and a new user clicks again and again.
void Start(LauncherHost& host, const char* commandLine) {
    std::string failure;
    if (host.StartProgram(commandLine, failure)) return;
    const std::string program(commandLine, std::strcspn(commandLine, " "));
    WinInfoMsg("The program %s could not be started: %s.", program.c_str(), failure.c_str());
}

// Options change before the file is written; a file that cannot be written
// has been reported and the new state still shows.
void WriteOptions(LauncherState& state) {
    WriteConfigFile(state);
}

void StartBenchmark(LauncherState& state, LauncherHost& host) {
    // The engine reads "config.cfg" at start: without the new file it would
    // run with settings the user did not choose.
    if (!WriteConfigFile(state)) return;
    host.StopMusic();
    Start(host, kEngineCommandLine);
    host.TakeFocus();
    state.BenchmarkStarted = 1;
}

void StartBrowser(LauncherState& state, LauncherHost& host) {
    host.StopMusic();
    Start(host, state.BenchmarkStarted ? kBrowserAfterBenchmarkCommandLine : kBrowserCommandLine);
    host.TakeFocus();
}

void ChooseScreenMode(LauncherState& state, LauncherHost& host, int id) {
    host.StopMusic();
    host.TakeFocus();
    for (int mode = kScreenMode0Button; mode <= kScreenMode4Button; ++mode) {
        SetOn(state, mode, mode == id);
    }
    WriteOptions(state);
}

void ToggleOption(LauncherState& state, LauncherHost& host, int id) {
    host.StopMusic();
    host.TakeFocus();
    SetOn(state, id, !IsOn(state, id));
    WriteOptions(state);
}

// Radiosity needs the area-light nodes: switching radiosity on switches area
// lights on, and switching area lights off switches radiosity off.
void ToggleAreaLights(LauncherState& state, LauncherHost& host) {
    host.StopMusic();
    host.TakeFocus();
    if (IsOn(state, kAreaLightsButton)) {
        SetOn(state, kAreaLightsButton, false);
        SetOn(state, kRadiosityButton, false);
    } else {
        SetOn(state, kAreaLightsButton, true);
    }
    WriteOptions(state);
}

void ToggleRadiosity(LauncherState& state, LauncherHost& host) {
    host.StopMusic();
    host.TakeFocus();
    if (IsOn(state, kRadiosityButton)) {
        SetOn(state, kRadiosityButton, false);
    } else {
        SetOn(state, kRadiosityButton, true);
        SetOn(state, kAreaLightsButton, true);
    }
    WriteOptions(state);
}

void StartDemoLoop(LauncherState& state, LauncherHost& host) {
    // On only while the file is written, so that it holds "loop=1" this once.
    SetOn(state, kDemoLoopButton, true);
    bool written = WriteConfigFile(state);
    if (written) {
        host.StopMusic();
        Start(host, kEngineCommandLine);
        host.TakeFocus();
        state.BenchmarkStarted = 0;
    }
    SetOn(state, kDemoLoopButton, false);
}

void NextScene(LauncherState& state, LauncherHost& host) {
    SetOn(state, kNextSceneButton, true);
    host.StopMusic();
    host.TakeFocus();
    int next = state.SceneIndex + 1;
    // Without scenes the index stays 0, inside the tables.
    state.SceneIndex = (next < state.lists.SceneCount && next < kListCapacity) ? next : 0;
    ReadSceneDescription(state);
    ApplyOptionRow(state);
    WriteOptions(state);
    SetOn(state, kNextSceneButton, false);
}

}  // namespace

int LauncherCommand(LauncherState& state, LauncherHost& host, int command) {
    switch (command) {
        case kBenchmarkButton:
            StartBenchmark(state, host);
            return 0;
        case kBrowserButton:
            StartBrowser(state, host);
            return 0;
        case kScreenMode0Button:
        case kScreenMode1Button:
        case kScreenMode2Button:
        case kScreenMode4Button:
            ChooseScreenMode(state, host, command);
            break;
        case kShadowsButton:
        case kReflectionButton:
        case kAntiAliasButton:
        case kDepthOfFieldButton:
            ToggleOption(state, host, command);
            break;
        case kAreaLightsButton:
            ToggleAreaLights(state, host);
            break;
        case kRadiosityButton:
            ToggleRadiosity(state, host);
            break;
        case kExitButton:
            host.Quit();
            return 0;
        case kDemoLoopButton:
            StartDemoLoop(state, host);
            return 0;
        case kNextSceneButton:
            NextScene(state, host);
            break;
        default:
            host.Repaint();
            host.StopMusic();
            host.StartMusic();
            return 1;
    }
    host.Repaint();
    return 1;
}

}  // namespace starter
