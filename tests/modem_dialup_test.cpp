// The modem dial-up: the box that comes and goes, the dialogue and its 17.5 seconds.
#include <gtest/gtest.h>

#include <string>

#include "call/call.h"
#include "data/call_data.h"
#include "state/record.h"
#include "settings.h"
#include "tests/support/call_fixtures.h"

namespace {

// The start-up screen with its title, as the terminal start leaves it.
void ShowTheStartScreen() {
  ResetTestConsole();
  RunOnTestConsole(ShowStartScreen);
  HideCursor();
  StartTrace();
}

struct DialogueLine {
  int Row;
  std::string Text;
};

const DialogueLine Dialogue[] = {
    {8, "ATZ"},
    {9, "OK"},
    {10, "atm055S11=60"},
    {11, "OK"},
    {12, std::string("atdt") + BoardDialNumber},
    {13, "CARRIER 14400"},
    {14, ""},
    {15, "PROTOCOL: NONE"},
    {16, ""},
    {17, "CONNECT 57600"},
};

TEST(ModemDialup, ShowsTheBoxFor2500MillisecondsOverTheStartUpScreen) {
  ShowTheStartScreen();
  RunOnTestConsole(DialModem);
  Screen withBox = ScreenAt(Trace.At + 50);
  const std::string top = "\xD5" + std::string(22, '\xCD') + "\xB8";
  const std::string side = "\xB3" + std::string(22, ' ') + "\xB3";
  const std::string bottom = "\xD4" + std::string(22, '\xCD') + "\xBE";
  const std::string text = "\xB3  Initializing modem  \xB3";
  const std::string rows[] = {top, side, text, side, bottom};
  for (int row = 11; row <= 15; ++row) {
    EXPECT_EQ(RowTextOf(withBox, row, 29, 52), rows[row - 11]) << "row " << row;
    for (int column = 29; column <= 52; ++column) {
      bool yellow = row == 13 && column >= 32 && column <= 51;
      EXPECT_EQ(CellOf(withBox, column, row).Attribute, yellow ? 0x1E : 0x1F) << column << "," << row;
    }
  }
  // Nothing else of the screen changed, and the box stays for 2500 ms.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      if (row < 11 || row > 15 || column < 29 || column > 52) {
        EXPECT_EQ(CellOf(withBox, column, row), CellOf(Trace.Base, column, row)) << column << "," << row;
      }
  EXPECT_EQ(ScreenAt(Trace.At + 2549), withBox);
  EXPECT_EQ(Applicant.ScreenSnapshot, Trace.Base);
  // Hidden through the box and the three lines that follow it; shown at the start of
  // the initialisation line, before atm0 is typed.
  std::vector<CursorChange> changes = CursorChangesSinceTrace();
  auto shown = std::find_if(changes.begin(), changes.end(),
                            [](const CursorChange& change) { return change.Shape != CursorShape::Hidden; });
  ASSERT_NE(shown, changes.end());
  EXPECT_EQ(*shown, (CursorChange{Trace.At + 2550, CursorShape::Underline, 1, 10}));
  EXPECT_EQ(CursorShownAt(Trace.At + 3049), *shown);
}

TEST(ModemDialup, LeavesTheDialogueOnTheStartUpScreenAndNoTraceOfTheBox) {
  ShowTheStartScreen();
  ASSERT_EQ(RunOnTestConsole(DialModem).How, RunEnd::Returned);
  for (const DialogueLine& line : Dialogue) {
    int length = static_cast<int>(line.Text.size());
    EXPECT_EQ(RowText(line.Row, 1, length), line.Text);
    for (int column = 1; column <= length; ++column)
      EXPECT_EQ(AttributeAt(column, line.Row), 0x07) << column << "," << line.Row;
    // Past the text the start-up screen shows through, where the box was too.
    for (int column = length + 1; column <= 80; ++column)
      EXPECT_EQ(CellAt(column, line.Row), CellOf(Trace.Base, column, line.Row)) << column << "," << line.Row;
  }
  for (int row : {1, 2, 3, 4, 5, 6, 7, 18, 19, 20, 21, 22, 23, 24, 25})
    for (int column = 1; column <= 80; ++column)
      EXPECT_EQ(CellAt(column, row), CellOf(Trace.Base, column, row)) << column << "," << row;
  EXPECT_EQ(RowText(25, 23, 63), StatusTitle);
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 18);
  EXPECT_EQ(Console.Cursor, CursorShape::Underline);
  EXPECT_EQ(Console.Attribute, 0x07);
  EXPECT_EQ(Applicant.ScreenSnapshot, Trace.Base);
}

TEST(ModemDialup, KeepsItsScheduleOf17475Milliseconds) {
  ShowTheStartScreen();
  RunOnTestConsole(DialModem);
  uint64_t t0 = Trace.At;
  EXPECT_EQ(PausesSinceTrace(), Repeated({{1, 50}, {1, 2500}, {1, 500}, {4, 100}, {1, 500},
                                          {1, 500}, {4, 100}, {1, 100}, {7, 75}, {1, 5000}, {1, 7000}}));
  EXPECT_EQ(TestConsole.Now - t0, 17475u);
  // The three at-once lines as the box goes, then the typed commands.
  EXPECT_EQ(TimeCellBecame(1, 8, {'A', 0x07}), t0 + 2550);
  EXPECT_EQ(TimeCellBecame(1, 10, {'T', 0x07}), t0 + 2550);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TimeCellBecame(1 + i, 10, {static_cast<uint8_t>("atm0"[i]), 0x07}), t0 + 3050 + 100 * i);
  EXPECT_EQ(TimeCellBecame(1, 11, {'O', 0x07}), t0 + 3950);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(TimeCellBecame(1 + i, 12, {static_cast<uint8_t>("atdt"[i]), 0x07}), t0 + 4450 + 100 * i);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(TimeCellBecame(5 + i, 12, {static_cast<uint8_t>(BoardDialNumber[i]), 0x07}), t0 + 4950 + 75 * i);
  // The connection 5000 ms after the last digit's pause, and 7000 ms of it at the end.
  EXPECT_EQ(TimeCellBecame(1, 13, {'C', 0x07}), t0 + 10475);
  EXPECT_EQ(TimeCellBecame(1, 17, {'C', 0x07}), t0 + 10475);
}

}  // namespace
