// Browser keyboard events to PC keys: characters as their code page 437 bytes, the
// editing and navigation keys as the PC's extended keys (0 and the scan code), Ctrl with
// a letter as its control code. What the PC has no key for, and what the browser needs
// for itself, is left to the browser.
#include "platform/browser/keys.h"

#include <cstdint>
#include <iterator>

#include "platform/glyphs.h"
#include "platform/scan_codes.h"
#include "platform/utf8.h"

namespace {

constexpr PageKey BrowsersKey{false, false, 0};
constexpr PageKey NoKey{true, false, 0};
constexpr PageKey Key(KeyCode key) { return {true, true, key}; }

struct NamedKey {
  std::string_view Name;
  KeyCode Key;
};

// Keys that give the same PC key with or without Shift (Shift-Tab and Shift-Ins aside).
constexpr NamedKey EditingKeys[] = {
    {"Enter", PlainKey(13)}, {"Backspace", PlainKey(8)}, {"Tab", PlainKey(9)}, {"Escape", PlainKey(27)},
    {"ArrowUp", ExtendedKey(Scan::Up)}, {"ArrowDown", ExtendedKey(Scan::Down)},
    {"ArrowLeft", ExtendedKey(Scan::Left)}, {"ArrowRight", ExtendedKey(Scan::Right)},
    {"Home", ExtendedKey(Scan::Home)}, {"End", ExtendedKey(Scan::End)},
    {"PageUp", ExtendedKey(Scan::PgUp)}, {"PageDown", ExtendedKey(Scan::PgDn)},
    {"Insert", ExtendedKey(Scan::Ins)}, {"Delete", ExtendedKey(Scan::Del)},
};

// F5 reloads the page, F11 makes it full screen and F12 opens the developer tools:
// those stay the browser's.
constexpr NamedKey FunctionKeys[] = {
    {"F1", ExtendedKey(Scan::FunctionKey(1))}, {"F2", ExtendedKey(Scan::FunctionKey(2))},
    {"F3", ExtendedKey(Scan::FunctionKey(3))}, {"F4", ExtendedKey(Scan::FunctionKey(4))},
    {"F6", ExtendedKey(Scan::FunctionKey(6))}, {"F7", ExtendedKey(Scan::FunctionKey(7))},
    {"F8", ExtendedKey(Scan::FunctionKey(8))}, {"F9", ExtendedKey(Scan::FunctionKey(9))},
    {"F10", ExtendedKey(Scan::FunctionKey(10))},
};

const NamedKey* FindKey(std::string_view name, const NamedKey* first, const NamedKey* last) {
  for (const NamedKey* key = first; key != last; ++key)
    if (key->Name == name) return key;
  return nullptr;
}

// A typed character: printable ASCII as itself, others as their code page 437 byte,
// dropped where that code page has none (as the terminal drops them).
PageKey CharacterKey(int32_t point) {
  if (point >= 0x20 && point < 0x7F) return Key(PlainKey(static_cast<uint8_t>(point)));
  uint8_t byte = point >= 0x80 && point <= 0x10FFFF ? TypedCharacterByte(static_cast<uint32_t>(point)) : 0;
  return byte ? Key(PlainKey(byte)) : NoKey;
}

bool IsLetter(int32_t point) { return (point >= 'a' && point <= 'z') || (point >= 'A' && point <= 'Z'); }

// Ctrl with R (reload), W (close the tab), T and N (a new tab or window) and V (paste,
// which arrives as typed keys), and Ctrl+Shift with I, J and C (developer tools), Q
// (quit) and the reopening keys T, N and W, are the browser's.
bool BrowserKeepsCtrlLetter(char letter, bool shift) {
  char lower = static_cast<char>(letter | 0x20);
  if (lower == 'r' || lower == 'w' || lower == 't' || lower == 'n' || lower == 'v') return true;
  return shift && (lower == 'i' || lower == 'j' || lower == 'c' || lower == 'q');
}

// Ctrl with a letter is its control code (Ctrl-C is 3, a key like any other); Ctrl with
// [, \ and ] are Esc and the codes 28 and 29; Ctrl+Enter is line feed and Ctrl+Backspace
// 127, as on a PC. Every other Ctrl key is the browser's: tab switching, zoom, ...
PageKey CtrlKey(std::string_view key, bool shift) {
  int32_t point = SingleCodePoint(key);
  if (IsLetter(point))
    return BrowserKeepsCtrlLetter(static_cast<char>(point), shift) ? BrowsersKey
                                                                   : Key(PlainKey(static_cast<uint8_t>(point & 0x1F)));
  if (point == '[' || point == '\\' || point == ']') return Key(PlainKey(static_cast<uint8_t>(point & 0x1F)));
  if (key == "Enter") return Key(PlainKey(10));
  if (key == "Backspace") return Key(PlainKey(127));
  return BrowsersKey;
}

}  // namespace

PageKey KeyOfBrowserEvent(std::string_view key, KeyModifiers modifiers) {
  int32_t point = SingleCodePoint(key);
  // A character typed with AltGr, or on a Mac with Option, is that character.
  if (point >= 0x20 && (modifiers.AltGraph || (modifiers.Alt && !modifiers.Ctrl && point >= 0x80)))
    return modifiers.Meta ? BrowsersKey : CharacterKey(point);
  if (modifiers.Meta || modifiers.Alt) return BrowsersKey;  // the system's and the browser's menus
  if (modifiers.Ctrl) return CtrlKey(key, modifiers.Shift);
  if (point >= 0x20) return CharacterKey(point);
  if (key == "Tab" && modifiers.Shift) return Key(ExtendedKey(Scan::ShiftTab));
  if (key == "Insert" && modifiers.Shift) return BrowsersKey;  // paste, as Ctrl+V
  if (const NamedKey* named = FindKey(key, std::begin(EditingKeys), std::end(EditingKeys)))
    return Key(named->Key);
  if (const NamedKey* function = FindKey(key, std::begin(FunctionKeys), std::end(FunctionKeys)))
    return modifiers.Shift ? BrowsersKey : Key(function->Key);
  return BrowsersKey;  // Shift, CapsLock, Dead, Unidentified, F5, F11, F12, media keys, ...
}
