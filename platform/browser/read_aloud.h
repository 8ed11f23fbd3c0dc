#pragma once
// What a screen reader hears of the show: lines of text, in order, as the screen
// completes them, derived from the cells and the cursor alone. A line is read once it
// is done: when the cursor leaves its row, when the show pauses for a while or waits
// for a key, and at the end. The row the cursor stands on is read at the first key
// wait there (a question waiting for its answer), then again when replaced (a menu's
// label), and what was typed after it once the cursor moves on (an answer ended with
// Enter). Box, block and shade characters are the art, not text, and are left out, as are
// words without a letter or digit; a line mostly of other characters (line noise) is not
// read, nor is a line moved up by a scroll read again.
#include <cstdint>
#include <string>

#include "platform/device.h"

struct ReadAloudRecord {
  std::string Spoken[ScreenRows];  // by row: its text as far as it has been read
  uint8_t Cells[ScreenBytes];
  int CursorRow;    // 1-25, or 0 while the cursor is hidden
  bool RowEntered;  // the cursor came onto its row since the last key wait
};

// Each function appends the lines to read, each ended by '\n', to lines.
void ReadShownScreen(ReadAloudRecord& reader, const ScreenState& screen, std::string& lines);
void ReadAtPause(ReadAloudRecord& reader, uint32_t milliseconds, std::string& lines);
void ReadAtKeyWait(ReadAloudRecord& reader, std::string& lines);
void ReadAtEnd(ReadAloudRecord& reader, std::string& lines);

// A row's text as read: the glyphs as UTF-8, the art and the runs of blanks each one
// blank, trimmed.
std::string RowText(const uint8_t* cells, int row);
