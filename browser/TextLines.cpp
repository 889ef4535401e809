/*
 * Cuts a text into lines without copying: each line is a view into the caller's text, which must
 * outlive it.
 */
#include "TextLines.h"

namespace browser {

bool NextTextLine(std::string_view text, size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    return true;
}

bool StartsWith(std::string_view line, std::string_view key) {
    // A line shorter than the key simply compares unequal.
    return line.substr(0, key.size()) == key;
}

}  // namespace browser
