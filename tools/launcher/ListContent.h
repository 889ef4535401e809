#pragma once
// The launcher's lists and scene descriptions, from readable sources with
// LF line ends to the files the launcher reads.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace launcher_content {

enum class ListKind { SceneNames, DataNames, Titles, OptionRows };

// A list file: the header line, the count line and the entries, each ending
// in CR LF. Refused (with the reason in `error`) when the count does not
// match the entries or an entry does not fit its kind.
std::optional<std::string> ListFileBytes(std::string_view source, ListKind kind,
                                         std::string& error);

// The entries of a list source (every line after the first two).
std::vector<std::string> ListEntries(std::string_view source);

// A description file: six records of 64 bytes, each the line's text padded
// with blanks, then CR LF, so the file still reads as text. Refused when the
// source has more than six lines or a line longer than the 61 shown characters.
std::optional<std::string> DescriptionBytes(std::string_view source, std::string& error);

}  // namespace launcher_content
