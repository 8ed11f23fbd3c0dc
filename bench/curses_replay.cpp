// zefbench-curses: draws a frames file through ncurses, refreshing after every frame,
// so that the bytes ncurses sends for the same screens can be counted (run it inside
// zefbench-pty). Colours are the 16 ANSI colours in VGA order, as the program sends
// them without true colour; glyphs are the program's own code page 437 table.
//
//   zefbench-curses FRAMES
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cwchar>

#include "bench/frames.h"
#include "platform/glyphs.h"

namespace {

// VGA colour number to the ANSI colour that shows it: VGA counts blue, green, cyan,
// red; ANSI counts red, green, yellow, blue.
short AnsiColour(int vgaColour) {
  static const short Ansi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN, COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};
  return static_cast<short>(Ansi[vgaColour & 7] + (vgaColour & 8));
}

short PairOf(uint8_t attribute) { return static_cast<short>(1 + (attribute & 0x7F)); }

void InitialisePairs() {
  start_color();
  for (int attribute = 0; attribute < 128; ++attribute)
    init_pair(PairOf(static_cast<uint8_t>(attribute)), AnsiColour(attribute & 0x0F),
              AnsiColour((attribute >> 4) & 7));
}

cchar_t CellOf(uint8_t character, uint8_t attribute) {
  wchar_t glyph[2] = {static_cast<wchar_t>(GlyphCodePoint(character)), 0};
  cchar_t cell;
  setcchar(&cell, glyph, (attribute & 0x80) ? A_BLINK : A_NORMAL, PairOf(attribute), nullptr);
  return cell;
}

void DrawFrame(const Frame& frame) {
  cchar_t row[FrameCellBytes / 2 / 25];
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 80; ++x) {
      const uint8_t* cell = &frame.Cells[(y * 80 + x) * 2];
      row[x] = CellOf(cell[0], cell[1]);
    }
    mvadd_wchnstr(y, 0, row, 80);
  }
  curs_set(frame.CursorHidden ? 0 : 1);
  move(frame.CursorY - 1, frame.CursorX - 1);
  refresh();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zefbench-curses FRAMES\n");
    return 2;
  }
  std::vector<Frame> frames = ReadFrames(argv[1]);
  if (frames.empty()) {
    std::fprintf(stderr, "zefbench-curses: no frames in %s\n", argv[1]);
    return 2;
  }
  std::setlocale(LC_ALL, "");
  initscr();
  InitialisePairs();
  for (const Frame& frame : frames) DrawFrame(frame);
  endwin();
  return 0;
}
