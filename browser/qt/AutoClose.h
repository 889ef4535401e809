#pragma once
// A setting for tests and unattended runs: with TESSARION_BROWSER_AUTOCLOSE_MS
// set to a number of milliseconds, every box and dialog that opens is
// answered at once as Escape would (OK for messages, No for questions, the
// comment and clock dialogs keep what they were given, the file dialog is
// cancelled), and the main dialog is closed like its window's close button
// (the database is saved) that many milliseconds after it appeared. The text
// of every message box is on standard error as always.

#include <QDialog>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace browser {

inline constexpr const char* kAutoCloseSetting = "TESSARION_BROWSER_AUTOCLOSE_MS";

class CAutoClose : public QObject {
  public:
    // Nothing when the setting is absent or not a number of milliseconds.
    static std::unique_ptr<CAutoClose> FromEnvironment();

    explicit CAutoClose(int milliseconds);
    void SetMainDialog(QDialog* dialog) { m_pMain = dialog; }

  private:
    void Tick();
    void Answer(QWidget* modal);

    int m_nMilliseconds;
    QTimer m_Timer;
    QElapsedTimer m_MainShown;
    QPointer<QDialog> m_pMain;
    bool m_bAnswerPending = false;
};

}  // namespace browser
