// The pen's SGR: the VGA colours as ANSI colours or as 24-bit ones, and each change of
// attribute sent as only the parts that differ or as a reset and every part, whichever
// is shorter.
#include "platform/linux/renderer_pen.h"

#include "platform/linux/renderer_piece.h"

namespace {

// VGA colour order (blue 1, red 4) against ANSI order (red 1, blue 4).
const int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const uint8_t VgaPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void AddColour(Piece& p, const TerminalView& view, int colour, bool background) {
  if (view.Colours == ColourForm::TrueColour) {
    Add(p, background ? "48;2" : "38;2");
    for (uint8_t part : VgaPalette[colour]) Add(p, ";"), AddNumber(p, part);
    return;
  }
  int base = background ? 40 : (colour & 8) ? 90 : 30;
  AddNumber(p, base + AnsiColour[colour & 7]);
}

int DigitCount(int n) { return n >= 100 ? 3 : n >= 10 ? 2 : 1; }

// The length of a colour's parameters, "31" or "38;2;170;0;0"; a background's is as long
// as the foreground of the same number.
int ColourLength(ColourForm form, int colour) {
  if (form != ColourForm::TrueColour) return 2;
  int length = 4;
  for (uint8_t part : VgaPalette[colour]) length += 1 + DigitCount(part);
  return length;
}

// One SGR from a pen to another: either only the parts that differ, or a reset and then
// every part (which turns blink off for one byte less than 25).
struct PenChange {
  bool Reset, Foreground, Background, Blink;
};

int PenChangeLength(ColourForm form, const PenChange& c, uint8_t to) {
  int parts = 0, length = 3;  // CSI and m
  auto part = [&](int size) { length += size + (parts++ > 0); };
  if (c.Reset) part(1);
  if (c.Foreground) part(ColourLength(form, to & 0x0F));
  if (c.Background) part(ColourLength(form, (to >> 4) & 7));
  if (c.Blink) part(to & 0x80 ? 1 : 2);
  return parts > 0 ? length : 0;
}

PenChange PlanPenChange(ColourForm form, bool known, uint8_t from, uint8_t to) {
  PenChange reset{true, true, true, bool(to & 0x80)};
  if (!known) return reset;
  uint8_t differs = from ^ to;
  PenChange parts{false, bool(differs & 0x0F), bool(differs & 0x70), bool(differs & 0x80)};
  return PenChangeLength(form, reset, to) < PenChangeLength(form, parts, to) ? reset : parts;
}

}  // namespace

PenChangeTable PenChanges[2];

void FillPenChanges(ColourForm form) {
  PenChangeTable& table = PenChanges[form == ColourForm::TrueColour];
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      auto change = PlanPenChange(form, true, uint8_t(a), uint8_t(b));
      table.Length[a][b] = static_cast<uint8_t>(PenChangeLength(form, change, uint8_t(b)));
    }
  table.Filled = true;
}

int PenCost(const TerminalView& view, bool known, uint8_t from, uint8_t to) {
  if (known) return KnownPenChangeLength(view.Colours, from, to);
  return PenChangeLength(view.Colours, PlanPenChange(view.Colours, false, from, to), to);
}

void SetPen(TerminalView& view, uint8_t attribute, OutputBuffer& out) {
  if (view.PenKnown && view.Pen == attribute) return;
  PenChange c = PlanPenChange(view.Colours, view.PenKnown, view.Pen, attribute);
  Piece p;
  bool first = true;
  auto separate = [&] {
    if (!first) Add(p, ";");
    first = false;
  };
  Add(p, "\x1b[");
  if (c.Reset) separate(), Add(p, "0");
  if (c.Foreground) separate(), AddColour(p, view, attribute & 0x0F, false);
  if (c.Background) separate(), AddColour(p, view, (attribute >> 4) & 7, true);
  if (c.Blink) separate(), Add(p, attribute & 0x80 ? "5" : "25");
  Add(p, "m");
  Append(out, p);
  view.Pen = attribute;
  view.PenKnown = true;
}
