// The colour-code writer: "!" and two characters change the attribute and are never
// shown themselves.
#include "console/console.h"
#include "console/effects.h"

static void ApplyColourCode(char first, char second) {
  if (first < '0' || first > '9' || second < '0' || second > '9') return;
  int number = (first - '0') * 10 + (second - '0');
  if (number <= 15)
    SetForeground(static_cast<uint8_t>(number));
  else if (number <= 23)
    SetBackground(static_cast<uint8_t>(number - 16));
}

void WriteCoded(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '!') {
      PutChar(text[i]);
      ++i;
      continue;
    }
    // A code cut short at the end of the text drops what is there of it.
    if (i + 2 < text.size()) ApplyColourCode(text[i + 1], text[i + 2]);
    i += 3;
  }
}
