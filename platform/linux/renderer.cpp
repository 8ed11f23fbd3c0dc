// Terminal update. Sequences used:
//   CSI y;x H   cursor position           CSI n A/B/C/D   cursor up/down/right/left
//   CR, LF, BS  cheap moves               CSI ... m       SGR colours (0 reset, 5/25 blink,
//   CSI 2 J     clear                                      30-37/90-97, 40-47, 38;2/48;2)
//   CSI ? 25 h/l  cursor shown/hidden     CSI n q / 3 q   the style found / underline cursor
//   CSI ? 2026 h/l  synchronized output   CSI ? 7 h/l     auto-wrap on/off
#include "platform/linux/renderer.h"

#include <cstring>

#include "platform/glyphs.h"

namespace {

// A short sequence built on the stack: a cursor move or an SGR.
struct Piece {
  char Bytes[96];
  int Length;
};

void Add(Piece& p, const char* text) {
  while (*text) p.Bytes[p.Length++] = *text++;
}

// Async-signal-safe: no library calls.
int FormatNumber(char* out, int n) {
  char digits[12];
  int count = 0;
  do digits[count++] = static_cast<char>('0' + n % 10), n /= 10;
  while (n > 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

void AddNumber(Piece& p, int n) { p.Length += FormatNumber(p.Bytes + p.Length, n); }

void AddCsi(Piece& p, int n, const char* final) {
  Add(p, "\x1b[");
  if (n != 1) AddNumber(p, n);
  Add(p, final);
}

void Append(OutputBuffer& out, const Piece& p) { AppendOutput(out, p.Bytes, p.Length); }
void Append(OutputBuffer& out, const char* text) { AppendOutput(out, text, std::strlen(text)); }

int CellIndex(int x, int y) { return (y - 1) * ScreenColumns + (x - 1); }

bool InsideTerminal(const TerminalView& view, int x, int y) {
  return x <= view.Columns && y <= view.Rows;
}

// ---- Glyphs ------------------------------------------------------------------------------

// ---- Colours -----------------------------------------------------------------------------

// VGA colour order (blue 1, red 4) against ANSI order (red 1, blue 4).
const int AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

const uint8_t VgaPalette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

void AddParameter(Piece& p, bool& first) {
  if (!first) Add(p, ";");
  first = false;
}

void AddColour(Piece& p, const TerminalView& view, int colour, bool background) {
  if (view.Colours == ColourForm::TrueColour) {
    Add(p, background ? "48;2" : "38;2");
    for (uint8_t part : VgaPalette[colour]) Add(p, ";"), AddNumber(p, part);
    return;
  }
  int base = background ? 40 : (colour & 8) ? 90 : 30;
  AddNumber(p, base + AnsiColour[colour & 7]);
}

// Only the parts of the SGR state that differ are sent.
void SetPen(TerminalView& view, uint8_t attribute, OutputBuffer& out) {
  if (view.PenKnown && view.Pen == attribute) return;
  int foreground = attribute & 0x0F, background = (attribute >> 4) & 7;
  bool blink = attribute & 0x80, first = true;
  bool known = view.PenKnown;
  Piece p{};
  Add(p, "\x1b[");
  if (!known) AddParameter(p, first), Add(p, "0");
  if (!known || (view.Pen & 0x0F) != foreground)
    AddParameter(p, first), AddColour(p, view, foreground, false);
  if (!known || ((view.Pen >> 4) & 7) != background)
    AddParameter(p, first), AddColour(p, view, background, true);
  if (known ? bool(view.Pen & 0x80) != blink : blink)
    AddParameter(p, first), Add(p, blink ? "5" : "25");
  Add(p, "m");
  Append(out, p);
  view.Pen = attribute;
  view.PenKnown = true;
}

// ---- Cursor moves --------------------------------------------------------------------------

void AddAbsoluteMove(Piece& p, int x, int y) {
  Add(p, "\x1b[");
  if (y != 1 || x != 1) AddNumber(p, y);
  if (x != 1) Add(p, ";"), AddNumber(p, x);
  Add(p, "H");
}

void AddVerticalMove(Piece& p, int fromY, int toY) {
  int down = toY - fromY;
  if (down < 0) return AddCsi(p, -down, "A");
  // Every move ends inside the terminal, so none of these line feeds leaves from its
  // last row, where one would scroll it and push its top into the scrollback.
  if (down <= 3) {
    while (down-- > 0) Add(p, "\n");
    return;
  }
  AddCsi(p, down, "B");
}

// Writing the cells between again moves the cursor too, and is shorter than a move
// for a gap of a cell or two; only cells known to be there in the current pen qualify.
bool AddCellsAgain(Piece& p, const TerminalView& view, int fromX, int toX, int y) {
  if (!view.PenKnown || toX - fromX > 8) return false;
  for (int x = fromX; x < toX; ++x) {
    const ViewCell& cell = view.Cells[CellIndex(x, y)];
    if (!cell.Known || cell.Attribute != view.Pen) return false;
    p.Length += GlyphBytes(view, cell.Character, p.Bytes + p.Length);
  }
  return true;
}

void AddHorizontalMove(Piece& p, const TerminalView& view, int fromX, int toX, int y) {
  if (toX == fromX) return;
  if (toX < fromX) {
    if (fromX - toX <= 3)
      for (int x = fromX; x > toX; --x) Add(p, "\b");
    else
      AddCsi(p, fromX - toX, "D");
    return;
  }
  Piece again{};
  Piece step{};
  AddCsi(step, toX - fromX, "C");
  bool useAgain = AddCellsAgain(again, view, fromX, toX, y) && again.Length < step.Length;
  const Piece& best = useAgain ? again : step;
  std::memcpy(p.Bytes + p.Length, best.Bytes, best.Length);
  p.Length += best.Length;
}

void Keep(Piece& best, const Piece& candidate) {
  if (candidate.Length < best.Length) best = candidate;
}

// The cheapest way there: relative steps, a carriage return and steps, or, as a last
// resort (and always when the terminal cursor is unknown), an absolute position.
void MoveTo(TerminalView& view, int x, int y, OutputBuffer& out) {
  if (view.CursorKnown && view.CursorX == x && view.CursorY == y) return;
  Piece best{};
  AddAbsoluteMove(best, x, y);
  if (view.CursorKnown) {
    Piece relative{};
    AddVerticalMove(relative, view.CursorY, y);
    Piece fromLeft = relative;
    AddHorizontalMove(relative, view, view.CursorX, x, y);
    Keep(best, relative);
    Add(fromLeft, "\r");
    AddHorizontalMove(fromLeft, view, 1, x, y);
    Keep(best, fromLeft);
  }
  Append(out, best);
  view.CursorKnown = true;
  view.CursorX = x;
  view.CursorY = y;
}

void DrawCell(TerminalView& view, int x, int y, uint8_t character, uint8_t attribute,
              OutputBuffer& out) {
  MoveTo(view, x, y, out);
  SetPen(view, attribute, out);
  char glyph[4];
  AppendOutput(out, glyph, GlyphBytes(view, character, glyph));
  view.Cells[CellIndex(x, y)] = ViewCell{character, attribute, true};
  // Where the cursor stands after the terminal's last column is not relied on (a
  // terminal that ignores auto-wrap off holds a pending wrap there, or has wrapped):
  // the next move is an absolute one.
  if (x < view.Columns)
    view.CursorX = x + 1;
  else
    view.CursorKnown = false;
}

void DrawChangedCells(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x) {
      const ViewCell& shown = view.Cells[CellIndex(x, y)];
      uint8_t character = screen.Cells[CellOffset(x, y)];
      uint8_t attribute = screen.Cells[CellOffset(x, y) + 1];
      if (shown.Known && shown.Character == character && shown.Attribute == attribute) continue;
      if (!InsideTerminal(view, x, y)) continue;
      DrawCell(view, x, y, character, attribute, out);
    }
}

void SetVisibility(TerminalView& view, bool visible, OutputBuffer& out) {
  if (view.VisibilityKnown && view.CursorVisible == visible) return;
  Append(out, visible ? "\x1b[?25h" : "\x1b[?25l");
  view.VisibilityKnown = true;
  view.CursorVisible = visible;
}

// Async-signal-safe: CSI style SP q.
int FormatCursorStyle(char* out, int style) {
  int length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += FormatNumber(out + length, style);
  out[length++] = ' ';
  out[length++] = 'q';
  return length;
}

void AppendCursorStyle(OutputBuffer& out, int style) {
  char bytes[16];
  AppendOutput(out, bytes, static_cast<size_t>(FormatCursorStyle(bytes, style)));
}

void SetShape(TerminalView& view, CursorShape shape, OutputBuffer& out) {
  if (view.ShapeKnown && view.Shape == shape) return;
  // The PC's cursor blinks: blinking underline.
  AppendCursorStyle(out, shape == CursorShape::Underline ? 3 : view.DefaultCursorStyle);
  view.ShapeKnown = true;
  view.Shape = shape;
}

void ShowCursorState(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  bool shown = screen.Cursor != CursorShape::Hidden;
  if (!shown || !InsideTerminal(view, screen.CursorX, screen.CursorY))
    return SetVisibility(view, false, out);
  MoveTo(view, screen.CursorX, screen.CursorY, out);
  SetShape(view, screen.Cursor, out);
  SetVisibility(view, true, out);
}

}  // namespace

int GlyphBytes(const TerminalView& view, uint8_t character, char* out) {
  if (!view.RawBytes) return EncodeGlyph(character, out);
  out[0] = RawCellByte(character);
  return 1;
}

void AppendOutput(OutputBuffer& out, const char* bytes, size_t length) {
  if (length > OutputCapacity - out.Length) length = OutputCapacity - out.Length;
  std::memcpy(out.Bytes + out.Length, bytes, length);
  out.Length += length;
}

void ForgetView(TerminalView& view) {
  for (ViewCell& cell : view.Cells) cell.Known = false;
  view.CursorKnown = false;
  view.PenKnown = false;
  view.VisibilityKnown = false;
  view.ShapeKnown = false;
}

void RenderScreen(TerminalView& view, const ScreenState& screen, Refresh kind, OutputBuffer& out) {
  if (!view.Started) return RenderRepaint(view, screen, out);
  if (kind == Refresh::WholeScreen) Append(out, "\x1b[?2026h");
  DrawChangedCells(view, screen, out);
  ShowCursorState(view, screen, out);
  if (kind == Refresh::WholeScreen) Append(out, "\x1b[?2026l");
}

void RenderRepaint(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  ForgetView(view);
  view.Started = true;
  Append(out, AutoWrapOff);
  Append(out, "\x1b[?2026h\x1b[0m\x1b[2J");
  DrawChangedCells(view, screen, out);
  ShowCursorState(view, screen, out);
  Append(out, "\x1b[?2026l");
}

void RenderRestoredMode(TerminalView& view, uint8_t blankAttribute, OutputBuffer& out) {
  Append(out, "\x1b[0m\x1b[2J\x1b[H");
  AppendCursorStyle(out, view.DefaultCursorStyle);
  Append(out, "\x1b[?25h");
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x)
      view.Cells[CellIndex(x, y)] = ViewCell{' ', blankAttribute, InsideTerminal(view, x, y)};
  view.CursorKnown = true;
  view.CursorX = view.CursorY = 1;
  view.PenKnown = false;
  view.VisibilityKnown = view.CursorVisible = true;
  view.ShapeKnown = true;
  view.Shape = CursorShape::Default;
}

int FormatRestore(char* out, int cursorX, int cursorY, int cursorStyle) {
  int length = 0;
  auto add = [&](const char* text) {
    while (*text) out[length++] = *text++;
  };
  add("\x1b[0m\x1b[?2026l\x1b[?7h");
  bool shown = cursorX >= 1 && cursorY >= 1;
  if (shown) length += FormatCursorStyle(out + length, cursorStyle);
  add("\x1b[?25h");
  if (!shown) return length;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += FormatNumber(out + length, cursorY);
  out[length++] = ';';
  length += FormatNumber(out + length, cursorX);
  out[length++] = 'H';
  return length;
}
