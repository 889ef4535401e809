#include "YourSystem.h"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>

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

// What a refusal shows of a text from the log: a control character would
// break the message and a long text bury it.
std::string Shown(std::string_view text) {
    constexpr size_t kShownChars = 40;
    std::string shown;
    for (char c : text.substr(0, kShownChars)) {
        const bool control = static_cast<unsigned char>(c) < 32 || c == 127;
        shown += control ? '?' : c;
    }
    if (text.size() > kShownChars) shown += "...";
    return shown;
}

// A value as written, quoted so that blanks show.
std::string Quoted(std::string_view value) {
    return "\"" + Shown(value) + "\"";
}

// The key without its "=", as the reason names the line.
std::string KeyName(std::string_view key) {
    return std::string(key.substr(0, key.size() - 1));
}

std::string KeyAndValue(std::string_view key, std::string_view value) {
    return KeyName(key) + " " + Quoted(value);
}

// A frame time has no key; the user finds it by its line of the file.
std::string FrameTimeName(std::string_view value, int32_t lineNumber) {
    return LoadString(kStrLogFrameTime) + " " + Quoted(value) + " " + LoadString(kStrLogInLine) +
           " " + FormatInt(lineNumber);
}

// The lines the score is made of. Without one of them the record would keep
// a default that no run gives (a frame size of -1, no frames), so they are
// required; the others may be missing and keep their defaults.
enum RequiredLine : uint32_t {
    kWidthLine = 1,
    kHeightLine = 2,
    kAllFrameTimeLine = 4,
    kFramesRenderedLine = 8,
};

constexpr std::pair<RequiredLine, const char*> kRequiredLines[] = {
    {kWidthLine, "Screen_X_Size"},
    {kHeightLine, "Screen_Y_Size"},
    {kAllFrameTimeLine, "AllFrameTime"},
    {kFramesRenderedLine, "FramesRendered"},
};

// Why a time in milliseconds cannot be one the engine measured, or 0. A time
// of 0 is the engine's for a stage that was switched off.
int TimeFault(float time) {
    if (std::isinf(time) && time > 0.0f) return kStrLogTooLarge;
    if (time < 0.0f) return kStrLogBelowZero;
    return 0;
}

// A value is read whole: a number followed by anything else would be a
// figure made up from its first digits.
float TimeValue(std::string_view line, std::string_view key) {
    const std::string text = CYourSystem::ExtractValueStr(line);
    const std::optional<double> value = ParseDecimal(text);
    if (!value) throw LogFormatError{kStrLogNotANumber, KeyAndValue(key, text)};
    const auto time = static_cast<float>(*value);
    if (int fault = TimeFault(time)) throw LogFormatError{fault, KeyAndValue(key, text)};
    return time;
}

// Why a time that must be above 0 (a frame's, the whole run's) cannot be
// this text, or 0; `value` receives it.
int DurationFault(std::string_view text, double& value) {
    const std::optional<double> read = ParseDecimal(text);
    if (!read) return kStrLogNotANumber;
    value = *read;
    if (!(value > 0.0)) return kStrLogNotAboveZero;
    const auto time = static_cast<float>(value);
    if (std::isinf(time)) return kStrLogTooLarge;
    if (time == 0.0f) return kStrLogTooSmall;
    return 0;
}

// A value that does not fit the record's integer is refused, not clamped.
int32_t IntValue(std::string_view line, std::string_view key, int32_t lowest, int32_t highest) {
    const std::string text = CYourSystem::ExtractValueStr(line);
    if (!IsWholeNumber(text)) throw LogFormatError{kStrLogNotANumber, KeyAndValue(key, text)};
    const bool bounded = lowest > std::numeric_limits<int32_t>::min() ||
                         highest < std::numeric_limits<int32_t>::max();
    const std::optional<int32_t> value = ParseWholeNumber(text);
    if (value && *value >= lowest && *value <= highest) return *value;
    if (!bounded) throw LogFormatError{kStrLogBeyond32Bits, KeyAndValue(key, text)};
    throw LogFormatError{
        kStrLogNotBetween, KeyAndValue(key, text), {FormatInt(lowest), FormatInt(highest)}};
}

// A text goes into the database as it stands, so its length is bounded here.
std::string TextValue(std::string_view line, std::string_view key) {
    std::string value = CYourSystem::ExtractValueStr(line);
    if (value.size() > kMaxLogText) {
        throw LogFormatError{kStrLogTooLong, KeyAndValue(key, value), {FormatInt(kMaxLogText)}};
    }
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
    std::string reason = FormatString(reasonId, args);
    return subject.empty() ? reason : subject + " " + reason;
}

CYourSystem::CYourSystem(CSystemAnalyse* analyse) : m_pSystemAnalyse(analyse) {}

std::string CYourSystem::ExtractValueStr(std::string_view line) {
    size_t eq = line.find('=');
    std::string_view value = eq == std::string_view::npos ? line : line.substr(eq + 1);
    if (value.empty()) throw LogFormatError{kStrLogNoValue, Shown(line.substr(0, eq))};
    return std::string(value);
}

