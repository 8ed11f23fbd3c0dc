// The terminal program's two stored screens against their layout: every frame cell,
// every attribute, and where text may stand. Their texts may change; this may not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "data/call_data.h"
#include "tests/support/call_fixtures.h"

namespace {

// A horizontal run of one character, with columns counted from 1 and both ends included. A
// vertical side is made of one run per row, with FirstColumn equal to LastColumn.
struct FrameRun {
  int Row, FirstColumn, LastColumn;
  uint8_t Code;
};

// Both frames of the splash, cell by cell.
std::vector<FrameRun> SplashFrames() {
  // The codes are code page 437's double-line box characters: 201, 187, 200 and 188 are corners,
  // 205 is horizontal and 186 vertical. At row 11, column 2 the code is 203, a tee, because the
  // lower frame's left side hangs from the upper frame's bottom edge there.
  std::vector<FrameRun> runs = {
      {1, 1, 1, 201},    {1, 2, 40, 205},   {1, 41, 41, 187},
      {10, 42, 79, 205}, {10, 80, 80, 187},
      {11, 1, 1, 200},   {11, 2, 2, 203},   {11, 3, 40, 205}, {11, 41, 41, 188}, {11, 80, 80, 186},
      {25, 2, 2, 200},   {25, 3, 79, 205},  {25, 80, 80, 188},
  };
  // The upper frame's right side covers row 10 too, so the lower frame's top edge in that row
  // starts at column 42.
  for (int row = 2; row <= 10; ++row) {
    runs.push_back({row, 1, 1, 186});
    runs.push_back({row, 41, 41, 186});
  }
  // Row 11 is left out because the table above already holds its cells at columns 2 and 80.
  for (int row = 12; row <= 24; ++row) {
    runs.push_back({row, 2, 2, 186});
    runs.push_back({row, 80, 80, 186});
  }
  return runs;
}

// Where the splash may hold text: the title, its three lines and the paragraphs.
struct TextArea {
  // All four bounds are inclusive and count from 1, as Inside compares them.
  int FirstRow, LastRow, FirstColumn, LastColumn;
  uint8_t Attribute;
};

const TextArea SplashTitleArea = {2, 6, 4, 38, 0x1F};
const TextArea SplashSubtitleArea = {8, 10, 8, 34, 0x1F};
// Rows 19 and 23 belong to no area, so they must stay blank between the side lines.
const TextArea SplashParagraphAreas[] = {
    {12, 18, 4, 78, 0x1E}, {20, 22, 4, 78, 0x1E}, {24, 24, 4, 78, 0x1E},
};

bool Inside(const TextArea& area, int column, int row) {
  return row >= area.FirstRow && row <= area.LastRow && column >= area.FirstColumn && column <= area.LastColumn;
}

TEST(SplashImageLayout, FramesStandWhereTheyBelongInYellowOnBlue) {
  for (const FrameRun& run : SplashFrames())
    for (int column = run.FirstColumn; column <= run.LastColumn; ++column)
      EXPECT_EQ(CellOf(SplashImage, column, run.Row), (Cell{run.Code, 0x1E})) << column << "," << run.Row;
}

TEST(SplashImageLayout, EveryOtherCellIsBlueAndTextStaysInsideItsArea) {
  std::vector<FrameRun> frames = SplashFrames();
  auto isFrame = [&](int column, int row) {
    for (const FrameRun& run : frames)
      if (run.Row == row && column >= run.FirstColumn && column <= run.LastColumn) return true;
    return false;
  };
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      Cell cell = CellOf(SplashImage, column, row);
      // Both attributes have 1 in the high half, the blue background. This stands before the skip
      // below so that blanks and frame cells are checked too.
      EXPECT_TRUE(cell.Attribute == 0x1E || cell.Attribute == 0x1F) << column << "," << row;
      if (isFrame(column, row) || cell.Character == ' ') continue;
      if (Inside(SplashTitleArea, column, row)) {
        // In the title area a cell is either blank or the lower half block, 220, in white on blue.
        // The continue keeps it from the text check below, whose areas do not include the title.
        EXPECT_EQ(cell, (Cell{220, 0x1F})) << column << "," << row;
        continue;
      }
      bool inText = Inside(SplashSubtitleArea, column, row);
      // The colour must be chosen before the loop widens inText to the paragraphs. At column 10,
      // row 13 inText is still false here, giving 0x1E, and the first paragraph area then makes it
      // true.
      uint8_t attribute = inText ? 0x1F : 0x1E;
      for (const TextArea& area : SplashParagraphAreas) inText = inText || Inside(area, column, row);
      EXPECT_TRUE(inText) << "text outside its areas at " << column << "," << row;
      EXPECT_EQ(cell.Attribute, attribute) << column << "," << row;
    }
  }
}

