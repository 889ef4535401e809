#pragma once
// The timeline page's logic: the frame window (scrolling and zoom), the
// layout of the drawing area, the mapping of frames and frame rates to
// pixels, and the values shown under the mouse. The page only draws what
// this computes.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BenchEntry.h"
#include "SceneData.h"

namespace browser {

struct TimelineLayout {
    BrowserRect area, plot, graph;
    BrowserRect frameLabel, frameValue;
    BrowserRect partLabel, partValue;
    BrowserRect avgLabel, avgBase, avgRef;
    BrowserRect zoomBox;
    BrowserRect fpsLabel, fpsBase, fpsRef;
    BrowserRect ratioLabel, ratioValue;
    BrowserRect legendBase, legendRef;
};
// From the inner rectangle of the drawing-area frame.
TimelineLayout MakeTimelineLayout(const BrowserRect& inner);
// Moves the edge between a label box and its value box right until a label
// of `textWidth` pixels fits, never past the value box's right edge less
// `keepValue` pixels; the frame around both stays where it was.
void FitLabel(BrowserRect& label, BrowserRect& value, int32_t textWidth, int32_t keepValue);
// FitLabel for the five labels of the page (Frame, Scenepart, Avg. FPS, FPS,
// Ratio), given the width of each text in the page's font.
void FitLabels(TimelineLayout& layout, const std::array<int32_t, 5>& textWidths);
// The grey frames drawn around the info boxes: frame, scene part, average
// FPS, zoom factor, FPS, ratio and the legend.
std::array<BrowserRect, 7> InfoFrames(const TimelineLayout& layout);
// The boxes whose values follow the mouse.
std::array<BrowserRect, 7> HoverValueBoxes(const TimelineLayout& layout);

// A horizontal line from x0 up to (not including) x1.
struct TimelineSegment {
    int32_t x0, x1, y;
    bool operator==(const TimelineSegment&) const = default;
};
// The marks of the fastest and the slowest frame at x: a triangle of seven
// lines above the graph whose point touches its top edge, and one below the
// graph touching its bottom edge.
std::vector<TimelineSegment> MinMarkLines(const BrowserRect& graph, int32_t x);
std::vector<TimelineSegment> MaxMarkLines(const BrowserRect& graph, int32_t x);

enum class ScrollCode { LineLeft, LineRight, PageLeft, PageRight, ThumbTrack, Other };

struct TimelinePoint {
    int32_t x, y;
};

struct TimelineTick {
    int32_t pos;        // x for frame ticks, y for FPS ticks
    std::string label;  // empty for the small ticks
};

struct TimelineInfo {
    std::string frame, part, avgBase, avgRef, fpsBase, fpsRef, ratio;
};

class CTimelineModel {
  public:
    static constexpr int32_t kDefaultFrameCount = 240;
    static constexpr int32_t kMinFrameCount = 60;
    static constexpr int32_t kMaxFrameCountToZoom = 1200;

    // New base and reference (either may be null only before the first
    // call); reloads the scene parts.
    void SetData(const CBenchEntry* base, const CBenchEntry* ref, int32_t baseID, int32_t refID);

    int32_t GetFrameRange() const;
    int32_t ScrollMax() const { return GetFrameRange() - m_nFrameCount; }
    void ClampFirstFrame();
    void OnHScroll(ScrollCode code, int32_t thumbPosition);
    void OnZoomOut();
    void OnZoomIn();
    bool ZoomOutEnabled() const;
    bool ZoomInEnabled() const;
    std::string ZoomFactorText() const;

    // Mapping to pixels for a graph rectangle.
    int32_t FrameToX(const BrowserRect& graph, double v) const;
    int32_t FpsToY(const BrowserRect& graph, double fps) const;
    int32_t XOfFrame(const BrowserRect& graph, int32_t frame, const CBenchEntry& entry) const;
    static float GetFps(int32_t frame, const CBenchEntry& entry);

    std::vector<TimelinePoint> CurvePoints(const BrowserRect& graph,
                                           const CBenchEntry& entry) const;
    // Shaded scene parts as x ranges, with their part number.
    struct PartSpan {
        int32_t x0, x1, part;
    };
    std::vector<PartSpan> ScenePartSpans(const BrowserRect& graph) const;
    std::vector<int32_t> GridYs(const BrowserRect& graph) const;
    std::vector<int32_t> GridXs(const BrowserRect& graph) const;
    std::vector<TimelineTick> FrameTicks(const BrowserRect& graph) const;
    std::vector<TimelineTick> FpsTicks(const BrowserRect& graph) const;
    // x of the entry's fastest and slowest frame when they lie in the window.
    std::optional<int32_t> MinMarkX(const BrowserRect& graph, const CBenchEntry& entry) const;
    std::optional<int32_t> MaxMarkX(const BrowserRect& graph, const CBenchEntry& entry) const;

    // The hover position for a mouse point, nothing outside the area.
    std::optional<int32_t> HoverX(const TimelineLayout& layout, int32_t x, int32_t y) const;
    int32_t HoverFrame(const BrowserRect& graph, int32_t hoverX) const;
    TimelineInfo InfoValues(const BrowserRect& graph, int32_t hoverX) const;

    std::string BaseLegend() const;

    int32_t m_bKeepCenter = 0;
    int32_t m_nFirstFrame = 0;
    int32_t m_nFrameCount = kDefaultFrameCount;
    int32_t m_bMinMax = 0;
    int32_t m_nFpsTop = 0;
    bool m_bBaseIsEntry = false;
    bool m_bHasReference = false;
    const CBenchEntry* m_pBaseEntry = nullptr;
    const CBenchEntry* m_pRefEntry = nullptr;
    CSceneData m_SceneData;

  private:
    std::optional<int32_t> MarkX(const BrowserRect& graph, const CBenchEntry& entry,
                                 int32_t index) const;
};

}  // namespace browser
