/*
 * Keeps one process-wide failure report, a numeric code plus an optional detail text, and turns it
 * into message boxes. The box methods look up the text of the code in the selected language, send
 * it with the details through the installed box handler, and then clear code and detail so that
 * the next failure starts fresh. Logging runs beside this: it appends to files under a stored
 * folder prefix and leaves the report alone.
 */
#include "ErrorHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "PathResolver.h"

int16_t ErrorCode = 0;

namespace {

// Windows-1252 bytes, as the texts are stored and shown.
const char* const kGermanTexts[21] = {
    "",
    "Konnte keine MCGA-VGA Karte feststellen",
    "Keine Vesa-Karte gefunden",
    "Vesa-Mode nicht unterst\xFCtzt",
    "Adresse des Speicherblocks zeigt auf 0",
    "Nicht genug Speicher um Block zu reservieren",
    "Ung\xFCltiger Zeiger oder Pufferinhalt ung\xFCltig",
    "Zugriff durch Betriebssystem verhindert",
    "Datei konnte nicht ge\xF6"
    "ffnet werden",
    "Fehler beim Lesen der Datei",
    "Fehler beim Schreiben der Datei",
    "Fehler beim Schlie\xE1"
    "en der Datei",
    "Kein bekanntes Dateiformat",
    "Noch nicht unterst\xFCtztes PCX-Format",
    "Fehler beim Lesen der Farbpalette",
    "Datei hat nicht das gew\xFCnschte Format",
    "DATEI IST KEINE >>VOICE-DATEI<<",
    "MOD_DATEI HAT NICHT DAS GEW\xDCNSCHTE FORMAT",
    "Kein Maustreiber und/oder Maus installiert",
    "Ungenutzter Fehlercode",
    "Allgemeiner Fehler",
};

// Same order and length as the German table, because ErrorText uses one index, 0 to 20, for both.
const char* const kEnglishTexts[21] = {
    "",
    "No VGA/MCGA - Card detected",
    "No Vesa-Card found",
    "Vesa-Mode not supported",
    "Null pointer assignment",
    "Not enough memory",
    "Invalid pointer or memory context",
    "Access denied from System",
    "Couldn't open file ",
    "Error while reading the file",
    "Error while writing the file",
    "Couldn't close file",
    "File-Format not known",
    "PCX-Format not supported",
    "Error while reading Color-Palette",
    "Invalid File-Format",
    "File is not  >>.VOC<<",
    "Not supported MOD-File",
    "No Mousedriver installed",
    "Unused errorcode",
    "User error",
};

// Sizes count the terminating zero, so a box holds at most 511 characters and an info text 255.
constexpr size_t kBoxBufferSize = 512;
constexpr size_t kInfoBufferSize = 256;
constexpr size_t kLogFolderSize = 256;

struct ErrorState {
    std::string detail;
    // Tells a stored empty text from none: after SetErrorMessage("") GetErrorMessage returns "",
    // after a null it returns null.
    bool hasDetail = false;
    int16_t language = 0;
    void* owner = nullptr;
    // Either empty or ending in a backslash, so a file name can be appended directly.
    std::string logFolder;
};

ErrorState g_state;
// Never null: the setter swaps a null for the default, which is why ShowBox calls it unchecked.
MessageBoxHandler g_boxHandler = DefaultMessageBox;

int ShowBox(void* owner, const char* text, const char* caption, BoxIcon icon) {
    return g_boxHandler(owner, text, caption, icon);
}

// Compares the last four characters in lower case, so "ERROR.LOG" matches; shorter names are
// rejected first because the substr start would wrap.
bool EndsWithLog(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".log";
}

}  // namespace

void SetMessageBoxHandler(MessageBoxHandler handler) {
    g_boxHandler = handler ? handler : DefaultMessageBox;
}

MessageBoxHandler GetMessageBoxHandler() { return g_boxHandler; }

int DefaultMessageBox(void*, const char* text, const char* caption, BoxIcon) {
    const char* title = caption ? caption : "Error";
    std::fprintf(stderr, "%s: %s\n", title, text ? text : "");
    ErrorHandler::WriteLog("error.log", "%s: %s \n ", title, text ? text : "");
    return kBoxOk;
}

// Constructing an object wipes the report for everyone, including a failure not yet shown. The log
// folder and the box handler survive.
ErrorHandler::ErrorHandler() {
    if (std::getenv(kPlatformTraceSetting)) {
        WriteLog("error.log", "%s", "Tessarion platform trace on");
        WriteLog("error.log", " \n ");
    }
    g_state.detail.clear();
    g_state.hasDetail = false;
    ErrorCode = 0;
    g_state.language = 0;
    g_state.owner = nullptr;
}

// The returned pointer refers to the stored string and holds only until the detail is next
// changed, for example by a box method that clears it.
const char* ErrorHandler::SetErrorMessage(const char* text) {
    g_state.hasDetail = text != nullptr;
    g_state.detail = text ? text : "";
    return GetErrorMessage();
}

