// The renderer's own choices: which cells it sends, the cursor moves and the SGR changes,
// on terminals of the screen's size and larger.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/linux/renderer.h"

namespace {

// A terminal that shows a screen of blanks in light grey on black, the cursor hidden,
// after the first frame: every cell known, the pen light grey on black.
struct Terminal {
  std::unique_ptr<TerminalView> View = std::make_unique<TerminalView>();
  std::unique_ptr<OutputBuffer> Out = std::make_unique<OutputBuffer>();
  uint8_t Cells[ScreenBytes];
  ScreenState Screen{Cells, 1, 1, CursorShape::Hidden};

  explicit Terminal(int columns = ScreenColumns, int rows = ScreenRows,
                    ColourForm colours = ColourForm::Sixteen) {
    for (int cell = 0; cell < ScreenBytes; cell += 2) {
      Cells[cell] = ' ';
      Cells[cell + 1] = 0x07;
    }
    View->Columns = columns;
    View->Rows = rows;
    View->Colours = colours;
    RenderRepaint(*View, Screen, *Out);
    Out->Length = 0;
  }

  void Put(int x, int y, uint8_t character, uint8_t attribute) {
    Cells[CellOffset(x, y)] = character;
    Cells[CellOffset(x, y) + 1] = attribute;
  }

