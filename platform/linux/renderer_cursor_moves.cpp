// The cursor's moves that send no cell: CUP, CUU, CUD, VPA, CHA, CUF, CUB and the cheap
// moves CR, LF and BS, each move the shortest of the ways that reach the cell.
#include "platform/linux/renderer_cursor_moves.h"

#include <cstring>

namespace {

void AddAbsoluteMove(Piece& p, int x, int y) {
  Add(p, "\x1b[");
  if (y != 1 || x != 1) AddNumber(p, y);
  if (x != 1) Add(p, ";"), AddNumber(p, x);
  Add(p, "H");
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

}  // namespace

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
