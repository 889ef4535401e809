#pragma once
// Shared pieces of the launcher's tests: a host that records what a command
// asks of the window, a message-box recorder, list files and stub programs.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ErrorHandler.h"
#include "LauncherCommand.h"
#include "ProgramStarter.h"
#include "TempFolder.h"

namespace starter_test {

class RecordingHost : public starter::LauncherHost {
  public:
    void StopMusic() override { calls.push_back("stop music"); }
    void StartMusic() override { calls.push_back("start music"); }
    void TakeFocus() override { calls.push_back("focus"); }
    void Repaint() override { calls.push_back("repaint"); }
    void Quit() override { calls.push_back("quit"); }
    bool StartProgram(const char* commandLine, std::string& failure) override {
        calls.push_back(std::string("start ") + commandLine);
        return !realStarts || starter::StartProgram(commandLine, &failure) > 0;
    }
    bool realStarts = false;
    std::vector<std::string> calls;
};

// Records the texts of message boxes while it lives.
class BoxRecorder {
  public:
    BoxRecorder() {
        texts().clear();
        previous_ = GetMessageBoxHandler();
        SetMessageBoxHandler(&Record);
    }
    ~BoxRecorder() { SetMessageBoxHandler(previous_); }
    static std::vector<std::string>& texts() {
        static std::vector<std::string> recorded;
        return recorded;
    }

  private:
    static int Record(void*, const char* text, const char*, BoxIcon) {
        texts().push_back(text ? text : "");
        return kBoxOk;
    }
    MessageBoxHandler previous_;
};

// A list file as the launcher reads it: header, count, entries, CR LF each.
inline std::string ListText(const std::vector<std::string>& entries) {
    std::string text = "[list]\r\n" + std::to_string(entries.size()) + "\r\n";
    for (const std::string& e : entries) text += e + "\r\n";
    return text;
}

inline void WriteScenes(const TempFolder& folder, const std::vector<std::string>& names,
                        const std::vector<std::string>& data,
                        const std::vector<std::string>& titles,
                        const std::vector<std::string>& rows) {
    folder.WriteHostFile("scn/scenes.ini", ListText(names));
    folder.WriteHostFile("scn/datas.ini", ListText(data));
    folder.WriteHostFile("scn/scenet.ini", ListText(titles));
    folder.WriteHostFile("scn/configs.ini", ListText(rows));
}

// Puts the stub program into the working folder under the name it is started by.
inline void InstallStub(const TempFolder& folder, const std::string& name) {
    std::filesystem::copy_file(STUB_PROGRAM, folder.HostPath(name),
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(folder.HostPath(name).c_str(), 0755);
}

// Waits until every started program has ended and been collected.
inline bool WaitForStartedPrograms() {
    for (int i = 0; i < 500; ++i) {
        starter::ReapFinishedPrograms();
        if (starter::RunningProgramCount() == 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace starter_test
