// The prompt takeover: where the command line is found from the own path alone, what is
// blanked, and the rhythm of rubbing the name out.
#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "call/call.h"
#include "state/record.h"
#include "tests/support/call_fixtures.h"

namespace {

struct TakeoverCase {
  const char* Name;
  const char* Directory;  // the current directory's name; empty for the root
  const char* OwnPath;
  int EndColumn;          // right after the typed name
  int PromptEnd;          // right after the bare prompt
  uint8_t InSubdirectory;
};

// Each case is named by its Name in test listings.
void PrintTo(const TakeoverCase& c, std::ostream* os) { *os << c.Name; }

// The two worked examples (a six-letter name at the root and in a nine-character
// directory part) and the program as it stands in C:\ZEF.
const TakeoverCase TakeoverCases[] = {
    {"Root", "", "C:\\ZEFAPP.EXE", 11, 5, 0},
    {"Subdirectory", "abcde", "C:\\ABCDE\\ZEFAPP.EXE", 16, 10, 1},
    {"ZefDirectory", "zef", "C:\\ZEF\\ZEFAPP.EXE", 14, 8, 1},
};

void PutOnRow(int row, int column, std::string_view text) {
  for (char c : text) Console.ScreenCells[CellOffset(column++, row)] = static_cast<uint8_t>(c);
}

class PromptTakeover : public testing::TestWithParam<TakeoverCase> {};

TEST_P(PromptTakeover, BlanksAfterTheNameThenRubsTheNameOutRightToLeft) {
  const TakeoverCase& c = GetParam();
  ResetTestConsoleFor(c.Directory, "zefapp");
  ASSERT_EQ(TestConsole.OwnPath, c.OwnPath);
  Console.Cursor = CursorShape::Hidden;
  // Something typed after the name, one cell longer than the blanks reach.
  PutOnRow(1, c.EndColumn, std::string(20, '#'));
  StartTrace();
  ASSERT_EQ(RunOnTestConsole(TakeOverPrompt).How, RunEnd::Returned);

  EXPECT_EQ(Applicant.DriveRoot.View(), "C:\\");
  EXPECT_EQ(Applicant.InSubdirectory, c.InSubdirectory);
  // The 19 blanks, at once, in the prompt's colours.
  for (int column = c.EndColumn; column < c.EndColumn + 19; ++column)
    EXPECT_EQ(TimeCellBecame(column, 1, {' ', 0x07}), 0) << "column " << column;
  // The name, one character every 100 ms from its last, after 700 ms.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(TimeCellBecame(c.EndColumn - 1 - i, 1, {' ', 0x07}), 700 + 100 * i) << "letter " << i;
  // The cursor shows right after the typed name as the 700 ms pause begins and stands
  // there until the first letter is rubbed out.
  EXPECT_EQ(CursorShownAt(Trace.At + 699),
            (CursorChange{Trace.At, CursorShape::Underline, static_cast<uint8_t>(c.EndColumn), 1}));
  EXPECT_EQ(Console.Cursor, CursorShape::Underline);
  std::string bare = RowTextOf(Trace.Base, 1, 1, c.PromptEnd - 1);
  EXPECT_EQ(RowText(1, 1, c.EndColumn + 20), bare + std::string(c.EndColumn + 19 - c.PromptEnd, ' ') + "# ");
  EXPECT_EQ(CursorColumn(), c.PromptEnd);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(Console.Cursor, CursorShape::Underline);
  EXPECT_EQ(Console.Attribute, 0x07);
  EXPECT_EQ(PausesSinceTrace(), Repeated({{1, 700}, {6, 100}, {1, 110}}));
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, PromptTakeover, testing::ValuesIn(TakeoverCases),
                         [](const auto& info) { return std::string(info.param.Name); });


TEST(PromptTakeoverText, ArgumentsAndExtensionAfterTheNameAreBlankedUpToTheTailBeyond18Columns) {
  ResetTestConsole();  // "C:\ZEF>zefapp", the name ending in column 13
  PutOnRow(1, 14, ".exe one two three four five");
  RunOnTestConsole(TakeOverPrompt);
  // Columns 14 to 32 are blanked; what stood from column 33 on stays.
  EXPECT_EQ(RowText(1, 1, 40), "C:\\ZEF>" + std::string(25, ' ') + "four fiv");
}

TEST(PromptTakeoverText, StartedFromElsewhereTheCellsBeforeTheEndColumnAreBlankedWhateverTheyHold) {
  ResetTestConsole();
  PutOnRow(1, 1, "C:\\>zef\\zefapp");
  RunOnTestConsole(TakeOverPrompt);
  EXPECT_EQ(RowText(1, 1, 14), "C:\\>zef       ");
  EXPECT_EQ(CursorColumn(), 8);
}

TEST(PromptTakeoverText, LowerCaseDriveLettersBecomeUpperCaseInTheDriveRoot) {
  ResetTestConsole();
  TestConsole.OwnPath = "d:\\games\\zefapp.exe";
  RunOnTestConsole(TakeOverPrompt);
  EXPECT_EQ(Applicant.DriveRoot.View(), "D:\\");
  EXPECT_EQ(Applicant.InSubdirectory, 1);
}

struct IgnoredMoveCase {
  const char* Name;
  std::string OwnPath;
  int StartRow;       // the cursor's row at start; the command is on the row above
  int FinalColumn;    // x0 + 19 - N
  uint8_t InSubdirectory;
  const char* DriveRoot;
};

// Each case is named by its Name in test listings.
void PrintTo(const IgnoredMoveCase& c, std::ostream* os) { *os << c.Name; }

// Every move onto the command's row is ignored: an empty own path (the end column is
// below 1), a path so long that the end column is beyond 80, and the cursor on the top
// row. The spaces then go where the cursor stands, and the name's N cells just left of
// where they ended are blanked.
const IgnoredMoveCase IgnoredMoveCases[] = {
    {"EmptyOwnPath", "", 2, 20, 0, ""},
    // 85 characters: cut to 79, the name part is "ZEFA" and the end column 82.
    {"LongOwnPath", "C:\\" + std::string(71, 'S') + "\\ZEFAPP.EXE", 2, 16, 1, "C:\\"},
    {"CursorOnTopRow", "C:\\ZEF\\ZEFAPP.EXE", 1, 14, 1, "C:\\"},
};

class PromptTakeoverIgnoredMoves : public testing::TestWithParam<IgnoredMoveCase> {};

TEST_P(PromptTakeoverIgnoredMoves, WriteTheSpacesAtTheCursorAndLeaveTheCommandStanding) {
  const IgnoredMoveCase& c = GetParam();
  ResetTestConsole();
  TestConsole.OwnPath = c.OwnPath;
  Console.CursorY = static_cast<uint8_t>(c.StartRow);
  std::string commandRow = RowText(1);
  PutOnRow(c.StartRow, 1, std::string(30, 'x'));
  StartTrace();
  ASSERT_EQ(RunOnTestConsole(TakeOverPrompt).How, RunEnd::Returned);

  EXPECT_EQ(Applicant.DriveRoot.View(), c.DriveRoot);
  EXPECT_EQ(Applicant.InSubdirectory, c.InSubdirectory);
  if (c.StartRow > 1) {
    EXPECT_EQ(RowText(1), commandRow);
  }
  EXPECT_EQ(RowText(c.StartRow, 1, 30), std::string(19, ' ') + std::string(11, 'x'));
  EXPECT_EQ(CursorRow(), c.StartRow);
  EXPECT_EQ(CursorColumn(), c.FinalColumn);
  int n = 20 - c.FinalColumn;
  EXPECT_EQ(PausesSinceTrace(), Repeated({{1, 700}, {n, 100}, {1, 110}}));
}

INSTANTIATE_TEST_SUITE_P(OffScreen, PromptTakeoverIgnoredMoves, testing::ValuesIn(IgnoredMoveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
