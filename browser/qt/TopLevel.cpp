/*
 * Funnels whatever a handler throws into one kept error: RunGuarded stores it, calls the end-run
 * action, and skips further handlers until TakeFatalError clears it.
 */
#include "TopLevel.h"

#include <exception>
#include <new>

#include "BrowserStrings.h"

namespace browser {
namespace {

std::optional<CError> g_fatal;
std::function<void()> g_endRun;

}  // namespace

CError ErrorOfCurrentException() {
    try {
        // Rethrows the exception being handled, so this works only while one is being caught;
        // otherwise the bare throw calls std::terminate.
        throw;
    } catch (const CError& e) {
        return e;
    } catch (const std::bad_alloc&) {
        return CError(0, LoadString(kStrNoDescription));
    } catch (const std::exception& e) {
        return CError(1, e.what());
    } catch (...) {
        return CError(1, LoadString(kStrNoDescription));
    }
}

void RunGuarded(const std::function<void()>& handler) {
    if (g_fatal) return;  // the run is ending; nothing more is done
    try {
        handler();
    } catch (CInfo& info) {
        info.Report();
    } catch (...) {
        g_fatal = ErrorOfCurrentException();
        if (g_endRun) g_endRun();
    }
}

void SetEndRunAction(std::function<void()> action) {
    g_endRun = std::move(action);
}

bool FatalErrorPending() {
    return g_fatal.has_value();
}

std::optional<CError> TakeFatalError() {
    std::optional<CError> error = std::move(g_fatal);
    // A moved-from optional still holds a value, so only reset ends the pending state.
    g_fatal.reset();
    return error;
}

}  // namespace browser
