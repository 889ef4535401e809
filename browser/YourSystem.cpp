#include "YourSystem.h"

#include <cmath>
#include <limits>

#include "BrowserErrors.h"
#include "BrowserPaths.h"
#include "BrowserStrings.h"
#include "NumberText.h"
#include "PathResolver.h"
#include "SystemAnalyse.h"
#include "TextLines.h"

namespace browser {
namespace {

// A log of 10,000 frames takes about 100 KB.
constexpr size_t kMaxLogBytes = size_t{16} << 20;

enum class Section { None, LogFile, Settings, Results, Detailed, Timeline };

Section SectionOf(std::string_view line) {
    if (line == "[Lumacore LogFile]") return Section::LogFile;
    if (line == "[Settings]") return Section::Settings;
    if (line == "[Results]") return Section::Results;
    if (line == "[detailed Results]") return Section::Detailed;
    if (line == "[Timeline]") return Section::Timeline;
    return Section::None;
}

// The largest frame the engine's screen modes give; the log holds the mode's
// width and the rendered band's height, never more.
constexpr int32_t kMaxLogWidth = 1600;
constexpr int32_t kMaxLogHeight = 1200;
// The texts of a log: the scene name comes from a configuration text of at
// most this many characters and the date is far shorter; a longer text is no
// log of the engine's.
constexpr size_t kMaxLogText = 255;

float ParseFloat(std::string_view text) {
    return static_cast<float>(ParseDouble(text));
}

// The key without its "=", as the reason names the value.
std::string ValueName(std::string_view key) {
    return std::string(key.substr(0, key.size() - 1));
}

// The timeline's frames are counted from 1, as the user counts its lines.
std::string FrameTimeName(int32_t index) {
    return LoadString(kStrLogFrameTime) + " " + FormatInt(int64_t{index} + 1);
}

// Why a time in milliseconds cannot be one the engine measured, or 0. A time
// of 0 is the engine's for a stage that was switched off.
int TimeFault(float time) {
    if (std::isnan(time)) return kStrLogNotANumber;
    if (!std::isfinite(time) || time < 0.0f) return kStrLogOutOfRange;
    return 0;
}

float TimeValue(std::string_view line, std::string_view key) {
    float time = ParseFloat(CYourSystem::ExtractValueStr(line));
    if (int fault = TimeFault(time)) throw LogFormatError{fault, ValueName(key)};
    return time;
}

// A value that does not fit the record's integer is refused, not clamped.
int32_t IntValue(std::string_view line, std::string_view key, int32_t lowest, int32_t highest) {
    std::optional<int32_t> value = ParseIntInRange(CYourSystem::ExtractValueStr(line));
    if (!value || *value < lowest || *value > highest) {
        throw LogFormatError{kStrLogOutOfRange, ValueName(key)};
    }
    return *value;
}

// A text goes into the database as it stands, so its length is bounded here.
std::string TextValue(std::string_view line, std::string_view name) {
    std::string value = CYourSystem::ExtractValueStr(line);
    if (value.size() > kMaxLogText) throw LogFormatError{kStrLogTooLong, std::string(name)};
    return value;
}

struct SubStageKey {
    const char* key;
    int row;
    int slot;
};

// Rows in the log's order of the stage timers.
enum Row { kClear, kObjects, kVisibility, kMirror, kLights, kPass1, kGlow = 9, kVolMirror, kVol };

constexpr SubStageKey kSubStageKeys[] = {
    {"InitVariables=", kClear, 0},
    {"SetupLineValues=", kClear, 1},
    {"SetupRayBox=", kClear, 2},
    {"InitShaGridLineTable=", kClear, 3},
    {"ProceduralSpacesCalc=", kClear, 4},
    {"SetupGlobalObjTables=", kClear, 5},
    {"CalcTextureAdd=", kClear, 6},
    {"SetAreaLightData=", kClear, 7},
    {"SetAreaRadioLightData=", kClear, 8},
    {"SetupNormBoxes=", kObjects, 0},
    {"SetupBspViewPyramidPositions=", kObjects, 1},
    {"GenActTexture=", kObjects, 2},
    {"GenxyzDummy=", kObjects, 3},
    {"SortShadowsTables=", kObjects, 4},
    {"GenObjectVisibility=", kObjects, 5},
    {"BspSetupTable=", kVisibility, 0},
    {"BspRemoveUnseen=", kVisibility, 1},
    {"BspSearchHidden=", kVisibility, 2},
    {"BspUpdateLRTopTable=", kVisibility, 3},
    {"PreselectMirrorInitTables=", kMirror, 0},
    {"CheckCalcMirr=", kMirror, 1},
    {"SetupPlaneCutBoxes=", kMirror, 2},
    {"FlushMirrBspTable=", kMirror, 3},
    {"SetupObjMirrorTable=", kMirror, 4},
    {"MirrorSelectTables=", kMirror, 5},
    {"LightSelectInit=", kLights, 0},
    {"LightSelectShadows=", kLights, 1},
    {"InitObjOkTable=", kLights, 2},
    {"LightShadowInitTables=", kLights, 3},
    {"SetupShadowAllTable=", kLights, 4},
    {"SetupShadowObjObjTable=", kLights, 5},
    {"SetupExcludeTable=", kPass1, 0},
    {"RaySetupxyzNull=", kPass1, 1},
    {"RayRenderPass1=", kPass1, 2},
    {"RayInitObjectGlow=", kGlow, 0},
    {"RayCalcObjectGlow=", kGlow, 1},
    {"VolSetupSteamTables=", kVolMirror, 0},
    {"VolSetupLightParams=", kVolMirror, 1},
    {"VolSetupObjParams=", kVolMirror, 2},
    {"VolSetupObjDist=", kVolMirror, 3},
    {"VolCalcMirrorLights=", kVolMirror, 4},
    {"VolSetupObjParams2=", kVol, 0},
    {"VolSetupVerticalInit=", kVol, 1},
    {"VolCalcLights=", kVol, 2},
};

constexpr const char* kStageKeys[kStageCount] = {
    "ClearBuffer=",     "PreselectObjects=", "PreselectVisibility=", "PreselectMirrorObjects=",
    "PreselectLights=", "RenderingPass1=",   "RenderingPass2=",      "AntiAliasing=",
    "DepthOfField=",    "ObjectGlow=",       "VolumetricMirror=",    "Volumetric=",
    "LightSmoothing=",  "PaintVolumetric=",
};

}  // namespace

std::string LogFormatError::Reason() const {
    std::string reason = LoadString(reasonId);
    return value.empty() ? reason : value + " " + reason;
}

CYourSystem::CYourSystem(CSystemAnalyse* analyse) : m_pSystemAnalyse(analyse) {}

std::string CYourSystem::ExtractValueStr(std::string_view line) {
    size_t eq = line.find('=');
    std::string_view value = eq == std::string_view::npos ? line : line.substr(eq + 1);
    if (value.empty()) throw LogFormatError{kStrLogEmptyValue};
    return std::string(value);
}

void CYourSystem::ReadSettings(std::string_view line) {
    struct Key {
        const char* key;
        int32_t CBenchSettings::*field;
        int32_t lowest = std::numeric_limits<int32_t>::min();
        int32_t highest = std::numeric_limits<int32_t>::max();
    };
    static constexpr Key kKeys[] = {
        {"Screen_X_Size=", &CBenchSettings::Screen_X_Size, 1, kMaxLogWidth},
        {"Screen_Y_Size=", &CBenchSettings::Screen_Y_Size, 1, kMaxLogHeight},
        {"Screen_Bitdepth=", &CBenchSettings::Screen_Bitdepth},
        {"Shadows=", &CBenchSettings::Shadows},
        {"Reflections=", &CBenchSettings::Reflections},
        {"VolumeLights=", &CBenchSettings::VolumeLights},
        {"AntiAlias=", &CBenchSettings::AntiAlias},
        {"DepthOfField=", &CBenchSettings::DepthOfField},
        {"Radiosity=", &CBenchSettings::Radiosity},
    };
    for (const Key& k : kKeys) {
        if (!StartsWith(line, k.key)) continue;
        // Stored as read: a depth of field of 2 passes is a setting of its
        // own, shown and filtered as such.
        Settings.*k.field = IntValue(line, k.key, k.lowest, k.highest);
        return;
    }
    if (StartsWith(line, "ActSceneName=")) {
        Settings.ActSceneName = TextValue(line, "ActSceneName");
    }
}

void CYourSystem::ReadResults(std::string_view line) {
    struct Key {
        const char* key;
        float CBenchEntry::*field;
    };
    static constexpr Key kKeys[] = {
        {"MinFrameTime=", &CBenchEntry::MinFrameTime},
        {"MaxFrameTime=", &CBenchEntry::MaxFrameTime},
        {"AllFrameTime=", &CBenchEntry::AllFrameTime},
        {"AllVGATime=", &CBenchEntry::AllVGATime},
    };
    for (const Key& k : kKeys) {
        if (!StartsWith(line, k.key)) continue;
        this->*k.field = TimeValue(line, k.key);
        return;
    }
    if (StartsWith(line, "FramesRendered=")) {
        FramesRendered = ParseInt(ExtractValueStr(line));
        if (FramesRendered > kMaxFrames) throw LogFormatError{kStrLogFrameCountTooHigh};
    }
}

void CYourSystem::ReadDetailedResults(std::string_view line) {
    for (int k = 0; k < kStageCount; ++k) {
        if (!StartsWith(line, kStageKeys[k])) continue;
        this->*kStageTimers[static_cast<size_t>(k)] = TimeValue(line, kStageKeys[k]);
        return;
    }
    for (const SubStageKey& k : kSubStageKeys) {
        if (!StartsWith(line, k.key)) continue;
        SubStageTimes[static_cast<size_t>(k.row)][static_cast<size_t>(k.slot)] =
            TimeValue(line, k.key);
        return;
    }
}

void CYourSystem::ReadTimelineLine(std::string_view line) {
    if (line.empty()) return;
    if (m_nTimelineCount >= FramesRendered) throw LogFormatError{kStrLogTooManyFrames};
    // A frame time of 0 is refused with the others once all are read.
    float time = ParseFloat(line);
    if (int fault = TimeFault(time)) throw LogFormatError{fault, FrameTimeName(m_nTimelineCount)};
    FrameTimes[static_cast<size_t>(m_nTimelineCount)] = time;
    ++m_nTimelineCount;
}

void CYourSystem::ParseLog(std::string_view text) {
    Section section = Section::None;
    m_nTimelineCount = 0;
    size_t pos = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        if (!line.empty() && line.front() == '[') {
            section = SectionOf(line);
            continue;
        }
        switch (section) {
            case Section::LogFile:
                if (StartsWith(line, "Date")) Date = TextValue(line, "Date");
                break;
            case Section::Settings:
                ReadSettings(line);
                break;
            case Section::Results:
                ReadResults(line);
                break;
            case Section::Detailed:
                ReadDetailedResults(line);
                break;
            case Section::Timeline:
                ReadTimelineLine(line);
                break;
            case Section::None:
                break;
        }
    }
    if (m_nTimelineCount != FramesRendered) throw LogFormatError{kStrLogFrameCountMismatch};
    if (!CalcFrameRates()) throw LogFormatError{kStrLogNoFrameTimes};
    // Times too small to be measured give rates and a score beyond what the
    // record holds.
    if (!std::isfinite(MaxFPS)) {
        throw LogFormatError{kStrLogOutOfRange, FrameTimeName(MinFrameIndex)};
    }
    const double score = RoundedGlintpoints(Settings.Screen_X_Size, Settings.Screen_Y_Size, AvgFPS);
    if (!(score >= std::numeric_limits<int32_t>::min() &&
          score <= std::numeric_limits<int32_t>::max())) {
        throw LogFormatError{kStrLogOutOfRange, "AllFrameTime"};
    }
    Glintpoints = SaturateToInt(score);
}

bool CYourSystem::ReadData() {
    if (m_pSystemAnalyse) m_pSystemAnalyse->Analyse(SystemInfo);
    const std::string path = DisplayPath(kLogFile);
    if (!tnfs::Exists(kLogFile)) {
        CInfo(CInfo::kRead, path).Report();
        return false;
    }
    std::string reason;
    auto bytes = tnfs::ReadWholeFile(kLogFile, kMaxLogBytes, reason);
    if (!bytes) {
        CInfo(CInfo::kRead, PathWithReason(path, ReadFailureReason(kLogFile, kMaxLogBytes, reason)))
            .Report();
        return false;
    }
    try {
        ParseLog(*bytes);
    } catch (const LogFormatError& error) {
        CInfo(CInfo::kRead, path + " (" + error.Reason() + ")").Report();
        return false;
    }
    return true;
}

}  // namespace browser
