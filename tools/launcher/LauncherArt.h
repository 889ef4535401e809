#pragma once
// The launcher's pictures: the background with the buttons' labels, and the
// two button faces.

#include <optional>
#include <string>

#include "Picture.h"

namespace launcher_content {

constexpr int kBackgroundWidth = 640;
constexpr int kBackgroundHeight = 480;
constexpr int kButtonSide = 32;

// Font of the labels, where Debian's fonts-dejavu-core puts it.
constexpr const char* kLabelFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// A small ray-traced scene under dark panels that carry the labels of the
// fifteen buttons, the title area and the name of the system. Nothing when
// the label font cannot be loaded; `error` then says why.
std::optional<Picture> RenderBackground(std::string& error);

// A 32 x 32 button face: a dark key with an unlit lamp, or with a lit one.
Picture RenderButton(bool on);

}  // namespace launcher_content
