#pragma once
// Line reading for the section-and-key texts the browser reads (the
// benchmark log and the scene part files).

#include <cstddef>
#include <string_view>

namespace browser {

// Takes the line that starts at `pos` into `line` and moves `pos` past its
// break; lines end in LF or CR LF and leading blanks are dropped. False once
// the text is used up.
bool NextTextLine(std::string_view text, size_t& pos, std::string_view& line);

bool StartsWith(std::string_view line, std::string_view key);

}  // namespace browser
