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

// The report, texts, boxes and logs are process-wide: every operation is
// static, so modules use them without creating an object. Constructing any
// platform object resets the report (code, detail, language, owner window).
class ErrorHandler {
public:
    ErrorHandler();
    ~ErrorHandler() = default;

    // Stores an owned copy of the text (null clears it); returns the stored text.
    static const char* SetErrorMessage(const char* text);
    static const char* GetErrorMessage();
    static void SetLanguage(int16_t language);
    static void SetErrorWindow(void* window);
    static void* GetErrorWindow();

    // Text of the current code in the selected language; a code above 20 is
    // turned into 19 first.
    static const char* ErrorText();
    static int ShowErrorBox(void* window);
    static int ShowErrorBoxFormatted(const char* format, ...) TN_PRINTF(1, 2);
    // Appends one formatted piece to a log; failures are silent.
    static void WriteLog(const char* fileName, const char* format, ...) TN_PRINTF(2, 3);
    static void WriteLogV(const char* fileName, const char* format, va_list args);
    static void SetLogFolder(const char* folder, int deleteFlag);
    static const char* GetLogFolder();
    static int WinInfoMsg(const char* format, ...) TN_PRINTF(1, 2);
    // A failure the user must know of, as an error box through the installed
    // handler: a real box where there is a window, and standard error always
    // (every handler of the programs notes its boxes there).
    static void ReportFailure(const char* text);
};
