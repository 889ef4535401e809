/*
 * Checks text sources line by line and rebuilds them with CR LF line ends. Both encoders start
 * from the same splitter, so a source with LF ends and one with CR LF ends give the same bytes. A
 * list passes a count check and then a check of each entry by kind, while a description is cut
 * into lines and padded to fixed-size records. On refusal an encoder returns nullopt with the
 * reason in `error`, never a partial result.
 */
#include "ListContent.h"

#include "ConfigWriter.h"
#include "LauncherState.h"
#include "SceneLists.h"

namespace launcher_content {
namespace {

// A final line end adds no empty line: "a\nb\n" gives two lines, but "a\n\n" gives "a" and an
// empty one.
std::vector<std::string> SplitLines(std::string_view source) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < source.size()) {
        size_t end = source.find('\n', start);
        if (end == std::string_view::npos) end = source.size();
        std::string line(source.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

bool IsPrintable(std::string_view text) {
    for (char c : text) {
        // The cast keeps bytes from 0x80 up from counting as negative where char is signed, so
        // they pass; tabs do not.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

// An empty result means the entry is accepted. Names must not be empty, but titles and option rows
// may be.
std::string CheckEntry(const std::string& entry, ListKind kind) {
    switch (kind) {
        case ListKind::SceneNames:
            if (entry.empty() || !starter::IsValidSceneName(entry)) {
                return "scene name \"" + entry + "\" is not 1 to 6 letters, digits, _ or -";
            }
            break;
        case ListKind::DataNames:
            if (entry.empty() || !starter::IsValidDataName(entry)) {
                return "data name \"" + entry + "\" is not 1 to 14 letters, digits, _ or -";
            }
            break;
        case ListKind::Titles:
            if (entry.size() > starter::kTitleWidth - 1 || !IsPrintable(entry)) {
                return "title \"" + entry + "\" is longer than 63 characters or not printable";
            }
            break;
        case ListKind::OptionRows:
            if (entry.size() > starter::kOptionRowWidth - 1 ||
                entry.find_first_not_of("01") != std::string::npos) {
                return "option row \"" + entry + "\" holds more than the characters 0 and 1";
            }
            break;
    }
    return {};
}

}  // namespace

std::vector<std::string> ListEntries(std::string_view source) {
    std::vector<std::string> lines = SplitLines(source);
    // Keeps begin() + 2 inside the vector when there are no entries.
    if (lines.size() <= 2) return {};
    return std::vector<std::string>(lines.begin() + 2, lines.end());
}

std::optional<std::string> ListFileBytes(std::string_view source, ListKind kind,
                                         std::string& error) {
    std::vector<std::string> lines = SplitLines(source);
    if (lines.size() < 2) {
        error = "a list needs a header line and a count line";
        return std::nullopt;
    }
    // Cannot wrap below zero, because sources of fewer than two lines were refused above. Five
    // lines mean three entries, so a count of 2 is refused.
    size_t entries = lines.size() - 2;
    int count = starter::ParseListCount(lines[1]);
    if (lines[1].size() > 3 || count != static_cast<int>(entries) ||
        count > starter::kListCapacity) {
        error = "the count line \"" + lines[1] + "\" does not give the " + std::to_string(entries) +
                " entries that follow";
        return std::nullopt;
    }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i >= 2) {
            error = CheckEntry(lines[i], kind);
            if (!error.empty()) return std::nullopt;
        }
        out += lines[i];
        out += "\r\n";
    }
    return out;
}

std::optional<std::string> DescriptionBytes(std::string_view source, std::string& error) {
    std::vector<std::string> lines = SplitLines(source);
    if (lines.size() > starter::kDescriptionLines) {
        error = "a description has at most 6 lines";
        return std::nullopt;
    }
    std::string out;
    for (int k = 0; k < starter::kDescriptionLines; ++k) {
        // Missing lines become blank records, so the output has the same size for any accepted
        // source.
        std::string line = k < static_cast<int>(lines.size()) ? lines[k] : std::string();
        if (line.size() > starter::kDescriptionShown || !IsPrintable(line)) {
            error =
                "description line \"" + line + "\" is longer than 61 characters or not printable";
            return std::nullopt;
        }
        // The length check above ensures this only pads and never cuts text.
        line.resize(starter::kDescriptionRecord - 2, ' ');
        out += line;
        out += "\r\n";
    }
    return out;
}

}  // namespace launcher_content
