#pragma once
// The cursor moves that send no cell: the shortest of absolute, relative and cheap
// (CR, LF, BS) ways from where the cursor stands to another cell.
#include "platform/linux/renderer.h"
#include "platform/linux/renderer_piece.h"

// To another row, the column kept: line feeds, CUD, CUU or VPA, the shortest.
void AddVerticalMove(Piece& p, int fromY, int toY);
// The cheapest move that sends no cell: a vertical then a horizontal one, or an absolute
// position (the only one while the cursor's row is not known).
void AddPlainMove(Piece& p, const TerminalCursor& from, int x, int y);
// The lengths of those two moves.
int PlainMoveLength(const TerminalCursor& from, int x, int y);
int VerticalMoveLength(int fromY, int toY);
