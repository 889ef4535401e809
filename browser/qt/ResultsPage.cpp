/*
 * Shows three pairs of values, each value as a number in a field and as a gradient bar inside a
 * black frame. SetData stores the pair and works out one scale for all bars; UpdatePage then fills
 * the fields and asks the paint layer to redraw. The bars are not kept: Bars works them out from
 * the pair and the frames at each painting, so they follow the data at the next repaint, whatever
 * caused it.
 */
#include "ResultsPage.h"

#include <QGroupBox>
#include <QLinearGradient>
#include <QPainter>

#include "DialogUnits.h"
#include "PaintLayer.h"
#include "QtText.h"
#include "ValueBox.h"

namespace browser {
namespace {

QFrame* BlackFrame(QWidget* parent, const QRect& rect) {
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame->setLineWidth(1);
    QPalette palette = frame->palette();
    // A plain box frame is drawn in the WindowText colour.
    palette.setColor(QPalette::WindowText, Qt::black);
    frame->setPalette(palette);
    frame->setGeometry(rect);
    return frame;
}

QLineEdit* ValueField(QWidget* parent, const QRect& rect) {
    auto* field = new QLineEdit(parent);
    field->setGeometry(rect);
    field->setAlignment(Qt::AlignCenter);
    MakeValueBox(*field);
    return field;
}

QColor ToColour(BarColor c) {
    return QColor(c.red, c.green, c.blue);
}

}  // namespace

CResultsPage::CResultsPage(bool yourData, QWidget* parent)
    : QWidget(parent), m_bYourData(yourData) {
    setFont(DialogFont());
    setFixedSize(DuX(362), DuY(150));
    const char* titles[3] = {"Average FPS", "Min. FPS", "Max. FPS"};
    // 48 units apart for boxes 45 high, which leaves a gap of 3.
    const int tops[3] = {4, 52, 100};
    for (int k = 0; k < 3; ++k) {
        auto* group = new QGroupBox(titles[k], this);
        group->setGeometry(DuRect(4, tops[k], 354, 45));
    }
    // The layer covers the whole page from its corner, so painting uses page coordinates and the
    // bar rectangles need no shift. Its size is taken here, after setFixedSize.
    m_pBarLayer = new CPaintLayer(this, rect(), [this](QPainter& p) { PaintBars(p); });
    for (int k = 0; k < 3; ++k) {
        const int baseY = tops[k] + 10, refY = tops[k] + 26;
        const size_t i = static_cast<size_t>(k);
        m_pBaseLabels[i] = new QLabel(this);
        m_pBaseLabels[i]->setGeometry(DuRect(11, baseY, 48, 12));
        m_pBaseBars[i] = BlackFrame(this, DuRect(60, baseY, 250, 12));
        m_pBaseValues[i] = ValueField(this, DuRect(318, baseY, 32, 12));
        auto* refLabel = new QLabel("Ref.System", this);
        refLabel->setGeometry(DuRect(11, refY, 48, 12));
        m_pRefBars[i] = BlackFrame(this, DuRect(60, refY, 250, 12));
        m_pRefValues[i] = ValueField(this, DuRect(318, refY, 32, 12));
    }
    UpdateLabels();
}

void CResultsPage::SetData(const ComparisonPair& pair) {
    m_Pair = pair;
    // The page keeps the flag from its constructor, and BarScale is given the pair with that flag
    // in it.
    m_Pair.yourData = m_bYourData;
    m_fBarScale = BarScale(m_Pair);
}

void CResultsPage::UpdatePage() {
    DoDataExchange();
    m_pBarLayer->update();
    UpdateLabels();
}

void CResultsPage::DoDataExchange() {
    // Without a complete pair there are no values to read, so the fields stay as they are.
    if (!m_Pair.Complete()) return;
    ResultsValues values = ResultsPageValues(m_Pair);
    for (size_t k = 0; k < 3; ++k) {
        m_pBaseValues[k]->setText(ToQt(FloatFieldText(values.base[k])));
        m_pRefValues[k]->setText(ToQt(FloatFieldText(values.ref[k])));
    }
}

void CResultsPage::UpdateLabels() {
    const QString label = ToQt(BaseSystemLabel(m_Pair.baseID));
    for (QLabel* l : m_pBaseLabels) l->setText(label);
}

std::vector<CResultsPage::Bar> CResultsPage::Bars() const {
    std::vector<Bar> bars;
    if (!m_Pair.Complete()) return bars;
    auto add = [&](const QFrame* frame, float value, BarColor colour) {
        BrowserRect r = InnerRect(frame);
        // All bars use the one m_fBarScale, so equal values give equal lengths in these frames of
        // equal width.
        std::optional<int32_t> end = BarEnd(r.left, r.right, value, m_fBarScale);
        if (!end) return;
        bars.push_back({ToQRect({r.left, r.top, *end, r.bottom}), ToColour(colour)});
    };
    if (ShowBaseBars(m_Pair)) {
        const CBenchEntry& b = *m_Pair.base;
        add(m_pBaseBars[0], b.AvgFPS, kBaseColor);
        add(m_pBaseBars[1], b.MinFPS, kBaseColor);
        add(m_pBaseBars[2], b.MaxFPS, kBaseColor);
    }
    if (ShowRefBars(m_Pair)) {
        const CBenchEntry& r = *m_Pair.ref;
        add(m_pRefBars[0], r.AvgFPS, kRefColor);
        add(m_pRefBars[1], r.MinFPS, kRefColor);
        add(m_pRefBars[2], r.MaxFPS, kRefColor);
    }
    return bars;
}

void CResultsPage::PaintBars(QPainter& painter) const {
    for (const Bar& bar : Bars()) {
        // Each bar runs through the whole gradient over its own width, so a short one also ends in
        // full colour. The stop is left + width, as QRect::right() is one pixel less.
        QLinearGradient gradient(bar.rect.left(), 0, bar.rect.left() + bar.rect.width(), 0);
        gradient.setColorAt(0.0, Qt::black);
        gradient.setColorAt(1.0, bar.colour);
        painter.fillRect(bar.rect, gradient);
    }
}

// k must be 0 to 2, as it indexes the arrays directly.
const QFrame* CResultsPage::BarFrame(bool reference, int k) const {
    return (reference ? m_pRefBars : m_pBaseBars)[static_cast<size_t>(k)];
}

QString CResultsPage::ValueText(bool reference, int k) const {
    return ValueBox(reference, k)->text();
}

QLineEdit* CResultsPage::ValueBox(bool reference, int k) const {
    return (reference ? m_pRefValues : m_pBaseValues)[static_cast<size_t>(k)];
}

}  // namespace browser
