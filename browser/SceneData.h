#pragma once
// The named parts of a scene ("\scn\<scene>\<scene>.sdf"), which the timeline
// shades behind its curves and averages over.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "BenchEntry.h"

namespace browser {

inline constexpr int kMaxSceneParts = 16;

class CSceneData {
  public:
    CSceneData() { Reset(); }

    void Reset();
    // Reads the parts of the entry's scene; false (silently) when there is no
    // entry, the scene name is not a plain file name or the file is missing;
    // a damaged file is reported and gives false.
    bool ReadSceneParts(const CBenchEntry* entry);
    // Reads the text of a scene-part file; throws CInfo for a key without a
    // value.
    void ParseText(std::string_view text);
    void ParseLine(std::string_view line, int part);
    // The text after the first "=", the whole line without one.
    static std::string ExtractValueStr(std::string_view line);

    bool GetPartRanges(std::array<std::array<int32_t, 2>, kMaxSceneParts>& out) const;
    // The part holding the frame: its name and the average frame rate of
    // each entry over it (an output stays untouched for an entry without
    // times there).
    bool GetPartStats(int32_t frame, std::string& name, float& fpsA, float& fpsB,
                      const CBenchEntry* a, const CBenchEntry* b) const;

    // The system name of a scene's part file; empty when the scene name is
    // not a plain file name.
    static std::string PartFileName(const std::string& sceneName);

    bool m_bLoaded = false;
    std::array<int32_t, kMaxSceneParts> m_FirstFrame{};
    std::array<int32_t, kMaxSceneParts> m_LastFrame{};
    std::array<std::string, kMaxSceneParts> m_Name;
};

}  // namespace browser
