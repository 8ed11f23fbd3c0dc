// Crossing a gap to the next cell: planning the resends of its cells (which cells look
// right, in which pens, at what length), sending them, and the move to a cell on its own.
#include "platform/linux/renderer_move_choice.h"

#include "platform/linux/renderer_cursor_moves.h"
#include "platform/linux/renderer_view.h"

namespace {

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

}  // namespace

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

void AddMove(Piece& p, TerminalView& view, const ScreenState& screen, int exactRow,
             const TerminalCursor& from, Move move, int x, int y) {
  if (move == Move::Plain) return AddPlainMove(p, from, x, y);
  AddVerticalMove(p, from.Y, y);
  if (move == Move::FromLeft) Add(p, "\r");
  AddResend(p, view, screen, exactRow, move == Move::FromLeft ? 1 : from.X, x, y);
}

void MoveTo(TerminalView& view, const ScreenState& screen, int x, int y, OutputBuffer& out) {
  const TerminalCursor from = view.Cursor;
  if (from.ColumnKnown && from.X == x && from.Y == y) return;
  int exactRow = ExactRow(view, screen);
  ResendMoves resends = PlanResendMoves(view, screen, exactRow, from, x, y, true);
  ChosenMove move = ChooseMove(resends, PlainMoveLength(from, x, y),
                               QualifyingIn(resends, view.PenKnown, view.Pen));
  Piece p;
  AddMove(p, view, screen, exactRow, from, move.Kind, x, y);
  Append(out, p);
  PlaceCursor(view, x, y);
}
