/*
 * Computes what a frame-rate timeline shows, as rectangles, points, ticks and texts, without
 * drawing anything itself. SetData comes first and fixes the two entries, the frame-rate scale and
 * the scene parts. Scrolling and zooming then change only the window, held as a first frame and a
 * frame count, and end by clamping it. The geometry methods read that window through the shared
 * FrameToX and FpsToY mappings, so curves, grid, ticks and marks line up. Hovering runs the other
 * way, from a pixel to a frame and on to the info texts.
 */
#include "TimelineModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "BrowserStrings.h"
#include "NumberText.h"
#include "PageTexts.h"

namespace browser {
namespace {

BrowserRect Rect(int32_t l, int32_t t, int32_t r, int32_t b) {
    return {l, t, r, b};
}

int32_t RoundHalfUp(double v) {
    return SaturateToInt(v + 0.5);
}

int32_t FramesOf(const CBenchEntry* e) {
    return e ? e->FramesRendered : 0;
}

}  // namespace

// Boxes hang at fixed distances from the area's edges, the upper row from the top and the lower
// row from the bottom. A label's right edge equals its value's left edge, and FitLabel relies on
// that when it moves the shared edge. The graph lies inside the plot, with the same left and
// bottom edges.
TimelineLayout MakeTimelineLayout(const BrowserRect& a) {
    const int32_t L = a.left, T = a.top, R = a.right, B = a.bottom;
    TimelineLayout l;
    l.area = a;
    l.plot = Rect(L + 30, T + 11, R - 10, B - 36);
    l.graph = Rect(L + 30, T + 31, R - 35, B - 36);
    l.frameLabel = Rect(L + 36, T + 5, L + 70, T + 18);
    l.frameValue = Rect(L + 70, T + 5, L + 100, T + 18);
    l.partLabel = Rect(L + 132, T + 5, L + 181, T + 18);
    l.partValue = Rect(L + 181, T + 5, L + 315, T + 18);
    l.avgLabel = Rect(L + 314, T + 5, L + 361, T + 18);
    l.avgBase = Rect(L + 361, T + 5, L + 395, T + 18);
    l.avgRef = Rect(L + 395, T + 5, L + 429, T + 18);
    l.zoomBox = Rect(R - 42, T + 5, R - 10, T + 18);
    l.fpsLabel = Rect(L + 30, B - 17, L + 56, B - 4);
    l.fpsBase = Rect(L + 56, B - 17, L + 90, B - 4);
    l.fpsRef = Rect(L + 90, B - 17, L + 124, B - 4);
    l.ratioLabel = Rect(L + 123, B - 17, L + 153, B - 4);
    l.ratioValue = Rect(L + 153, B - 17, L + 179, B - 4);
    l.legendBase = Rect(R - 138, B - 17, R - 74, B - 4);
    l.legendRef = Rect(R - 74, B - 17, R - 10, B - 4);
    return l;
}

// Widens a label at the cost of its value box, never below keepValue pixels for the value. With a
// label at 132 to 181, a value up to 315, a text 60 wide and 30 kept, the shared edge moves to
// 193. A label that already fits is not shrunk.
void FitLabel(BrowserRect& label, BrowserRect& value, int32_t textWidth, int32_t keepValue) {
    const int32_t wanted = label.left + textWidth + 1;
    if (wanted <= label.right) return;
    const int32_t edge = std::min(wanted, value.right - keepValue);
    if (edge <= label.right) return;
    label.right = edge;
    value.left = edge;
}

// The widths come in the order frame, part, average, frame rate, ratio.
void FitLabels(TimelineLayout& l, const std::array<int32_t, 5>& w) {
    // A value box keeps room for "9999.99" and a scene part's short name.
    constexpr int32_t kKeepValue = 30;
    FitLabel(l.frameLabel, l.frameValue, w[0], kKeepValue);
    FitLabel(l.partLabel, l.partValue, w[1], kKeepValue);
    FitLabel(l.avgLabel, l.avgBase, w[2], kKeepValue);
    FitLabel(l.fpsLabel, l.fpsBase, w[3], kKeepValue);
    FitLabel(l.ratioLabel, l.ratioValue, w[4], kKeepValue / 2);
}

std::array<BrowserRect, 7> InfoFrames(const TimelineLayout& l) {
    return {UnionRect(l.frameLabel, l.frameValue),      UnionRect(l.partLabel, l.partValue),
            UnionRect(l.avgLabel, l.avgBase, l.avgRef), l.zoomBox,
            UnionRect(l.fpsLabel, l.fpsBase, l.fpsRef), UnionRect(l.ratioLabel, l.ratioValue),
            UnionRect(l.legendBase, l.legendRef)};
}

std::array<BrowserRect, 7> HoverValueBoxes(const TimelineLayout& l) {
    return {l.frameValue, l.partValue, l.avgBase, l.avgRef, l.fpsBase, l.fpsRef, l.ratioValue};
}

namespace {

// Builds a seven-row triangle whose tip lies on the edge: the row six away runs from x - 6 to x +
// 7, the tip from x to x + 1. Direction 1 stacks the rows above the edge and -1 below it, so both
// marks stay outside the graph and point into it.
std::vector<TimelineSegment> MarkLines(int32_t edgeY, int32_t direction, int32_t x) {
    std::vector<TimelineSegment> lines;
    for (int32_t i = -6; i <= 0; ++i) {
        lines.push_back({x - std::abs(i), x + std::abs(i - 1), edgeY + direction * i});
    }
    return lines;
}

}  // namespace

std::vector<TimelineSegment> MinMarkLines(const BrowserRect& graph, int32_t x) {
    return MarkLines(graph.top, 1, x);
}

std::vector<TimelineSegment> MaxMarkLines(const BrowserRect& graph, int32_t x) {
    return MarkLines(graph.bottom, -1, x);
}

// The entries are kept as plain pointers and read by later calls, so they must stay alive until
// the next SetData. Either may be null. A baseID of 0 selects the "your system" legend, and a
// refID of -1 means there is no reference.
void CTimelineModel::SetData(const CBenchEntry* base, const CBenchEntry* ref, int32_t baseID,
                             int32_t refID) {
    m_pBaseEntry = base;
    m_pRefEntry = ref;
    m_bBaseIsEntry = baseID != 0;
    m_bHasReference = refID != -1;
    float top = MaxFloat(base ? base->MaxFPS : 0.0f, ref ? ref->MaxFPS : 0.0f);
    // Rounds the scale up to a full ten: a best rate of 87.3 gives 90. The floor of 10 keeps
    // FpsToY from dividing by zero when there are no results.
    m_nFpsTop = MaxInt(SaturateToInt(10.0 * std::ceil(0.1 * static_cast<double>(top))), 10);
    // Old parts are dropped first because nothing is read when the two entries ran different
    // scenes; one set of parts could not fit both curves.
    m_SceneData.Reset();
    if (base &&
        (!m_bHasReference || !ref || ref->Settings.ActSceneName == base->Settings.ActSceneName)) {
        m_SceneData.ReadSceneParts(base);
    }
}

int32_t CTimelineModel::GetFrameRange() const {
    int32_t longest = std::max(FramesOf(m_pBaseEntry), FramesOf(m_pRefEntry));
    // Leaves a twelfth of the window free after the longer run: 1000 frames in a window of 240
    // give 1020. A short run still gets a full window.
    int32_t range = std::max(longest + m_nFrameCount / 12, m_nFrameCount);
    return std::min(range, kMaxFrames);
}

void CTimelineModel::ClampFirstFrame() {
    // The lower bound is applied last, so a range smaller than the window gives 0 and not a
    // negative start.
    m_nFirstFrame = std::max(0, std::min(m_nFirstFrame, GetFrameRange() - m_nFrameCount));
}

void CTimelineModel::OnHScroll(ScrollCode code, int32_t thumbPosition) {
    const int32_t step = m_nFrameCount / 12;
    switch (code) {
        case ScrollCode::LineLeft:
            m_nFirstFrame -= step;
            break;
        case ScrollCode::LineRight:
            m_nFirstFrame += step;
            break;
        case ScrollCode::PageLeft:
            m_nFirstFrame -= m_nFrameCount;
            break;
        case ScrollCode::PageRight:
            m_nFirstFrame += m_nFrameCount;
            break;
        case ScrollCode::ThumbTrack:
            // The thumb gives an absolute frame, while the other codes move relative to the
            // current start.
            m_nFirstFrame = thumbPosition;
            break;
        case ScrollCode::Other:
            break;
    }
    ClampFirstFrame();
}

void CTimelineModel::OnZoomOut() {
    if (m_nFrameCount >= kMaxFrameCountToZoom) return;
    // The centre must be taken before the count changes. A window of 240 from frame 480 has its
    // centre at 600, so doubling it moves the start to 360.
    int32_t centre = m_nFirstFrame + m_nFrameCount / 2;
    m_nFrameCount *= 2;
    if (m_bKeepCenter) m_nFirstFrame = centre - m_nFrameCount / 2;
    ClampFirstFrame();
}

void CTimelineModel::OnZoomIn() {
    if (m_nFrameCount <= kMinFrameCount) return;
    int32_t centre = m_nFirstFrame + m_nFrameCount / 2;
    m_nFrameCount /= 2;
    if (m_bKeepCenter) m_nFirstFrame = centre - m_nFrameCount / 2;
    ClampFirstFrame();
}

bool CTimelineModel::ZoomOutEnabled() const {
    if (m_nFrameCount >= kMaxFrameCountToZoom) return false;
    if (!m_bKeepCenter) return true;
    // This is the start OnZoomOut would compute. If it is negative, clamping would shift the
    // centre: frame 100 with a window of 240 gives -20, so zooming out is not offered.
    int32_t first = m_nFirstFrame + m_nFrameCount / 2 - m_nFrameCount;
    return first >= 0 && first <= kMaxFrames - m_nFrameCount;
}

bool CTimelineModel::ZoomInEnabled() const {
    if (m_nFrameCount <= kMinFrameCount) return false;
    if (!m_bKeepCenter) return true;
    int32_t first = m_nFirstFrame + m_nFrameCount / 2 - m_nFrameCount / 4;
    return first >= 0 && first <= kMaxFrames - m_nFrameCount;
}

std::string CTimelineModel::ZoomFactorText() const {
    // A window of 240 frames counts as factor 1, and 120 frames as 2.
    return "x" + FormatFixed(240.0 / m_nFrameCount, 3);
}

// Here v counts from the left edge of the window, not from the start of the run. A graph 480
// pixels wide showing 240 frames puts v = 30 at 60 pixels from the left.
int32_t CTimelineModel::FrameToX(const BrowserRect& graph, double v) const {
    float xScale = static_cast<float>(graph.right - graph.left) / static_cast<float>(m_nFrameCount);
    return RoundHalfUp(graph.left + v * xScale);
}

int32_t CTimelineModel::FpsToY(const BrowserRect& graph, double fps) const {
    float yScale = static_cast<float>(graph.bottom - graph.top) / static_cast<float>(m_nFpsTop);
    // Screen y grows downwards, so the rate is subtracted from the bottom edge.
    return RoundHalfUp(graph.bottom - fps * yScale);
}

// Takes a frame number of the run and makes it relative to the window; a frame the entry does not
// have lands on the left edge.
int32_t CTimelineModel::XOfFrame(const BrowserRect& graph, int32_t f,
                                 const CBenchEntry& entry) const {
    bool valid = f >= 0 && f < kMaxFrames && f < entry.FramesRendered;
    return FrameToX(graph, valid ? f - m_nFirstFrame : 0);
}

// Frame times are in milliseconds, so 20 gives 50 frames per second. A missing frame or a time
// that is not positive gives 0, which InfoValues shows as not available.
float CTimelineModel::GetFps(int32_t f, const CBenchEntry& entry) {
    if (f < 0 || f >= kMaxFrames || f >= entry.FramesRendered) return 0.0f;
    float t = entry.FrameTimes[static_cast<size_t>(f)];
    return t > 0.0f ? 1000.0f / t : 0.0f;
}

std::vector<TimelinePoint> CTimelineModel::CurvePoints(const BrowserRect& graph,
                                                       const CBenchEntry& entry) const {
    std::vector<TimelinePoint> points;
    // The end is inclusive, so the curve reaches the graph's right edge. A run that ends before
    // the window yields no points.
    const int32_t last = std::min(m_nFirstFrame + m_nFrameCount, entry.FramesRendered - 1);
    for (int32_t f = m_nFirstFrame; f <= last; ++f) {
        points.push_back({XOfFrame(graph, f, entry), FpsToY(graph, GetFps(f, entry))});
    }
    return points;
}

std::vector<CTimelineModel::PartSpan> CTimelineModel::ScenePartSpans(
    const BrowserRect& graph) const {
    std::vector<PartSpan> spans;
    if (!m_SceneData.m_bLoaded) return spans;
    const int64_t s = m_nFirstFrame, e = s + m_nFrameCount;
    for (int i = 0; i < kMaxSceneParts; ++i) {
        // Taking one off the start makes neighbouring parts share an edge: a part from frame 101
        // to 200 spans 100 to 200 and meets one that ends at 100.
        int64_t a = int64_t{m_SceneData.m_FirstFrame[static_cast<size_t>(i)]} - 1;
        int64_t b = m_SceneData.m_LastFrame[static_cast<size_t>(i)];
        // A part shows if its start or its end lies in the window, or if it covers the window
        // entirely.
        bool shown = (a >= s && a <= e) || (b >= s && b <= e) || (a <= s && b >= e);
        if (!shown) continue;
        a = std::max(a, s);
        b = std::min(b, e);
        spans.push_back({FrameToX(graph, static_cast<double>(a - s)),
                         FrameToX(graph, static_cast<double>(b - s)), i});
    }
    return spans;
}

std::vector<int32_t> CTimelineModel::GridYs(const BrowserRect& graph) const {
    std::vector<int32_t> ys;
    for (int k = 1; k <= 4; ++k) ys.push_back(FpsToY(graph, k * m_nFpsTop / 4.0));
    return ys;
}

std::vector<int32_t> CTimelineModel::GridXs(const BrowserRect& graph) const {
    std::vector<int32_t> xs;
    for (int k : {4, 8, 12}) xs.push_back(FrameToX(graph, k * m_nFrameCount / 12));
    return xs;
}

std::vector<TimelineTick> CTimelineModel::FrameTicks(const BrowserRect& graph) const {
    std::vector<TimelineTick> ticks;
    // The division is done in integers, so labelled ticks fall on whole frames and match the
    // scroll step.
    const float step = static_cast<float>(m_nFrameCount / 12);
    for (int i = 0; i <= 12; ++i) {
        ticks.push_back({FrameToX(graph, i * step), FormatFixed(m_nFirstFrame + i * step, 0)});
        // Stops after the last label, so no small ticks run past the right edge.
        if (i == 12) break;
        for (int j = 1; j <= 4; ++j) {
            ticks.push_back({FrameToX(graph, i * step + j * step * 0.2), std::string()});
        }
    }
    return ticks;
}

std::vector<TimelineTick> CTimelineModel::FpsTicks(const BrowserRect& graph) const {
    std::vector<TimelineTick> ticks;
    for (int k = 0; k <= 4; ++k) {
        double value = k * static_cast<double>(m_nFpsTop) / 4.0;
        ticks.push_back({FpsToY(graph, value), FormatFixed(value, 1)});
    }
    return ticks;
}

std::optional<int32_t> CTimelineModel::MarkX(const BrowserRect& graph, const CBenchEntry& entry,
                                             int32_t index) const {
    // Both window ends count as visible, as they do for the curve.
    if (index < m_nFirstFrame || index > m_nFirstFrame + m_nFrameCount) return std::nullopt;
    return XOfFrame(graph, index, entry);
}

std::optional<int32_t> CTimelineModel::MinMarkX(const BrowserRect& graph,
                                                const CBenchEntry& entry) const {
    return MarkX(graph, entry, entry.MinFrameIndex);
}

std::optional<int32_t> CTimelineModel::MaxMarkX(const BrowserRect& graph,
                                                const CBenchEntry& entry) const {
    return MarkX(graph, entry, entry.MaxFrameIndex);
}

// The whole area reacts, margins included; a position outside the graph is pulled to its nearest
// side. The result is relative to the graph's left edge, as HoverFrame expects.
std::optional<int32_t> CTimelineModel::HoverX(const TimelineLayout& layout, int32_t x,
                                              int32_t y) const {
    const BrowserRect& a = layout.area;
    if (x < a.left || x > a.right || y < a.top || y > a.bottom) return std::nullopt;
    return std::clamp(x, layout.graph.left, layout.graph.right) - layout.graph.left;
}

int32_t CTimelineModel::HoverFrame(const BrowserRect& graph, int32_t hoverX) const {
    float xScale = static_cast<float>(graph.right - graph.left) / static_cast<float>(m_nFrameCount);
    // A graph without width would otherwise lead to a division by zero.
    if (!(xScale > 0.0f)) return m_nFirstFrame;
    return RoundHalfUp(hoverX / xScale) + m_nFirstFrame;
}

TimelineInfo CTimelineModel::InfoValues(const BrowserRect& graph, int32_t hoverX) const {
    const std::string na = LoadString(kStrNotAvailable);
    // Each field starts as not available and is replaced only by a usable value.
    TimelineInfo info{na, na, na, na, na, na, na};
    const int32_t frame = HoverFrame(graph, hoverX);
    info.frame = FormatInt(frame);
    std::string name;
    float avgBase = 0, avgRef = 0;
    if (m_SceneData.GetPartStats(frame, name, avgBase, avgRef, m_pBaseEntry, m_pRefEntry)) {
        if (!name.empty()) info.part = name;
    }
    if (avgBase > 0) info.avgBase = FormatFixed(avgBase, 2);
    if (m_bHasReference && avgRef > 0) info.avgRef = FormatFixed(avgRef, 2);
    float fpsBase = m_pBaseEntry ? GetFps(frame, *m_pBaseEntry) : 0.0f;
    float fpsRef = (m_bHasReference && m_pRefEntry) ? GetFps(frame, *m_pRefEntry) : 0.0f;
    if (fpsBase > 0) info.fpsBase = FormatFixed(fpsBase, 2);
    if (fpsRef > 0) info.fpsRef = FormatFixed(fpsRef, 2);
    // Both rates must be positive, which also rules out a zero divisor; 60 against 40 gives 1.5.
    if (m_bHasReference && fpsBase > 0 && fpsRef > 0) info.ratio = FormatFixed(fpsBase / fpsRef, 2);
    return info;
}

std::string CTimelineModel::BaseLegend() const {
    return LoadString(m_bBaseIsEntry ? kStrBaseSystem : kStrYourSystem);
}

}  // namespace browser
