#pragma once
// The key codes of the form language: a hot key is written as the key's
// virtual key code of the original platform (F2 113, Insert 45, "S" 83),
// plus 5000 for Shift, 3000 for Ctrl and 1000 for Alt.
class QKeyEvent;

namespace VirtualKeys {

// The virtual key code of a pressed key, 0 when it has none. Letters and
// digits count by their key, whatever the keyboard layout and Shift give
// as text (Shift+1 is 49, the Cyrillic "Ы" is "S", 83).
int code(const QKeyEvent *e);
// The code with the modifiers added, as "ГОРЯЧАЯ КЛАВИША." writes it.
int hotKeyCode(const QKeyEvent *e);

} // namespace VirtualKeys
