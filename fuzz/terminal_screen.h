#pragma once
// A small terminal of a given size, written apart from the renderer to replay its
// output: it knows only the sequences a terminal of the xterm kind gives them, auto-wrap
// off. Anything it does not know, a move off the terminal, a line feed that would
// scroll, or a use of the cursor's column right after a cell in the last column (where
// terminals differ on it: auto-wrap off keeps the cursor there, a terminal may hold it
// past the end with a pending wrap) marks the replay as broken. The row is not in doubt
// there: a carriage return, a move to a column or a position settle the column, and a
// move up or down keeps it in doubt.
#include <cstddef>
#include <cstdint>

constexpr int MaxTerminalColumns = 256;
constexpr int MaxTerminalRows = 100;
// The part of the terminal the screen is drawn on; every other cell should stay blank.
constexpr int ScreenPartColumns = 80;
constexpr int ScreenPartRows = 25;
constexpr int DefaultColour = -1;  // the terminal's own colours, after SGR 0 or a clear

struct TerminalCell {
  uint32_t CodePoint;  // 0: never written since the terminal started
  int Foreground, Background;  // VGA colour numbers, or DefaultColour
  bool Blink;
};

struct TerminalScreen {
  TerminalCell Cells[MaxTerminalColumns * MaxTerminalRows];
  int Columns, Rows;
  int CursorX, CursorY;  // 1-based
  bool ColumnInDoubt;  // a cell was written in the last column, and no column set since
  int MarkedBeyondScreen;  // cells outside the top-left 80x25 that are not blank
  bool CursorVisible;
  int CursorStyle;  // the DECSCUSR number, -1 before any
  bool Synchronized;
  int Foreground, Background;
  bool Blink;
  bool RawBytes;  // cells arrive as single bytes, not UTF-8
  bool Broken;
  const char* Why;
  // An unfinished sequence or character across writes.
  unsigned char Pending[64];
  size_t PendingLength;
};

// A terminal of unknown content, cursor and pen; at least 80x25, at most the maximum.
void StartTerminalScreen(TerminalScreen& screen, int columns, int rows, bool rawBytes);
void FeedTerminal(TerminalScreen& screen, const char* bytes, size_t length);
const TerminalCell& CellAt(const TerminalScreen& screen, int x, int y);
