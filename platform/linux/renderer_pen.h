#pragma once
// The pen: the SGR that takes the terminal from one attribute to another, in 16 colours
// or in true colour, written the shorter of its two ways, and what a change costs.
#include <cstdint>

#include "platform/linux/renderer.h"

// The length of every change between two known pens, worked out once for each form: the
// frame's plan asks for it many thousand times.
struct PenChangeTable {
  bool Filled;
  uint8_t Length[256][256];
};

extern PenChangeTable PenChanges[2];

void FillPenChanges(ColourForm form);

inline int KnownPenChangeLength(ColourForm form, uint8_t from, uint8_t to) {
  PenChangeTable& table = PenChanges[form == ColourForm::TrueColour];
  if (!table.Filled) FillPenChanges(form);
  return table.Length[from][to];
}

// The bytes of the change from a pen, known or not, to another.
int PenCost(const TerminalView& view, bool known, uint8_t from, uint8_t to);

// The SGR to the attribute, unless the terminal's pen is it already; the view follows.
void SetPen(TerminalView& view, uint8_t attribute, OutputBuffer& out);
