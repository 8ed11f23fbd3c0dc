// A group's own board. The built-in group's theme written out and read back gives the
// built-in call cell for cell, pause for pause and byte for byte in the file; the
// example theme's call leaves its file under the group's short name; ANSI art is drawn
// where and as the built-in logo is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "call/call.h"
#include "console/console.h"
#include "data/ansi_art.h"
#include "data/theme.h"
#include "data/theme_files.h"
#include "platform/files.h"
#include "run/run.h"
#include "tests/support/key_script.h"
#include "tests/support/scratch_directory.h"
#include "tests/support/test_console.h"

namespace {

class ThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTestConsole();
    FileFaults = {};
    EnterScratchDirectory();
  }
  void TearDown() override {
    LeaveScratchDirectory();
    Theme = BuiltInTheme;
  }
};

// Everything a call shows and leaves: every cell change and cursor change with its
// time, every pause, the end, and the application file.
struct CallRecord {
  std::vector<CellChange> Changes;
  std::vector<CursorChange> Cursor;
  std::vector<RecordedPause> Pauses;
  RunOutcome Outcome;
  std::string File;
};

CallRecord PlayCall(const KeyScript& script, bool builtIn) {
  ResetTestConsole();
  if (!builtIn) {
    std::string problem;
    EXPECT_TRUE(ReadThemeFolder("theme", problem)) << problem;
    EXPECT_NE(Theme.Logo, BuiltInTheme.Logo);
  }
  TestConsole.TraceCells = true;
  PressScriptKeys(script);
  CallRecord call;
  call.Outcome = RunOnTestConsole(RunProgram);
  call.Changes = TestConsole.Changes;
  call.Cursor = TestConsole.CursorChanges;
  call.Pauses = TestConsole.Pauses;
  call.File = script.FileName.empty() ? "" : FileBytes(script.FileName);
  if (!script.FileName.empty()) unlink(script.FileName.c_str());
  return call;
}

bool SameChange(const CellChange& a, const CellChange& b) {
  return a.At == b.At && a.Column == b.Column && a.Row == b.Row && a.Character == b.Character &&
         a.Attribute == b.Attribute;
}

// Where the themed call first shows something else than the built-in one, or "".
std::string FirstDifference(const CallRecord& builtIn, const CallRecord& themed) {
  size_t n = std::min(builtIn.Changes.size(), themed.Changes.size());
  for (size_t i = 0; i < n; ++i) {
    const CellChange& a = builtIn.Changes[i];
    if (!SameChange(a, themed.Changes[i]))
      return "cell change " + std::to_string(i) + " at " + std::to_string(a.At) + " ms, column " +
             std::to_string(a.Column) + ", row " + std::to_string(a.Row);
  }
  if (builtIn.Changes.size() != themed.Changes.size()) return "the number of cell changes";
  if (builtIn.Cursor != themed.Cursor) return "the cursor";
  if (builtIn.Pauses.size() != themed.Pauses.size()) return "the number of pauses";
  for (size_t i = 0; i < builtIn.Pauses.size(); ++i)
    if (builtIn.Pauses[i].At != themed.Pauses[i].At ||
        builtIn.Pauses[i].Milliseconds != themed.Pauses[i].Milliseconds)
      return "pause " + std::to_string(i);
  return "";
}

TEST_F(ThemeTest, TheWrittenThemeGivesTheBuiltInCallCellForCellAndTheSameFile) {
  std::string problem;
  ASSERT_TRUE(WriteThemeFolder("theme", problem)) << problem;
  for (const char* name : {"typed_ahead_artist.keys", "typed_ahead_distro.keys", "typed_ahead_musician.keys",
                           "logoff.keys"}) {
    KeyScript script = ReadKeyScript(RunsPath(name));
    CallRecord builtIn = PlayCall(script, true);
    CallRecord themed = PlayCall(script, false);
    EXPECT_EQ(builtIn.Outcome.How, RunEnd::Ended) << name;
    EXPECT_EQ(themed.Outcome.How, builtIn.Outcome.How) << name;
    EXPECT_EQ(themed.Outcome.ExitCode, builtIn.Outcome.ExitCode) << name;
    EXPECT_GT(builtIn.Changes.size(), 2000u) << name;
    EXPECT_EQ(FirstDifference(builtIn, themed), "") << name;
    EXPECT_EQ(themed.File, builtIn.File) << name;
    if (!script.FileName.empty()) {
      EXPECT_EQ(themed.File, FileBytes(script.ExpectedPath)) << name;
    }
  }
}

