// Typed text and swept text: the two ways the call makes text look as if it arrived
// over a live line.
#include "console/console.h"
#include "console/effects.h"

void TypeText(std::string_view text, uint16_t pause) {
  for (char c : text) {
    PutText(std::string_view(&c, 1));
    Pause(pause);
  }
}

void SweepText(std::string_view text, uint8_t baseAttribute, uint8_t highlightAttribute,
               int column, int row, int8_t pause) {
  uint32_t stepPause = pause > 0 ? static_cast<uint32_t>(pause) : 0;
  for (size_t i = 0; i < text.size(); ++i) {
    SetAttribute(baseAttribute);
    MoveCursor(column, row);
    PutText(text);
    SetAttribute(highlightAttribute);
    MoveCursor(column + static_cast<int>(i), row);
    PutText(text.substr(i, 1));
    Pause(stepPause);
  }
  MoveCursor(column, row);
  SetAttribute(baseAttribute);
  PutText(text);
}
