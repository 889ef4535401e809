#pragma once
// The launcher's four list files under "scn\": line 1 is skipped, line 2
// gives the number of entries, and that many lines follow, one entry each.

#include <string_view>

#include "LauncherState.h"

namespace starter {

// Reads one list file into `table` (capacity entries of `width` bytes each,
// every stored entry NUL-terminated). Returns the number of entries really
// read: a missing file gives 0, a file that ends early gives the entries
// before its end, and no more than `capacity` are kept. Lines may end in
// CR LF or LF alone; entries and lines too long for their buffers are cut.
int ReadListFile(std::string_view name, char* table, int width, int capacity);

// The count of line 2: each decimal digit among its first three characters
// is appended to the number; other characters are skipped.
int ParseListCount(std::string_view line);

// Reads "scn\scenes.ini", "scn\datas.ini", "scn\scenet.ini" and
// "scn\configs.ini" in that order into zero-filled tables.
void ReadSceneLists(SceneLists& lists);

}  // namespace starter
