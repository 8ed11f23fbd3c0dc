// The colour-code writer and the line editor at their edges.
#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "console/effects.h"
#include "state/record.h"
#include "tests/support/test_console.h"

namespace {

class EffectsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTestConsole(); }
};

// ---------------------------------------------------------------------------------
// WriteCoded, written from (1, 5), a blank row in 0x07.

TEST_F(EffectsTest, ColourCodesAreNeverWrittenAndOnlyTableCodesAct) {
  struct Case {
    const char* What;
    std::string Text;
    uint8_t Before;
    std::string Shown;
    uint8_t After;
  };
  const Case cases[] = {
      {"empty text", "", 0x4E, "", 0x4E},
      {"codes only", "!15!17", 0x8C, "", 0x1F},
      {"foreground clears blink", "!05", 0xC7, "", 0x45},
      {"background keeps blink and foreground", "!20", 0x8F, "", 0xCF},
      {"digit and letter", "!1a", 0x4E, "", 0x4E},
      {"24 is past the table", "!24", 0x4E, "", 0x4E},
      {"two letters", "!ab", 0x4E, "", 0x4E},
      {"the code's characters are dropped, the rest written", "x!ABy!9!z", 0x07, "xyz", 0x07},
      {"a code cut short at the end", "ab!1", 0x07, "ab", 0x07},
      {"a bare ! at the end", "ab!", 0x07, "ab", 0x07},
  };
  for (const auto& c : cases) {
    ResetTestConsole();
    MoveCursor(1, 5);
    SetAttribute(c.Before);
    WriteCoded(c.Text);
    EXPECT_EQ(RowText(5), c.Shown + std::string(80 - c.Shown.size(), ' ')) << c.What;
    EXPECT_EQ(Console.Attribute, c.After) << c.What;
    EXPECT_EQ(CursorColumn(), 1 + static_cast<int>(c.Shown.size())) << c.What;
    for (int column = 1 + static_cast<int>(c.Shown.size()); column <= 80; ++column)
      ASSERT_EQ(AttributeAt(column, 5), 0x07) << c.What << " column " << column;
  }
}

TEST_F(EffectsTest, ACodeInsideAWordSplitsIt) {
  MoveCursor(1, 5);
  SetAttribute(0x1F);
  WriteCoded("Zmo!14dem");
  EXPECT_EQ(RowText(5, 1, 7), "Zmodem ");
  for (int column : {1, 2, 3}) EXPECT_EQ(AttributeAt(column, 5), 0x1F) << column;
  for (int column : {4, 5, 6}) EXPECT_EQ(AttributeAt(column, 5), 0x1E) << column;
}

// ---------------------------------------------------------------------------------
// ReadLine, started at (5, 10) of the full screen; column 4 holds a marker.

struct Typed {
  std::string Line;
  std::string Row;   // columns 5 to 12 of row 10
  int Column;        // the cursor's, afterwards
  int CursorRow = 10;
};

Typed TypeIntoEditor(const std::vector<KeyCode>& keys, int maxLength) {
  ResetTestConsole();
  MoveCursor(4, 10);
  PutText("|");
  SetAttribute(0xC4);
  for (KeyCode key : keys) PressKey(0, key);
  PressKey(0, PlainKey(13));
  ReadLine(5, 10, maxLength);
  return {std::string(Applicant.LastLine.View()), RowText(10, 5, 12), CursorColumn(), CursorRow()};
}

std::vector<KeyCode> Keys(std::string_view text) {
  std::vector<KeyCode> keys;
  for (char c : text) keys.push_back(PlainKey(static_cast<uint8_t>(c)));
  return keys;
}

constexpr KeyCode Backspace = PlainKey(8);

TEST_F(EffectsTest, TheLineEditorAtItsEdges) {
  struct Case {
    const char* What;
    std::vector<KeyCode> Keys;
    int Max;
    Typed Expected;
  };
  const Case cases[] = {
      {"Enter first", {}, 79, {"", "        ", 5}},
      {"Backspace at the start", {Backspace, Backspace}, 79, {"", "        ", 5}},
      {"Backspace after three", {PlainKey('a'), PlainKey('b'), PlainKey('c'), Backspace}, 79, {"ab", "ab      ", 7}},
      {"Backspace back past the start", {PlainKey('a'), Backspace, Backspace, PlainKey('b')}, 79, {"b", "b       ", 6}},
      // The start is the cursor's column, not an empty line: after an echoed line feed
      // the cursor stands in the start column of the row below, and Backspace does
      // nothing there although the line holds a character.
      {"Backspace in the start column after a line feed", {PlainKey(10), Backspace}, 79,
       {"\n", "        ", 5, 11}},
      {"past the maximum, one Backspace, one more",
       {PlainKey('a'), PlainKey('b'), PlainKey('c'), PlainKey('d'), PlainKey('e'), Backspace, PlainKey('f'),
        PlainKey('g')},
       3,
       {"abf", "abf     ", 8}},
      {"extended keys, Tab and Esc do nothing",
       {ExtendedKey(72), ExtendedKey(59), PlainKey(9), PlainKey('x'), PlainKey(27), ExtendedKey(80)},
       79,
       {"x", "x       ", 6}},
      // The scan code half of an extended key is never taken for Enter or Backspace.
      {"scan codes 13 and 8", {PlainKey('x'), ExtendedKey(13), ExtendedKey(8), PlainKey('y')}, 79, {"xy", "xy      ", 7}},
      {"maximum 0", Keys("abc"), 0, {"", "        ", 5}},
      {"exactly the maximum", Keys("ab"), 2, {"ab", "ab      ", 7}},
  };
  for (const auto& c : cases) {
    Typed typed = TypeIntoEditor(c.Keys, c.Max);
    EXPECT_EQ(typed.Line, c.Expected.Line) << c.What;
    EXPECT_EQ(typed.Row, c.Expected.Row) << c.What;
    EXPECT_EQ(typed.Column, c.Expected.Column) << c.What;
    EXPECT_EQ(typed.CursorRow, c.Expected.CursorRow) << c.What;
    EXPECT_EQ(CharAt(4, 10), '|') << c.What;
    EXPECT_EQ(Console.Attribute, 0x08) << c.What;
    EXPECT_EQ(TestConsole.Bells, 0) << c.What;
  }
}

TEST_F(EffectsTest, EchoAndErasureAreInDarkGrey) {
  TypeIntoEditor({PlainKey('a'), PlainKey('b'), PlainKey('c'), Backspace}, 79);
  for (int column : {5, 6, 7}) EXPECT_EQ(AttributeAt(column, 10), 0x08) << column;
  EXPECT_EQ(CharAt(7, 10), ' ');
}

TEST_F(EffectsTest, ControlCodesAreStoredAndEchoedWithTheirConsoleMeaning) {
  Typed typed = TypeIntoEditor({PlainKey('a'), PlainKey(7), PlainKey(10), PlainKey('b')}, 79);
  EXPECT_EQ(typed.Line, "a\a\nb");
  EXPECT_EQ(TestConsole.Bells, 1);
  // The line feed went down a row and kept the column; b stands below and right of a.
  EXPECT_EQ(CharAt(5, 10), 'a');
  EXPECT_EQ(CharAt(6, 11), 'b');
  EXPECT_EQ(CursorRow(), 11);
  EXPECT_EQ(CursorColumn(), 7);
}

}  // namespace
