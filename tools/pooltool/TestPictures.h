#pragma once
// Pictures generated in code, for pools that have no drawn content yet.
// A picture is named "<kind>:<width>x<height>[:<argument>...]", e.g.
// "checker:256x256:32:c0c0c0:404040" or "text:160x16:2:ffd040:none:TESSARION".

#include <string>

#include "ResourceFormats.h"
#include "RgbImage.h"

namespace pooltool {

// Kinds: bars, checker:<cell>:<c1>:<c2>, gradient:<top>:<bottom>,
// rings:<c1>:<c2>, bricks:<brick>:<mortar>, tiles:<cell>:<c1>:<c2>,
// noise:<seed>:<colour>, plasma:<seed>, marble:<seed>,
// digit:<0-9>:<colour>, text:<scale>:<colour>:<background|none>:<text>,
// rate:<box>:<label>. Colours are hex rrggbb; black texels are
// transparent in the engine's pictures, "none" leaves them so.
// Textures of the demo scene: marbletiles:<cells>:<light>:<dark>:<grout>,
// tilemask:<cells> (its mirror map), wood:<seed>:<dark>:<light>,
// brickheights (bump heights of bricks), archwall:<brick>:<mortar> (the back
// wall with its window openings as holes), stainedglass:<seed>:<lead|none>,
// sky, firestrip, tesseract:<x|z>:<section 0-32> (hologram sections),
// lantern, carpet:<seed>, brushed:<colour>, water:<seed>, crystal,
// leaves:<seed> (a shadow mask), plasmacycle:<frame>:<frames>.
// The program's icon: sphere:<colour> (a ray-traced ball, transparent round it).
// `font` is needed by digit, text and rate.
bool GeneratePicture(const std::string& spec, const TffHeader* font, RgbImage& image,
                     std::string& error);

// Draws text with the font, each glyph pixel a scale x scale square.
void DrawText(RgbImage& image, const TffHeader& font, int x, int y, int scale,
              const std::string& text, uint32_t colour);
// Width of text in pixels at the engine's character step of 4.
int TextWidth(const std::string& text, int scale);

}  // namespace pooltool
