#include "BrowserApp.h"

#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <string>
#include <vector>

#include "AutoClose.h"
#include "BrowserSession.h"
#include "ErrorHandler.h"
#include "MainDialog.h"
#include "QtDisplayCheck.h"
#include "QtDisplayLoss.h"
#include "QtPrompts.h"
#include "TopLevel.h"
#include "UpdatePage.h"

namespace browser {
namespace {

// The whole command line after the program's name, as the launcher wrote it.
std::string CommandLine(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

// The folder that is current at start is the base folder of every file the
// browser touches. Its length is not limited.
std::string BaseFolder() {
    std::string buffer(4096, '\0');
    while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
        if (errno != ERANGE || buffer.size() > (size_t{1} << 20)) return ".";
        buffer.resize(buffer.size() * 2);
    }
    return buffer.c_str();
}

}  // namespace

int RunBrowser(int argc, char** argv) {
    const bool opt1 = IsOpt1(CommandLine(argc, argv));
    // Qt aborts where its platform finds no display; the browser says so
    // first, as the engine and the launcher do.
    if (QtFindsNoDisplay(argc, argv)) {
        DefaultMessageBox(nullptr, QtNoDisplayText(argc, argv).c_str(), "TNResultBrowser",
                          BoxIcon::Error);
        return 1;
    }
    const std::vector<std::string> platforms = QtPlatformsTried(argc, argv);
    const bool triesX = std::find(platforms.begin(), platforms.end(), "xcb") != platforms.end();
    WatchQtDisplay(triesX ? QtXDisplayName(argc, argv) : "");
    QApplication app(argc, argv);
    KeepWatchOnlyOnX();
    QApplication::setApplicationName("TNResultBrowser");
    CQtPrompts prompts;
    std::unique_ptr<CAutoClose> autoClose = CAutoClose::FromEnvironment();
    int exitCode = 0;
    try {
        CMainDLG dialog(BaseFolder(), opt1);
        prompts.SetOwner(&dialog);
        if (autoClose) autoClose->SetMainDialog(&dialog);
        SetEndRunAction([&dialog] { dialog.done(QDialog::Rejected); });
        dialog.Start();
        dialog.exec();
        SetEndRunAction(nullptr);
        if (std::optional<CError> error = TakeFatalError()) throw *error;
    } catch (...) {
        SetEndRunAction(nullptr);
        ErrorOfCurrentException().Report();
        exitCode = 1;
    }
    ReapUpdatePageOpeners();
    return exitCode;
}

}  // namespace browser
