// The one translation between Qt's keys and the Windows virtual-key codes that the
// store holds for every shortcut (bits 0..7 of a shortcut value).
#pragma once

#include <QKeySequence>
#include <Qt>
#include <cstdint>

namespace kestrine::settings {

// The virtual-key code of a pressed key. Keys of the numeric keypad are told apart by
// Qt::KeypadModifier. A key Qt names by a letter of another alphabet is found by its
// place on the keyboard (the X key code, when the platform gives one). 0: no code.
std::uint32_t VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers,
                           std::uint32_t nativeScanCode = 0);

// The Qt key (with Qt::KeypadModifier for keypad keys) that gives this code, for the
// actions' shortcuts; Qt::Key_unknown when there is none.
QKeyCombination QtKeyOf(std::uint32_t virtualKey);

// A shortcut value as a key sequence; empty for 0 and for codes without a Qt key.
QKeySequence KeySequenceOfShortCut(std::uint16_t value);

}  // namespace kestrine::settings