TEST_F(ThemeTest, WritingRefusesToReplaceEitherFileAndWritesNothingThen) {
  std::string problem;
  ASSERT_EQ(mkdir("theme", 0755), 0);
  WriteFileBytes("theme/logo.ans", "mine");
  EXPECT_FALSE(WriteThemeFolder("theme", problem));
  EXPECT_EQ(problem, "theme/logo.ans: is there already; it is not replaced");
  EXPECT_EQ(DirectoryEntries("theme"), std::vector<std::string>{"logo.ans"});
  EXPECT_EQ(FileBytes("theme/logo.ans"), "mine");
  // Into an existing folder of other files it writes both.
  unlink("theme/logo.ans");
  WriteFileBytes("theme/notes.txt", "x");
  EXPECT_TRUE(WriteThemeFolder("theme", problem)) << problem;
  EXPECT_EQ(DirectoryEntries("theme"), (std::vector<std::string>{"logo.ans", "notes.txt", "theme.toml"}));
}

// The example group's call, every key typed ahead: its menu label, its chat and its
// file, named with its short name.
TEST_F(ThemeTest, TheExampleThemesCallLeavesItsFileUnderTheGroupsShortName) {
  std::string problem;
  ASSERT_TRUE(ReadThemeFolder(ZEF_EXAMPLE_THEME, problem)) << problem;
  ThemeRecord example = Theme;
  KeyScript script = ReadKeyScript(RunsPath("typed_ahead_coder.keys"));
  ResetTestConsole();
  Theme = example;
  PressScriptKeys(script);
  RunOutcome outcome = RunOnTestConsole(RunProgram);
  EXPECT_EQ(outcome.How, RunEnd::Ended);
  EXPECT_EQ(outcome.ExitCode, 0);
  std::string expected = std::string(script.FileName.substr(0, script.FileName.find('-'))) + "-" +
                         std::string(example.ShortName.View()) + ".APP";
  EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{expected});
  std::string file = FileBytes(expected);
  EXPECT_EQ(file.substr(0, example.PersonalHeader.Length + 2), std::string(example.PersonalHeader.View()) + "\r\n");
  EXPECT_NE(file.find(std::string(example.Categories[3].SectionHeader.View()) + "\r\n"), std::string::npos);
  EXPECT_EQ(RowText(1, 1, example.CreditLine.Length), example.CreditLine.View());
}

// Art of the ANSI editors: a cursor move forward leaves cells unwritten, colours are
// the PC's, and the art is drawn from column 1 of row 2, each row after a 55 ms pause.
TEST_F(ThemeTest, AnsiArtIsDrawnFromTheSecondRowInItsColoursAndGapsStayBlack) {
  static LogoCells cells;
  AnsiArt art;
  std::string bytes = "\x1b[1;31;44mA\x1b[3CB\r\n\x1b[0;5;32mC\x1b[s\r\n\x1b[u\x1b[1AD\x1a\x1b[0mZ";
  ASSERT_TRUE(ReadAnsiArt(bytes, &cells[0][0], LogoRows, art));
  EXPECT_EQ(art.Rows, 2);
  Theme.Logo = &cells;
  TestConsole.TraceCells = true;
  // Marks on the second row first: the cells the art does not write keep them.
  RunOnTestConsole([] {
    MoveCursor(1, 2);
    PutText("xxxxxx");
    DrawBoardLogo();
  });
  EXPECT_EQ(CharAt(1, 2), 'A');
  EXPECT_EQ(AttributeAt(1, 2), 0x1C);  // light red on blue
  // Saved on the second row behind C, restored, one row up: D stands behind A.
  EXPECT_EQ(CharAt(2, 2), 'D');
  EXPECT_EQ(AttributeAt(2, 2), 0x82);  // blinking green
  EXPECT_EQ(RowText(2, 3, 4), "xx");  // the gap is never written
  EXPECT_EQ(CharAt(5, 2), 'B');
  EXPECT_EQ(AttributeAt(5, 2), 0x1C);
  EXPECT_EQ(CharAt(1, 3), 'C');
  EXPECT_EQ(TimeCellBecame(1, 2, {'A', 0x1C}), 55);
  EXPECT_EQ(TimeCellBecame(1, 3, {'C', 0x82}), 55 + 55);
  // Nothing after the Ctrl-Z.
  EXPECT_EQ(RowText(4), std::string(80, ' '));
}

}  // namespace

