#pragma once
// "config.cfg" as the launcher writes it for the engine: 93 records (fewer or
// more scrmode lines as the screen-mode buttons stand) of exactly 32 bytes,
// text in columns 0 to 28, ";" in column 29, CR LF.

#include <optional>
#include <string>
#include <string_view>

#include "LauncherState.h"

namespace starter {

constexpr int kConfigRecord = 32;
// Longest names whose value still ends inside its 32-byte record.
constexpr size_t kMaxSceneNameLength = 6;
constexpr size_t kMaxDataNameLength = 14;

// Names become file paths and fixed records: letters, digits, "_" and "-"
// only, at most 6 characters for a scene and 14 for a data pool. The empty
// name of a missing list entry passes; it gives an empty path part.
bool IsValidSceneName(std::string_view name);
bool IsValidDataName(std::string_view name);

// The whole file for the current state, or nothing when the current scene or
// data name is not valid.
std::optional<std::string> BuildConfigText(const LauncherState& state);

// Replaces "config.cfg" in the working folder, through a temporary file so an
// earlier file survives any failure. When the names are not valid or the file
// cannot be written, a message says so and false is returned.
bool WriteConfigFile(const LauncherState& state);

}  // namespace starter
