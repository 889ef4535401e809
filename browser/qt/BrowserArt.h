#pragma once
// The browser's own pictures, drawn in code: the logo and the side picture
// of the About dialog in three colour depths, the list's row and header
// images and the window icon.

#include <QIcon>
#include <QImage>
#include <QPixmap>

namespace browser {

// A picture by its id (DialogPictures.h): the 112 × 64 logo (24, 8, 4) or
// the 64 × 64 side picture (208, 196, 197), reduced to the depth the id
// stands for; a null image for any other id.
QImage PictureById(int id);

// The list's row images: an entry, and an entry with a red "N" (added in
// this run).
QIcon EntryIcon(bool isNew);
// The list header's sort marks: a triangle pointing up (ascending) or down.
QPixmap SortMark(bool descending);
// The window icon.
QIcon BrowserIcon();

}  // namespace browser
