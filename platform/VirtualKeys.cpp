/*
 * Maps an SDL scan code and key code to one virtual-key code. Function keys are computed from
 * their scan code; keys of the main typing block go by their label first and by their US position
 * second; what is still open is looked up in a position table. The order matters, because the
 * table also holds the punctuation keys and would hide their labels if it were asked first. The
 * code keeps no state.
 */
#include "VirtualKeys.h"

#include <SDL.h>

namespace {

struct ScanEntry {
    SDL_Scancode scancode;
    int virtualKey;
};

// Keys known by their position on the keyboard.
constexpr ScanEntry kByPosition[] = {
    {SDL_SCANCODE_KP_0, kVkNumpad0},
    {SDL_SCANCODE_KP_1, kVkNumpad0 + 1},
    {SDL_SCANCODE_KP_2, kVkNumpad0 + 2},
    {SDL_SCANCODE_KP_3, kVkNumpad0 + 3},
    {SDL_SCANCODE_KP_4, kVkNumpad0 + 4},
    {SDL_SCANCODE_KP_5, kVkNumpad0 + 5},
    {SDL_SCANCODE_KP_6, kVkNumpad0 + 6},
    {SDL_SCANCODE_KP_7, kVkNumpad0 + 7},
    {SDL_SCANCODE_KP_8, kVkNumpad0 + 8},
    {SDL_SCANCODE_KP_9, kVkNumpad0 + 9},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply},
    {SDL_SCANCODE_KP_PLUS, kVkAdd},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal},
    {SDL_SCANCODE_KP_COMMA, kVkSeparator},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide},
    {SDL_SCANCODE_KP_ENTER, kVkReturn},
    {SDL_SCANCODE_ESCAPE, kVkEscape},
    {SDL_SCANCODE_SPACE, kVkSpace},
    {SDL_SCANCODE_RETURN, kVkReturn},
    {SDL_SCANCODE_TAB, kVkTab},
    {SDL_SCANCODE_BACKSPACE, kVkBack},
    {SDL_SCANCODE_PAGEUP, kVkPrior},
    {SDL_SCANCODE_PAGEDOWN, kVkNext},
    {SDL_SCANCODE_END, kVkEnd},
    {SDL_SCANCODE_HOME, kVkHome},
    {SDL_SCANCODE_LEFT, kVkLeft},
    {SDL_SCANCODE_UP, kVkUp},
    {SDL_SCANCODE_RIGHT, kVkRight},
    {SDL_SCANCODE_DOWN, kVkDown},
    {SDL_SCANCODE_INSERT, kVkInsert},
    {SDL_SCANCODE_DELETE, kVkDelete},
    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot},
    {SDL_SCANCODE_PAUSE, kVkPause},
    {SDL_SCANCODE_LSHIFT, kVkShift},
    {SDL_SCANCODE_RSHIFT, kVkShift},
    {SDL_SCANCODE_LCTRL, kVkControl},
    {SDL_SCANCODE_RCTRL, kVkControl},
    {SDL_SCANCODE_LALT, kVkMenu},
    {SDL_SCANCODE_RALT, kVkMenu},
    {SDL_SCANCODE_CAPSLOCK, kVkCapital},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll},
    // Punctuation by position (US layout), used when the label is no US
    // punctuation character.
    {SDL_SCANCODE_SEMICOLON, kVkOem1},
    {SDL_SCANCODE_EQUALS, kVkOemPlus},
    {SDL_SCANCODE_COMMA, kVkOemComma},
    {SDL_SCANCODE_MINUS, kVkOemMinus},
    {SDL_SCANCODE_PERIOD, kVkOemPeriod},
    {SDL_SCANCODE_SLASH, kVkOem2},
    {SDL_SCANCODE_GRAVE, kVkOem3},
    {SDL_SCANCODE_LEFTBRACKET, kVkOem4},
    {SDL_SCANCODE_BACKSLASH, kVkOem5},
    {SDL_SCANCODE_RIGHTBRACKET, kVkOem6},
    {SDL_SCANCODE_APOSTROPHE, kVkOem7},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102},
    {SDL_SCANCODE_NONUSHASH, kVkOem5},
};

// A result of 0 means the label is no US punctuation character and sends the caller on to the
// key's position.
int FromPunctuationLabel(int keycode) {
    switch (keycode) {
        case SDLK_SEMICOLON:
            return kVkOem1;
        case SDLK_EQUALS:
            return kVkOemPlus;
        case SDLK_COMMA:
            return kVkOemComma;
        case SDLK_MINUS:
            return kVkOemMinus;
        case SDLK_PERIOD:
            return kVkOemPeriod;
        case SDLK_SLASH:
            return kVkOem2;
        case SDLK_BACKQUOTE:
            return kVkOem3;
        case SDLK_LEFTBRACKET:
            return kVkOem4;
        case SDLK_BACKSLASH:
            return kVkOem5;
        case SDLK_RIGHTBRACKET:
            return kVkOem6;
        case SDLK_QUOTE:
            return kVkOem7;
        default:
            return 0;
    }
}

// SDL numbers the letters first, then 1 to 9, then 0, so A to 0 is one unbroken range. Return,
// Escape, Backspace, Tab and Space lie between the two ranges and are left to the table, as is the
// keypad, whose digits have codes of their own.
bool IsMainBlockCharacter(SDL_Scancode scancode) {
    return (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_0) ||
           (scancode >= SDL_SCANCODE_MINUS && scancode <= SDL_SCANCODE_SLASH) ||
           scancode == SDL_SCANCODE_NONUSBACKSLASH;
}

}  // namespace

int VirtualKeyFromSdl(int scancodeValue, int keycode) {
    auto scancode = static_cast<SDL_Scancode>(scancodeValue);
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
        // F5 is four past F1 and gives 0x70 + 4 = 0x74.
        return kVkF1 + (scancode - SDL_SCANCODE_F1);
    }
    // SDL's scan codes for F13 to F24 do not follow F12 directly, so they need their own range;
    // F13 gives 0x70 + 12 = 0x7C.
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
        return kVkF1 + 12 + (scancode - SDL_SCANCODE_F13);
    }
    if (IsMainBlockCharacter(scancode)) {
        // SDL reports letter labels in lower case, while the virtual keys count from 'A'. On a
        // German layout the key at the US Y position is labelled 'z' and gives 0x41 + 25 = 0x5A.
        if (keycode >= 'a' && keycode <= 'z') return kVkA + (keycode - 'a');
        if (keycode >= '0' && keycode <= '9') return kVk0 + (keycode - '0');
        if (int vk = FromPunctuationLabel(keycode)) return vk;
        // A label outside ASCII (an umlaut, say): the key's US position.
        if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
            return kVkA + (scancode - SDL_SCANCODE_A);
        }
        // The digit 0 stands after 9 in SDL's order but before 1 in the virtual keys, hence the
        // offset of one here and the separate test below.
        if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
            return kVk0 + 1 + (scancode - SDL_SCANCODE_1);
        }
        if (scancode == SDL_SCANCODE_0) return kVk0;
    }
    // Punctuation positions with a foreign label end up here as well: an umlaut on the US
    // semicolon key gives kVkOem1.
    for (const auto& entry : kByPosition) {
        if (entry.scancode == scancode) return entry.virtualKey;
    }
    return 0;
}
