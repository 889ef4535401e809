// The timeline's frame window, zoom, mapping and hover values.

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "TempFolder.h"
#include "TimelineModel.h"

namespace browser {
namespace {

// Feeds synthetic runs into the timeline model and checks the frame window, the pixel mapping and
// the texts derived from them. SteadyRun gives its frames one common time, so the rate is 1000 /
// frameTime, for instance 50 FPS at 20 ms. A test hands one or two such runs to SetData, moves the
// window through its fields or through the zoom and scroll calls, and reads the results back. The
// layout helpers checked near the end are free functions that need no model.
CBenchEntry SteadyRun(int frames, float frameTime) {
    CBenchEntry e;
    e.FramesRendered = frames;
    for (int i = 0; i < frames; ++i) e.FrameTimes[i] = frameTime;
    e.AllFrameTime = frameTime * static_cast<float>(frames);
    e.CalcFrameRates();
    e.Settings.ActSceneName = "demo";
    return e;
}

TEST(Timeline, FpsAxisTop) {
    // The frame times are written as 1000 / rate, giving 47.3 and 20 FPS. The axis has to reach
    // above the faster run, so its top becomes 50.
    CBenchEntry base = SteadyRun(100, 1000.0f / 47.3f), ref = SteadyRun(100, 1000.0f / 20.0f);
    CTimelineModel m;
    m.SetData(&base, &ref, 0, 8000);
    EXPECT_EQ(m.m_nFpsTop, 50);
    BrowserRect graph{0, 0, 240, 100};
    auto ticks = m.FpsTicks(graph);
    ASSERT_EQ(ticks.size(), 5u);
    // Four equal steps divide the axis: 50 / 4 = 12.5. Positions run downwards, so the top label
    // sits at 0.
    EXPECT_EQ(ticks[1].label, "12.5");
    EXPECT_EQ(ticks[4].label, "50.0");
    EXPECT_EQ(ticks[4].pos, 0);
    CBenchEntry none;
    // Entries without frames have no rate, yet the axis keeps a top of 10 rather than 0.
    m.SetData(&none, &none, 0, -1);
    EXPECT_EQ(m.m_nFpsTop, 10);
}

TEST(Timeline, ZoomSteps) {
    CBenchEntry base = SteadyRun(10000, 10.0f);
    CTimelineModel m;
    m.SetData(&base, &base, 0, -1);
    // The window starts at 240 frames and halves on each step: 120, then 60, the smallest one. The
    // factor text is 240 / 60.
    m.OnZoomIn();
    m.OnZoomIn();
    EXPECT_EQ(m.m_nFrameCount, 60);
    EXPECT_FALSE(m.ZoomInEnabled());
    EXPECT_EQ(m.ZoomFactorText(), "x4.000");
    m.m_nFrameCount = 960;
    m.OnZoomOut();
    EXPECT_EQ(m.m_nFrameCount, 1920);
    EXPECT_FALSE(m.ZoomOutEnabled());
    m.m_nFrameCount = 240;
    m.m_bKeepCenter = 1;
    m.m_nFirstFrame = 0;
    EXPECT_FALSE(m.ZoomOutEnabled());  // the centre 120 is less than 240
    m.m_nFirstFrame = 1000;
    // The window doubles to 480 frames, so keeping centre 1120 puts the first frame at 1120 - 240
    // = 880. Zooming in again takes 120 from the centre and returns to 1000.
    m.OnZoomOut();
    EXPECT_EQ(m.m_nFirstFrame, 880);  // centre 1120 kept
    m.OnZoomIn();
    EXPECT_EQ(m.m_nFirstFrame, 1000);
}

TEST(Timeline, ScrollingStopsShortlyAfterTheLastFrame) {
    CBenchEntry base = SteadyRun(300, 10.0f);
    CTimelineModel m;
    m.SetData(&base, &base, 0, -1);
    EXPECT_EQ(m.GetFrameRange(), 320);
    // A full page would pass the end, so the start stops at 320 - 240 = 80. The range is 20 frames
    // longer than the run, and a line step is 20 frames as well.
    m.OnHScroll(ScrollCode::PageRight, 0);
    EXPECT_EQ(m.m_nFirstFrame, 80);
    m.OnHScroll(ScrollCode::LineLeft, 0);
    EXPECT_EQ(m.m_nFirstFrame, 60);
    m.OnHScroll(ScrollCode::ThumbTrack, -50);
    EXPECT_EQ(m.m_nFirstFrame, 0);
    m.OnHScroll(ScrollCode::Other, 0);
    EXPECT_EQ(m.m_nFirstFrame, 0);
}

TEST(Timeline, MappingCurvesAndMarks) {
    CBenchEntry base = SteadyRun(50, 20.0f);
    // This frame is changed after the rates were calculated, so the axis top stays at 50 while the
    // frame itself reaches 100 FPS. The extremes must be searched again for the mark to find it.
    base.FrameTimes[0] = 10.0f;  // fastest frame at index 0
    base.FindMinMaxFrames();
    // Set after the search for the extremes, so the zero time cannot become the fastest frame.
    base.FrameTimes[7] = 0.0f;
    CTimelineModel m;
    m.SetData(&base, &base, 8000, -1);
    EXPECT_EQ(m.BaseLegend(), "Base System");
    const BrowserRect graph{30, 31, 270, 131};  // 240 wide, 100 high
    EXPECT_EQ(m.FrameToX(graph, 10), 40);
    ASSERT_EQ(m.m_nFpsTop, 50);
    EXPECT_EQ(m.FpsToY(graph, 50), 31);
    auto points = m.CurvePoints(graph, base);
    ASSERT_EQ(points.size(), 50u);
    EXPECT_EQ(points[0].y, -68);  // 100 FPS runs above the graph
    EXPECT_EQ(points[1].y, 31);   // 50 FPS at the top
    EXPECT_EQ(points[1].x, 31);
    EXPECT_EQ(points[7].y, 131);  // no time: the bottom edge
    EXPECT_EQ(m.MinMarkX(graph, base), 30);
    m.m_nFirstFrame = 5;
    // Frame 0 now lies left of the window, so there is no mark at all instead of one held at the
    // edge.
    EXPECT_EQ(m.MinMarkX(graph, base), std::nullopt);
    EXPECT_EQ(m.XOfFrame(graph, 60, base), 30);  // beyond the run: left edge
    EXPECT_EQ(CTimelineModel::GetFps(1, base), 50.0f);
    EXPECT_EQ(CTimelineModel::GetFps(-1, base), 0.0f);
    EXPECT_EQ(CTimelineModel::GetFps(10000, base), 0.0f);
}

TEST(Timeline, ScenePartsHoverAndInfoValues) {
    TempFolder folder;
    // The scene file must exist before SetData, which looks it up by the scene name "demo" of the
    // runs.
    folder.WriteHostFile("scn/demo/demo.sdf",
                         "[ScenePart]\r\nFirstFrame=100\r\nLastFrame=199\r\nName=Hall\r\n");
    CBenchEntry base = SteadyRun(400, 20.0f), ref = SteadyRun(400, 40.0f);
    CTimelineModel m;
    m.SetData(&base, &ref, 0, 8001);
    ASSERT_TRUE(m.m_SceneData.m_bLoaded);
    m.m_nFirstFrame = 0;
    const TimelineLayout layout = MakeTimelineLayout({0, 0, 305, 167});
    const BrowserRect& graph = layout.graph;  // one pixel per frame
    EXPECT_EQ(graph, BrowserRect({30, 31, 270, 131}));
    auto spans = m.ScenePartSpans(graph);
    ASSERT_EQ(spans.size(), 1u);
    // Frame numbers in the scene file start at 1, so the part begins at index 99. The span from 99
    // to 199 is 100 pixels wide, one for each frame of the part.
    EXPECT_EQ(spans[0].x0, m.FrameToX(graph, 99));
    EXPECT_EQ(spans[0].x1, m.FrameToX(graph, 199));

    // One pixel right of the 305 wide layout there is no hover position. Inside the layout but
    // left of the graph, the position is limited instead.
    EXPECT_EQ(m.HoverX(layout, 306, 10), std::nullopt);
    auto x = m.HoverX(layout, 5, 10);
    ASSERT_TRUE(x);
    EXPECT_EQ(*x, 0);  // limited to the graph's left edge
    const int32_t hover100 = 100;
    EXPECT_EQ(m.HoverFrame(graph, hover100), 100);
    TimelineInfo info = m.InfoValues(graph, hover100);
    EXPECT_EQ(info.frame, "100");
    EXPECT_EQ(info.part, "Hall");
    EXPECT_EQ(info.avgBase, "50.00");
    EXPECT_EQ(info.avgRef, "25.00");
    EXPECT_EQ(info.ratio, "2.00");
    info = m.InfoValues(graph, 99);
    EXPECT_EQ(info.part, "N/A");

    // A reference of another scene shows no parts.
    ref.Settings.ActSceneName = "other";
    m.SetData(&base, &ref, 0, 8001);
    EXPECT_FALSE(m.m_SceneData.m_bLoaded);
}

TEST(Timeline, MarksAndInfoFrames) {
    const BrowserRect graph{30, 31, 270, 131};
    auto top = MinMarkLines(graph, 40);
    ASSERT_EQ(top.size(), 7u);
    // Right ends are exclusive: 40 - 6 = 34 up to 40 + 7 = 47 makes 13 pixels centred on 40.
    EXPECT_EQ(top.front(), (TimelineSegment{34, 47, 25}));  // widest line six above the graph
    EXPECT_EQ(top.back(), (TimelineSegment{40, 41, 31}));   // the point on the top edge
    auto bottom = MaxMarkLines(graph, 30);
    EXPECT_EQ(bottom.front(), (TimelineSegment{24, 37, 137}));
    EXPECT_EQ(bottom.back(), (TimelineSegment{30, 31, 131}));

    const TimelineLayout l = MakeTimelineLayout({2, 2, 506, 174});
    auto frames = InfoFrames(l);
    EXPECT_EQ(frames[0], (BrowserRect{38, 7, 102, 20}));      // Frame label and value
    EXPECT_EQ(frames[2], (BrowserRect{316, 7, 431, 20}));     // Avg. FPS with both values
    EXPECT_EQ(frames[6], (BrowserRect{368, 157, 496, 170}));  // both legend boxes
    EXPECT_EQ(HoverValueBoxes(l)[6], l.ratioValue);
}

}  // namespace
}  // namespace browser

namespace browser {

// The label needs its text width plus one pixel: 132 + 49 + 1 = 182. It does not shrink for
// shorter text, and the value keeps at least 30 pixels, so the edge stops at 315 - 30 = 285.
TEST(Timeline, FitLabelMovesOnlyTheEdgeBetweenLabelAndValue) {
    const struct {
        const char* what;
        int32_t textWidth;
        int32_t labelRight;  // also the value's new left
    } cases[] = {{"fits already", 40, 181},
                 {"one pixel wider", 49, 182},
                 {"much wider", 80, 213},
                 {"never past the kept value", 300, 285}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BrowserRect label{132, 5, 181, 18}, value{181, 5, 315, 18};
        FitLabel(label, value, c.textWidth, 30);
        EXPECT_EQ(label.left, 132);
        EXPECT_EQ(label.right, c.labelRight);
        EXPECT_EQ(value.left, c.labelRight);
        EXPECT_EQ(value.right, 315);
    }
}

}  // namespace browser
