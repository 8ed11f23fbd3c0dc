// The frame's plan: which cells to draw, the pens each may be drawn in, the cheapest
// pens and moves over the whole frame, and the cells drawn by that plan.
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
#include "platform/linux/renderer_plan.h"

#include "platform/linux/renderer_cursor_moves.h"
#include "platform/linux/renderer_move_choice.h"
#include "platform/linux/renderer_pen.h"
#include "platform/linux/renderer_piece.h"
#include "platform/linux/renderer_view.h"

namespace {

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

// Into a cell drawn in pen `to` after the cell before in pen `from` (known or not), a
// resend may go in either pen: before or after the change between them.
QualifyingResends QualifyingBetweenPens(const PlannedCell& cell, bool fromKnown, uint8_t from, uint8_t to) {
  return EitherPen(QualifyingIn(cell.Resends, fromKnown, from), QualifyingIn(cell.Resends, true, to));
}

// The length of the cheapest move for each set of qualifying resends: one cell's moves
// are weighed for every pair of pens, so they are found once.
struct MoveLengths {
  int Length[2][2];  // [onwards qualifies][from the left qualifies]
};

MoveLengths MoveLengthsOf(const PlannedCell& cell) {
  MoveLengths lengths;
  for (bool onwards : {false, true})
    for (bool fromLeft : {false, true})
      lengths.Length[onwards][fromLeft] = ChooseMove(cell.Resends, cell.PlainMove, {onwards, fromLeft}).Length;
  return lengths;
}

int MoveLengthBetweenPens(const MoveLengths& lengths, const PlannedCell& cell, bool fromKnown,
                          uint8_t from, uint8_t to) {
  QualifyingResends qualifying = QualifyingBetweenPens(cell, fromKnown, from, to);
  return lengths.Length[qualifying.Onwards][qualifying.FromLeft];
}

// For the cell's every pen, the cheapest way from each pen of the cell before.
void StepFrom(const TerminalView& view, int i) {
  const PlannedCell& cell = Plan.Cells[i];
  MoveLengths moves = MoveLengthsOf(cell);
  for (int pen = 0; pen < cell.PenCount; ++pen) {
    uint8_t to = cell.Pens[pen];
    if (i == 0) {
      Plan.Cost[0][pen] = MoveLengthBetweenPens(moves, cell, view.PenKnown, view.Pen, to) +
                          PenCost(view, view.PenKnown, view.Pen, to) + cell.GlyphLength;
      Plan.Before[0][pen] = 0;
      continue;
    }
    const PlannedCell& previous = Plan.Cells[i - 1];
    int best = Unreached, before = 0;
    for (int from = 0; from < previous.PenCount; ++from) {
      uint8_t pen0 = previous.Pens[from];
      int cost = Plan.Cost[i - 1][from] + MoveLengthBetweenPens(moves, cell, true, pen0, to) +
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
  QualifyingResends qualifying = QualifyingBetweenPens(cell, view.PenKnown, view.Pen, cell.Attribute);
  Move move = ChooseMove(cell.Resends, cell.PlainMove, qualifying).Kind;
  // A resend that needs the new pen goes after the change.
  bool penFirst = move != Move::Plain && !Qualifies(ResendOf(cell.Resends, move), view.PenKnown, view.Pen);
  if (penFirst) SetPen(view, cell.Attribute, out);
  Piece p;
  AddMove(p, view, screen, ExactRow(view, screen), view.Cursor, move, cell.X, cell.Y);
  Append(out, p);
  SetPen(view, cell.Attribute, out);
  char glyph[4];
  AppendOutput(out, glyph, GlyphBytes(view, cell.Character, glyph));
  view.Cells[CellIndex(cell.X, cell.Y)] = ViewCell{cell.Character, cell.Attribute, true};
  CursorAfterCell(view, cell.X, cell.Y);
}

}  // namespace

void DrawChangedCells(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  CollectCells(view, screen);
  ListPens(view);
  FindCheapestPens(view);
  TakeCheapestPens();
  for (int i = 0; i < Plan.Count; ++i) DrawPlannedCell(view, screen, Plan.Cells[i], out);
}
