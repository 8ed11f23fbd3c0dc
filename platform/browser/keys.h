#pragma once
// Keys pressed in a web page, as the PC keyboard reports them. The page hands over each
// keyboard event as the browser names it (KeyboardEvent.key: "a", "é", "Enter",
// "ArrowUp", "F1", ...) with its modifiers; pasted and on-screen-keyboard text comes the
// same way, a character at a time. Keys the browser needs for itself (reload, closing
// the tab, full screen, developer tools, paste, zoom, tab switching, its menus and
// history) stay the browser's: the page leaves those events alone.
#include <string_view>

#include "platform/device.h"

struct KeyModifiers {
  bool Shift, Ctrl, Alt, Meta;
  bool AltGraph;  // the key was typed with AltGr (on some systems reported as Ctrl+Alt)
};

struct PageKey {
  bool Taken;   // the show takes the event; otherwise it is the browser's
  bool HasKey;  // the event gives a console key (a character without one gives none)
  KeyCode Key;
};

PageKey KeyOfBrowserEvent(std::string_view key, KeyModifiers modifiers);
