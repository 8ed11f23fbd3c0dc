// The page's lines for screen readers, from screens written as the show writes them: a
// question and its answer, a prompt with the answer on its row, a menu's label replaced,
// the art and line noise left out, a scroll, a pause and the end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/browser/read_aloud.h"

namespace {

// Stands in for the show: it changes the cells and the cursor, and Show hands them to the reader,
// which adds the lines to be read to Heard. Reader carries what is remembered from one call to the
// next, so each test has its own Writer. KeyWait passes no screen, so Show comes first after a
// change.
struct Writer {
  ReadAloudRecord Reader{};
  uint8_t Cells[ScreenBytes];
  int X = 1, Y = 1;
  CursorShape Shape = CursorShape::Underline;
  std::string Heard;

  Writer() {
    for (int i = 0; i < ScreenBytes; i += 2) Cells[i] = ' ', Cells[i + 1] = 0x07;
  }
  void Show() { ReadShownScreen(Reader, ScreenState{Cells, X, Y, Shape}, Heard); }
  // Character by character at the cursor, shown after each, as the show types.
  void Type(std::string_view text) {
    for (char c : text) {
      Cells[CellOffset(X, Y)] = static_cast<uint8_t>(c);
      ++X;
      Show();
    }
  }
  void NewLine() {
    X = 1;
    ++Y;
    Show();
  }
  void Backspace() {
    --X;
    Cells[CellOffset(X, Y)] = ' ';
    Show();
  }
  // Neither shows the screen nor moves the cursor, so a test can set several rows and call Show
  // once.
  void Put(int column, int row, std::string_view text) {
    for (char c : text) Cells[CellOffset(column++, row)] = static_cast<uint8_t>(c);
  }
  void KeyWait() { ReadAtKeyWait(Reader, Heard); }
  std::string TakeHeard() { return std::exchange(Heard, ""); }
};

TEST(ReadAloud, AQuestionWhenItsLineIsDoneAndTheAnswerWhenEnterEndsIt) {
  Writer w;
  w.Type("hey there, what's your *real* name?");
  EXPECT_EQ(w.TakeHeard(), "");
  w.NewLine();
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "hey there, what's your *real* name?\n");
  // The key waits between letters must not read a half-typed answer: "jane rox", a Backspace and
  // "e" leave "jane roe", the only form heard.
  for (char c : std::string("jane rox")) w.Type(std::string(1, c)), w.KeyWait();
  w.Backspace();
  w.KeyWait();
  w.Type("e");
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "");
  w.NewLine();
  EXPECT_EQ(w.TakeHeard(), "jane roe\n");
}

TEST(ReadAloud, APromptOnTheAnswersRowAtTheFirstKeyWaitThenTheAnswer) {
  Writer w;
  w.Y = 3;
  w.Type("your voice phone number? ");
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "your voice phone number?\n");
  for (char c : std::string("555-0101")) w.Type(std::string(1, c)), w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "");
  w.NewLine();
  // Only what was typed after the prompt is read, not the whole of row 3.
  EXPECT_EQ(w.TakeHeard(), "555-0101\n");
}

TEST(ReadAloud, AMenuLabelEachTimeItIsReplaced) {
  Writer w;
  w.Put(30, 17, "[       ARTiST     ]");
  w.X = 54, w.Y = 17;
  w.Show();
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "ARTiST\n");
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "");
  w.Put(30, 17, "[       MUSiC      ]");
  w.Show();
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "MUSiC\n");
}

TEST(ReadAloud, TheArtAndLineNoiseAreLeftOut) {
  Writer w;
  w.Shape = CursorShape::Hidden;
  w.Put(1, 1, "\xDB\xDB\xB2\xB1\xB0 \xC9\xCD\xBB");
  w.Put(1, 2, "\xB3  hello\xDB\xDBthere  \xB3 \x01");
  w.Put(1, 3, "   . : .   ");
  w.Put(1, 4, "caf\x82");
  w.Put(30, 5, "[      MUSiC     ] \x1E/\x1F");
  // Letters and digits standing alone among signs count as noise: the x, 8 and l of this row give
  // no line.
  w.Put(1, 6, "\x84 \xFE \x9F ? ~\x9D] \x8F\xF7x \x9D\x9E\xF7 8 \x9E <l \xED \xEF");
  w.Show();
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "hello there\ncaf\xC3\xA9\nMUSiC\n");
}

TEST(ReadAloud, LinesMovedUpByAScrollAreNotReadAgain) {
  Writer w;
  for (int row = 1; row <= 4; ++row) w.Type("line " + std::to_string(row)), w.NewLine();
  EXPECT_EQ(w.TakeHeard(), "line 1\nline 2\nline 3\nline 4\n");
  std::memmove(w.Cells, w.Cells + CellOffset(1, 2), CellOffset(1, 5) - CellOffset(1, 2));
  w.Put(1, 4, "line 5");
  w.Y = 5;
  w.Show();
  w.KeyWait();
  EXPECT_EQ(w.TakeHeard(), "line 5\n");
}

TEST(ReadAloud, ALongPauseEndsALineBesideTheCursorAndTheEndReadsTheCursorsRow) {
  Writer w;
  w.Shape = CursorShape::Hidden;
  w.Put(1, 1, "ATDT");
  w.Show();
  // 100 ms is too short to end the line, so the number still joins it and the 1000 ms pause reads
  // both as one.
  ReadAtPause(w.Reader, 100, w.Heard);
  EXPECT_EQ(w.TakeHeard(), "");
  w.Put(5, 1, "555-0199");
  w.Show();
  ReadAtPause(w.Reader, 1000, w.Heard);
  EXPECT_EQ(w.TakeHeard(), "ATDT555-0199\n");
  w.Shape = CursorShape::Underline;
  w.X = 1, w.Y = 3;
  w.Type("NO CARRIER");
  // No new line or key wait follows the text, so the end alone has to bring out the cursor's row.
  ReadAtEnd(w.Reader, w.Heard);
  EXPECT_EQ(w.TakeHeard(), "NO CARRIER\n");
}

}  // namespace
