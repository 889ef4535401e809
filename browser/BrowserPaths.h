#pragma once
// The files the browser touches, by their system names, and how a name is
// shown to the user.

#include <string>
#include <string_view>

namespace browser {

inline constexpr const char* kDatabaseFile = "\\Data\\Database.tdb";
inline constexpr const char* kDatabaseBackupFile = "\\Data\\Database.tdb.bak";
inline constexpr const char* kDatabaseFolder = "\\Data";
inline constexpr const char* kLogFile = "\\Data\\log.llf";

// The host path a system name stands for (the existing file when there is
// one), for messages.
std::string DisplayPath(std::string_view name);

}  // namespace browser

namespace browser {

// A path and why it failed, as every file message of the browser shows them:
// "/x/Data/Database.tdb (No space left on device)".
std::string PathWithReason(const std::string& path, const std::string& reason);

// Why a file that exists could not be read whole: too large, else the
// system's reason, else no description.
std::string ReadFailureReason(std::string_view name, size_t maxBytes,
                              const std::string& systemReason);

}  // namespace browser
