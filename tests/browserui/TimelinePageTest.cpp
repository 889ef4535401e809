// The timeline page painted at every zoom, with scene parts, hover, marks and
// the centre line, and its scroll bar and zoom buttons.

#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QPainter>

#include "DialogUnits.h"
#include "TimelinePage.h"
#include "UiTestSupport.h"

namespace browser {
namespace {

using uitest::App;

int CountColour(const QImage& image, const QRect& region, QColor colour) {
    int n = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) == colour.rgb();
    return n;
}

struct TimelineFixture {
    TimelineFixture() {
        uitest::WriteFixture({}, false);
        base = uitest::Run("A", 2000, 25.0f, 2000);
        ref = uitest::Run("B", 2000, 50.0f, 1500);
        base.FindMinMaxFrames();
        ref.FindMinMaxFrames();
        page.SetData({&base, &ref, 0, 8001, true});
        page.UpdatePage();
    }
    void MoveMouse(QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, page.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&page, &move);
    }
    QRect Graph() const { return ToQRect(page.Layout().graph); }

    QApplication& app = App();  // before the page
    TempFolder folder;
    CBenchEntry base, ref;
    CTimelinePage page{nullptr};
};

TEST(TimelinePage, PaintsAtEveryZoom) {
    TimelineFixture f;
    CTimelineModel& m = f.page.Model();
    ASSERT_TRUE(m.m_SceneData.m_bLoaded);
    f.page.MinMaxBox()->click();
    EXPECT_EQ(m.m_bMinMax, 1);
    f.MoveMouse(f.Graph().center());
    ASSERT_TRUE(f.page.Hovering());

    std::vector<int> counts;
    auto paintAndCheck = [&] {
        const QImage shot = f.page.grab().toImage();
        ASSERT_FALSE(shot.isNull());
        const QRect area = ToQRect(f.page.Layout().area);
        EXPECT_EQ(shot.pixel(area.left() + 1, area.top() + 1), QColor(Qt::white).rgb());
        EXPECT_GT(CountColour(shot, area, QColor(255, 127, 127)), 20) << m.m_nFrameCount;
        EXPECT_GT(CountColour(shot, area, QColor(127, 127, 255)), 20) << m.m_nFrameCount;
        counts.push_back(m.m_nFrameCount);
    };
    paintAndCheck();
    while (f.page.ZoomInButton()->isEnabled()) {
        f.page.ZoomInButton()->click();
        paintAndCheck();
    }
    EXPECT_EQ(m.m_nFrameCount, 60);
    while (f.page.ZoomOutButton()->isEnabled()) {
        f.page.ZoomOutButton()->click();
        paintAndCheck();
    }
    EXPECT_EQ(m.m_nFrameCount, 1920);
    EXPECT_EQ(counts, (std::vector<int>{240, 120, 60, 120, 240, 480, 960, 1920}));
}

TEST(TimelinePage, ScenePartsMarksAndHover) {
    TimelineFixture f;
    CTimelineModel& m = f.page.Model();
    const QRect graph = f.Graph();
    QImage shot = f.page.grab().toImage();
    // The second scene part (frames 60 to 149) is shaded darker than the others.
    const int x = m.FrameToX(f.page.Layout().graph, 100) + 1;
    EXPECT_GT(CountColour(shot, QRect(x, graph.top(), 1, graph.height()), QColor(235, 235, 235)),
              10);
    EXPECT_EQ(CountColour(shot, graph, QColor(255, 0, 0)), 0);  // no cursor yet

    // The hover shows the frame under the mouse and its part.
    f.MoveMouse(QPoint(m.FrameToX(f.page.Layout().graph, 100), graph.center().y()));
    EXPECT_EQ(m.InfoValues(f.page.Layout().graph, f.page.HoverX()).part, "Mirror hall");
    shot = f.page.grab().toImage();
    EXPECT_GT(CountColour(shot, graph.adjusted(0, -1, 0, 1), QColor(255, 0, 0)), 10);
    f.MoveMouse(QPoint(1, 1));  // outside the drawing area
    EXPECT_FALSE(f.page.Hovering());

    // Min/Max marks: the fastest frame's triangle above the graph.
    f.page.MinMaxBox()->click();
    const int32_t minX = *m.MinMarkX(f.page.Layout().graph, f.base);
    shot = f.page.grab().toImage();
    EXPECT_EQ(shot.pixel(minX, graph.top() - 6), QColor(255, 127, 127).rgb());

    // Keep Center draws the centre line and keeps zoom-out off at frame 0.
    f.page.KeepCenterBox()->click();
    EXPECT_FALSE(f.page.ZoomOutButton()->isEnabled());
    shot = f.page.grab().toImage();
    const int centre =
        graph.left() + (f.page.Layout().graph.right - f.page.Layout().graph.left) / 2;
    EXPECT_GT(
        CountColour(shot, QRect(centre, graph.top(), 1, graph.height()), QColor(160, 160, 160)),
        10);
}