  // The bytes of the next frame.
  std::string Frame() {
    Out->Length = 0;
    RenderScreen(*View, Screen, Refresh::Cells, *Out);
    return std::string(Out->Bytes, Out->Length);
  }
};

// The bytes without their SGR sequences: what is left is cursor moves and cells.
std::string WithoutSgr(const std::string& bytes) {
  std::string left;
  for (size_t at = 0; at < bytes.size(); ++at) {
    size_t end = bytes.compare(at, 2, "\x1b[") == 0 ? bytes.find_first_of("@ABCDGHJKdhlmq", at + 2)
                                                    : std::string::npos;
    if (end != std::string::npos && bytes[end] == 'm') {
      at = end;
      continue;
    }
    left += bytes[at];
  }
  return left;
}

// ---- Which cells are sent --------------------------------------------------------------------

struct CellChange {
  const char* Name;
  uint8_t Character, Attribute;  // the cell at (10, 10) was a space in 0x07
  bool Sent;
};

// A blank (a space, 0 or 255) shows only its background and blink.
const CellChange Changes[] = {
    {"SpaceInAnotherForeground", ' ', 0x0F, false},
    {"ZeroInAnotherForeground", 0, 0x01, false},
    {"NoBreakSpaceInAnotherForeground", 255, 0x0E, false},
    {"SpaceOnAnotherBackground", ' ', 0x17, true},
    {"ZeroOnAnotherBackground", 0, 0x47, true},
    {"SpaceBlinking", ' ', 0x87, true},
    {"Letter", 'a', 0x07, true},
    {"BoxGlyph", 0xCD, 0x07, true},
    {"FullBlockInBlack", 0xDB, 0x00, true},  // shows its foreground, not a blank
};

class RendererCellChange : public testing::TestWithParam<CellChange> {};

TEST_P(RendererCellChange, IsSentOnlyWhenAPersonWouldSeeIt) {
  const CellChange& change = GetParam();
  Terminal terminal;
  terminal.Put(10, 10, change.Character, change.Attribute);
  EXPECT_EQ(!terminal.Frame().empty(), change.Sent);
}

INSTANTIATE_TEST_SUITE_P(Blanks, RendererCellChange, testing::ValuesIn(Changes),
                         [](const testing::TestParamInfo<CellChange>& info) { return info.param.Name; });

TEST(Renderer, ALetterBecomingABlankIsSent) {
  Terminal terminal;
  terminal.Put(10, 10, 'a', 0x07);
  terminal.Frame();
  terminal.Put(10, 10, ' ', 0x0F);
  EXPECT_EQ(WithoutSgr(terminal.Frame()), "\b ");
}

// The cursor takes its colour from its cell's foreground: while it is shown, its row is
// kept exact, blanks and all.
TEST(Renderer, TheCursorsRowKeepsItsBlanksForegroundsExact) {
  Terminal terminal;
  terminal.Screen = ScreenState{terminal.Cells, 1, 10, CursorShape::Underline};
  terminal.Frame();
  terminal.Put(10, 10, ' ', 0x0F);
  terminal.Put(10, 11, ' ', 0x0F);  // not the cursor's row
  EXPECT_EQ(terminal.Frame(), "\x1b[9C\x1b[97m \r");
}

TEST(Renderer, ABlankLeftForItsForegroundIsSentOnceTheCursorComesToItsRow) {
  Terminal terminal;
  terminal.Put(10, 10, ' ', 0x0F);
  EXPECT_EQ(terminal.Frame(), "");
  terminal.Screen = ScreenState{terminal.Cells, 10, 10, CursorShape::Underline};
  EXPECT_EQ(terminal.Frame(), "\x1b[10;10H\x1b[97m \b\x1b[3 q\x1b[?25h");
}

TEST(Renderer, AHiddenCursorKeepsNoRowExact) {
  Terminal terminal;
  terminal.Screen = ScreenState{terminal.Cells, 1, 10, CursorShape::Hidden};
  terminal.Put(10, 10, ' ', 0x0F);
  EXPECT_EQ(terminal.Frame(), "");
}

// ---- Pens ----------------------------------------------------------------------------------

// A blank goes in the pen in force when its background is the pen's.
TEST(Renderer, ABlankTakesThePenInForce) {
  Terminal terminal;
  terminal.Put(5, 12, 'a', 0x0E);
  terminal.Put(6, 12, ' ', 0x07);
  terminal.Put(6, 13, 'b', 0x0E);  // the pen stays yellow for it
  terminal.Frame();
  terminal.Put(5, 12, ' ', 0x07);
  terminal.Put(6, 12, 'c', 0x0E);
  EXPECT_EQ(terminal.Frame(), "\x1b[A\b\b c");
}

// A blank on another background takes the foreground of the cell after it in the same
// change, so that the cell needs none of its own.
TEST(Renderer, ABlanksPenIsChosenForTheCellAfterIt) {
  Terminal terminal;
  terminal.Put(1, 12, 'a', 0x07);
  terminal.Put(2, 12, ' ', 0x10);
  terminal.Put(3, 12, 'b', 0x1E);
  EXPECT_EQ(terminal.Frame(), "\x1b[12Ha\x1b[93;44m b");
}

struct PenChange {
  const char* Name;
  ColourForm Colours;
  uint8_t From, To;
  const char* Sgr;
};

// The shortest SGR from the pen in force: only the parts that change, or a reset and
// every part when that is shorter (blink off costs 25, a reset 0).
const PenChange PenChanges[] = {
    {"Background", ColourForm::Sixteen, 0x07, 0x17, "\x1b[44m"},
    {"BrightForeground", ColourForm::Sixteen, 0x07, 0x0F, "\x1b[97m"},
    {"BlinkOn", ColourForm::Sixteen, 0x07, 0x87, "\x1b[5m"},
    {"BlinkOff", ColourForm::Sixteen, 0x87, 0x07, "\x1b[25m"},
    {"BothColours", ColourForm::Sixteen, 0x07, 0x1E, "\x1b[93;44m"},
    {"AllOfItReset", ColourForm::Sixteen, 0x87, 0x1E, "\x1b[0;93;44m"},
    {"TrueForeground", ColourForm::TrueColour, 0x07, 0x01, "\x1b[38;2;0;0;170m"},
    {"TrueBackground", ColourForm::TrueColour, 0x07, 0x47, "\x1b[48;2;170;0;0m"},
    {"TrueBrown", ColourForm::TrueColour, 0x07, 0x06, "\x1b[38;2;170;85;0m"},
    {"TrueAllOfItReset", ColourForm::TrueColour, 0x87, 0x1E,
     "\x1b[0;38;2;255;255;85;48;2;0;0;170m"},
};

class RendererPenChange : public testing::TestWithParam<PenChange> {};

TEST_P(RendererPenChange, IsTheShortestSgr) {
  const PenChange& change = GetParam();
  Terminal terminal(100, 30, change.Colours);
  terminal.Put(20, 5, 'a', change.From);
  terminal.Frame();
  terminal.Put(21, 5, 'b', change.To);
  EXPECT_EQ(terminal.Frame(), std::string(change.Sgr) + "b");
}

INSTANTIATE_TEST_SUITE_P(Sgr, RendererPenChange, testing::ValuesIn(PenChanges),
                         [](const testing::TestParamInfo<PenChange>& info) { return info.param.Name; });

TEST(Renderer, AnUnknownPenIsResetFirst) {
  Terminal terminal;
  RenderRestoredMode(*terminal.View, 0x07, *terminal.Out);
  terminal.Put(1, 1, 'a', 0x0C);
  EXPECT_EQ(terminal.Frame(), "\x1b[0;91;40ma\x1b[?25l");
}

// ---- Cursor moves ----------------------------------------------------------------------------

struct Move {
  const char* Name;
  int Columns;
  int FromX, FromY;  // a cell drawn there first: the cursor stands after it
  int ToX, ToY;
  const char* Bytes;  // the move, then the cell drawn there
};

const Move Moves[] = {
    {"NextCell", 80, 10, 5, 11, 5, "b"},
    {"OverABlank", 80, 10, 5, 12, 5, " b"},  // sent again: shorter than CSI C
    {"RightNine", 80, 10, 5, 20, 5, "\x1b[9Cb"},
    {"BackTwo", 80, 10, 5, 9, 5, "\b\bb"},
    {"BackNine", 80, 20, 5, 12, 5, "\x1b[9Db"},
    {"FarRightIsAColumn", 80, 10, 5, 30, 5, "\x1b[30Gb"},
    {"DownOne", 80, 10, 5, 11, 6, "\nb"},
    {"DownThree", 80, 10, 5, 11, 8, "\n\n\nb"},
    {"DownSix", 80, 10, 5, 11, 11, "\x1b[6Bb"},
    {"UpOne", 80, 10, 5, 11, 4, "\x1b[Ab"},
    {"UpToARowOfOneDigit", 80, 10, 24, 11, 3, "\x1b[3db"},
    {"StartOfTheNextRow", 80, 10, 5, 1, 6, "\n\rb"},
    {"ColumnFarAwayOnAnotherRow", 80, 70, 5, 5, 20, "\x1b[20;5Hb"},
    // After the terminal's last column only the row is known.
    {"LastColumnThenNextRow", 80, 80, 5, 1, 6, "\n\rb"},
    {"LastColumnThenTheSameRow", 80, 80, 5, 12, 5, "\x1b[12Gb"},
    {"LastColumnThenNearTheRowsStart", 80, 80, 5, 3, 5, "\r  b"},
    {"LastColumnThenBackOne", 80, 80, 5, 79, 5, "\x1b[79Gb"},
    {"LastColumnThenBelow", 80, 80, 5, 80, 6, "\n\x1b[80Gb"},
    {"LastColumnThenFarUp", 80, 80, 20, 40, 2, "\x1b[2;40Hb"},
    // Column 80 of a wider terminal is not its last.
    {"Column80OfAWiderTerminalThenBackOne", 100, 80, 5, 79, 5, "\b\bb"},
    {"Column80OfAWiderTerminalThenNextRow", 132, 80, 5, 1, 6, "\n\rb"},
};

class RendererMove : public testing::TestWithParam<Move> {};

TEST_P(RendererMove, IsTheShortest) {
  const Move& move = GetParam();
  Terminal terminal(move.Columns, 43);
  terminal.Put(move.FromX, move.FromY, 'a', 0x07);
  terminal.Frame();
  terminal.Put(move.ToX, move.ToY, 'b', 0x07);
  EXPECT_EQ(WithoutSgr(terminal.Frame()), move.Bytes);
}

INSTANTIATE_TEST_SUITE_P(Moves, RendererMove, testing::ValuesIn(Moves),
                         [](const testing::TestParamInfo<Move>& info) { return info.param.Name; });

// Draws one cell on each of the rows from..to, straight below each other, after a
// frame that left the terminal knowing every cell, on a terminal of 80 columns.
std::string MovesDown(int rows, int from, int to) {
  Terminal terminal(ScreenColumns, rows);
  for (int row = from; row <= to; ++row) terminal.Put(1, row, 'x', 0x07);
  return terminal.Frame();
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

// A repaint draws every cell, whatever the terminal showed before.
TEST(Renderer, ARepaintDrawsEveryCellOfTheScreen) {
  Terminal terminal(100, 40);
  terminal.Out->Length = 0;
  RenderRepaint(*terminal.View, terminal.Screen, *terminal.Out);
  std::string bytes = WithoutSgr(std::string(terminal.Out->Bytes, terminal.Out->Length));
  EXPECT_EQ(Count(bytes, ' '), size_t(ScreenColumns * ScreenRows));
}

}  // namespace
