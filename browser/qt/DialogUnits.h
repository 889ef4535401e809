#pragma once
// The dialogs are laid out as their templates give them, in dialog units of
// their 8-point font: 4 units across and 8 down are one average character
// cell of 6 × 13 pixels. Control rectangles follow the system's convention
// (right and bottom exclusive) where the core computes with them.

#include <QFont>
#include <QRect>
#include <QWidget>

#include "BenchEntry.h"

namespace browser {

inline int DuX(int x) {
    return (x * 6 + 2) / 4;
}
inline int DuY(int y) {
    return (y * 13 + 4) / 8;
}
// The pixel rectangle of a control at x, y of size w × h in dialog units.
inline QRect DuRect(int x, int y, int w, int h) {
    return QRect(QPoint(DuX(x), DuY(y)), QPoint(DuX(x + w) - 1, DuY(y + h) - 1));
}

inline BrowserRect ToBrowserRect(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}
inline QRect ToQRect(const BrowserRect& r) {
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// A control's rectangle in its parent's coordinates, shrunk by 2 pixels on
// every side; all zeros without a control.
BrowserRect InnerRect(const QWidget* control);
BrowserRect InnerRect(const QRect& controlRect);

// The dialogs' 8-point font and a font of another size in the same face.
QFont DialogFont();
QFont DialogFont(int pointSize);

// The largest font, from `base` down to 6 points in half-point steps, in
// which every line of `text` fits `room` unwrapped.
QFont FittingFont(const QFont& base, const QString& text, const QSize& room);

// The window flags of a fixed dialog with a caption bar and no system menu.
Qt::WindowFlags PopupDialogFlags();

}  // namespace browser
