/*
 * Keeps, compares and scores benchmark results. Resetting, copying and comparing an entry all walk
 * one table of member pointers to its result floats, so the three stay in step. Frame rates come
 * from the frame times, the frame count and the total time, which must be filled in first; the
 * score is worked out from a frame size and an average rate.
 */
#include "BenchEntry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "BrowserStrings.h"
#include "NumberText.h"

namespace browser {

// Tests bits 16 to 27: 0x000306A9 leaves 3 there and gives true, 0x00000F29 leaves 0 and gives
// false. The -1 test comes first because -1 has all those bits set.
bool CSystemInfo::HasExtendedSignature() const {
    if (Reserved == -1) return false;
    uint32_t signature = static_cast<uint32_t>(Reserved);
    return ((signature >> 16) & 0xFFF) != 0;
}

void FrameTimeTable::Clear() {
    // Assigning rather than filling also brings a table that was moved from, and so is empty, back
    // to full size.
    times_.assign(kMaxFrames, 0.0f);
}

bool FrameTimeTable::operator==(const FrameTimeTable& other) const {
    for (size_t i = 0; i < kMaxFrames; ++i) {
        if (!(times_[i] == other.times_[i])) return false;
    }
    return true;
}

// A float missing here would be skipped by Reset, CopyData and the duplicate test alike. The array
// size must match the list, since a slot left over would hold a null member pointer.
const std::array<float CBenchEntry::*, 21> CBenchEntry::kResultFloats = {
    &CBenchEntry::AllFrameTime,
    &CBenchEntry::AllVGATime,
    &CBenchEntry::AntiAliasing,
    &CBenchEntry::AvgFPS,
    &CBenchEntry::ClearBuffer,
    &CBenchEntry::DepthOfField,
    &CBenchEntry::LightSmoothing,
    &CBenchEntry::MaxFPS,
    &CBenchEntry::MaxFrameTime,
    &CBenchEntry::MinFPS,
    &CBenchEntry::MinFrameTime,
    &CBenchEntry::ObjectGlow,
    &CBenchEntry::PaintVolumetric,
    &CBenchEntry::PreselectLights,
    &CBenchEntry::PreselectMirrorObjects,
    &CBenchEntry::PreselectObjects,
    &CBenchEntry::PreselectVisibility,
    &CBenchEntry::RenderingPass1,
    &CBenchEntry::RenderingPass2,
    &CBenchEntry::Volumetric,
    &CBenchEntry::VolumetricMirror,
};

const std::array<float CBenchEntry::*, kStageCount> CBenchEntry::kStageTimers = {
    &CBenchEntry::ClearBuffer,         &CBenchEntry::PreselectObjects,
    &CBenchEntry::PreselectVisibility, &CBenchEntry::PreselectMirrorObjects,
    &CBenchEntry::PreselectLights,     &CBenchEntry::RenderingPass1,
    &CBenchEntry::RenderingPass2,      &CBenchEntry::AntiAliasing,
    &CBenchEntry::DepthOfField,        &CBenchEntry::ObjectGlow,
    &CBenchEntry::VolumetricMirror,    &CBenchEntry::Volumetric,
    &CBenchEntry::LightSmoothing,      &CBenchEntry::PaintVolumetric,
};

void CBenchEntry::Reset() {
    for (auto field : kResultFloats) this->*field = 0.0f;
    for (auto& row : SubStageTimes) row.fill(0.0f);
    FramesRendered = 0;
    Glintpoints = 0;
    Settings.Reset();
    SystemInfo.Reset();
    Comment = LoadString(kStrNotAvailable);
    Date = LoadString(kStrNotAvailable);
    FrameTimes.Clear();
}

void CBenchEntry::CopyData(const CBenchEntry& other) {
    if (&other == this) return;
    for (auto field : kResultFloats) this->*field = other.*field;
    SubStageTimes = other.SubStageTimes;
    FramesRendered = other.FramesRendered;
    Glintpoints = other.Glintpoints;
    // The indices point into FrameTimes, so they travel with it.
    MinFrameIndex = other.MinFrameIndex;
    MaxFrameIndex = other.MaxFrameIndex;
    Settings = other.Settings;
    SystemInfo = other.SystemInfo;
    Comment = other.Comment;
    Date = other.Date;
    FrameTimes = other.FrameTimes;
}

bool CBenchEntry::operator==(const CBenchEntry& other) const {
    for (auto field : kResultFloats) {
        if (!(this->*field == other.*field)) return false;
    }
    if (FramesRendered != other.FramesRendered || Glintpoints != other.Glintpoints) return false;
    if (Settings != other.Settings) return false;
    for (int k = 0; k < kStageCount; ++k) {
        for (int j = 0; j < kSubStageSlots; ++j) {
            if (!(SubStageTimes[k][j] == other.SubStageTimes[k][j])) return false;
        }
    }
    return FrameTimes == other.FrameTimes;
}

// Both comparisons are strict, so the earliest frame wins a tie: times 20, 10, 40, 10 give indices
// 1 and 2. With no frames both stay 0, and a count above kMaxFrames is cut to the table's size.
void CBenchEntry::FindMinMaxFrames() {
    MinFrameIndex = 0;
    MaxFrameIndex = 0;
    float smallest = std::numeric_limits<float>::max();
    float largest = 0.0f;
    int32_t count = std::min(FramesRendered, kMaxFrames);
    for (int32_t i = 0; i < count; ++i) {
        float t = FrameTimes[static_cast<size_t>(i)];
        if (t < smallest) {
            MinFrameIndex = i;
            smallest = t;
        }
        if (largest < t) {
            MaxFrameIndex = i;
            largest = t;
        }
    }
}

bool CBenchEntry::CalcFrameRates() {
    FindMinMaxFrames();
    MinFrameTime = FrameTimes[static_cast<size_t>(MinFrameIndex)];
    MaxFrameTime = FrameTimes[static_cast<size_t>(MaxFrameIndex)];
    // Each of these is a divisor or part of one below; on a zero the earlier rates stay in place.
    if (MaxFrameTime == 0.0f || MinFrameTime == 0.0f || AllFrameTime == 0.0f) return false;
    MaxFPS = 1000.0f / MinFrameTime;
    MinFPS = 1000.0f / MaxFrameTime;
    // Times are in milliseconds: 4 frames in 80 ms average 20 ms, or 50 frames a second.
    AvgFPS = 1000.0f / (AllFrameTime / static_cast<float>(FramesRendered));
    return true;
}

int32_t CalcGlintpoints(int32_t width, int32_t height, float avgFps) {
    return SaturateToInt(RoundedGlintpoints(width, height, avgFps));
}

double RoundedGlintpoints(int32_t width, int32_t height, float avgFps) {
    // Formed in extended precision, then narrowed to a float before rounding.
    long double product = static_cast<long double>(width) * static_cast<long double>(height) *
                          static_cast<long double>(avgFps) * static_cast<long double>(0.001);
    // 640 x 480 at 50 frames a second gives 15360. Beyond 2^24 a float cannot hold every whole
    // number, so this step can change the score: 16777217 becomes 16777216.
    float narrowed = static_cast<float>(product);
    return RoundDecimals(narrowed, 0);
}

double RoundDecimals(float value, int n) {
    double p = std::pow(10.0, n);
    // For example, 0.25 with n = 1 becomes 2.5, then 3, then 0.3.
    return std::trunc(static_cast<double>(value) * p + 0.5) / p;
}

int32_t RoundToTens(int32_t value) {
    // Handled apart because the rounding below would turn -1 into 0. Otherwise 1234 gives 1230 and
    // 1235 gives 1240.
    if (value == -1) return -1;
    float tenths = static_cast<float>(value) / 10.0f;
    return SaturateToInt(RoundDecimals(tenths, 0) * 10.0);
}

int32_t MinOfThree(int32_t a, int32_t b, int32_t c) {
    return std::min({a, b, c});
}
int32_t MaxOfThree(int32_t a, int32_t b, int32_t c) {
    return std::max({a, b, c});
}

BrowserRect GrowRect(const BrowserRect& r, int32_t d) {
    return {r.left - d, r.top - d, r.right + d, r.bottom + d};
}

// An empty rectangle still counts: {0, 0, 0, 0} joined with {10, 10, 20, 20} gives {0, 0, 20, 20}.
BrowserRect UnionRect(const BrowserRect& a, const BrowserRect& b) {
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
            std::max(a.bottom, b.bottom)};
}

BrowserRect UnionRect(const BrowserRect& a, const BrowserRect& b, const BrowserRect& c) {
    return UnionRect(UnionRect(a, b), c);
}

std::string YesNoText(int32_t flag) {
    return LoadString(flag != 0 ? kStrYes : kStrNo);
}

}  // namespace browser
