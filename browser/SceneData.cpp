/*
 * Loads the frame ranges and names of a scene's parts and averages the frame rates of two runs
 * over the part that holds a given frame. ReadSceneParts resets the object, derives the file path
 * from the entry's scene name and hands the text to ParseText, which passes the lines of each part
 * section to ParseLine. m_bLoaded becomes true only after a complete parse, and GetPartStats gives
 * nothing before that. Slots the file does not fill keep -1 as both first and last frame.
 */
#include "SceneData.h"

#include <algorithm>

#include "BrowserErrors.h"
#include "BrowserPaths.h"
#include "BrowserStrings.h"
#include "NumberText.h"
#include "PathResolver.h"
#include "TextLines.h"

namespace browser {
namespace {

constexpr size_t kMaxPartFileBytes = size_t{1} << 20;

// Thrown by ExtractValueStr and turned into a report by ReadSceneParts.
struct EmptyValue {};

}  // namespace

void CSceneData::Reset() {
    m_bLoaded = false;
    m_FirstFrame.fill(-1);
    m_LastFrame.fill(-1);
    m_Name.fill(LoadString(kStrNotAvailable));
}

std::string CSceneData::PartFileName(const std::string& name) {
    // The scene name comes from the log: it may only pick a scene, never
    // another folder.
    if (name.empty() || name == "." || name == ".." ||
        name.find_first_of(std::string_view("\\/:\0", 4)) != std::string::npos) {
        return {};
    }
    return "\\scn\\" + name + "\\" + name + ".sdf";
}

std::string CSceneData::ExtractValueStr(std::string_view line) {
    size_t eq = line.find('=');
    std::string_view value = eq == std::string_view::npos ? line : line.substr(eq + 1);
    if (value.empty()) throw EmptyValue{};
    return std::string(value);
}

void CSceneData::ParseLine(std::string_view line, int part) {
    if (part < 0 || part >= kMaxSceneParts) return;
    const size_t p = static_cast<size_t>(part);
    if (StartsWith(line, "FirstFrame=")) {
        m_FirstFrame[p] = ParseInt(ExtractValueStr(line));
    } else if (StartsWith(line, "LastFrame=")) {
        m_LastFrame[p] = ParseInt(ExtractValueStr(line));
    } else if (StartsWith(line, "Name=")) {
        m_Name[p] = ExtractValueStr(line);
    }
}

void CSceneData::ParseText(std::string_view text) {
    int part = -1;
    bool inPart = false;
    size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        if (!line.empty() && line.front() == '[') {
            inPart = line == "[ScenePart]";
            // The index stops at kMaxSceneParts, which ParseLine rejects, so the lines of a 17th
            // or later section are ignored instead of overwriting the last part.
            if (inPart && part < kMaxSceneParts) ++part;
            continue;
        }
        // Lines before the first section or under another section header are skipped.
        if (inPart) ParseLine(line, part);
    }
    m_bLoaded = true;
}

bool CSceneData::ReadSceneParts(const CBenchEntry* entry) {
    Reset();
    if (!entry) return false;
    const std::string name = PartFileName(entry->Settings.ActSceneName);
    if (name.empty() || !tnfs::Exists(name)) return false;
    std::string reason;
    auto text = tnfs::ReadWholeFile(name, kMaxPartFileBytes, reason);
    if (!text) {
        CInfo(CInfo::kRead,
              PathWithReason(DisplayPath(name), ReadFailureReason(name, kMaxPartFileBytes, reason)))
            .Report();
        return false;
    }
    try {
        ParseText(*text);
    } catch (const EmptyValue&) {
        // The lines before the bad one have already been stored, so this clears the half-filled
        // parts.
        Reset();
        CInfo(CInfo::kRead, DisplayPath(name) + " (" + LoadString(kStrLogEmptyValue) + ")")
            .Report();
        return false;
    }
    return true;
}

bool CSceneData::GetPartRanges(std::array<std::array<int32_t, 2>, kMaxSceneParts>& out) const {
    for (int i = 0; i < kMaxSceneParts; ++i) {
        out[static_cast<size_t>(i)] = {m_FirstFrame[static_cast<size_t>(i)],
                                       m_LastFrame[static_cast<size_t>(i)]};
    }
    return m_bLoaded;
}

bool CSceneData::GetPartStats(int32_t frame, std::string& name, float& fpsA, float& fpsB,
                              const CBenchEntry* a, const CBenchEntry* b) const {
    if (!m_bLoaded) return false;
    int part = -1;
    for (int i = 0; i < kMaxSceneParts; ++i) {
        // Both ends of a range are inclusive, and the first matching part wins when ranges
        // overlap.
        if (m_FirstFrame[static_cast<size_t>(i)] <= frame &&
            frame <= m_LastFrame[static_cast<size_t>(i)]) {
            part = i;
            break;
        }
    }
    if (part < 0) return false;
    // The range comes from the file, so it is clamped to 0 .. kMaxFrames - 1 before it is used to
    // index FrameTimes.
    const int32_t first = std::max(m_FirstFrame[static_cast<size_t>(part)], 0);
    const int32_t last = std::min(m_LastFrame[static_cast<size_t>(part)], kMaxFrames - 1);
    if (last < first) return false;
    // Each entry's average runs over the frames of the part that it rendered;
    // a shorter run's missing frames would otherwise count as free.
    auto averageFps = [first, last](const CBenchEntry* entry, float& fps) {
        if (!entry) return;
        // A part of frames 10 to 19 in a run of 15 frames averages frames 10 to 14. Five times of
        // 20 ms sum to 100, and 1000 / (100 / 5) gives 50 frames per second.
        const int32_t end = std::min(last + 1, entry->FramesRendered);
        double sum = 0;
        int32_t count = 0;
        for (int32_t g = first; g < end; ++g) {
            sum += entry->FrameTimes[static_cast<size_t>(g)];
            ++count;
        }
        // With no frames in the part or a zero sum, the output keeps the caller's value and no
        // division by zero occurs.
        if (count > 0 && sum != 0) fps = static_cast<float>(1000.0 / (sum / count));
    };
    averageFps(a, fpsA);
    averageFps(b, fpsB);
    name = m_Name[static_cast<size_t>(part)];
    return true;
}

}  // namespace browser
