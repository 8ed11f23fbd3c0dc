// The renderer's choice of cursor moves, where the terminal's own size matters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "console/console.h"
#include "platform/renderer.h"

namespace {

// Draws one cell on each of the rows from..to, straight below each other, after a
// frame that left the terminal knowing every cell.
std::string MovesDown(int shortRows, int from, int to) {
  auto view = std::make_unique<TerminalView>();
  auto out = std::make_unique<OutputBuffer>();
  auto console = std::make_unique<ConsoleState>();
  for (int cell = 0; cell < ScreenBytes; cell += 2) {
    console->ScreenCells[cell] = ' ';
    console->ScreenCells[cell + 1] = 0x07;
  }
  console->CursorX = console->CursorY = 1;
  console->Cursor = CursorShape::Hidden;
  view->ShortRows = shortRows;
  RenderRepaint(*view, *console, *out);
  out->Length = 0;
  for (int row = from; row <= to; ++row) console->ScreenCells[CellOffset(1, row)] = 'x';
  RenderConsole(*view, *console, Refresh::Cells, *out);
  return std::string(out->Bytes, out->Length);
}

size_t LineFeeds(const std::string& bytes) {
  size_t count = 0;
  for (char c : bytes) count += c == '\n';
  return count;
}

TEST(Renderer, LineFeedsNeverScrollATerminalShorterThanTheScreen) {
  EXPECT_EQ(LineFeeds(MovesDown(0, 18, 22)), 4u);  // one row down is cheapest so
  // On a terminal of 20 rows only the moves onto rows 19 and 20 may be line feeds.
  EXPECT_EQ(LineFeeds(MovesDown(20, 18, 22)), 2u);
}

}  // namespace
