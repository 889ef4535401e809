/*
 * Shows the caller's number as text whenever the dialog opens and turns the text back into a
 * number on OK. m_nFrequency changes only when ParseWholeNumber accepts the text, so closing the
 * dialog by another way leaves the caller's value in place.
 */
#include "CpuFreqDialog.h"

#include <QGroupBox>
#include <QPushButton>

#include "BrowserErrors.h"
#include "DialogUnits.h"
#include "NumberText.h"
#include "QtText.h"

namespace browser {

CCpuFreqDLG::CCpuFreqDLG(QWidget* parent) : QDialog(parent, PopupDialogFlags()) {
    setFont(DialogFont());
    setFixedSize(DuX(122), DuY(58));
    auto* group = new QGroupBox(this);
    group->setGeometry(DuRect(5, 4, 112, 48));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName("frequency");
    m_pEdit->setGeometry(DuRect(11, 14, 100, 12));
    m_pEdit->setAlignment(Qt::AlignCenter);
    auto* ok = new QPushButton("OK", this);
    ok->setGeometry(DuRect(11, 32, 100, 14));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CCpuFreqDLG::accept);
}

void CCpuFreqDLG::showEvent(QShowEvent* event) {
    m_pEdit->setText(ToQt(FormatInt(m_nFrequency)));
    m_pEdit->selectAll();
    m_pEdit->setFocus();
    setWindowTitle(Str(kStrEnterCpuFrequency));
    QDialog::showEvent(event);
}

void CCpuFreqDLG::accept() {
    std::optional<int32_t> value = ParseWholeNumber(FromQt(m_pEdit->text()));
    if (!value) {
        Prompts().ShowMessage(LoadString(kStrNotWholeNumber), PromptIcon::Information);
        m_pEdit->selectAll();
        m_pEdit->setFocus();
        // Returning without the base class call is what keeps the dialog open. The text is left
        // selected, so typing replaces it.
        return;
    }
    m_nFrequency = *value;
    QDialog::accept();
}

}  // namespace browser
