#pragma once
// A transparent layer that paints for its parent: above the group boxes made
// before it (whose frames some styles fill with a tint) and below the
// controls made after it. The mouse passes through to the parent.

#include <QPainter>
#include <QWidget>
#include <functional>

namespace browser {

class CPaintLayer : public QWidget {
  public:
    CPaintLayer(QWidget* parent, const QRect& rect, std::function<void(QPainter&)> paint)
        : QWidget(parent), m_Paint(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(rect);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        m_Paint(painter);
    }

  private:
    std::function<void(QPainter&)> m_Paint;
};

}  // namespace browser
