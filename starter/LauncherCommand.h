#pragma once
// What each of the fifteen buttons does when clicked.

#include <string>

#include "LauncherState.h"

namespace starter {

constexpr const char* kEngineCommandLine = "Tessarion.dat";
constexpr const char* kBrowserCommandLine = "TNResultBrowser.exe";
constexpr const char* kBrowserAfterBenchmarkCommandLine = "TNResultBrowser.exe -opt1";

// The window's side of a command: music, focus, painting, ending, and the
// program starts.
class LauncherHost {
  public:
    virtual ~LauncherHost() = default;
    // Closes the tune when it is open.
    virtual void StopMusic() = 0;
    // Opens "WAVES\MAIN.WAV" and plays it once in the background.
    virtual void StartMusic() = 0;
    virtual void TakeFocus() = 0;
    // Paints the whole window at once with the current state.
    virtual void Repaint() = 0;
    // Ends the message loop with exit code 0.
    virtual void Quit() = 0;
    // Starts a command line without waiting. False when the program could
    // not be started, with the reason in `failure`.
    virtual bool StartProgram(const char* commandLine, std::string& failure) = 0;
};

// Carries out one command (a button id). Returns 1 when it repainted the
// window, else 0.
int LauncherCommand(LauncherState& state, LauncherHost& host, int command);

}  // namespace starter
