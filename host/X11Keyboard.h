#pragma once
// The keyboard in the keyboard layer's terms: the hardware key code a key symbol stands for, the
// characters it types and the modifier bits held with it.

#include "platform/AppKit/NSEvent.h"

#include <string>

// Last: Xlib defines macros (Bool, Status, None...) that would rename what follows it.
#include <X11/Xlib.h>

namespace host {

// The key code a keyboard gives keys that are not its own; beyond every key the layer knows, so
// such a key is told by its characters.
constexpr unsigned short kUnlistedKey = 127;

// The hardware key code of a key, by its symbol without modifiers but Num Lock: the keypad's digits
// are the keypad's keys, its cursor symbols (Num Lock off) the cursor keys they stand for.
unsigned short HardwareKeyCode(KeySym symbol);

// The character a key symbol types, as the keyboard layer gives it (its own characters for the
// arrows and function keys); none for a key that types nothing.
std::u16string KeyCharacters(KeySym symbol);

// The modifier bit Num Lock sets on this display's keyboard; none when no key is Num Lock.
unsigned NumLockMask(Display* display);

// The keyboard layer's modifier bits: the Super key stands for the command key.
NSEventModifierFlags Modifiers(unsigned state);

}  // namespace host
