#pragma once
// A box that shows a figure the user reads but does not change.

#include <QLineEdit>

namespace browser {

// Read-only rather than disabled: a disabled box greys its figure out, and
// these figures are what the user came to read. Kept out of the Tab order as
// before; a click still lets the figure be selected and copied.
void MakeValueBox(QLineEdit& box);

}  // namespace browser
