// The renderer's choice of cursor moves, where the terminal's own size matters.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/linux/renderer.h"

namespace {

// Draws one cell on each of the rows from..to, straight below each other, after a
// frame that left the terminal knowing every cell, on a terminal of 80 columns.
std::string MovesDown(int rows, int from, int to) {
  auto view = std::make_unique<TerminalView>();
  auto out = std::make_unique<OutputBuffer>();
  uint8_t cells[ScreenBytes];
  for (int cell = 0; cell < ScreenBytes; cell += 2) {
    cells[cell] = ' ';
    cells[cell + 1] = 0x07;
  }
  ScreenState screen{cells, 1, 1, CursorShape::Hidden};
  view->Columns = ScreenColumns;
  view->Rows = rows;
  RenderRepaint(*view, screen, *out);
  out->Length = 0;
  for (int row = from; row <= to; ++row) cells[CellOffset(1, row)] = 'x';
  RenderScreen(*view, screen, Refresh::Cells, *out);
  return std::string(out->Bytes, out->Length);
}

size_t Count(const std::string& bytes, char wanted) {
  size_t count = 0;
  for (char c : bytes) count += c == wanted;
  return count;
}

// A terminal shrunk below the screen (until the repaint after it grows again) gets the
// rows it has, and no line feed on its last row, which would scroll its top away.
TEST(Renderer, LineFeedsNeverScrollATerminalShorterThanTheScreen) {
  std::string tall = MovesDown(ScreenRows, 18, 22);
  EXPECT_EQ(Count(tall, '\n'), 4u);  // one row down is cheapest so
  EXPECT_EQ(Count(tall, 'x'), 5u);
  std::string shortOne = MovesDown(20, 18, 22);
  EXPECT_EQ(Count(shortOne, '\n'), 2u);  // onto rows 19 and 20
  EXPECT_EQ(Count(shortOne, 'x'), 3u);   // rows 21 and 22 are not there to draw on
}

}  // namespace
