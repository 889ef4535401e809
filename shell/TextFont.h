#pragma once
// The engine's text font "data\chars.tff": loaded at start-up and again when
// the run starts, made the text font of the display; without it the text
// output keeps the display's built-in font.

#include "ResourceFormats.h"

constexpr const char* kTextFontFile = "data\\chars.tff";

extern TffHeader* TextFont;

// Frees a loaded font, loads the file and, when that worked, sets it as the
// text font with a character step of 4 across and 0 down.
void LoadTextFont();
// Back to the built-in font; the loaded one is freed.
void FreeTextFont();
