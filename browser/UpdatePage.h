#pragma once
// "Check for Updates": the update page opens in the desktop's web browser.
// The address goes to the opener program as its one argument, without a
// shell, and the browser does not wait for it.

#include <string_view>

#include "ProjectAddresses.h"

namespace browser {

enum class UpdatePageResult {
    Started,    // the opener runs
    NoPage,     // no update page is set up (or the setting is no web address)
    NoBrowser,  // the opener could not be started
};

// A plain "http://" or "https://" address with something after the scheme,
// without blanks or control characters, of a sensible length.
bool IsWebAddress(std::string_view url);

// Starts `opener` (looked up on PATH unless it holds a "/") with the address.
UpdatePageResult OpenUpdatePage(std::string_view url, const char* opener = "xdg-open");

// The button's command: opens the page and tells the user when that is not
// possible.
UpdatePageResult CheckForUpdates(std::string_view url = kUpdatePageUrl,
                                 const char* opener = "xdg-open");

// Collects openers that have ended, so none stays a zombie; never blocks.
// Returns how many were collected.
int ReapUpdatePageOpeners();

}  // namespace browser
