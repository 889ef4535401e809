#pragma once
// The result browser's string table. Every text the user sees comes from here,
// by number, as Windows-1252 bytes; the user interface converts them to
// Unicode when it shows them.

#include <string>
#include <vector>

namespace browser {

// The text of a string id, or null when the table has no such entry.
const char* FindString(int id);

// The text of a string id; an empty text when the table has no such entry.
std::string LoadString(int id);

// The text of a string id with "%1" to "%9" replaced by the arguments.
std::string FormatString(int id, const std::vector<std::string>& args);

// Ids used by the non-visual core. The dialogs use the same table by number.
enum StringId : int {
    kStrBrowserTitle = 2,
    kStrAboutText = 3,
    kStrYes = 24,
    kStrNo = 25,
    kStrUnknownCpu = 50,
    kStrNotAvailable = 85,
    kStrYourSystem = 103,
    kStrRefSystem = 104,
    kStrUnknownOs = 126,
    kStrEntriesRemoved = 133,
    kStrCommentNewResult = 134,
    kStrCommentEdit = 135,
    kStrCouldntRead = 136,
    kStrCouldntWrite = 137,
    kStrDatabase = 139,
    kStrSystemAnalyse = 140,
    kStrUndefinedInfo = 141,
    kStrOutOfMemory = 142,
    kStrInternalError = 143,
    kStrUndefinedError = 144,
    kStrMaxEntries = 147,
    kStrClockUnstable = 148,
    kStrUnsupportedVersion = 150,
    kStrEntriesImported = 152,
    kStrBaseSystem = 172,
    kStrAreYouSure = 177,
    kStrBaseEntryGone = 178,
    kStrNoDescription = 181,
    kStrConverted = 185,
    kStrDate = 213,
    kStrFilterNote = 214,
    kStrEnterCpuFrequency = 216,
    kStrNoWebBrowser = 222,
    kStrErr = 285,
    kStrDatabaseUpdated = 280,
    // Texts of this port, for conditions the original program ended on.
    kStrEditCpuFrequency = 300,
    kStrFileTooLarge = 301,
    kStrFileEndsEarly = 302,
    kStrCountOutOfRange = 303,
    kStrFrameCountOutOfRange = 304,
    kStrStringTooLong = 305,
    kStrEntriesSkipped = 306,
    kStrEntriesNotTaken = 307,
    kStrKeptCopy = 308,
    kStrBackupFailed = 309,
    kStrLogEmptyValue = 310,
    kStrLogTimelineFirst = 311,
    kStrLogFrameCountMismatch = 312,
    kStrLogNoFrameTimes = 313,
    kStrLogMissing = 314,
    kStrNoUpdatePage = 315,
    kStrNotWholeNumber = 316,
    kStrNoMailAddress = 317,
    kStrLogNotANumber = 318,
    kStrLogNotBetween = 319,
    kStrLogTooLong = 320,
    kStrLogFrameTime = 321,
    kStrLogInLine = 322,
    kStrLogNoValue = 323,
    kStrLogBelowZero = 324,
    kStrLogNotAboveZero = 325,
    kStrLogTooLarge = 326,
    kStrLogTooSmall = 327,
    kStrLogBeyond32Bits = 328,
    kStrLogScoreTooHigh = 329,
    kStrNotADatabase = 330,
    kStrNoEntriesRead = 331,
    kStrLogFarBelowTimeline = 332,
    kStrLogBelowStages = 333,
};

}  // namespace browser
