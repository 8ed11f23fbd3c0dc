#pragma once
// What the renderer knows of the terminal's cells and cursor: where a cell is kept in
// the view, which cells already look right to a person, and where the cursor stands
// after a move or a cell.
#include <cstdint>

#include "platform/linux/renderer.h"

inline int CellIndex(int x, int y) { return (y - 1) * ScreenColumns + (x - 1); }

inline bool InsideTerminal(const TerminalView& view, int x, int y) {
  return x <= view.Columns && y <= view.Rows;
}

// ---- What a person sees ------------------------------------------------------------------

inline bool IsBlank(uint8_t character) { return character == ' ' || character == 0 || character == 255; }

// The attribute bits a blank shows: its background and blink.
constexpr uint8_t BlankBits = 0xF0;

// The row whose cells are kept exact, for the cursor's colour; 0 while none is shown.
inline int ExactRow(const TerminalView& view, const ScreenState& screen) {
  if (screen.Cursor == CursorShape::Hidden) return 0;
  return InsideTerminal(view, screen.CursorX, screen.CursorY) ? screen.CursorY : 0;
}

inline bool LooksRight(const ViewCell& shown, uint8_t character, uint8_t attribute, bool exact) {
  if (!shown.Known) return false;
  if (shown.Character == character && shown.Attribute == attribute) return true;
  return !exact && IsBlank(shown.Character) && IsBlank(character) &&
         ((shown.Attribute ^ attribute) & BlankBits) == 0;
}

// ---- Placing the cursor --------------------------------------------------------------------

inline void PlaceCursor(TerminalView& view, int x, int y) {
  view.Cursor = TerminalCursor{true, true, x, y};
}

// After a cell in the terminal's last column only the row is relied on: auto-wrap off
// keeps the cursor in that column, but a terminal may hold it just past the end, as when
// a wrap is pending, so the next move must not start from the column.
inline void CursorAfterCell(TerminalView& view, int x, int y) {
  if (x < view.Columns) return PlaceCursor(view, x + 1, y);
  view.Cursor = TerminalCursor{true, false, x, y};
}