namespace {

// A SAUCE record of ANSi art with this width and flags.
std::string SauceOf(int width, uint8_t flags) {
  std::string sauce(128, '\0');
  sauce.replace(0, 7, "SAUCE00");
  sauce[94] = 1;
  sauce[95] = 1;
  sauce[96] = static_cast<char>(width & 0xFF);
  sauce[97] = static_cast<char>(width >> 8);
  sauce[105] = static_cast<char>(flags);
  return sauce;
}

struct ArtCase {
  const char* What;
  std::string Bytes;
  int Row, Column;  // 1-based, of the cell checked
  char Character;   // 0: the cell stays unwritten
  int Rows;
};

TEST(AnsiArtReader, MovesTheCursorAsAnsiSysDoes) {
  const ArtCase cases[] = {
      {"the 81st character wraps to the next row", std::string(80, '-') + "W", 2, 1, 'W', 2},
      {"SAUCE's width of 40 wraps there", std::string(40, '-') + "W" + "\x1a" + SauceOf(40, 0), 2, 1, 'W', 2},
      {"a line feed alone starts the next row at its first column", "ab\ncd", 2, 1, 'c', 2},
      {"a carriage return goes back on the same row", "ab\rX", 1, 1, 'X', 1},
      {"a place is row;column", "\x1b[3;7HP", 3, 7, 'P', 3},
      {"a place without values is the top left", "abc\x1b[HQ", 1, 1, 'Q', 1},
      {"down and back", "ab\x1b[2B\x1b[1DZ", 3, 2, 'Z', 3},
      {"forward stops at the last column", "\x1b[200CR", 1, 80, 'R', 1},
      {"up stops at the first row", "\x1b[9AU", 1, 1, 'U', 1},
      {"erase to the end of the row", "abcdef\x1b[1;3H\x1b[K", 1, 4, 0, 1},
      {"erase the whole art and go home", "abc\r\ndef\x1b[2Jx", 2, 1, 0, 2},
      {"the art ends at the first Ctrl-Z", "a\x1a\r\nb", 2, 1, 0, 1},
      {"without Ctrl-Z the SAUCE record is no art", "a" + SauceOf(80, 0), 1, 2, 0, 1},
      {"other sequences are passed over", "\x1b[?7h\x1b[=3hV", 1, 1, 'V', 1},
  };
  static LogoCell cells[8 * LogoColumns];
  for (const ArtCase& c : cases) {
    AnsiArt art;
    ASSERT_TRUE(ReadAnsiArt(c.Bytes, cells, 8, art)) << c.What;
    const LogoCell& cell = cells[(c.Row - 1) * LogoColumns + c.Column - 1];
    if (c.Character) {
      EXPECT_TRUE(cell.Written && cell.Character == static_cast<uint8_t>(c.Character)) << c.What;
    } else {
      EXPECT_FALSE(cell.Written) << c.What;
    }
    EXPECT_EQ(art.Rows, c.Rows) << c.What;
  }
}

TEST(AnsiArtReader, TakesWidthAndIceColoursFromSauce) {
  static LogoCell cells[LogoColumns];
  AnsiArt art;
  EXPECT_TRUE(ReadAnsiArt("\x1b[5;44mA\x1a" + SauceOf(80, 1), cells, 1, art));
  EXPECT_TRUE(art.IceColours);
  EXPECT_TRUE(art.UsesBit7);
  EXPECT_EQ(cells[0].Attribute, 0x97);
  EXPECT_FALSE(ReadAnsiArt("A\x1a" + SauceOf(81, 0), cells, 1, art));
  EXPECT_EQ(art.Width, 81);
}

}  // namespace

namespace {

// The written theme's text with one line changed, read back.
bool ReadWithLine(std::string_view key, std::string_view line, std::string& problem) {
  std::string toml = ThemeToml(BuiltInTheme);
  size_t at = toml.find("\n" + std::string(key) + " = ");
  EXPECT_NE(at, std::string::npos) << key;
  size_t end = toml.find('\n', at + 1);
  toml.replace(at + 1, end - at - 1, line);
  return ReadTheme(toml, "theme.toml", LogoAnsi(BuiltInLogo), "logo.ans", problem);
}

TEST(ThemeTexts, AreStoredAsCodePage437) {
  std::string problem;
  ASSERT_TRUE(ReadWithLine("greeting", "greeting = \"héllo ñ ░▒▓ ☺ Ω\"", problem)) << problem;
  EXPECT_EQ(Theme.Greeting.View(), "h\x82llo \xA4 \xB0\xB1\xB2 \x01 \xEA");
  // Letters toml++ would mistake in its test for blanks, outside a text.
  EXPECT_FALSE(ReadWithLine("greeting", "greeting = \"x\" é", problem));
  EXPECT_EQ(problem.substr(0, 14), "theme.toml:46:") << problem;
  EXPECT_FALSE(ReadWithLine("greeting", "greeting = \"x\u0500\"", problem));
  EXPECT_EQ(problem, "theme.toml:46:14: the character U+0500 has no glyph in code page 437");
  // A control character toml++ quotes in its message stays an escape in the one line.
  EXPECT_FALSE(ReadWithLine("greeting", "greeting = \"x\" \x1b[2J\n", problem));
  EXPECT_EQ(problem.find_first_of("\x1b\n"), std::string::npos) << problem;
  // So does one in the folder's name.
  EXPECT_FALSE(ReadTheme("=", "a\x1b]0;x\x07/theme.toml", "", "logo.ans", problem));
  EXPECT_EQ(problem.substr(0, 25), "a\\x1B]0;x\\x07/theme.toml:") << problem;
  Theme = BuiltInTheme;
}

}  // namespace
