#pragma once
// The two addresses the browser offers its users: the web page that tells
// about newer versions ("Check for Updates") and the mail address results
// are sent to (named in the comment dialog). This project has neither yet;
// while an address is empty the browser says so instead of using it.

#include <string>

namespace browser {

inline constexpr const char* kUpdatePageUrl = "";
inline constexpr const char* kResultsMailAddress = "";

// The comment dialog's five lines of help, with the mail address or a note
// that there is none.
std::string CommentHelpText(const std::string& mailAddress = kResultsMailAddress);

}  // namespace browser
