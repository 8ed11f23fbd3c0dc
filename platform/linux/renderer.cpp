// Terminal update. Sequences used, all of them ones every common terminal takes:
//   CSI y;x H   cursor position           CSI n A/B/C/D   cursor up/down/right/left
//   CSI x G     cursor to column x        CSI y d         cursor to row y
//   CR, LF, BS  cheap moves               CSI ... m       SGR colours (0 reset, 5/25 blink,
//   CSI 2 J     clear                                      30-37/90-97, 40-47, 38;2/48;2)
//   CSI ? 25 h/l  cursor shown/hidden     CSI n q / 3 q   the style found / underline cursor
//   CSI ? 2026 h/l  synchronized output   CSI ? 7 h/l     auto-wrap on/off
// Never an erase in a colour (a terminal without bce erases in its own) nor REP (which
// several terminals lack).
#include "platform/linux/renderer.h"

#include <cstring>

#include "platform/glyphs.h"
#include "platform/linux/escape_sequences.h"

namespace {

// A short sequence built on the stack: a cursor move or an SGR. Only its length starts
// out set: many are built and thrown away while moves are compared.
struct Piece {
  char Bytes[96];
  int Length = 0;
};

void Add(Piece& p, const char* text) {
  while (*text) p.Bytes[p.Length++] = *text++;
}

void AddNumber(Piece& p, int n) { p.Length += FormatNumber(p.Bytes + p.Length, n); }

// CSI n final, with n left out where it is 1, the default.
void AddCsi(Piece& p, int n, const char* final) {
  Add(p, "\x1b[");
  if (n != 1) AddNumber(p, n);
  Add(p, final);
}

void Keep(Piece& best, const Piece& candidate) {
  if (candidate.Length < best.Length) best = candidate;
}

void Append(OutputBuffer& out, const Piece& p) { AppendOutput(out, p.Bytes, p.Length); }
void Append(OutputBuffer& out, const char* text) { AppendOutput(out, text, std::strlen(text)); }

int CellIndex(int x, int y) { return (y - 1) * ScreenColumns + (x - 1); }

bool InsideTerminal(const TerminalView& view, int x, int y) {
  return x <= view.Columns && y <= view.Rows;
}

// ---- What a person sees ------------------------------------------------------------------

bool IsBlank(uint8_t character) { return character == ' ' || character == 0 || character == 255; }

// The attribute bits a blank shows: its background and blink.
constexpr uint8_t BlankBits = 0xF0;

// The row whose cells are kept exact, for the cursor's colour; 0 while none is shown.
int ExactRow(const TerminalView& view, const ScreenState& screen) {
  if (screen.Cursor == CursorShape::Hidden) return 0;
  return InsideTerminal(view, screen.CursorX, screen.CursorY) ? screen.CursorY : 0;
}

bool LooksRight(const ViewCell& shown, uint8_t character, uint8_t attribute, bool exact) {
  if (!shown.Known) return false;
  if (shown.Character == character && shown.Attribute == attribute) return true;
  return !exact && IsBlank(shown.Character) && IsBlank(character) &&
         ((shown.Attribute ^ attribute) & BlankBits) == 0;
}

// ---- Colours -----------------------------------------------------------------------------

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

// The length of every change between two known pens, worked out once for each form: the
// frame's plan asks for it many thousand times.
struct PenChangeTable {
  bool Filled;
  uint8_t Length[256][256];
};

PenChangeTable PenChanges[2];

int KnownPenChangeLength(ColourForm form, uint8_t from, uint8_t to) {
  PenChangeTable& table = PenChanges[form == ColourForm::TrueColour];
  if (!table.Filled) {
    for (int a = 0; a < 256; ++a)
      for (int b = 0; b < 256; ++b) {
        auto change = PlanPenChange(form, true, uint8_t(a), uint8_t(b));
        table.Length[a][b] = static_cast<uint8_t>(PenChangeLength(form, change, uint8_t(b)));
      }
    table.Filled = true;
  }
  return table.Length[from][to];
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

// ---- Sending cells again -----------------------------------------------------------------

// Writing the cells between again moves the cursor too, and is shorter than a move for a
// gap of a cell or two. Only cells that look right qualify, and only in a pen that keeps
// them looking right: a blank's background and blink, any other cell's whole attribute.
struct Resend {
  bool Possible;
  int Length;
  uint8_t Mask, Value;  // the pens that qualify: (pen & Mask) == Value
};

bool Qualifies(const Resend& resend, bool known, uint8_t pen) {
  return resend.Possible && known && (pen & resend.Mask) == resend.Value;
}

constexpr int LongestResend = 8;

// A blank off the cursor's row goes again as a space, whatever blank it was.
uint8_t ResentCharacter(uint8_t character, bool exact) {
  return !exact && IsBlank(character) ? ' ' : character;
}

Resend PlanResend(const TerminalView& view, const ScreenState& screen, int exactRow, int fromX,
                  int toX, int y) {
  Resend r{toX - fromX <= LongestResend, 0, 0, 0};
  for (int x = fromX; x < toX && r.Possible; ++x) {
    uint8_t character = screen.Cells[CellOffset(x, y)];
    uint8_t attribute = screen.Cells[CellOffset(x, y) + 1];
    bool exact = y == exactRow;
    uint8_t mask = !exact && IsBlank(character) ? BlankBits : 0xFF;
    char glyph[4];
    r.Possible = LooksRight(view.Cells[CellIndex(x, y)], character, attribute, exact) &&
                 ((r.Value ^ attribute) & r.Mask & mask) == 0;
    r.Mask |= mask;
    r.Value = static_cast<uint8_t>((r.Value & ~mask) | (attribute & mask));
    r.Length += GlyphBytes(view, ResentCharacter(character, exact), glyph);
  }
  return r;
}

// Sends the cells again in the pen in force; PlanResend said they qualify.
void AddResend(Piece& p, TerminalView& view, const ScreenState& screen, int exactRow, int fromX,
               int toX, int y) {
  for (int x = fromX; x < toX; ++x) {
    uint8_t character = ResentCharacter(screen.Cells[CellOffset(x, y)], y == exactRow);
    p.Length += GlyphBytes(view, character, p.Bytes + p.Length);
    view.Cells[CellIndex(x, y)] = ViewCell{character, view.Pen, true};
  }
}

// ---- Cursor moves --------------------------------------------------------------------------

void AddAbsoluteMove(Piece& p, int x, int y) {
  Add(p, "\x1b[");
  if (y != 1 || x != 1) AddNumber(p, y);
  if (x != 1) Add(p, ";"), AddNumber(p, x);
  Add(p, "H");
}

// To another row, the column kept: line feeds, CUD, CUU or VPA, the shortest.
void AddVerticalMove(Piece& p, int fromY, int toY) {
  if (toY == fromY) return;
  Piece best, absolute;
  if (toY > fromY) {
    AddCsi(best, toY - fromY, "B");
    // Every move ends inside the terminal, so none of these line feeds leaves from its
    // last row, where one would scroll it and push its top into the scrollback.
    Piece feeds;
    for (int y = fromY; y < toY && feeds.Length < best.Length; ++y) Add(feeds, "\n");
    Keep(best, feeds);
  } else {
    AddCsi(best, fromY - toY, "A");
  }
  AddCsi(absolute, toY, "d");
  Keep(best, absolute);
  std::memcpy(p.Bytes + p.Length, best.Bytes, best.Length);
  p.Length += best.Length;
}

// Along the row to column x, without sending cells: steps from the column where the
// cursor is (when that is known), CHA, or a carriage return and steps; the shortest.
void AddHorizontalMove(Piece& p, const TerminalCursor& from, int x) {
  if (from.ColumnKnown && from.X == x) return;
  Piece best, fromLeft;
  AddCsi(best, x, "G");
  Add(fromLeft, "\r");
  if (x > 1) AddCsi(fromLeft, x - 1, "C");
  Keep(best, fromLeft);
  if (from.ColumnKnown) {
    Piece steps;
    if (x > from.X) AddCsi(steps, x - from.X, "C");
    else if (from.X - x <= 3) for (int column = from.X; column > x; --column) Add(steps, "\b");
    else AddCsi(steps, from.X - x, "D");
    Keep(best, steps);
  }
  std::memcpy(p.Bytes + p.Length, best.Bytes, best.Length);
  p.Length += best.Length;
}

// The cheapest move that sends no cell: a vertical then a horizontal one, or an absolute
// position (the only one while the cursor's row is not known).
void AddPlainMove(Piece& p, const TerminalCursor& from, int x, int y) {
  if (from.ColumnKnown && from.X == x && from.Y == y) return;
  Piece best;
  AddAbsoluteMove(best, x, y);
  if (from.RowKnown) {
    Piece relative;
    AddVerticalMove(relative, from.Y, y);
    AddHorizontalMove(relative, from, x);
    Keep(best, relative);
  }
  std::memcpy(p.Bytes + p.Length, best.Bytes, best.Length);
  p.Length += best.Length;
}

int PlainMoveLength(const TerminalCursor& from, int x, int y) {
  Piece p;
  AddPlainMove(p, from, x, y);
  return p.Length;
}

int VerticalMoveLength(int fromY, int toY) {
  Piece p;
  AddVerticalMove(p, fromY, toY);
  return p.Length;
}

// The two moves that send cells: onwards from the cursor's column along the target row,
// and from that row's first column after a carriage return.
struct ResendMoves {
  Resend Onwards, FromLeft;
};

ResendMoves PlanResendMoves(const TerminalView& view, const ScreenState& screen, int exactRow,
                            const TerminalCursor& from, int x, int y, bool rowUntouched) {
  ResendMoves moves{};
  if (!from.RowKnown) return moves;
  int vertical = VerticalMoveLength(from.Y, y);
  if (from.ColumnKnown && from.X < x) {
    moves.Onwards = PlanResend(view, screen, exactRow, from.X, x, y);
    moves.Onwards.Length += vertical;
  }
  // From the left only over cells this frame has not drawn yet: the plan takes them as
  // the view had them.
  if (x > 1 && rowUntouched) {
    moves.FromLeft = PlanResend(view, screen, exactRow, 1, x, y);
    moves.FromLeft.Length += vertical + 1;
  }
  return moves;
}

void AddResendMove(Piece& p, TerminalView& view, const ScreenState& screen, int exactRow,
                   const TerminalCursor& from, bool fromLeft, int x, int y) {
  AddVerticalMove(p, from.Y, y);
  if (fromLeft) Add(p, "\r");
  AddResend(p, view, screen, exactRow, fromLeft ? 1 : from.X, x, y);
}

// ---- Placing the cursor --------------------------------------------------------------------

void PlaceCursor(TerminalView& view, int x, int y) {
  view.Cursor = TerminalCursor{true, true, x, y};
}

// After a cell in the terminal's last column only the row is relied on: auto-wrap off
// keeps the cursor in that column, but a terminal may hold it just past the end, as when
// a wrap is pending, so the next move must not start from the column.
void CursorAfterCell(TerminalView& view, int x, int y) {
  if (x < view.Columns) return PlaceCursor(view, x + 1, y);
  view.Cursor = TerminalCursor{true, false, x, y};
}

// The cheapest way there, in the pen in force, and the view follows.
void MoveTo(TerminalView& view, const ScreenState& screen, int x, int y, OutputBuffer& out) {
  const TerminalCursor from = view.Cursor;
  if (from.ColumnKnown && from.X == x && from.Y == y) return;
  int exactRow = ExactRow(view, screen);
  ResendMoves resends = PlanResendMoves(view, screen, exactRow, from, x, y, true);
  int plain = PlainMoveLength(from, x, y);
  Piece p;
  bool onwards = Qualifies(resends.Onwards, view.PenKnown, view.Pen) && resends.Onwards.Length < plain;
  bool fromLeft = Qualifies(resends.FromLeft, view.PenKnown, view.Pen) &&
                  resends.FromLeft.Length < (onwards ? resends.Onwards.Length : plain);
  if (fromLeft || onwards) AddResendMove(p, view, screen, exactRow, from, fromLeft, x, y);
  else AddPlainMove(p, from, x, y);
  Append(out, p);
  PlaceCursor(view, x, y);
}

// ---- The frame's plan ------------------------------------------------------------------------
//
// The cells to draw go in screen order. What is left to choose is the pen for each blank
// (any foreground will do) and, with it, whether the gaps between cells are crossed by
// sending cells again (which needs a pen that keeps them right) or by a move. The plan
// finds the fewest bytes over the whole frame: for each cell and each pen it may be drawn
// in, the cheapest way to have drawn everything up to it in that pen.
//
// A blank needs no foreground of its own: one that nothing around it asks for only ever
// costs a change, so each blank is planned in its own attribute and the few pens that
// its neighbours make worth having.

struct PlannedCell {
  uint8_t X, Y, Character, Attribute;
  bool AnyForeground;  // a blank off the cursor's row
  int GlyphLength;
  TerminalCursor From;  // where the cursor stands before the move to it
  bool RowUntouched;    // no cell of its row drawn before it in this frame
  int PlainMove;
  ResendMoves Resends;
  int PenCount;
  uint8_t Pens[16];  // the first is the cell's own attribute, so that a tie keeps it
};

constexpr int Unreached = 1 << 30;

struct FramePlan {
  int Count;
  PlannedCell Cells[ScreenColumns * ScreenRows];
  int Cost[ScreenColumns * ScreenRows][16];  // bytes up to and with the cell, in each pen
  uint8_t Before[ScreenColumns * ScreenRows][16];  // the pen of the cell before
};

FramePlan Plan;

void CollectCells(const TerminalView& view, const ScreenState& screen) {
  int exactRow = ExactRow(view, screen);
  TerminalCursor cursor = view.Cursor;
  int lastRow = 0;
  Plan.Count = 0;
  int columns = view.Columns < ScreenColumns ? view.Columns : ScreenColumns;
  int rows = view.Rows < ScreenRows ? view.Rows : ScreenRows;
  for (int y = 1; y <= rows; ++y)
    for (int x = 1; x <= columns; ++x) {
      uint8_t character = screen.Cells[CellOffset(x, y)];
      uint8_t attribute = screen.Cells[CellOffset(x, y) + 1];
      bool exact = y == exactRow;
      if (LooksRight(view.Cells[CellIndex(x, y)], character, attribute, exact)) continue;
      PlannedCell& cell = Plan.Cells[Plan.Count++];
      char glyph[4];
      cell = PlannedCell{uint8_t(x), uint8_t(y), character, attribute,
                         !exact && IsBlank(character), GlyphBytes(view, character, glyph),
                         cursor, lastRow != y, 0, {}, 1, {attribute}};
      cell.PlainMove = PlainMoveLength(cursor, x, y);
      cell.Resends = PlanResendMoves(view, screen, exactRow, cursor, x, y, cell.RowUntouched);
      TerminalCursor after{true, x < view.Columns, x < view.Columns ? x + 1 : x, y};
      cursor = after;
      lastRow = y;
    }
}

unsigned ForegroundBit(uint8_t attribute) { return 1u << (attribute & 0x0F); }

// The foregrounds that resends into the cell need, one bit each.
unsigned ResendForegrounds(const PlannedCell& cell) {
  unsigned asked = 0;
  for (const Resend* r : {&cell.Resends.Onwards, &cell.Resends.FromLeft})
    if (r->Possible && (r->Mask & 0x0F)) asked |= ForegroundBit(r->Value);
  return asked;
}

// The pens a run of free blanks may be drawn in: its own attributes, and those with the
// foregrounds the cells around it ask for: the pen before it (or, with none known, the
// colour that takes fewest bytes), the cell after it, and every resend into them. Any
// other foreground could be swapped for the one before it and cost no more.
void ListPensOfRun(const TerminalView& view, int start, int end) {
  unsigned asked = start > 0 ? ForegroundBit(Plan.Cells[start - 1].Attribute)
                             : ForegroundBit(view.PenKnown ? view.Pen : 0);
  for (int i = start; i < end; ++i) asked |= ResendForegrounds(Plan.Cells[i]);
  if (end < Plan.Count) asked |= ForegroundBit(Plan.Cells[end].Attribute) | ResendForegrounds(Plan.Cells[end]);
  for (int i = start; i < end; ++i) {
    PlannedCell& cell = Plan.Cells[i];
    for (int foreground = 0; foreground < 16; ++foreground)
      if ((asked >> foreground & 1) && foreground != (cell.Attribute & 0x0F))
        cell.Pens[cell.PenCount++] = static_cast<uint8_t>((cell.Attribute & 0xF0) | foreground);
  }
}

void ListPens(const TerminalView& view) {
  for (int start = 0; start < Plan.Count;) {
    int end = start;
    while (end < Plan.Count && Plan.Cells[end].AnyForeground) ++end;
    if (end > start) ListPensOfRun(view, start, end);
    start = end + 1;
  }
}

// The move to a cell in pen `to`, after the cell before in pen `from` (known or not):
// 0 a plain move, 1 cells sent again onwards, 2 from the left; the resend may go in
// either pen, before or after the change between them.
int QualifyingResends(const PlannedCell& cell, bool known, uint8_t pen) {
  return Qualifies(cell.Resends.Onwards, known, pen) | Qualifies(cell.Resends.FromLeft, known, pen) << 1;
}

int ChooseMove(const PlannedCell& cell, int qualifying, int& length) {
  int choice = 0;
  length = cell.PlainMove;
  if ((qualifying & 1) && cell.Resends.Onwards.Length < length)
    length = cell.Resends.Onwards.Length, choice = 1;
  if ((qualifying & 2) && cell.Resends.FromLeft.Length < length)
    length = cell.Resends.FromLeft.Length, choice = 2;
  return choice;
}

// For the cell's every pen, the cheapest way from each pen of the cell before.
void StepFrom(const TerminalView& view, int i) {
  const PlannedCell& cell = Plan.Cells[i];
  int moves[4];
  for (int qualifying = 0; qualifying < 4; ++qualifying) ChooseMove(cell, qualifying, moves[qualifying]);
  for (int pen = 0; pen < cell.PenCount; ++pen) {
    uint8_t to = cell.Pens[pen];
    int toResends = QualifyingResends(cell, true, to);
    if (i == 0) {
      int resends = toResends | QualifyingResends(cell, view.PenKnown, view.Pen);
      Plan.Cost[0][pen] = moves[resends] + PenCost(view, view.PenKnown, view.Pen, to) + cell.GlyphLength;
      Plan.Before[0][pen] = 0;
      continue;
    }
    const PlannedCell& previous = Plan.Cells[i - 1];
    int best = Unreached, before = 0;
    for (int from = 0; from < previous.PenCount; ++from) {
      uint8_t pen0 = previous.Pens[from];
      int cost = Plan.Cost[i - 1][from] + moves[toResends | QualifyingResends(cell, true, pen0)] +
                 KnownPenChangeLength(view.Colours, pen0, to);
      if (cost < best) best = cost, before = from;
    }
    Plan.Cost[i][pen] = best + cell.GlyphLength;
    Plan.Before[i][pen] = static_cast<uint8_t>(before);
  }
}

void FindCheapestPens(const TerminalView& view) {
  for (int i = 0; i < Plan.Count; ++i) StepFrom(view, i);
}

// The pens of the cheapest plan, found backwards from its last cell, in place of the
// cells' attributes.
void TakeCheapestPens() {
  if (Plan.Count == 0) return;
  int last = Plan.Count - 1, pen = 0;
  for (int p = 1; p < Plan.Cells[last].PenCount; ++p)
    if (Plan.Cost[last][p] < Plan.Cost[last][pen]) pen = p;
  for (int i = last; i >= 0; --i) {
    PlannedCell& cell = Plan.Cells[i];
    int before = Plan.Before[i][pen];
    cell.Attribute = cell.Pens[pen];
    pen = before;
  }
}

void DrawPlannedCell(TerminalView& view, const ScreenState& screen, const PlannedCell& cell,
                     OutputBuffer& out) {
  int length = 0;
  int move = ChooseMove(cell,
                        QualifyingResends(cell, view.PenKnown, view.Pen) |
                            QualifyingResends(cell, true, cell.Attribute),
                        length);
  const Resend& resend = move == 1 ? cell.Resends.Onwards : cell.Resends.FromLeft;
  // A resend that needs the new pen goes after the change.
  bool penFirst = move != 0 && !Qualifies(resend, view.PenKnown, view.Pen);
  if (penFirst) SetPen(view, cell.Attribute, out);
  Piece p;
  if (move == 0) AddPlainMove(p, view.Cursor, cell.X, cell.Y);
  else AddResendMove(p, view, screen, ExactRow(view, screen), view.Cursor, move == 2, cell.X, cell.Y);
  Append(out, p);
  SetPen(view, cell.Attribute, out);
  char glyph[4];
  AppendOutput(out, glyph, GlyphBytes(view, cell.Character, glyph));
  view.Cells[CellIndex(cell.X, cell.Y)] = ViewCell{cell.Character, cell.Attribute, true};
  CursorAfterCell(view, cell.X, cell.Y);
}

void DrawChangedCells(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  CollectCells(view, screen);
  ListPens(view);
  FindCheapestPens(view);
  TakeCheapestPens();
  for (int i = 0; i < Plan.Count; ++i) DrawPlannedCell(view, screen, Plan.Cells[i], out);
}

// ---- The cursor ------------------------------------------------------------------------------

void SetVisibility(TerminalView& view, bool visible, OutputBuffer& out) {
  if (view.VisibilityKnown && view.CursorVisible == visible) return;
  Append(out, visible ? "\x1b[?25h" : "\x1b[?25l");
  view.VisibilityKnown = true;
  view.CursorVisible = visible;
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
  MoveTo(view, screen, screen.CursorX, screen.CursorY, out);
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
  view.Cursor = TerminalCursor{};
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
  PlaceCursor(view, 1, 1);
  view.PenKnown = false;
  view.VisibilityKnown = view.CursorVisible = true;
  view.ShapeKnown = true;
  view.Shape = CursorShape::Default;
}
