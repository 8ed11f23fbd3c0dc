// Run control: the start, the Windows refusal, the record's limits and the error line.
#include <gtest/gtest.h>

#include "console/console.h"
#include "platform/dos_names.h"
#include "state/failure.h"
#include "state/record.h"
#include "run/run.h"
#include "tests/support/test_console.h"

namespace {

// The refusal is an ordinary end, not a runtime error: exit code 1 goes with an empty error line.
// Row 1 must keep the typed command, which shows that the check comes before the prompt is
// touched.
TEST(RunControl, InsideWindowsItSaysSoBelowTheCommandAndEndsWithOne) {
  ResetTestConsole();
  TestConsole.WindowsPresent = true;
  RunOutcome outcome = RunOnTestConsole(RunProgram);
  EXPECT_EQ(outcome.How, RunEnd::Ended);
  EXPECT_EQ(outcome.ExitCode, 1);
  EXPECT_EQ(outcome.ErrorLine, "");
  EXPECT_EQ(RowText(1, 1, 13), "C:\\ZEF>zefapp");  // the prompt is not taken over
  EXPECT_EQ(RowText(2, 1, 36), "This program requires Microsoft DOS.");
  EXPECT_EQ(AttributeAt(1, 2), 0x07);
  EXPECT_EQ(CursorRow(), 3);
  EXPECT_EQ(Console.Cursor, CursorShape::Default);
}

TEST(RunControl, TheStartAttributeIsTheCellUnderTheCursorWithoutBlink) {
  ResetTestConsole();
  // CellOffset gives the cell's character byte and the attribute is the byte after it. Bit 7 is
  // blink, so 0x87 must come out as 0x07.
  Console.ScreenCells[CellOffset(1, 2) + 1] = 0x87;
  StartConsole();
  EXPECT_EQ(Console.Attribute, 0x07);
  EXPECT_EQ(Console.StartAttribute, 0x07);
}

TEST(RunControl, TheRecordStartsEmptyAndCutsLongValues) {
  ResetTestConsole();
  EXPECT_EQ(Applicant.LastLine.Length, 0);
  EXPECT_EQ(Applicant.InSubdirectory, 0);
  for (uint8_t byte : Applicant.ScreenSnapshot) ASSERT_EQ(byte, 0);
  // Longer than every limit below and than a one-byte length can count: a length that wrapped
  // would read 44 instead of 255.
  std::string longText(300, 'x');
  Applicant.DriveRoot = longText;
  Applicant.LastLine = longText;
  Applicant.Category = longText;
  Applicant.PersonalAnswers[10] = longText;
  EXPECT_EQ(Applicant.DriveRoot.View(), "xxx");
  EXPECT_EQ(Applicant.LastLine.Length, 80);
  EXPECT_EQ(Applicant.Category.Length, 255);
  EXPECT_EQ(Applicant.PersonalAnswers[10].Length, 80);
  EXPECT_TRUE(Applicant.Category == std::string(255, 'x'));
}

TEST(RunControl, AFailedOperationEndsWithItsErrorLineAndNumber) {
  ResetTestConsole();
  RunOutcome outcome = RunOnTestConsole([] {
    // Setting the result by hand plays the failed operation; CheckIo then ends the run, with the
    // same number as exit code.
    IoResult = 5;
    CheckIo();
  });
  EXPECT_EQ(outcome.How, RunEnd::Ended);
  EXPECT_EQ(outcome.ExitCode, 5);
  EXPECT_EQ(outcome.ErrorLine.substr(0, 21), "Runtime error 005 at ");
  // 21 characters of text, four hex digits, a colon, four more digits, then a full stop, CR and LF
  // make 33.
  ASSERT_EQ(outcome.ErrorLine.size(), 33u);
  EXPECT_EQ(outcome.ErrorLine.substr(30), ".\r\n");
  EXPECT_EQ(outcome.ErrorLine[25], ':');
  for (int i : {21, 22, 23, 24, 26, 27, 28, 29})
    EXPECT_TRUE(isxdigit(outcome.ErrorLine[i]) && !islower(outcome.ErrorLine[i])) << i;
  EXPECT_EQ(TestConsole.StandardOutput, outcome.ErrorLine);
}

// The expected number is counted back from its own __LINE__ to the line calling Here(), so the
// distance between those two must stay three lines.
TEST(RunControl, ErrorLinesNameTheLineInHex) {
  std::string line = RuntimeErrorLine(162, SourcePlace::Here());
  EXPECT_EQ(line.substr(0, 18), "Runtime error 162 ");
  char expected[8];
  std::snprintf(expected, sizeof expected, "%04X.", static_cast<unsigned>(__LINE__ - 3));
  EXPECT_EQ(line.substr(26, 5), expected);
}

TEST(DosNames, FormsAndOwnPaths) {
  struct Case {
    const char* Directory;
    const char* Program;
    const char* OwnPath;
  };
  // Characters that are dropped, such as spaces, dots and ä, go before the cut to eight: "my
  // projects.old" gives MYPROJEC. A directory with nothing left, like "...", counts as the root.
  for (Case c : {Case{"zef", "zefapp", "C:\\ZEF\\ZEFAPP.EXE"},
                 Case{"", "zefapp", "C:\\ZEFAPP.EXE"},
                 Case{"my projects.old", "zef.app", "C:\\MYPROJEC\\ZEFAPP.EXE"},
                 Case{"~~ä!", "a-b_c{d}", "C:\\~~!\\A-B_C{D}.EXE"},
                 Case{"...", "zefapp", "C:\\ZEFAPP.EXE"}}) {
    EXPECT_EQ(DosOwnPath(c.Directory, c.Program), c.OwnPath) << c.Directory;
  }
}

TEST(DosNames, TheScreenAtStartShowsThePromptAndTheTypedName) {
  ResetTestConsoleFor("Work", "ZefApp");
  // The directory is shown in capitals but the typed name in lower case; the trailing space checks
  // that nothing follows it.
  EXPECT_EQ(RowText(1, 1, 15), "C:\\WORK>zefapp ");
  ResetTestConsoleFor("", "zefapp");
  EXPECT_EQ(RowText(1, 1, 11), "C:\\>zefapp ");
  EXPECT_EQ(AttributeAt(40, 12), 0x07);
  EXPECT_EQ(Console.CursorX, 1);
  EXPECT_EQ(Console.CursorY, 2);
}

}  // namespace
