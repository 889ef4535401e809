/*
 * Answers the core's questions with modal Qt dialogs for as long as a CQtPrompts object is
 * installed. Each call blocks until its dialog is closed. Messages and yes/no questions are also
 * written to standard error before their box opens; the comment and clock dialogs are not.
 */
#include "QtPrompts.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>

#include "CommentDialog.h"
#include "CpuFreqDialog.h"
#include "QtText.h"

namespace browser {

CQtPrompts::CQtPrompts() {
    m_pPrevious = SetPrompts(this);
}

CQtPrompts::~CQtPrompts() {
    // Puts back what the constructor found, so nested objects have to end in the reverse order of
    // their making.
    SetPrompts(m_pPrevious);
}

QWidget* CQtPrompts::Owner() const {
    // The QPointer turns null by itself if the window is destroyed.
    if (m_pOwner && m_pOwner->isVisible()) return m_pOwner;
    return QApplication::activeWindow();
}

// The terminal keeps a note of what each box says, as the launcher's and the
// engine's boxes do, so a failure is not lost with a closed box.
void CQtPrompts::NoteOnStandardError(const QString& text) {
    std::fprintf(stderr, "%s: %s\n", kBoxTitle, text.toLocal8Bit().constData());
}

void CQtPrompts::ShowMessage(const std::string& text, PromptIcon icon) {
    QMessageBox::Icon boxIcon = QMessageBox::Information;
    if (icon == PromptIcon::Stop) boxIcon = QMessageBox::Critical;
    if (icon == PromptIcon::Question) boxIcon = QMessageBox::Question;
    QMessageBox box(boxIcon, kBoxTitle, ToQt(text), QMessageBox::Ok, Owner());
    NoteOnStandardError(box.text());
    box.exec();
}

bool CQtPrompts::AskYesNo(const std::string& text) {
    QMessageBox box(QMessageBox::Question, kBoxTitle, ToQt(text),
                    QMessageBox::Yes | QMessageBox::No, Owner());
    // Escape or closing the box counts as No.
    box.setEscapeButton(QMessageBox::No);
    NoteOnStandardError(box.text());
    return box.exec() == QMessageBox::Yes;
}

std::string CQtPrompts::AskComment(const std::string& comment, bool newResult) {
    CCommentDLG dialog(Owner());
    dialog.m_strComment = comment;
    dialog.m_bNewResult = newResult;
    dialog.exec();
    // The result of exec is not looked at: what the field holds after closing is the answer.
    return dialog.m_strComment;
}

int32_t CQtPrompts::AskCpuFrequency(int32_t megahertz) {
    CCpuFreqDLG dialog(Owner());
    dialog.m_nFrequency = megahertz;
    dialog.exec();
    return dialog.m_nFrequency;
}

}  // namespace browser
