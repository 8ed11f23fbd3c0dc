#pragma once
// How the cursor gets to the next cell drawn: by a plain move, or by sending the cells
// of the gap again (onwards from the cursor, or from the row's first column), which of
// them qualify in a pen, and the shortest.
#include <cstdint>

#include "platform/linux/renderer.h"
#include "platform/linux/renderer_piece.h"

// Writing the cells between again moves the cursor too, and is shorter than a move for a
// gap of a cell or two. Only cells that look right qualify, and only in a pen that keeps
// them looking right: a blank's background and blink, any other cell's whole attribute.
struct Resend {
  bool Possible;
  int Length;
  uint8_t Mask, Value;  // the pens that qualify: (pen & Mask) == Value
};

inline bool Qualifies(const Resend& resend, bool known, uint8_t pen) {
  return resend.Possible && known && (pen & resend.Mask) == resend.Value;
}

// The two moves that send cells: onwards from the cursor's column along the target row,
// and from that row's first column after a carriage return.
struct ResendMoves {
  Resend Onwards, FromLeft;
};

// How the cursor gets to the next cell drawn.
enum class Move : uint8_t {
  Plain,     // cursor moves alone (PlainMoveLength): no cell sent again
  Onwards,   // the cells from the cursor's column up to it sent again
  FromLeft,  // a carriage return, then its row's cells up to it sent again
};

// Which of the two resends may be used: each only in a pen that keeps its cells right.
struct QualifyingResends {
  bool Onwards, FromLeft;
};

inline QualifyingResends QualifyingIn(const ResendMoves& resends, bool known, uint8_t pen) {
  return {Qualifies(resends.Onwards, known, pen), Qualifies(resends.FromLeft, known, pen)};
}

// A resend qualifies when it does in either of two pens (before or after a change).
inline QualifyingResends EitherPen(QualifyingResends a, QualifyingResends b) {
  return {a.Onwards || b.Onwards, a.FromLeft || b.FromLeft};
}

struct ChosenMove {
  Move Kind;
  int Length;
};

// The shortest of the moves that qualify; on a tie the plain move, then onwards.
inline ChosenMove ChooseMove(const ResendMoves& resends, int plainLength, QualifyingResends qualifying) {
  ChosenMove move{Move::Plain, plainLength};
  if (qualifying.Onwards && resends.Onwards.Length < move.Length)
    move = {Move::Onwards, resends.Onwards.Length};
  if (qualifying.FromLeft && resends.FromLeft.Length < move.Length)
    move = {Move::FromLeft, resends.FromLeft.Length};
  return move;
}

inline const Resend& ResendOf(const ResendMoves& resends, Move move) {
  return move == Move::Onwards ? resends.Onwards : resends.FromLeft;
}

// The resends from where the cursor stands to the cell at x, y, with their lengths;
// from the left only while no cell of the row was drawn yet in this frame.
ResendMoves PlanResendMoves(const TerminalView& view, const ScreenState& screen, int exactRow,
                            const TerminalCursor& from, int x, int y, bool rowUntouched);

// The move chosen, into the piece; the cells a resend sends go into the view too.
void AddMove(Piece& p, TerminalView& view, const ScreenState& screen, int exactRow,
             const TerminalCursor& from, Move move, int x, int y);

// The cheapest way there, in the pen in force, and the view follows.
void MoveTo(TerminalView& view, const ScreenState& screen, int x, int y, OutputBuffer& out);
