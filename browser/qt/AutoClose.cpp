#include "AutoClose.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>

#include "NumberText.h"

namespace browser {

std::unique_ptr<CAutoClose> CAutoClose::FromEnvironment() {
    const char* value = std::getenv(kAutoCloseSetting);
    if (!value) return nullptr;
    std::optional<int32_t> ms = ParseWholeNumber(value);
    if (!ms || *ms < 0) return nullptr;
    return std::make_unique<CAutoClose>(*ms);
}

CAutoClose::CAutoClose(int milliseconds) : m_nMilliseconds(milliseconds) {
    m_Timer.setInterval(20);
    QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { Tick(); });
    m_Timer.start();
}

void CAutoClose::Tick() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || m_bAnswerPending) return;
    if (modal == m_pMain) {
        if (!m_MainShown.isValid()) {
            m_MainShown.start();
            return;
        }
        if (m_MainShown.elapsed() < m_nMilliseconds) return;
    }
    // Answered from the event loop, not from the timer: an answer can open
    // another box, and that box's loop must see the timer again.
    m_bAnswerPending = true;
    QTimer::singleShot(0, this, [this, target = QPointer<QWidget>(modal)] {
        m_bAnswerPending = false;
        if (target && target == QApplication::activeModalWidget()) Answer(target);
    });
}

void CAutoClose::Answer(QWidget* modal) {
    if (modal == m_pMain) {
        m_pMain->reject();
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Its text is already on standard error: every box notes it there.
        QAbstractButton* answer = box->escapeButton();
        if (!answer) answer = box->defaultButton();
        if (!answer && !box->buttons().isEmpty()) answer = box->buttons().first();
        if (answer) {
            answer->click();
        } else {
            box->reject();
        }
    } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
        dialog->reject();
    } else {
        modal->close();
    }
}

}  // namespace browser
