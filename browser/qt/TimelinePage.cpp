/*
 * Draws the two runs' curves over a scrollable, zoomable range of frames and shows the values
 * under the mouse. m_Model holds the data, the range and the options; m_Layout holds the boxes,
 * fixed in the constructor. Each control changes the model first and then calls UpdatePage, which
 * sets the controls from the model and asks for a redraw, so the model has the last word. Mouse
 * moves take a shorter road: SetHover redraws only the cursor strips and the value boxes. The
 * drawing itself happens in Paint, which the canvas calls.
 */
#include "TimelinePage.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPainter>

#include "DialogUnits.h"
#include "PaintLayer.h"
#include "QtText.h"

namespace browser {
namespace {

const QColor kAxisColour(0, 0, 0);
const QColor kGridColour(215, 215, 215);
const QColor kCursorColour(255, 0, 0);
const QColor kCentreColour(160, 160, 160);
const QColor kBaseColour(255, 127, 127);
const QColor kRefColour(127, 127, 255);
const QColor kBackgroundColour(255, 255, 255);
const QColor kInfoFrameColour(220, 220, 220);
const QColor kEvenPartColour(245, 245, 245);
const QColor kOddPartColour(235, 235, 235);

constexpr int kLabelHeight = 13;

// A line from one point towards another, the end point not drawn.
void LineTo(QPainter& p, int x0, int y0, int x1, int y1) {
    // dx and dy are the direction of the line, -1, 0 or 1, and take one pixel off its end: from y
    // 50 up to y 20, dy is -1 and the last pixel drawn is 21. This suits level and upright lines;
    // a slanting one would change its slope.
    const int dx = (x1 > x0) - (x1 < x0), dy = (y1 > y0) - (y1 < y0);
    if (dx == 0 && dy == 0) return;
    p.drawLine(x0, y0, x1 - dx, y1 - dy);
}

void FrameRect(QPainter& p, const BrowserRect& r, const QColor& colour) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    p.setPen(colour);
    p.setBrush(Qt::NoBrush);
    // right and bottom lie just outside the box, while drawRect with a one-pixel pen covers width
    // + 1 pixels: left 10 and right 20 give width 9 and pixels 10 to 19.
    p.drawRect(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
}

// Text on one line of 13 pixels at the box's left and top, in its width.
void DrawLabel(QPainter& p, const BrowserRect& box, const QString& text, const QColor& colour,
               Qt::Alignment horizontal) {
    p.setPen(colour);
    p.drawText(QRect(box.left, box.top, box.right - box.left, kLabelHeight),
               horizontal | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace

CTimelinePage::CTimelinePage(QWidget* parent) : QWidget(parent) {
    setFont(DialogFont());
    setFixedSize(DuX(362), DuY(150));
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(true);
    m_Font = DialogFont(7);
    auto* group = new QGroupBox(this);
    group->setGeometry(DuRect(4, 4, 354, 141));
    group->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_rcFrame = DuRect(11, 14, 339, 108);
    m_Layout = MakeTimelineLayout(InnerRect(m_rcFrame));
    // The labels' font may be wider than the boxes were made for.
    const QFontMetrics metrics(m_Font);
    std::array<int32_t, 5> widths{};
    // The same string ids as in DrawLabels, measured in the font Paint uses; a change there has to
    // be made here too.
    const int labels[5] = {180, 227, 228, 229, 230};
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = metrics.horizontalAdvance(Str(labels[i]));
    FitLabels(m_Layout, widths);
    m_pCanvas = new CPaintLayer(this, rect(), [this](QPainter& p) { Paint(p); });

    m_pScroll = new QScrollBar(Qt::Horizontal, this);
    m_pScroll->setGeometry(DuRect(11, 128, 158, 10));
    m_pZoomIn = new QPushButton("Zoom +", this);
    m_pZoomIn->setGeometry(DuRect(175, 127, 35, 12));
    m_pZoomOut = new QPushButton("Zoom -", this);
    m_pZoomOut->setGeometry(DuRect(212, 127, 35, 12));
    m_pKeepCenter = new QCheckBox("Keep Center", this);
    m_pKeepCenter->setGeometry(DuRect(251, 128, 58, 10));
    m_pMinMax = new QCheckBox("Min/Max", this);
    m_pMinMax->setGeometry(DuRect(310, 128, 46, 10));
    for (QPushButton* b : {m_pZoomIn, m_pZoomOut}) b->setAutoDefault(false);

    connect(m_pZoomIn, &QPushButton::clicked, this, [this] { OnZoomIn(); });
    connect(m_pZoomOut, &QPushButton::clicked, this, [this] { OnZoomOut(); });
    // clicked is not sent by the setChecked calls in UpdatePage, as toggled would be, so setting
    // the boxes does not come back here.
    connect(m_pKeepCenter, &QCheckBox::clicked, this, [this] { OnOptionChanged(); });
    connect(m_pMinMax, &QCheckBox::clicked, this, [this] { OnOptionChanged(); });
    // actionTriggered reports what the user did to the bar before its value changes, and setValue
    // does not send it.
    connect(m_pScroll, &QScrollBar::actionTriggered, this, [this](int a) { OnScrollAction(a); });
    UpdateScrollBar();
}

void CTimelinePage::SetData(const ComparisonPair& pair) {
    m_Model.SetData(pair.base, pair.ref, pair.baseID, pair.refID);
}

void CTimelinePage::UpdatePage() {
    UpdateZoomButtons();
    m_pKeepCenter->setChecked(m_Model.m_bKeepCenter != 0);
    m_pMinMax->setChecked(m_Model.m_bMinMax != 0);
    UpdateScrollBar();
    m_pCanvas->update(ToQRect(m_Layout.area));
}

void CTimelinePage::OnOptionChanged() {
    m_Model.m_bKeepCenter = m_pKeepCenter->isChecked() ? 1 : 0;
    m_Model.m_bMinMax = m_pMinMax->isChecked() ? 1 : 0;
    UpdatePage();
}

void CTimelinePage::OnZoomIn() {
    m_Model.OnZoomIn();
    UpdatePage();
}

void CTimelinePage::OnZoomOut() {
    m_Model.OnZoomOut();
    UpdatePage();
}

void CTimelinePage::OnHScroll(ScrollCode code, int32_t thumbPosition) {
    m_Model.OnHScroll(code, thumbPosition);
    UpdatePage();
}

void CTimelinePage::OnScrollAction(int action) {
    ScrollCode code = ScrollCode::Other;
    switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
            code = ScrollCode::LineLeft;
            break;
        case QAbstractSlider::SliderSingleStepAdd:
            code = ScrollCode::LineRight;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = ScrollCode::PageLeft;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = ScrollCode::PageRight;
            break;
        case QAbstractSlider::SliderMove:
            code = ScrollCode::ThumbTrack;
            break;
        default:
            break;
    }
    // During this signal sliderPosition() is already the new place and value() still the old one,
    // so the position is what the model is given.
    OnHScroll(code, m_pScroll->sliderPosition());
    // Qt moves the slider to this position once the action is handled.
    m_pScroll->setSliderPosition(m_Model.m_nFirstFrame);
}

void CTimelinePage::UpdateScrollBar() {
    const QSignalBlocker quiet(m_pScroll);
    // The range comes before the value, as setValue is clamped to the range in force. A negative
    // maximum becomes 0, with nothing to scroll.
    m_pScroll->setRange(0, std::max(0, m_Model.ScrollMax()));
    // A twelfth of the frame count but at least 1: 600 gives 50, while 8 would give 0 and no step
    // at all.
    m_pScroll->setSingleStep(std::max(1, m_Model.m_nFrameCount / 12));
    m_pScroll->setPageStep(m_Model.m_nFrameCount);
    m_pScroll->setValue(m_Model.m_nFirstFrame);
}

void CTimelinePage::UpdateZoomButtons() {
    const bool zoomOut = m_Model.ZoomOutEnabled(), zoomIn = m_Model.ZoomInEnabled();
    // The focus leaves a button before it is disabled.
    const QWidget* focused = window() ? window()->focusWidget() : nullptr;
    if ((!zoomOut && focused == m_pZoomOut) || (!zoomIn && focused == m_pZoomIn)) {
        // Qt would otherwise pass the focus of a disabled button to the next widget; the scroll
        // bar takes it instead.
        m_pScroll->setFocus();
    }
    m_pZoomOut->setEnabled(zoomOut);
    m_pZoomIn->setEnabled(zoomIn);
}

// m_bHover says whether the next painting shows a cursor, m_bHoverPaint whether one may still be
// on the screen. When the mouse leaves, m_bHover falls at once and m_bHoverPaint stays true until
// the next painting, which wipes the old line; Paint then clears it, and further calls without a
// position return early.
void CTimelinePage::SetHover(std::optional<int32_t> hoverX) {
    const BrowserRect& graph = m_Layout.graph;
    QRect newCursor;
    if (hoverX) {
        m_nHoverX = *hoverX;
        const int x = graph.left + m_nHoverX;
        // One pixel to each side of the line, and one row more than bottom - top, because
        // DrawCursor starts on the row graph.bottom: 20 to 120 makes 101 rows.
        newCursor = QRect(x - 1, graph.top, 3, graph.bottom - graph.top + 1);
        m_bHover = m_bHoverPaint = true;
    } else {
        m_bHover = false;
    }
    if (!m_bHoverPaint) return;
    // Redrawing the old strip wipes the line, the new strip shows it; on leaving, newCursor is
    // empty and adds nothing.
    m_pCanvas->update(m_rcCursor);
    m_pCanvas->update(newCursor);
    m_rcCursor = newCursor;
    for (const BrowserRect& box : HoverValueBoxes(m_Layout)) {
        m_pCanvas->update(ToQRect(box).adjusted(1, 1, -1, -1));
    }
}

void CTimelinePage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    SetHover(m_Model.HoverX(m_Layout, at.x(), at.y()));
    QWidget::mouseMoveEvent(event);
}

void CTimelinePage::leaveEvent(QEvent* event) {
    SetHover(std::nullopt);
    QWidget::leaveEvent(event);
}

void CTimelinePage::Paint(QPainter& p) {
    p.setPen(Qt::black);
    p.drawRect(m_rcFrame.adjusted(0, 0, -1, -1));
    // Noted before the early return, so it tells what is on the screen in either case.
    m_bHoverPaint = m_bHover;
    if (!m_Model.m_pBaseEntry || !m_Model.m_pRefEntry) return;
    p.setClipRect(ToQRect(m_Layout.area));
    p.setFont(m_Font);
    p.fillRect(ToQRect(m_Layout.area), kBackgroundColour);
    DrawInfoFrames(p);
    DrawLabels(p);
    if (m_bHover) DrawInfoValues(p);
    // From here on later layers cover earlier ones: shaded parts, grid, centre line, axes,
    // reference curve, base curve, cursor. The parts fill the graph's whole height, so they have
    // to come before the lines.
    DrawSceneParts(p);
    DrawGrid(p);
    if (m_Model.m_bKeepCenter) DrawCenterLine(p);
    DrawAxes(p);
    // An m_pRefEntry alone is not enough: without m_bHasReference only the base curve is drawn.
    if (m_Model.m_bHasReference) {
        DrawCurve(p, *m_Model.m_pRefEntry, kRefColour);
        if (m_Model.m_bMinMax) DrawMinMaxMarks(p, *m_Model.m_pRefEntry, kRefColour);
    }
    DrawCurve(p, *m_Model.m_pBaseEntry, kBaseColour);
    if (m_Model.m_bMinMax) DrawMinMaxMarks(p, *m_Model.m_pBaseEntry, kBaseColour);
    if (m_bHover) DrawCursor(p);
}

void CTimelinePage::DrawInfoFrames(QPainter& p) const {
    for (const BrowserRect& r : InfoFrames(m_Layout)) FrameRect(p, r, kInfoFrameColour);
}

void CTimelinePage::DrawLabels(QPainter& p) const {
    const TimelineLayout& l = m_Layout;
    DrawLabel(p, l.frameLabel, Str(180), Qt::black, Qt::AlignLeft);
    DrawLabel(p, l.partLabel, Str(227), Qt::black, Qt::AlignLeft);
    DrawLabel(p, l.avgLabel, Str(228), Qt::black, Qt::AlignLeft);
    DrawLabel(p, l.fpsLabel, Str(229), Qt::black, Qt::AlignLeft);
    DrawLabel(p, l.ratioLabel, Str(230), Qt::black, Qt::AlignLeft);
    DrawLabel(p, l.zoomBox, ToQt(m_Model.ZoomFactorText()), Qt::black, Qt::AlignHCenter);
    DrawLabel(p, l.legendBase, ToQt(m_Model.BaseLegend()), kBaseColour, Qt::AlignHCenter);
    DrawLabel(p, l.legendRef, Str(kStrRefSystem), kRefColour, Qt::AlignHCenter);
}

void CTimelinePage::DrawInfoValues(QPainter& p) const {
    const TimelineLayout& l = m_Layout;
    // m_nHoverX counts from the graph's left edge and is current only while m_bHover is set, which
    // is why Paint asks first.
    const TimelineInfo info = m_Model.InfoValues(l.graph, m_nHoverX);
    DrawLabel(p, l.frameValue, ToQt(info.frame), Qt::black, Qt::AlignHCenter);
    DrawLabel(p, l.partValue, ToQt(info.part), Qt::black, Qt::AlignHCenter);
    DrawLabel(p, l.avgBase, ToQt(info.avgBase), kBaseColour, Qt::AlignHCenter);
    DrawLabel(p, l.avgRef, ToQt(info.avgRef), kRefColour, Qt::AlignHCenter);
    DrawLabel(p, l.fpsBase, ToQt(info.fpsBase), kBaseColour, Qt::AlignHCenter);
    DrawLabel(p, l.fpsRef, ToQt(info.fpsRef), kRefColour, Qt::AlignHCenter);
    DrawLabel(p, l.ratioValue, ToQt(info.ratio), Qt::black, Qt::AlignHCenter);
}

void CTimelinePage::DrawSceneParts(QPainter& p) const {
    const BrowserRect& g = m_Layout.graph;
    for (const auto& span : m_Model.ScenePartSpans(g)) {
        if (span.x1 <= span.x0) continue;
        // x1 lies just outside: 100 to 150 fills pixels 100 to 149. The shade goes by span.part,
        // not by the place on the screen.
        p.fillRect(QRect(span.x0, g.top, span.x1 - span.x0, g.bottom - g.top),
                   span.part % 2 == 0 ? kEvenPartColour : kOddPartColour);
    }
}

void CTimelinePage::DrawGrid(QPainter& p) const {
    const BrowserRect &g = m_Layout.graph, &plot = m_Layout.plot;
    p.setPen(kGridColour);
    for (int32_t y : m_Model.GridYs(g)) LineTo(p, plot.left, y, plot.right, y);
    for (int32_t x : m_Model.GridXs(g)) LineTo(p, x, g.bottom, x, g.top);
}

void CTimelinePage::DrawCenterLine(QPainter& p) const {
    const BrowserRect& g = m_Layout.graph;
    const int x = g.left + (g.right - g.left) / 2;
    p.setPen(kCentreColour);
    LineTo(p, x, g.bottom, x, g.top);
}

void CTimelinePage::DrawAxes(QPainter& p) const {
    const BrowserRect &g = m_Layout.graph, &plot = m_Layout.plot;
    p.setPen(kAxisColour);
    LineTo(p, plot.left, plot.top, plot.left, plot.bottom);
    LineTo(p, plot.left, plot.bottom, plot.right, plot.bottom);
    DrawLabel(p, {plot.right - 8, plot.bottom + 6, plot.right + 8, plot.bottom + 19}, Str(105),
              kAxisColour, Qt::AlignHCenter);
    DrawLabel(p, {plot.left - 28, plot.top - 6, plot.left - 4, plot.top + 7}, Str(106), kAxisColour,
              Qt::AlignRight);
    for (const TimelineTick& tick : m_Model.FrameTicks(g)) {
        p.setPen(kAxisColour);
        // A tick without a label gets a mark of 2 pixels instead of 4.
        if (tick.label.empty()) {
            LineTo(p, tick.pos, plot.bottom, tick.pos, plot.bottom + 2);
            continue;
        }
        LineTo(p, tick.pos, plot.bottom, tick.pos, plot.bottom + 4);
        DrawLabel(p, {tick.pos - 12, plot.bottom + 6, tick.pos + 12, plot.bottom + 19},
                  ToQt(tick.label), kAxisColour, Qt::AlignHCenter);
    }
    for (const TimelineTick& tick : m_Model.FpsTicks(g)) {
        p.setPen(kAxisColour);
        LineTo(p, plot.left, tick.pos, plot.left - 4, tick.pos);
        // Thirteen rows with the tick on the middle one: a tick at 100 gets rows 94 to 106. The
        // text ends left of the tick mark.
        DrawLabel(p, {plot.left - 28, tick.pos - 6, plot.left - 4, tick.pos + 7}, ToQt(tick.label),
                  kAxisColour, Qt::AlignRight);
    }
}

void CTimelinePage::DrawCurve(QPainter& p, const CBenchEntry& entry, const QColor& colour) const {
    const std::vector<TimelinePoint> points = m_Model.CurvePoints(m_Layout.graph, entry);
    if (points.empty()) return;
    QPolygon line;
    line.reserve(static_cast<int>(points.size()));
    for (const TimelinePoint& pt : points) line.append(QPoint(pt.x, pt.y));
    p.setPen(colour);
    // A polyline needs two points to show anything, so a single point is drawn as a dot.
    if (line.size() == 1) {
        p.drawPoint(line.first());
    } else {
        p.drawPolyline(line);
    }
}

void CTimelinePage::DrawMinMaxMarks(QPainter& p, const CBenchEntry& entry,
                                    const QColor& colour) const {
    const BrowserRect& g = m_Layout.graph;
    p.setPen(colour);
    auto draw = [&](const std::vector<TimelineSegment>& lines) {
        for (const TimelineSegment& s : lines) {
            // The end x1 is not drawn: 50 to 58 covers pixels 50 to 57. Lines with no width are
            // left out.
            if (s.x1 > s.x0) p.drawLine(s.x0, s.y, s.x1 - 1, s.y);
        }
    };
    if (auto x = m_Model.MinMarkX(g, entry)) draw(MinMarkLines(g, *x));
    if (auto x = m_Model.MaxMarkX(g, entry)) draw(MaxMarkLines(g, *x));
}

void CTimelinePage::DrawCursor(QPainter& p) const {
    const BrowserRect& g = m_Layout.graph;
    // The same x as in SetHover, whose strips have to cover this line, or old dots would stay on
    // the screen.
    const int x = g.left + m_nHoverX;
    p.setPen(QPen(kCursorColour, 1, Qt::DotLine));
    LineTo(p, x, g.bottom, x, g.top);
}

}  // namespace browser
