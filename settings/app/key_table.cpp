#include "settings/app/key_table.h"

#include <array>

#include "common/shortcut.h"

namespace kestrine::settings {
namespace {

struct KeyEntry {
    std::uint32_t vk;
    int qtKey;
    bool keypad;  // only with Qt::KeypadModifier
};

// Named keys and punctuation. For a code, the first entry is the key that produces it
// unshifted; the entries after it are what Qt reports with Shift held (a US layout) or
// under another name. Letters, digits and F1..F24 are computed.
constexpr KeyEntry kKeys[] = {
    {8, Qt::Key_Backspace, false},
    {9, Qt::Key_Tab, false},
    {9, Qt::Key_Backtab, false},
    {12, Qt::Key_Clear, false},
    {13, Qt::Key_Return, false},
    {13, Qt::Key_Enter, false},
    {16, Qt::Key_Shift, false},
    {17, Qt::Key_Control, false},
    {18, Qt::Key_Alt, false},
    {18, Qt::Key_AltGr, false},
    {19, Qt::Key_Pause, false},
    {20, Qt::Key_CapsLock, false},
    {27, Qt::Key_Escape, false},
    {32, Qt::Key_Space, false},
    {33, Qt::Key_PageUp, false},
    {34, Qt::Key_PageDown, false},
    {35, Qt::Key_End, false},
    {36, Qt::Key_Home, false},
    {37, Qt::Key_Left, false},
    {38, Qt::Key_Up, false},
    {39, Qt::Key_Right, false},
    {40, Qt::Key_Down, false},
    {41, Qt::Key_Select, false},
    {43, Qt::Key_Execute, false},
    {44, Qt::Key_Print, false},
    {45, Qt::Key_Insert, false},
    {46, Qt::Key_Delete, false},
    {47, Qt::Key_Help, false},
    // Shifted digits of a US layout.
    {48, Qt::Key_ParenRight, false},
    {49, Qt::Key_Exclam, false},
    {50, Qt::Key_At, false},
    {51, Qt::Key_NumberSign, false},
    {52, Qt::Key_Dollar, false},
    {53, Qt::Key_Percent, false},
    {54, Qt::Key_AsciiCircum, false},
    {55, Qt::Key_Ampersand, false},
    {56, Qt::Key_Asterisk, false},
    {57, Qt::Key_ParenLeft, false},
    {91, Qt::Key_Super_L, false},
    {91, Qt::Key_Meta, false},
    {92, Qt::Key_Super_R, false},
    {93, Qt::Key_Menu, false},
    {96, Qt::Key_0, true},
    {97, Qt::Key_1, true},
    {98, Qt::Key_2, true},
    {99, Qt::Key_3, true},
    {100, Qt::Key_4, true},
    {101, Qt::Key_5, true},
    {102, Qt::Key_6, true},
    {103, Qt::Key_7, true},
    {104, Qt::Key_8, true},
    {105, Qt::Key_9, true},
    {106, Qt::Key_Asterisk, true},
    {107, Qt::Key_Plus, true},
    {108, Qt::Key_Comma, true},
    {109, Qt::Key_Minus, true},
    {110, Qt::Key_Period, true},
    {111, Qt::Key_Slash, true},
    {144, Qt::Key_NumLock, false},
    {145, Qt::Key_ScrollLock, false},
    {166, Qt::Key_Back, false},
    {167, Qt::Key_Forward, false},
    {168, Qt::Key_Refresh, false},
    {169, Qt::Key_Stop, false},
    {170, Qt::Key_Search, false},
    {171, Qt::Key_Favorites, false},
    {172, Qt::Key_HomePage, false},
    {173, Qt::Key_VolumeMute, false},
    {174, Qt::Key_VolumeDown, false},
    {175, Qt::Key_VolumeUp, false},
    {176, Qt::Key_MediaNext, false},
    {177, Qt::Key_MediaPrevious, false},
    {178, Qt::Key_MediaStop, false},
    {179, Qt::Key_MediaTogglePlayPause, false},
    {179, Qt::Key_MediaPlay, false},
    {179, Qt::Key_MediaPause, false},
    {180, Qt::Key_LaunchMail, false},
    {186, Qt::Key_Semicolon, false},
    {186, Qt::Key_Colon, false},
    {187, Qt::Key_Equal, false},
    {187, Qt::Key_Plus, false},
    {188, Qt::Key_Comma, false},
    {188, Qt::Key_Less, false},
    {189, Qt::Key_Minus, false},
    {189, Qt::Key_Underscore, false},
    {190, Qt::Key_Period, false},
    {190, Qt::Key_Greater, false},
    {191, Qt::Key_Slash, false},
    {191, Qt::Key_Question, false},
    {192, Qt::Key_QuoteLeft, false},
    {192, Qt::Key_AsciiTilde, false},
    {219, Qt::Key_BracketLeft, false},
    {219, Qt::Key_BraceLeft, false},
    {220, Qt::Key_Backslash, false},
    {220, Qt::Key_Bar, false},
    {221, Qt::Key_BracketRight, false},
    {221, Qt::Key_BraceRight, false},
    {222, Qt::Key_Apostrophe, false},
    {222, Qt::Key_QuoteDbl, false},
};

// The main block by its X key codes (evdev code + 8), for layouts whose letters Qt names
// in another alphabet: the code the key has on a US layout.
struct PlaceEntry {
    std::uint32_t scanCode;
    std::uint32_t vk;
};
constexpr PlaceEntry kPlaces[] = {
    {10, '1'}, {11, '2'}, {12, '3'}, {13, '4'}, {14, '5'}, {15, '6'}, {16, '7'}, {17, '8'},
    {18, '9'}, {19, '0'}, {20, 189}, {21, 187}, {24, 'Q'}, {25, 'W'}, {26, 'E'}, {27, 'R'},
    {28, 'T'}, {29, 'Y'}, {30, 'U'}, {31, 'I'}, {32, 'O'}, {33, 'P'}, {34, 219}, {35, 221},
    {38, 'A'}, {39, 'S'}, {40, 'D'}, {41, 'F'}, {42, 'G'}, {43, 'H'}, {44, 'J'}, {45, 'K'},
    {46, 'L'}, {47, 186}, {48, 222}, {49, 192}, {51, 220}, {52, 'Z'}, {53, 'X'}, {54, 'C'},
    {55, 'V'}, {56, 'B'}, {57, 'N'}, {58, 'M'}, {59, 188}, {60, 190}, {61, 191},
};

}  // namespace

std::uint32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers,
                           std::uint32_t nativeScanCode) {
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    if (keypad) {
        for (const KeyEntry& e : kKeys) {
            if (e.keypad && e.qtKey == qtKey) return e.vk;
        }
    }
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<std::uint32_t>(qtKey);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<std::uint32_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) {
        return 112 + static_cast<std::uint32_t>(qtKey - Qt::Key_F1);
    }
    for (const KeyEntry& e : kKeys) {
        if (!e.keypad && e.qtKey == qtKey) return e.vk;
    }
    // A printable key of another alphabet: by its place.
    if (qtKey > 0x7F && qtKey < 0x01000000) {
        for (const PlaceEntry& p : kPlaces) {
            if (p.scanCode == nativeScanCode) return p.vk;
        }
    }
    return 0;
}

QKeyCombination QtKeyOf(std::uint32_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
        return QKeyCombination(static_cast<Qt::Key>(vk));
    }
    if (vk >= 112 && vk <= 135) {
        return QKeyCombination(static_cast<Qt::Key>(Qt::Key_F1 + (vk - 112)));
    }
    for (const KeyEntry& e : kKeys) {
        if (e.vk == vk) {
            return QKeyCombination(e.keypad ? Qt::KeypadModifier : Qt::NoModifier,
                                   static_cast<Qt::Key>(e.qtKey));
        }
    }
    return QKeyCombination(Qt::Key_unknown);
}

QKeySequence KeySequenceOfShortCut(std::uint16_t value) {
    if (value == 0) return {};
    const QKeyCombination key = QtKeyOf(value & 0xFFu);
    if (key.key() == Qt::Key_unknown) return {};
    const Modifiers m = ModifiersOf(value);
    Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    if (m.shift) modifiers |= Qt::ShiftModifier;
    if (m.ctrl) modifiers |= Qt::ControlModifier;
    if (m.alt) modifiers |= Qt::AltModifier;
    return QKeySequence(QKeyCombination(modifiers, key.key()));
}

}  // namespace kestrine::settings