TEST(TimelinePage, ScrollBarFollowsTheFrameWindow) {
    TimelineFixture f;
    CTimelineModel& m = f.page.Model();
    QScrollBar* bar = f.page.ScrollBar();
    EXPECT_EQ(bar->maximum(), m.ScrollMax());
    EXPECT_EQ(bar->maximum(), 2000 + 240 / 12 - 240);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(m.m_nFirstFrame, 240);
    EXPECT_EQ(bar->value(), 240);
    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(m.m_nFirstFrame, 220);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);  // moves nothing
    EXPECT_EQ(m.m_nFirstFrame, 220);
    for (int i = 0; i < 20; ++i) bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(m.m_nFirstFrame, m.ScrollMax());
    EXPECT_EQ(bar->value(), m.ScrollMax());
    bar->setSliderPosition(500);  // dragging the thumb
    EXPECT_EQ(m.m_nFirstFrame, 500);
    EXPECT_FALSE(f.page.grab().isNull());
}

}  // namespace
}  // namespace browser

namespace browser {
namespace {

// The rightmost column of the box that holds a dark (text) pixel, or -1;
// the frame around the box is light grey.
int RightmostBlack(const QImage& image, const BrowserRect& box) {
    for (int x = box.right - 1; x >= box.left; --x) {
        for (int y = box.top + 1; y < box.bottom - 1; ++y) {
            if (qGray(image.pixel(x, y)) < 192) return x;
        }
    }
    return -1;
}

// Where the text ends when drawn alone in the page's label font.
int TextRight(const QString& text) {
    QImage image(300, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setFont(DialogFont(7));
    p.setPen(Qt::black);
    p.drawText(QRect(0, 0, 300, 13), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    p.end();
    return RightmostBlack(image, {0, 0, 300, 13});
}

}  // namespace

// Each label is drawn whole in the page's font: the colon of " Scenepart:"
// stands right of where the word ends.
TEST(TimelinePage, LabelsFitTheirBoxes) {
    TimelineFixture f;
    const QFontMetrics metrics(DialogFont(7));
    const TimelineLayout& l = f.page.Layout();
    const QImage shot = f.page.grab().toImage();
    const struct {
        const char* text;
        const char* withoutColon;
        BrowserRect box;
    } labels[] = {{" Frame:", " Frame", l.frameLabel},
                  {" Scenepart:", " Scenepart", l.partLabel},
                  {" Avg. FPS:", " Avg. FPS", l.avgLabel},
                  {" FPS:", " FPS", l.fpsLabel},
                  {" Ratio:", " Ratio", l.ratioLabel}};
    for (const auto& label : labels) {
        SCOPED_TRACE(label.text);
        EXPECT_LE(metrics.horizontalAdvance(label.text), label.box.right - label.box.left);
        ASSERT_GT(TextRight(label.text), TextRight(label.withoutColon));
        EXPECT_GE(RightmostBlack(shot, label.box) - label.box.left, TextRight(label.text));
    }
    // The frames around label and value did not move.
    EXPECT_EQ(l.partLabel.left,
              MakeTimelineLayout(InnerRect(DuRect(11, 14, 339, 108))).partLabel.left);
    EXPECT_EQ(l.partValue.right,
              MakeTimelineLayout(InnerRect(DuRect(11, 14, 339, 108))).partValue.right);
}

}  // namespace browser
