#pragma once
// The launcher's message box: a printf-style text in a box captioned "INFO",
// shown through the platform's replaceable message-box handler.

#include "ErrorHandler.h"

namespace starter {

// The window that owns the boxes (null before the window exists).
void SetMessageOwner(void* window);

// Formats into a 256-byte buffer; a longer text is cut to 255 characters
// after a box "WinInfoMsg: StringTooLarge". Returns the box's result.
int WinInfoMsg(const char* format, ...) TN_PRINTF(1, 2);

}  // namespace starter
