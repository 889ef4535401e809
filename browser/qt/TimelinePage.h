#pragma once
// The "Timeline" tab: the frame rate of every frame of both entries as two
// curves over a scrollable, zoomable window of frames, the scene's named
// parts shaded behind them, and the values under the mouse. The frame
// window, the mapping to pixels and the values are the core's timeline
// model; the page draws them.

#include <QCheckBox>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include "PageTexts.h"
#include "TimelineModel.h"

namespace browser {

class CTimelinePage : public QWidget {
  public:
    explicit CTimelinePage(QWidget* parent);

    void SetData(const ComparisonPair& pair);
    void UpdatePage();

    void OnZoomIn();
    void OnZoomOut();
    void OnOptionChanged();
    void OnHScroll(ScrollCode code, int32_t thumbPosition);

    CTimelineModel& Model() { return m_Model; }
    const TimelineLayout& Layout() const { return m_Layout; }
    bool Hovering() const { return m_bHover; }
    int32_t HoverX() const { return m_nHoverX; }
    QPushButton* ZoomInButton() const { return m_pZoomIn; }
    QPushButton* ZoomOutButton() const { return m_pZoomOut; }
    QScrollBar* ScrollBar() const { return m_pScroll; }
    QCheckBox* KeepCenterBox() const { return m_pKeepCenter; }
    QCheckBox* MinMaxBox() const { return m_pMinMax; }

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    void UpdateZoomButtons();
    void UpdateScrollBar();
    void OnScrollAction(int action);
    void SetHover(std::optional<int32_t> hoverX);

    void Paint(QPainter& p);
    void DrawInfoFrames(QPainter& p) const;
    void DrawLabels(QPainter& p) const;
    void DrawInfoValues(QPainter& p) const;
    void DrawSceneParts(QPainter& p) const;
    void DrawGrid(QPainter& p) const;
    void DrawCenterLine(QPainter& p) const;
    void DrawAxes(QPainter& p) const;
    void DrawCurve(QPainter& p, const CBenchEntry& entry, const QColor& colour) const;
    void DrawMinMaxMarks(QPainter& p, const CBenchEntry& entry, const QColor& colour) const;
    void DrawCursor(QPainter& p) const;

    CTimelineModel m_Model;
    TimelineLayout m_Layout;
    QRect m_rcFrame;  // the drawing area's black frame
    QRect m_rcCursor;
    bool m_bHover = false;
    bool m_bHoverPaint = false;
    int32_t m_nHoverX = 0;
    QFont m_Font;
    QWidget* m_pCanvas;
    QScrollBar* m_pScroll;
    QPushButton* m_pZoomIn;
    QPushButton* m_pZoomOut;
    QCheckBox* m_pKeepCenter;
    QCheckBox* m_pMinMax;
};

}  // namespace browser
