#pragma once
// The browser's top-level error handling. Qt calls the dialogs' handlers from
// its event loop, which no exception may cross; so every handler runs through
// RunGuarded. An internal error (CError) or an allocation failure abandons
// what the program was doing and ends the run without saving; the program
// shows the error once the dialog has closed and exits.

#include <functional>
#include <optional>

#include "BrowserErrors.h"

namespace browser {

// Runs a handler; an internal error is kept (the first one counts) and the
// end-of-run action is called. A CInfo that reaches this far is shown.
void RunGuarded(const std::function<void()>& handler);

// What ends the run after an internal error (the main dialog ends its modal
// run); none by default.
void SetEndRunAction(std::function<void()> action);

bool FatalErrorPending();
// The kept error, which is then no longer pending.
std::optional<CError> TakeFatalError();

// Turns whatever escaped into the error the program reports.
CError ErrorOfCurrentException();

}  // namespace browser
