/*
 * Turns thrown error and info objects into one line of text and hands it to whichever prompts
 * object is installed. Report() builds the text through Message(), which picks a caption id from
 * the type and joins it to the detail, then calls ShowMessage on Prompts(). The installed object
 * is reached through the shared pointer g_prompts, which starts at a built-in default, is never
 * null and owns nothing.
 */
#include "BrowserErrors.h"

#include "BrowserStrings.h"
#include "ErrorHandler.h"

namespace browser {
namespace {

BoxIcon ToBoxIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::Stop:
            return BoxIcon::Error;
        case PromptIcon::Question:
            return BoxIcon::Warning;
        case PromptIcon::Information:
            break;
    }
    return BoxIcon::Information;
}

class DefaultPrompts final : public CBrowserPrompts {
  public:
    void ShowMessage(const std::string& text, PromptIcon icon) override {
        std::string caption = LoadString(kStrBrowserTitle);
        GetMessageBoxHandler()(nullptr, text.c_str(), caption.c_str(), ToBoxIcon(icon));
    }
    // The message box brings no answer back here, so the question is shown and counts as no. With
    // the default prompts OnClearDatabase therefore removes nothing.
    bool AskYesNo(const std::string& text) override {
        ShowMessage(text, PromptIcon::Question);
        return false;
    }
    std::string AskComment(const std::string& comment, bool) override { return comment; }
    int32_t AskCpuFrequency(int32_t megahertz) override { return megahertz; }
};

DefaultPrompts g_defaultPrompts;
CBrowserPrompts* g_prompts = &g_defaultPrompts;

// Caption + " " + detail + " !", or caption + " !" for the empty detail.
std::string BuildMessage(int captionId, const std::string& text) {
    std::string message = LoadString(captionId);
    if (text != kNoDetail) message += " " + text;
    message += " !";
    return message;
}

}  // namespace

CBrowserPrompts& Prompts() {
    return *g_prompts;
}

CBrowserPrompts* SetPrompts(CBrowserPrompts* prompts) {
    CBrowserPrompts* previous = g_prompts;
    g_prompts = prompts ? prompts : &g_defaultPrompts;
    // The default is handed back as null, so a caller can pass the result straight to SetPrompts
    // later and restore what was in force.
    return previous == &g_defaultPrompts ? nullptr : previous;
}

// Message() of CError(1, "X") is "Internal error: X !", and that of CError(7, "X") is "Undefined
// error !", because the unknown type overwrites m_strText first.
std::string CError::Message() {
    int caption = kStrUndefinedError;
    if (m_nType == 0) {
        caption = kStrOutOfMemory;
    } else if (m_nType == 1) {
        caption = kStrInternalError;
    } else {
        m_strText = kNoDetail;
    }
    return BuildMessage(caption, m_strText);
}

void CError::Report() {
    Prompts().ShowMessage(Message(), PromptIcon::Stop);
}

std::string CInfo::Message() {
    int caption = kStrUndefinedInfo;
    switch (m_nType) {
        case kRead:
            caption = kStrCouldntRead;
            break;
        case kWrite:
            caption = kStrCouldntWrite;
            break;
        case kDatabase:
            caption = kStrDatabase;
            break;
        case kSystemAnalyse:
            caption = kStrSystemAnalyse;
            break;
        default:
            m_strText = kNoDetail;
            break;
    }
    return BuildMessage(caption, m_strText);
}

void CInfo::Report() {
    Prompts().ShowMessage(Message(), PromptIcon::Information);
}

}  // namespace browser
