/*
 * Parses the text of a pool list into entries, each with its line number so that later steps can
 * name the line in their messages. Skipped lines still count towards that number. Parsing stops at
 * the first bad line and leaves the earlier entries in `entries`, so callers must go by the return
 * value.
 */
#include "PoolList.h"

#include <filesystem>
#include <sstream>

#include "ResourceFormats.h"

namespace pooltool {

bool ParsePoolList(const std::string& text, const std::string& listFolder,
                   std::vector<PoolListEntry>& entries, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const size_t gap = line.find_first_of(" \t", start);
        // A missing gap is carried on as npos, so "raw" alone and "raw" with trailing blanks both
        // fail the next check.
        const size_t sourceAt = gap == std::string::npos ? gap : line.find_first_not_of(" \t", gap);
        if (sourceAt == std::string::npos) {
            error = "line " + std::to_string(number) + ": needs a packing and a source";
            return false;
        }
        PoolListEntry entry;
        entry.line = number;
        const std::string packing = line.substr(start, gap - start);
        if (packing == "raw") {
            entry.packing = kPackRaw;
        } else if (packing == "bytes") {
            entry.packing = kPackByteRuns;
        } else if (packing == "words") {
            entry.packing = kPackWordRuns;
        } else {
            error = "line " + std::to_string(number) + ": packing must be raw, bytes or words";
            return false;
        }
        // The source runs to the end of the line, so a file name may contain blanks; only trailing
        // ones are dropped.
        std::string source = line.substr(sourceAt);
        while (!source.empty() && (source.back() == ' ' || source.back() == '\t'))
            source.pop_back();
        if (source.rfind("gen:", 0) == 0) {
            entry.generated = true;
            entry.source = source.substr(4);
        } else {
            // An absolute source replaces the list's folder when the paths are joined.
            entry.source = (std::filesystem::path(listFolder) / source).lexically_normal().string();
        }
        entries.push_back(std::move(entry));
    }
    if (entries.empty()) {
        error = "the list names no pictures";
        return false;
    }
    if (entries.size() > 65534) {
        error = "a pool holds at most 65534 pictures";
        return false;
    }
    return true;
}

}  // namespace pooltool
