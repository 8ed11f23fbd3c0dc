// The line drop in its two variants: the noise, "NO CARRIER", the key wait and the
// credit line that ends every complete run.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "call/call.h"
#include "data/call_data.h"
#include "tests/support/call_fixtures.h"

namespace {

// Steps by three, two digits and a space, so "CB 84 " gives the bytes CB and 84. The literals
// below end in a space inside the quotes for this reason: without it the joined lines would shift
// the step and split the pairs wrongly.
std::string FromHex(std::string_view hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return bytes;
}

// A second copy of the noise, 75 bytes long, kept in hex so that a change to the program's own
// text cannot change the expectation with it.
const std::string Noise1 = FromHex(
    "CB 84 1D 1C FE DD 9F B9 3F DF 9C DE BE 7E 9D 5D DC 3F 20 BE 3D 20 9C DC BF 9F FE BF 7E 7C 9E 5D BF 1E DF "
    "DF 3F F3 9A DD 8F F7 78 BF 9D 9E F7 BC DF 3E DC CF BC DF AE 9F C7 1F 1C 1F EE 5F 20 DD 1E CE BE 9E 9C AE "
    "9F E7 CC DF FD ");
// 42 bytes, which is why the menu test expects blanks from column 43 on.
const std::string Noise2 = FromHex(
    "38 1E D9 9E DF BF 3C 6C DF ED DF EF BE F9 7E 9F BE DE DC AC 20 5E EF CF F7 CF EE 20 EE FE 8C 97 EE DF E3 "
    "3D EF ED 9E FE FD 1C ");

TEST(LineNoise, IsKeptByteForByte) {
  EXPECT_EQ(NoiseText1, Noise1);
  EXPECT_EQ(NoiseText2, Noise2);
  EXPECT_EQ(CreditLine.size(), 59u);
}

// Compares character and attribute of each cell, from column first on. Cells past the text are not
// looked at, so blanks need a check of their own.
void ExpectRowCells(int row, int first, std::string_view text, uint8_t attribute) {
  for (int i = 0; i < static_cast<int>(text.size()); ++i)
    EXPECT_EQ(CellAt(first + i, row), (Cell{static_cast<uint8_t>(text[i]), attribute})) << first + i << "," << row;
}

TEST(DropLineFromMenu, ShowsTheNoiseAndNoCarrierUnderTheMenuAndWaitsForAKey) {
  DrawBoardForMenu();
  std::string bar = RowText(25);
  StartTrace();
  // No key is queued, so the run stops at the key wait and the screen can be checked before the
  // credit line replaces it.
  ASSERT_EQ(RunOnTestConsole(DropLineFromMenu).How, RunEnd::WaitingForKey);
  // The noise starts at column 54, so 27 bytes fill the row up to column 80 and the other 48 go on
  // at column 1 of row 18.
  ExpectRowCells(17, 54, std::string_view(Noise1).substr(0, 27), 0x08);
  ExpectRowCells(18, 1, std::string_view(Noise1).substr(27), 0x08);
  ExpectRowCells(19, 1, Noise2, 0x08);
  EXPECT_EQ(RowText(19, 43, 80), std::string(38, ' '));
  ExpectRowCells(20, 1, "NO CARRIER", 0x08);
  EXPECT_EQ(RowText(25), bar);
  EXPECT_EQ(PausesSinceTrace(), Repeated({{1, 300}, {1, 1100}}));
  // The noise appears after the first pause of 300 ms, and NO CARRIER after both, 300 + 1100 =
  // 1400 ms.
  EXPECT_EQ(TimeCellBecame(54, 17, {static_cast<uint8_t>(Noise1[0]), 0x08}), Trace.At + 300);
  EXPECT_EQ(TimeCellBecame(1, 20, {'N', 0x08}), Trace.At + 1400);
}

TEST(DropLineAfterClosing, FollowsTheLastClosingTextInItsAttributeInsideTheChatWindow) {
  ResetTestConsole();
  SetAttribute(0x07);
  ClearWindow();
  DrawStatusBar();
  // The window ends at row 23, so scrolling inside it must leave the status bar on row 25 alone.
  SetTextWindow(1, 1, 80, 23);
  SetAttribute(0x07);
  ShowCursor();
  MoveCursor(1, 22);
  PutText("Bye!");
  std::string bar = RowText(25);
  StartTrace();
  ASSERT_EQ(RunOnTestConsole(DropLineAfterClosing).How, RunEnd::WaitingForKey);
  // Two line ends on the window's last row have scrolled it up by two.
  ExpectRowCells(20, 1, "Bye!", 0x07);
  // "Bye!" takes columns 1 to 4, and the 75 bytes of noise follow on the same row up to column 79.
  ExpectRowCells(20, 5, Noise1, 0x07);
  ExpectRowCells(21, 1, Noise2, 0x07);
  ExpectRowCells(22, 1, "NO CARRIER", 0x07);
  EXPECT_EQ(RowText(23), std::string(80, ' '));
  EXPECT_EQ(RowText(25), bar);
  EXPECT_EQ(PausesSinceTrace(), Repeated({{1, 1200}}));
}

// One run from the drop to the end of the program. Setup prepares the screen that Drop expects, so
// the two must belong to the same variant.
struct EndingCase {
  const char* Name;
  void (*Setup)();
  void (*Drop)();
  uint32_t PausesBeforeKey;  // the noise's pauses
  KeyCode Key;
  // Zero puts the key in the queue before the noise is over; it must be kept until the wait and
  // then end it at once.
  uint64_t KeyAt;            // from the start of the drop
};

// Each case is named by its Name in test listings.
void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.Name; }

