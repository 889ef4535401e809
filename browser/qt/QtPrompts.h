#pragma once
// The core's prompts shown as Qt dialogs: message boxes, the yes/no question,
// the comment dialog and the processor-clock dialog.

#include <QPointer>
#include <QWidget>

#include "BrowserErrors.h"

namespace browser {

// The title of every message box.
inline constexpr const char* kBoxTitle = "TNResultBrowser";

class CQtPrompts final : public CBrowserPrompts {
  public:
    // Installs itself as the prompts in force; the destructor restores the
    // previous ones.
    CQtPrompts();
    ~CQtPrompts() override;
    CQtPrompts(const CQtPrompts&) = delete;
    CQtPrompts& operator=(const CQtPrompts&) = delete;

    // The window the boxes belong to (the main dialog); boxes shown before it
    // is visible belong to the active window, if any.
    void SetOwner(QWidget* owner) { m_pOwner = owner; }

    void ShowMessage(const std::string& text, PromptIcon icon) override;
    bool AskYesNo(const std::string& text) override;
    std::string AskComment(const std::string& comment, bool newResult) override;
    int32_t AskCpuFrequency(int32_t megahertz) override;

  private:
    QWidget* Owner() const;
    static void NoteOnStandardError(const QString& text);

    QPointer<QWidget> m_pOwner;
    CBrowserPrompts* m_pPrevious = nullptr;
};

}  // namespace browser
