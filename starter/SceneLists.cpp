#include "SceneLists.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "PathResolver.h"

namespace starter {
namespace {

// One line is read into a buffer of this size; the NUL takes the last byte.
constexpr size_t kLineBuffer = 255;

enum class LineEnd { Newline, EndOfFile };

// Reads one line without its line end (LF, or CR LF). Bytes past the line
// buffer are read and dropped, so an over-long line never spills into the
// next entry.
LineEnd ReadLine(FILE* file, std::string& line) {
    line.clear();
    int c;
    while ((c = std::getc(file)) != EOF) {
        if (c == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return LineEnd::Newline;
        }
        // One byte of room is kept for a CR that may precede the LF.
        if (line.size() < kLineBuffer) line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return LineEnd::EndOfFile;
}

void StoreEntry(const std::string& line, char* entry, int width) {
    size_t n = std::min(line.size(), static_cast<size_t>(width - 1));
    std::memcpy(entry, line.data(), n);
    std::memset(entry + n, 0, static_cast<size_t>(width) - n);
}

}  // namespace

int ParseListCount(std::string_view line) {
    int count = 0;
    for (size_t i = 0; i < 3 && i < line.size(); ++i) {
        char c = line[i];
        if (c >= '0' && c <= '9') count = count * 10 + (c - '0');
    }
    return count;
}

int ReadListFile(std::string_view name, char* table, int width, int capacity) {
    FILE* file = tnfs::Open(name, "rb");
    if (!file) return 0;
    std::string line;
    int read = 0;
    if (ReadLine(file, line) == LineEnd::Newline) {
        LineEnd end = ReadLine(file, line);
        int count = std::min(ParseListCount(line), capacity);
        while (end == LineEnd::Newline && read < count) {
            end = ReadLine(file, line);
            // A last line without its line end still counts when it holds
            // anything; an empty tail after the final line end is no entry.
            if (end == LineEnd::EndOfFile && line.empty()) break;
            StoreEntry(line, table + static_cast<size_t>(read) * width, width);
            ++read;
        }
    }
    std::fclose(file);
    return read;
}

void ReadSceneLists(SceneLists& lists) {
    std::memset(&lists, 0, sizeof lists);
    lists.SceneCount =
        ReadListFile("scn\\scenes.ini", &lists.SceneNames[0][0], kNameWidth, kListCapacity);
    lists.SceneDataCount =
        ReadListFile("scn\\datas.ini", &lists.SceneDataNames[0][0], kNameWidth, kListCapacity);
    lists.SceneTitleCount =
        ReadListFile("scn\\scenet.ini", &lists.SceneTitles[0][0], kTitleWidth, kListCapacity);
    lists.SceneOptionRowCount = ReadListFile("scn\\configs.ini", &lists.SceneOptionRows[0][0],
                                             kOptionRowWidth, kListCapacity);
}

}  // namespace starter
