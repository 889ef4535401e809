#include "QtDisplayLoss.h"

#include <QGuiApplication>
#include <QString>
#include <QtGlobal>

#include "DisplayCheck.h"
#include "DisplayLoss.h"

namespace browser {
namespace {

constexpr const char* kCaption = "TNResultBrowser";

QtMessageHandler g_previousHandler = nullptr;
std::string g_xDisplay;

bool XDisplayGone() {
    return XConnectionClosedByServer() || !XDisplayAnswers(g_xDisplay.c_str());
}

// Qt says what broke and then ends the program itself (exit or abort); the
// message is the last moment to end it with the system's own words.
void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!g_xDisplay.empty() && (message.startsWith(QLatin1String("The X11 connection broke")) ||
                                (type == QtFatalMsg && XDisplayGone()))) {
        EndOnDisplayLoss(g_xDisplay.c_str(), kCaption);
    }
    if (g_previousHandler) g_previousHandler(type, context, message);
}

}  // namespace

void WatchQtDisplay(const std::string& xDisplay) {
    g_xDisplay = xDisplay;
    if (xDisplay.empty()) return;
    WatchDisplay(xDisplay.c_str(), kCaption);
    if (!g_previousHandler) g_previousHandler = qInstallMessageHandler(OnQtMessage);
}

void KeepWatchOnlyOnX() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) return;
    g_xDisplay.clear();
    StopWatchingDisplay();
}

}  // namespace browser
