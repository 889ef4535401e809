/*
 * Loads the text font into a global pointer and hands it to the display, which is switched back to
 * its built-in font before the memory is freed.
 */
#include "TextFont.h"

#include "BuiltinFont.h"
#include "ErrorHandler.h"
#include "MemoryManager.h"
#include "svgahi.h"

TffHeader* TextFont = nullptr;

namespace {
constexpr int kTextAdvanceX = 4;
constexpr int kBuiltinAdvanceX = 6;
}  // namespace

void LoadTextFont() {
    FreeTextFont();
    // A code left from an earlier error would make a good load look failed.
    ErrorCode = 0;
    MemoryManager::tff_adr(kTextFontFile, &TextFont);
    if (ErrorCode == 0 && TextFont) {
        svgahi::SetTextAttrs(TextFont);
        svgahi::SetTextAdvance(kTextAdvanceX, 0);
    } else if (TextFont) {
        FreeTextFont();
    }
}

void FreeTextFont() {
    if (!TextFont) return;
    // The display must not keep drawing with a freed font.
    svgahi::SetTextAttrs(BuiltinFontBlock());
    svgahi::SetTextAdvance(kBuiltinAdvanceX, 0);
    MemoryManager::MemFree(TextFont);
    TextFont = nullptr;
}