TEST(SplashImageLayout, TheTitleIsBlockLettersAndItsThreeLinesAreCentred) {
  for (int row = 2; row <= 6; ++row) {
    int blocks = 0;
    for (int column = 4; column <= 38; ++column) blocks += (CellOf(SplashImage, column, row).Character == 220);
    EXPECT_GT(blocks, 0) << "row " << row;
  }
  // The letters reach both ends of their columns.
  for (int column : {4, 38}) {
    // Without this check the title could shrink or shift inside its area and still pass the row
    // check above.
    int blocks = 0;
    for (int row = 2; row <= 6; ++row) blocks += (CellOf(SplashImage, column, row).Character == 220);
    EXPECT_GT(blocks, 0) << "column " << column;
  }
  for (int row = 8; row <= 10; ++row) {
    std::string line = RowTextOf(SplashImage, row, 8, 34);
    size_t first = line.find_first_not_of(' ');
    size_t last = line.find_last_not_of(' ');
    // An ASSERT, because on a blank line both positions are npos and the margins would mean
    // nothing.
    ASSERT_NE(first, std::string::npos) << "row " << row;
    int leftMargin = static_cast<int>(first);
    int rightMargin = static_cast<int>(line.size() - 1 - last);
    // The line is 27 columns wide, so a text of 20 leaves 7 blanks: margins of 3 and 4 pass, 2 and
    // 5 fail.
    EXPECT_LE(std::abs(leftMargin - rightMargin), 1) << "row " << row;
  }
}

TEST(SplashImageLayout, RowTwentyFourNamesPAsTheKeyThatHoldsTheScreen) {
  std::string note = RowTextOf(SplashImage, 24, 4, 78);
  EXPECT_NE(note.find(" P "), std::string::npos) << note;
}

// Rows of notices: light grey from column 1 to the end of the text, white blanks after.
struct NoticeRow {
  // LastColumn ends both the grey attribute and the text. Cells before FirstTextColumn are grey
  // blanks.
  int Row, LastColumn, FirstTextColumn;
};

// Row 6 is indented, with grey blanks in columns 1 and 2. Rows up to 24 that are not listed must
// be white blanks throughout.
const NoticeRow StartNotices[] = {{1, 80, 1}, {2, 31, 1}, {4, 46, 1}, {6, 49, 3}};

TEST(StartImageLayout, NoticesOnRowsOneToSixAndAnEmptyRedBar) {
  for (int row = 1; row <= 24; ++row) {
    // Stays null on a row without a notice, which sends each of its columns to the white blank
    // check.
    const NoticeRow* notice = nullptr;
    for (const NoticeRow& n : StartNotices)
      if (n.Row == row) notice = &n;
    for (int column = 1; column <= 80; ++column) {
      Cell cell = CellOf(StartImage, column, row);
      if (notice != nullptr && column <= notice->LastColumn) {
        EXPECT_EQ(cell.Attribute, 0x07) << column << "," << row;
        if (column < notice->FirstTextColumn) {
          EXPECT_EQ(cell.Character, ' ') << column << "," << row;
        }
      } else {
        EXPECT_EQ(cell, (Cell{' ', 0x0F})) << column << "," << row;
      }
    }
    if (notice != nullptr) {
      // Together these two checks pin the text's ends, so a new text must fill the same columns or
      // the table must change with it.
      EXPECT_NE(CellOf(StartImage, notice->FirstTextColumn, row).Character, ' ') << "row " << row;
      EXPECT_NE(CellOf(StartImage, notice->LastColumn, row).Character, ' ') << "row " << row;
    }
  }
  for (int column = 1; column <= 79; ++column) EXPECT_EQ(CellOf(StartImage, column, 25), (Cell{' ', 0x4F})) << column;
  // The last cell differs from the rest of the bar in its foreground, 0xE instead of 0xF, which a
  // blank does not show.
  EXPECT_EQ(CellOf(StartImage, 80, 25), (Cell{' ', 0x4E}));
}

}  // namespace
