/*
 * Derives control rectangles, fonts and window flags for the dialogs, reading the application font
 * afresh on each request and keeping no state.
 */
#include "DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>

namespace browser {

BrowserRect InnerRect(const QWidget* control) {
    if (!control) return {};
    return InnerRect(control->geometry());
}

BrowserRect InnerRect(const QRect& controlRect) {
    BrowserRect r = ToBrowserRect(controlRect);
    return {r.left + 2, r.top + 2, r.right - 2, r.bottom - 2};
}

QFont DialogFont() {
    return DialogFont(8);
}

QFont DialogFont(int pointSize) {
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    return font;
}

QFont FittingFont(const QFont& base, const QString& text, const QSize& room) {
    QFont font = base;
    // Sizes run downwards, so the first fit is the largest. From 26 points it tries 26, 25.5 and
    // so on to 6; if none fits, the last size tried is returned.
    for (double size = base.pointSizeF(); size >= 6.0; size -= 0.5) {
        font.setPointSizeF(size);
        const QRect needed = QFontMetrics(font).boundingRect(QRect(QPoint(), room), 0, text);
        if (needed.width() <= room.width() && needed.height() <= room.height()) return font;
    }
    return font;
}

Qt::WindowFlags PopupDialogFlags() {
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
}

}  // namespace browser