const char* ErrorHandler::GetErrorMessage() {
    return g_state.hasDetail ? g_state.detail.c_str() : nullptr;
}

void ErrorHandler::SetLanguage(int16_t language) { g_state.language = language; }

void ErrorHandler::SetErrorWindow(void* window) { g_state.owner = window; }

void* ErrorHandler::GetErrorWindow() { return g_state.owner; }

// Has a side effect: a code above 20 is rewritten to 19 in the global itself, so 57 reads as 19
// afterwards. Negative codes also show text 19 but stay as they are.
const char* ErrorHandler::ErrorText() {
    if (ErrorCode > 20) ErrorCode = 19;
    // Negative codes are never set by the layer; show them as "unused".
    int code = ErrorCode < 0 ? 19 : ErrorCode;
    return g_state.language == 0 ? kGermanTexts[code] : kEnglishTexts[code];
}

// Takes the window from the caller instead of the stored owner. The text is built before the
// report is cleared, since both parts come from it.
int ErrorHandler::ShowErrorBox(void* window) {
    std::string box = ErrorText();
    if (g_state.hasDetail) {
        box += "\n";
        box += g_state.detail;
        if (box.size() > kBoxBufferSize - 1) box.resize(kBoxBufferSize - 1);
    }
    int result = ShowBox(window, box.c_str(), nullptr, BoxIcon::Error);
    SetErrorMessage(nullptr);
    ErrorCode = 0;
    return result;
}

// Shows the code's text and the formatted detail as two separate boxes and returns the answer to
// the second. The stored detail is not used here, only cleared.
int ErrorHandler::ShowErrorBoxFormatted(const char* format, ...) {
    std::string box = std::string(ErrorText()) + "\n";
    char detail[kBoxBufferSize];
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(detail, sizeof detail, format, args);
    va_end(args);
    if (needed < 0) detail[0] = '\0';
    // vsnprintf returns the full length wanted, so 512 or more means the detail was cut to 511
    // characters; the notice comes before the shortened text.
    if (needed > static_cast<int>(kBoxBufferSize) - 1) {
        ShowBox(g_state.owner, "Message Too long DATA MAYBE CORRUPTED", nullptr, BoxIcon::Error);
    }
    ShowBox(g_state.owner, box.c_str(), nullptr, BoxIcon::Error);
    int result = ShowBox(g_state.owner, detail, nullptr, BoxIcon::Error);
    SetErrorMessage(nullptr);
    ErrorCode = 0;
    return result;
}

void ErrorHandler::WriteLog(const char* fileName, const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteLogV(fileName, format, args);
    va_end(args);
}

// Opens and closes the file on every call, so nothing stays buffered between pieces. No newline is
// added; the format has to bring its own.
void ErrorHandler::WriteLogV(const char* fileName, const char* format, va_list args) {
    if (!fileName || !format) return;
    std::string path = g_state.logFolder + fileName;
    // "rb" only probes for the file. "wb" would empty an existing log, so it is used just when the
    // probe fails, and "rb+" below needs a file that is already there.
    FILE* f = tnfs::Open(path, "rb");
    if (!f) f = tnfs::Open(path, "wb");
    if (!f) return;
    std::fclose(f);
    f = tnfs::Open(path, "rb+");
    if (!f) return;
    if (std::fseek(f, 0, SEEK_END) == 0) std::vfprintf(f, format, args);
    std::fclose(f);
}

// Null goes back to bare file names, while an empty string keeps the current folder. With
// deleteFlag 1 the .log entries already in the new folder are removed.
void ErrorHandler::SetLogFolder(const char* folder, int deleteFlag) {
    if (!folder) {
        g_state.logFolder.clear();
        return;
    }
    if (*folder == '\0') return;
    // Takes at most 255 characters, leaving room for the backslash: "LOGS" is stored as "LOGS\".
    // The empty case has returned above, so back() has a character to read.
    std::string stored(folder, strnlen(folder, kLogFolderSize - 1));
    if (stored.back() != '\\') stored += '\\';
    g_state.logFolder = stored;
    if (deleteFlag != 1) return;
    for (const std::string& name : tnfs::ListFolder(stored)) {
        if (EndsWithLog(name)) tnfs::Remove(stored + name);
    }
}

const char* ErrorHandler::GetLogFolder() { return g_state.logFolder.c_str(); }

void ErrorHandler::ReportFailure(const char* text) {
    ShowBox(g_state.owner, text, "ERROR", BoxIcon::Error);
}

int ErrorHandler::WinInfoMsg(const char* format, ...) {
    char text[kInfoBufferSize];
    va_list args;
    va_start(args, format);
    int needed = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (needed < 0) text[0] = '\0';
    // A text of exactly 255 characters still fits; from 256 on a notice comes first and then the
    // cut text. The result is that of the text's own box.
    if (needed > static_cast<int>(kInfoBufferSize) - 1) {
        ShowBox(nullptr, "WinInfoMsg: StringTooLarge", "INFO", BoxIcon::Error);
    }
    return ShowBox(g_state.owner, text, "INFO", BoxIcon::Warning);
}
