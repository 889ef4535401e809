#pragma once
// Root of the platform layer: the one error report of the process (a code and
// a detail text), its German and English texts, message boxes and the
// per-module text logs.

#include <cstdarg>
#include <cstdint>

#define TN_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

// Code of the last platform failure; 0 = none, 1-20 (see ErrorHandler::ErrorText).
extern int16_t ErrorCode;

enum class BoxIcon { Error, Warning, Information };

// Result of a message box that was acknowledged.
constexpr int kBoxOk = 1;

// Shows a message box and returns its result. `caption` null means the
// system's default caption. The display layer installs its own; the default
// writes the box to stderr and "error.log" and answers OK, so nothing blocks
// without a display.
using MessageBoxHandler = int (*)(void* owner, const char* text, const char* caption, BoxIcon icon);
void SetMessageBoxHandler(MessageBoxHandler handler);
MessageBoxHandler GetMessageBoxHandler();
int DefaultMessageBox(void* owner, const char* text, const char* caption, BoxIcon icon);

// Setting that turns on the platform layer's start-up diagnostics.
constexpr const char* kPlatformTraceSetting = "TESSARION_PLATFORM_TRACE";

class ErrorHandler {
public:
    ErrorHandler();
    ~ErrorHandler() = default;

    // Stores an owned copy of the text (null clears it); returns the stored text.
    const char* SetErrorMessage(const char* text);
    const char* GetErrorMessage() const;
    void SetLanguage(int16_t language);
    void SetErrorWindow(void* window);
    void* GetErrorWindow() const;

    // Text of the current code in the selected language; a code above 20 is
    // turned into 19 first.
    const char* ErrorText();
    int ShowErrorBox(void* window);
    int ShowErrorBoxFormatted(const char* format, ...) TN_PRINTF(2, 3);
    // Appends one formatted piece to a log; failures are silent.
    // Static so that box handlers can log without resetting the report.
    static void WriteLog(const char* fileName, const char* format, ...) TN_PRINTF(2, 3);
    static void WriteLogV(const char* fileName, const char* format, va_list args);
    void SetLogFolder(const char* folder, int deleteFlag);
    const char* GetLogFolder() const;
    int WinInfoMsg(const char* format, ...) TN_PRINTF(2, 3);
};