void ChatWindowAfterClosingText() {
  ResetTestConsole();
  SetTextWindow(1, 1, 80, 23);
  SetAttribute(0x07);
  ShowCursor();
  MoveCursor(1, 10);
  PutText("Goodbye.");
}

const EndingCase EndingCases[] = {
    {"MenuKeyLater", DrawBoardForMenu, DropLineFromMenu, 1400, PlainKey('x'), 5000},
    {"MenuKeyPressedEarlier", DrawBoardForMenu, DropLineFromMenu, 1400, Enter(), 0},
    {"MenuArrowKey", DrawBoardForMenu, DropLineFromMenu, 1400, Down(), 3000},
    {"ClosingKeyLater", ChatWindowAfterClosingText, DropLineAfterClosing, 1200, PlainKey('x'), 5000},
    {"ClosingKeyPressedEarlier", ChatWindowAfterClosingText, DropLineAfterClosing, 1200, PlainKey('q'), 0},
};

class LineDropEnding : public testing::TestWithParam<EndingCase> {};

// Both variants share this body, since after the key they must end alike whatever screen they
// started from.
TEST_P(LineDropEnding, SweepsTheCreditLineAndLeavesItAloneOnAFreshScreen) {
  const EndingCase& c = GetParam();
  c.Setup();
  StartTrace();
  // KeyAt counts from the trace's start, so StartTrace has to come first.
  PressKey(Trace.At + c.KeyAt, c.Key);
  RunOutcome outcome = RunOnTestConsole(c.Drop);
  ASSERT_EQ(outcome.How, RunEnd::Ended);
  EXPECT_EQ(outcome.ExitCode, 0);
  EXPECT_EQ(outcome.ErrorLine, "");

  // The sweep starts as soon as the key is there: one light blue cell per 60 ms.
  uint64_t sweepAt = Trace.At + std::max<uint64_t>(c.KeyAt, c.PausesBeforeKey);
  // The later of key and noise sets the start: a key at 5000 gives 5000, a key at 0 gives 1400.
  // The last cell, i = 58, turns light blue 3480 ms after that.
  for (int i = 0; i < 59; ++i)
    EXPECT_EQ(TimeCellBecame(1 + i, 1, {static_cast<uint8_t>(CreditLine[i]), 0x09}), sweepAt + 60 * i) << i;
  EXPECT_EQ(PausesSinceTrace().back(), 60u);
  // The last cell has its 60 ms too, so the run ends 59 * 60 = 3540 ms after the sweep began.
  EXPECT_EQ(TestConsole.Now, sweepAt + 59 * 60);

  // The light blue was only passing through: each cell ends in attribute 0x08.
  ExpectRowCells(1, 1, CreditLine, 0x08);
  EXPECT_EQ(RowText(1, 60, 80), std::string(21, ' '));
  for (int row = 2; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << "row " << row;
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 2);
  EXPECT_EQ(Console.Cursor, CursorShape::Underline);
  // The closing variant starts with a window of 23 rows, so this shows that the full screen was
  // restored.
  EXPECT_EQ(Console.WindowTop, 1);
  EXPECT_EQ(Console.WindowBottom, 25);
  // The one queued key was taken.
  EXPECT_EQ(TestConsole.NextKey, TestConsole.Keys.size());
}

// Test names must be unique and made of letters and digits, so a new case needs such a Name.
INSTANTIATE_TEST_SUITE_P(Variants, LineDropEnding, testing::ValuesIn(EndingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
