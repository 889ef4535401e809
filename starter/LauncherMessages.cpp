/*
 * Formats the launcher's notices and shows them through the replaceable message-box handler, for
 * the owner window last set here.
 */
#include "LauncherMessages.h"

#include <cstdarg>
#include <cstdio>

namespace starter {
namespace {

constexpr int kInfoBuffer = 256;
void* g_owner = nullptr;

}  // namespace

void SetMessageOwner(void* window) {
    g_owner = window;
}

int WinInfoMsg(const char* format, ...) {
    char text[kInfoBuffer];
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // After a failed format the buffer's content is unspecified, so an empty text is shown.
    if (needed < 0) text[0] = '\0';
    MessageBoxHandler show = GetMessageBoxHandler();
    if (needed > kInfoBuffer - 1) {
        show(g_owner, "WinInfoMsg: StringTooLarge", "INFO", BoxIcon::Error);
    }
    return show(g_owner, text, "INFO", BoxIcon::Warning);
}

}  // namespace starter
