// Keys pressed in the browser's page, as the PC keyboard reports them to the console: a
// table of browser keyboard events (KeyboardEvent.key and its modifiers) and the key
// the show gets, or that the browser keeps the event for itself.
#include <gtest/gtest.h>

#include <string>

#include "platform/browser/keys.h"

namespace {

// Shift, Ctrl, Alt, Meta, AltGr.
constexpr KeyModifiers None{false, false, false, false, false};
constexpr KeyModifiers Shift{true, false, false, false, false};
constexpr KeyModifiers Ctrl{false, true, false, false, false};
constexpr KeyModifiers CtrlShift{true, true, false, false, false};
constexpr KeyModifiers Alt{false, false, true, false, false};
constexpr KeyModifiers Meta{false, false, false, true, false};
constexpr KeyModifiers AltGr{false, true, true, false, true};

enum class Gives { Key, Nothing, Browser };

struct KeyCase {
  const char* Key;
  KeyModifiers Modifiers;
  Gives What;
  int Character;  // the key's low byte: its character, 0 for an extended key
  int ScanCode;   // the extended key's scan code
};

std::string Describe(const KeyCase& c) {
  const KeyModifiers& m = c.Modifiers;
  return std::string(m.Ctrl ? "Ctrl+" : "") + (m.Alt ? "Alt+" : "") + (m.Meta ? "Meta+" : "") +
         (m.AltGraph ? "AltGr+" : "") + (m.Shift ? "Shift+" : "") + c.Key;
}

const KeyCase Cases[] = {
    // Characters, and letters with accents as their code page 437 characters.
    {"a", None, Gives::Key, 'a', 0},
    {"A", Shift, Gives::Key, 'A', 0},
    {" ", None, Gives::Key, ' ', 0},
    {"~", Shift, Gives::Key, '~', 0},
    {"\xC3\xA9", None, Gives::Key, 130, 0},      // é
    {"\xC3\x9C", Shift, Gives::Key, 154, 0},     // Ü
    {"\xC2\xA3", Shift, Gives::Key, 156, 0},     // £
    {"\xC3\x9F", None, Gives::Key, 225, 0},      // ß
    {"\xE2\x82\xAC", None, Gives::Nothing, 0, 0},  // € has no code page 437 character
    {"\xF0\x9F\x98\x80", None, Gives::Nothing, 0, 0},  // an emoji: none either
    {"\xE2\x82\xAC", AltGr, Gives::Nothing, 0, 0},
    {"@", AltGr, Gives::Key, '@', 0},
    {"\xC3\xB8", Alt, Gives::Nothing, 0, 0},     // ø on a Mac's Option: none in the code page
    {"\xC3\xA5", Alt, Gives::Key, 134, 0},       // å on a Mac's Option
    // Enter, Backspace, Tab, Esc.
    {"Enter", None, Gives::Key, 13, 0},
    {"Enter", Shift, Gives::Key, 13, 0},
    {"Backspace", None, Gives::Key, 8, 0},
    {"Tab", None, Gives::Key, 9, 0},
    {"Tab", Shift, Gives::Key, 0, 15},
    {"Escape", None, Gives::Key, 27, 0},
    // The extended keys: 0, then the scan code.
    {"ArrowUp", None, Gives::Key, 0, 72},
    {"ArrowDown", None, Gives::Key, 0, 80},
    {"ArrowLeft", None, Gives::Key, 0, 75},
    {"ArrowRight", None, Gives::Key, 0, 77},
    {"ArrowDown", Shift, Gives::Key, 0, 80},
    {"Home", None, Gives::Key, 0, 71},
    {"End", None, Gives::Key, 0, 79},
    {"PageUp", None, Gives::Key, 0, 73},
    {"PageDown", None, Gives::Key, 0, 81},
    {"Insert", None, Gives::Key, 0, 82},
    {"Delete", None, Gives::Key, 0, 83},
    {"F1", None, Gives::Key, 0, 59},
    {"F2", None, Gives::Key, 0, 60},
    {"F3", None, Gives::Key, 0, 61},
    {"F4", None, Gives::Key, 0, 62},
    {"F6", None, Gives::Key, 0, 64},
    {"F7", None, Gives::Key, 0, 65},
    {"F8", None, Gives::Key, 0, 66},
    {"F9", None, Gives::Key, 0, 67},
    {"F10", None, Gives::Key, 0, 68},
    // Ctrl with a letter is its control code; Ctrl-C is a key like any other.
    {"c", Ctrl, Gives::Key, 3, 0},
    {"a", Ctrl, Gives::Key, 1, 0},
    {"z", Ctrl, Gives::Key, 26, 0},
    {"P", CtrlShift, Gives::Key, 16, 0},
    {"[", Ctrl, Gives::Key, 27, 0},
    {"Enter", Ctrl, Gives::Key, 10, 0},
    {"Backspace", Ctrl, Gives::Key, 127, 0},
    // The browser's own: reload, closing the tab, full screen, developer tools, paste,
    // zoom, tab switching, menus and history.
    {"F5", None, Gives::Browser, 0, 0},
    {"r", Ctrl, Gives::Browser, 0, 0},
    {"R", CtrlShift, Gives::Browser, 0, 0},
    {"w", Ctrl, Gives::Browser, 0, 0},
    {"F4", Ctrl, Gives::Browser, 0, 0},
    {"F4", Alt, Gives::Browser, 0, 0},
    {"t", Ctrl, Gives::Browser, 0, 0},
    {"n", Ctrl, Gives::Browser, 0, 0},
    {"F11", None, Gives::Browser, 0, 0},
    {"F12", None, Gives::Browser, 0, 0},
    {"I", CtrlShift, Gives::Browser, 0, 0},
    {"J", CtrlShift, Gives::Browser, 0, 0},
    {"C", CtrlShift, Gives::Browser, 0, 0},
    {"v", Ctrl, Gives::Browser, 0, 0},
    {"Insert", Shift, Gives::Browser, 0, 0},
    {"+", Ctrl, Gives::Browser, 0, 0},
    {"-", Ctrl, Gives::Browser, 0, 0},
    {"0", Ctrl, Gives::Browser, 0, 0},
    {"Tab", Ctrl, Gives::Browser, 0, 0},
    {"PageDown", Ctrl, Gives::Browser, 0, 0},
    {"ArrowLeft", Alt, Gives::Browser, 0, 0},
    {"f", Alt, Gives::Browser, 0, 0},
    {"c", Meta, Gives::Browser, 0, 0},
    {"F1", Shift, Gives::Browser, 0, 0},
    // What gives no PC key: modifiers alone, dead keys, an input method's keys.
    {"Shift", Shift, Gives::Browser, 0, 0},
    {"Control", Ctrl, Gives::Browser, 0, 0},
    {"CapsLock", None, Gives::Browser, 0, 0},
    {"Dead", None, Gives::Browser, 0, 0},
    {"Unidentified", None, Gives::Browser, 0, 0},
    {"Process", None, Gives::Browser, 0, 0},
    {"ContextMenu", None, Gives::Browser, 0, 0},
    {"", None, Gives::Browser, 0, 0},
    {"\xC3", None, Gives::Browser, 0, 0},  // a broken UTF-8 name
};

TEST(BrowserKeys, EachEventGivesThePcKeyOrStaysTheBrowsers) {
  for (const KeyCase& c : Cases) {
    PageKey key = KeyOfBrowserEvent(c.Key, c.Modifiers);
    SCOPED_TRACE(Describe(c));
    EXPECT_EQ(key.Taken, c.What != Gives::Browser);
    EXPECT_EQ(key.HasKey, c.What == Gives::Key);
    if (c.What == Gives::Key) {
      EXPECT_EQ(key.Key & 0xFF, c.Character);
      EXPECT_EQ(key.Key >> 8, c.ScanCode);
    }
  }
}

// A key name that is not valid UTF-8 names no character: the show takes nothing from it
// (C1 81 is not 'A'). Beside each invalid form, the valid character nearest to it, taken
// though it has no code page 437 byte.
struct Utf8Case {
  const char* Name;
  const char* Bytes;
  bool Valid;
};

const Utf8Case Utf8Cases[] = {
    {"overlong A", "\xC1\x81", false},
    {"overlong NUL", "\xC0\x80", false},
    {"U+0080", "\xC2\x80", true},
    {"overlong three bytes", "\xE0\x9F\xBF", false},
    {"U+0800", "\xE0\xA0\x80", true},
    {"overlong four bytes", "\xF0\x8F\xBF\xBF", false},
    {"U+10000", "\xF0\x90\x80\x80", true},
    {"surrogate D800", "\xED\xA0\x80", false},
    {"surrogate DFFF", "\xED\xBF\xBF", false},
    {"U+D7FF", "\xED\x9F\xBF", true},
    {"past U+10FFFF", "\xF4\x90\x80\x80", false},
    {"lead past F4", "\xF5\x80\x80\x80", false},
    {"U+10FFFF", "\xF4\x8F\xBF\xBF", true},
    {"stray continuation", "\x81", false},
    {"continuation after a character", "\xC3\xA9\x81", false},
    {"cut short", "\xE2\x82", false},
    {"impossible byte", "\xFF", false},
};

TEST(BrowserKeys, OnlyStrictUtf8NamesACharacter) {
  for (const Utf8Case& c : Utf8Cases) {
    PageKey key = KeyOfBrowserEvent(c.Bytes, None);
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(key.Taken, c.Valid);
    EXPECT_FALSE(key.HasKey);
  }
}

}  // namespace
