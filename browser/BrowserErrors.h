#pragma once
// The browser's two exceptions and the road every message box and prompt
// takes. CError is a failure that should never happen and ends the program at
// the top level; CInfo is a condition the user hears about and the program
// survives. Both are thrown by value.

#include <cstdint>
#include <string>

namespace browser {

// The detail text that stands for "no detail".
inline constexpr const char* kNoDetail = "DUMMY";

enum class PromptIcon { Stop, Information, Question };

// Everything the core asks of the user goes through here, so the dialogs can
// show it and the tests can answer it. Texts are Windows-1252 bytes.
class CBrowserPrompts {
  public:
    virtual ~CBrowserPrompts() = default;
    // A message box with one OK button.
    virtual void ShowMessage(const std::string& text, PromptIcon icon) = 0;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // The comment dialog: returns the text it closed with, whichever button
    // closed it (a cancelled dialog returns `comment` unchanged).
    virtual std::string AskComment(const std::string& comment, bool newResult) = 0;
    // The processor-clock dialog: returns the value it closed with.
    virtual int32_t AskCpuFrequency(int32_t megahertz) = 0;
};

// The prompts in force; by default the platform's message-box handler shows
// the messages (without a display: standard error and "error.log"), questions
// are answered no and the dialogs return what they were given.
CBrowserPrompts& Prompts();
// Installs other prompts (null restores the default); returns the previous.
CBrowserPrompts* SetPrompts(CBrowserPrompts* prompts);

class CError {
  public:
    CError(int32_t type, std::string text) : m_nType(type), m_strText(std::move(text)) {}

    // The message shown for the type and text; a type outside the table turns
    // the text into "DUMMY".
    std::string Message();
    void Report();

    int32_t m_nType;
    std::string m_strText;
};

class CInfo {
  public:
    enum Type : int32_t { kRead = 0, kWrite = 1, kDatabase = 2, kSystemAnalyse = 3 };

    CInfo(int32_t type, std::string text) : m_nType(type), m_strText(std::move(text)) {}

    std::string Message();
    void Report();

    int32_t m_nType;
    std::string m_strText;
};

}  // namespace browser
