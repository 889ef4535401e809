#pragma once
// Virtual-key codes the engine and its editor test, and the table that turns
// the host's keys into them.

enum : int {
    kVkBack = 0x08,
    kVkTab = 0x09,
    kVkReturn = 0x0D,
    kVkShift = 0x10,
    kVkControl = 0x11,
    kVkMenu = 0x12,  // Alt
    kVkPause = 0x13,
    kVkCapital = 0x14,
    kVkEscape = 0x1B,
    kVkSpace = 0x20,
    kVkPrior = 0x21,  // Page Up
    kVkNext = 0x22,   // Page Down
    kVkEnd = 0x23,
    kVkHome = 0x24,
    kVkLeft = 0x25,
    kVkUp = 0x26,
    kVkRight = 0x27,
    kVkDown = 0x28,
    kVkSnapshot = 0x2C,
    kVkInsert = 0x2D,
    kVkDelete = 0x2E,
    kVk0 = 0x30,        // '0' to '9' are 0x30-0x39
    kVkA = 0x41,        // 'A' to 'Z' are 0x41-0x5A
    kVkNumpad0 = 0x60,  // numpad 0-9 are 0x60-0x69
    kVkMultiply = 0x6A,
    kVkAdd = 0x6B,
    kVkSeparator = 0x6C,
    kVkSubtract = 0x6D,
    kVkDecimal = 0x6E,
    kVkDivide = 0x6F,
    kVkF1 = 0x70,  // F1-F24 are 0x70-0x87
    kVkNumLock = 0x90,
    kVkScroll = 0x91,
    kVkOem1 = 0xBA,       // ; :
    kVkOemPlus = 0xBB,    // = +
    kVkOemComma = 0xBC,   // , <
    kVkOemMinus = 0xBD,   // - _
    kVkOemPeriod = 0xBE,  // . >
    kVkOem2 = 0xBF,       // / ?
    kVkOem3 = 0xC0,       // ` ~
    kVkOem4 = 0xDB,       // [ {
    kVkOem5 = 0xDC,       // \ |
    kVkOem6 = 0xDD,       // ] }
    kVkOem7 = 0xDE,       // ' "
    kVkOem102 = 0xE2,     // the extra key of ISO keyboards
};

// SDL scan code and key code to a virtual key; 0 for keys without one.
// Letters and digits follow the key's label (the layout), the keypad, the
// function and the navigation keys their position, and the punctuation keys
// their label where it is a US punctuation character, else their position.
int VirtualKeyFromSdl(int scancode, int keycode);
