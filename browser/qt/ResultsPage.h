#pragma once
// The "Results" tab: average, minimum and maximum frames per second of the
// base and the reference entry, as numbers and as gradient bars on one
// common scale.

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <array>
#include <vector>

#include "PageTexts.h"

namespace browser {

class CResultsPage : public QWidget {
  public:
    CResultsPage(bool yourData, QWidget* parent);

    void SetData(const ComparisonPair& pair);
    void UpdatePage();

    // A bar as it is painted: from black at its left edge to `colour` at its
    // right end.
    struct Bar {
        QRect rect;
        QColor colour;
    };
    // The bars of the current data, base bars first (average, minimum,
    // maximum), then the reference's.
    std::vector<Bar> Bars() const;

    // Row k (0 average, 1 minimum, 2 maximum) of the base or reference.
    const QFrame* BarFrame(bool reference, int k) const;
    QString ValueText(bool reference, int k) const;
    QLineEdit* ValueBox(bool reference, int k) const;
    QString BaseLabel(int k) const { return m_pBaseLabels[static_cast<size_t>(k)]->text(); }
    float BarScaleValue() const { return m_fBarScale; }

  private:
    void PaintBars(QPainter& painter) const;
    void DoDataExchange();
    void UpdateLabels();

    ComparisonPair m_Pair;
    bool m_bYourData;
    float m_fBarScale = 0;
    QWidget* m_pBarLayer;
    std::array<QLabel*, 3> m_pBaseLabels{};
    std::array<QFrame*, 3> m_pBaseBars{};
    std::array<QFrame*, 3> m_pRefBars{};
    std::array<QLineEdit*, 3> m_pBaseValues{};
    std::array<QLineEdit*, 3> m_pRefValues{};
};

}  // namespace browser