void CYourSystem::ReadSettings(std::string_view line) {
    struct Key {
        const char* key;
        int32_t CBenchSettings::*field;
        int32_t lowest = std::numeric_limits<int32_t>::min();
        int32_t highest = std::numeric_limits<int32_t>::max();
        uint32_t required = 0;
    };
    static constexpr Key kKeys[] = {
        {"Screen_X_Size=", &CBenchSettings::Screen_X_Size, 1, kMaxLogWidth, kWidthLine},
        {"Screen_Y_Size=", &CBenchSettings::Screen_Y_Size, 1, kMaxLogHeight, kHeightLine},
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
        m_nRequiredRead |= k.required;
        return;
    }
    if (StartsWith(line, "ActSceneName=")) {
        Settings.ActSceneName = TextValue(line, "ActSceneName=");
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
        {"AllVGATime=", &CBenchEntry::AllVGATime},
    };
    for (const Key& k : kKeys) {
        if (!StartsWith(line, k.key)) continue;
        this->*k.field = TimeValue(line, k.key);
        return;
    }
    if (StartsWith(line, "AllFrameTime=")) {
        m_strAllFrameTime = ExtractValueStr(line);
        double value = 0.0;
        if (int fault = DurationFault(m_strAllFrameTime, value)) {
            throw LogFormatError{fault, KeyAndValue("AllFrameTime=", m_strAllFrameTime)};
        }
        AllFrameTime = static_cast<float>(value);
        m_nRequiredRead |= kAllFrameTimeLine;
    } else if (StartsWith(line, "FramesRendered=")) {
        FramesRendered = IntValue(line, "FramesRendered=", 1, kMaxFrames);
        m_nRequiredRead |= kFramesRenderedLine;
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

void CYourSystem::ReadTimelineLine(std::string_view line, int32_t lineNumber) {
    if (line.empty()) return;
    if (!(m_nRequiredRead & kFramesRenderedLine)) m_bTimelineFirst = true;
    double value = 0.0;
    int fault = DurationFault(line, value);
    const auto time = static_cast<float>(value);
    // A shorter time gives a frame rate beyond what the record holds.
    if (!fault && !std::isfinite(1000.0f / time)) fault = kStrLogTooSmall;
    if (fault) throw LogFormatError{fault, FrameTimeName(line, lineNumber)};
    if (m_nTimelineCount < kMaxFrames) FrameTimes[static_cast<size_t>(m_nTimelineCount)] = time;
    ++m_nTimelineCount;
    m_dTimelineSum += value;
}

void CYourSystem::CheckRequiredLines() const {
    for (const auto& [bit, name] : kRequiredLines) {
        if (!(m_nRequiredRead & bit)) throw LogFormatError{kStrLogMissing, name};
    }
}

// AllFrameTime adds up the time of the frames' 15 stage blocks, each cut to
// 0.01 ms, and is itself cut to whole milliseconds. A frame time holds the
// whole frame: also the work around its blocks (the scene's animation, the
// gaps between the blocks' timer readings), which the log does not give. On
// a fine clock that is a fraction of a percent of a frame; on a clock that
// advances a whole step at each reading it can outweigh the blocks. So only
// a total that stays below a quarter of the timeline's sum once its rounding
// is added is taken for a damaged one. A total above the sum comes from a
// run longer than its timeline, whose every frame was timed.
//
// The stage lines are cut from the same block sums as the total, so they
// never add up to more than it: that holds exactly, whatever the clock.
void CYourSystem::CheckAllFrameTime() const {
    constexpr double kTotalRoundingMs = 1.0;
    constexpr double kFrameRoundingMs = 15 * 0.01;
    constexpr double kLeastTimedShare = 0.25;
    const double timed = AllFrameTime + kTotalRoundingMs + kFrameRoundingMs * FramesRendered;
    if (timed < kLeastTimedShare * m_dTimelineSum) {
        throw LogFormatError{kStrLogFarBelowTimeline,
                             KeyAndValue("AllFrameTime=", m_strAllFrameTime),
                             {FormatFixed(m_dTimelineSum, 2)}};
    }
    double stages = 0.0;
    for (const auto timer : kStageTimers) stages += this->*timer;
    // The times arrive as floats: a long run's sums lose their last digits.
    const double floatRoundingMs = std::max(0.5, stages * 1e-6);
    if (AllFrameTime + floatRoundingMs < stages) {
        throw LogFormatError{kStrLogBelowStages,
                             KeyAndValue("AllFrameTime=", m_strAllFrameTime),
                             {FormatFixed(stages, 0)}};
    }
}

void CYourSystem::ParseLog(std::string_view text) {
    Section section = Section::None;
    m_nTimelineCount = 0;
    m_dTimelineSum = 0.0;
    m_bTimelineFirst = false;
    m_nRequiredRead = 0;
    m_strAllFrameTime.clear();
    size_t pos = 0;
    int32_t lineNumber = 0;
    std::string_view line;
    while (NextTextLine(text, pos, line)) {
        ++lineNumber;
        if (!line.empty() && line.front() == '[') {
            section = SectionOf(line);
            continue;
        }
        switch (section) {
            case Section::LogFile:
                if (StartsWith(line, "Date")) Date = TextValue(line, "Date=");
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
                ReadTimelineLine(line, lineNumber);
                break;
            case Section::None:
                break;
        }
    }
    CheckRequiredLines();
    if (m_bTimelineFirst) throw LogFormatError{kStrLogTimelineFirst};
    if (m_nTimelineCount != FramesRendered) {
        throw LogFormatError{kStrLogFrameCountMismatch,
                             {},
                             {FormatInt(m_nTimelineCount), FormatInt(FramesRendered)}};
    }
    CheckAllFrameTime();
    if (!CalcFrameRates()) throw LogFormatError{kStrLogNoFrameTimes};
    const double score = RoundedGlintpoints(Settings.Screen_X_Size, Settings.Screen_Y_Size, AvgFPS);
    if (!(score >= std::numeric_limits<int32_t>::min() &&
          score <= std::numeric_limits<int32_t>::max())) {
        throw LogFormatError{kStrLogScoreTooHigh,
                             KeyAndValue("AllFrameTime=", m_strAllFrameTime),
                             {FormatInt(std::numeric_limits<int32_t>::max())}};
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
