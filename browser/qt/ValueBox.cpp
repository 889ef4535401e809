/*
 * Makes a line edit read-only and focusable by click alone.
 */
#include "ValueBox.h"

namespace browser {

void MakeValueBox(QLineEdit& box) {
    box.setReadOnly(true);
    box.setFocusPolicy(Qt::ClickFocus);
}

}  // namespace browser
