#include "YourSystem.h"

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

float ParseFloat(std::string_view text) {
    return static_cast<float>(ParseDouble(text));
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
    };
    static constexpr Key kKeys[] = {
        {"Screen_X_Size=", &CBenchSettings::Screen_X_Size},
        {"Screen_Y_Size=", &CBenchSettings::Screen_Y_Size},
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
        Settings.*k.field = ParseInt(ExtractValueStr(line));
        return;
    }
    if (StartsWith(line, "ActSceneName=")) Settings.ActSceneName = ExtractValueStr(line);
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
        this->*k.field = ParseFloat(ExtractValueStr(line));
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
        this->*kStageTimers[static_cast<size_t>(k)] = ParseFloat(ExtractValueStr(line));
        return;
    }
    for (const SubStageKey& k : kSubStageKeys) {
        if (!StartsWith(line, k.key)) continue;
        SubStageTimes[static_cast<size_t>(k.row)][static_cast<size_t>(k.slot)] =
            ParseFloat(ExtractValueStr(line));
        return;
    }
}

void CYourSystem::ReadTimelineLine(std::string_view line) {
    if (line.empty()) return;
    if (m_nTimelineCount >= FramesRendered) throw LogFormatError{kStrLogTooManyFrames};
    FrameTimes[static_cast<size_t>(m_nTimelineCount)] = ParseFloat(line);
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
                if (StartsWith(line, "Date")) Date = ExtractValueStr(line);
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
    Glintpoints = CalcGlintpoints(Settings.Screen_X_Size, Settings.Screen_Y_Size, AvgFPS);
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
        CInfo(CInfo::kRead, path + " (" + LoadString(error.reasonId) + ")").Report();
        return false;
    }
    return true;
}

}  // namespace browser
