#pragma once
// One benchmark result: the timings of a run, its frame-time timeline, the
// settings it ran with, the machine it ran on, a comment and a date. The same
// record is Your System, the two records the pages compare, and an entry of
// the results database.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace browser {

inline constexpr int kMaxFrames = 10000;
inline constexpr int kStageCount = 14;
inline constexpr int kSubStageSlots = 20;
inline constexpr int kDescriptorSlots = 32;

struct CCacheInfo {
    int32_t Associativity = -1;  // ways; 256 = fully associative
    int32_t LineSize = -1;       // bytes
    int32_t Size = 0;            // KB, or thousands of micro-operations for a trace cache
    int32_t IsTraceCache = 0;
    int32_t AssocCode = -1;  // raw code as an AMD processor reports it

    void Reset() { *this = CCacheInfo(); }
    bool operator==(const CCacheInfo&) const = default;
};

// The machine a run was made on; -1 marks a value the analysis did not find.
struct CSystemInfo {
    int32_t Has3DNow = 0;
    int32_t Has3DNowExt = 0;
    int32_t BrandIndex = -1;
    int32_t ClockMHz = -1;
    int32_t Family = -1;
    // The processor's full identification signature (leaf 1 EAX) as this
    // port's analysis finds it; -1 in every file the old program wrote.
    int32_t Reserved = -1;
    int32_t MaxExtendedLevel = -1;
    int32_t MaxStandardLevel = -1;
    int32_t HasHyperThreading = 0;
    int32_t MemoryMB = -1;
    int32_t HasMMX = 0;
    int32_t HasAmdMmxExt = 0;
    int32_t Model = -1;
    int32_t OsBuild = -1;
    int32_t OsMajor = -1;
    int32_t OsMinor = -1;
    int32_t HasSSE2 = 0;
    int32_t HasSSE = 0;
    int32_t HasSSE3 = 0;
    int32_t Stepping = -1;
    int32_t HasTSC = 0;
    int32_t CpuType = -1;
    std::string CpuName = "N/A";
    std::string OsName = "N/A";
    std::string Vendor = "N/A";
    CCacheInfo L1DataCache;
    CCacheInfo L1CodeCache;
    CCacheInfo L2Cache;
    CCacheInfo L3Cache;
    std::array<int32_t, kDescriptorSlots> Descriptors = MakeNoDescriptors();

    void Reset() { *this = CSystemInfo(); }

    // True when the stored signature carries extended family or model bits:
    // a processor newer than the naming tables know.
    bool HasExtendedSignature() const;

  private:
    static constexpr std::array<int32_t, kDescriptorSlots> MakeNoDescriptors() {
        std::array<int32_t, kDescriptorSlots> d{};
        for (auto& v : d) v = -1;
        return d;
    }
};

struct CBenchSettings {
    int32_t AntiAlias = 0;
    int32_t Screen_Bitdepth = -1;
    int32_t DepthOfField = 0;
    int32_t Reflections = 0;
    int32_t Shadows = 0;
    int32_t VolumeLights = 0;
    int32_t Screen_X_Size = -1;
    int32_t Screen_Y_Size = -1;
    int32_t Radiosity = 0;
    std::string ActSceneName = "N/A";

    void Reset() { *this = CBenchSettings(); }
    bool operator==(const CBenchSettings&) const = default;
};

// 10,000 frame times, always all of them, on the heap so that moving an entry
// is cheap.
class FrameTimeTable {
  public:
    FrameTimeTable() : times_(kMaxFrames, 0.0f) {}
    float& operator[](size_t i) { return times_[i]; }
    float operator[](size_t i) const { return times_[i]; }
    static constexpr size_t size() { return kMaxFrames; }
    float* data() { return times_.data(); }
    const float* data() const { return times_.data(); }
    void Clear();
    // Exact float comparison of every slot; a NaN never compares equal.
    bool operator==(const FrameTimeTable& other) const;

  private:
    std::vector<float> times_;
};

using SubStageTable = std::array<std::array<float, kSubStageSlots>, kStageCount>;

class CBenchEntry {
  public:
    CBenchEntry() = default;

    // Result data back to its defaults; the database fields and the two frame
    // indices stay.
    void Reset();
    // Copies the result data; the database fields stay as they are.
    void CopyData(const CBenchEntry& other);
    // The duplicate test: results, settings, sub-stage times and all frame
    // times; not the indices, system, comment, date or database fields.
    bool operator==(const CBenchEntry& other) const;

    void FindMinMaxFrames();
    // Frame rates from the timeline; false (and nothing more changed than the
    // two frame times) when the largest or smallest frame time or the total
    // is 0.
    bool CalcFrameRates();

    // The 21 result floats, in the order of the record and of the database
    // file.
    static const std::array<float CBenchEntry::*, 21> kResultFloats;
    // The 14 stage timers, in the log's order (the rows of SubStageTimes).
    static const std::array<float CBenchEntry::*, kStageCount> kStageTimers;

    float AllFrameTime = 0;
    float AllVGATime = 0;
    float AntiAliasing = 0;
    float AvgFPS = 0;
    float ClearBuffer = 0;
    float DepthOfField = 0;
    float LightSmoothing = 0;
    float MaxFPS = 0;
    float MaxFrameTime = 0;
    float MinFPS = 0;
    float MinFrameTime = 0;
    float ObjectGlow = 0;
    float PaintVolumetric = 0;
    float PreselectLights = 0;
    float PreselectMirrorObjects = 0;
    float PreselectObjects = 0;
    float PreselectVisibility = 0;
    float RenderingPass1 = 0;
    float RenderingPass2 = 0;
    float Volumetric = 0;
    float VolumetricMirror = 0;
    SubStageTable SubStageTimes{};
    int32_t FramesRendered = 0;
    int32_t Glintpoints = 0;
    int32_t MinFrameIndex = 0;
    int32_t MaxFrameIndex = 0;
    CBenchSettings Settings;
    CSystemInfo SystemInfo;
    std::string Comment = "N/A";
    std::string Date = "N/A";
    FrameTimeTable FrameTimes;

    // Database fields.
    int32_t ID = 0;
    int32_t Index = 0;
    bool IsNew = false;
};

// The score: thousands of pixels traced per second, rounded half up.
int32_t CalcGlintpoints(int32_t width, int32_t height, float avgFps);
// The same score before it is narrowed to the record's integer, for a reader
// that refuses a score the record cannot hold.
double RoundedGlintpoints(int32_t width, int32_t height, float avgFps);

// With p = 10^n: the truncation of value × p + 0.5, divided by p.
double RoundDecimals(float value, int n);
// The nearest multiple of 10, halves up; -1 stays -1.
int32_t RoundToTens(int32_t value);

int32_t MinOfThree(int32_t a, int32_t b, int32_t c);
int32_t MaxOfThree(int32_t a, int32_t b, int32_t c);

struct BrowserRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    bool operator==(const BrowserRect&) const = default;
};
BrowserRect GrowRect(const BrowserRect& r, int32_t d);
BrowserRect UnionRect(const BrowserRect& a, const BrowserRect& b);
BrowserRect UnionRect(const BrowserRect& a, const BrowserRect& b, const BrowserRect& c);

// "Yes" for a non-zero flag, else "No".
std::string YesNoText(int32_t flag);

}  // namespace browser
