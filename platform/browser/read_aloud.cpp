// The lines a screen reader is given, from the cells the page shows (read_aloud.h).
#include "platform/browser/read_aloud.h"

#include <cstring>

#include "platform/glyphs.h"

namespace {

// A pause this long ends the line written before it: the show's typing pauses between
// characters are shorter.
constexpr uint32_t LinePauseMilliseconds = 250;

// Box drawing, blocks and shades (176-223), and the graphic glyphs of the control codes.
bool IsArt(uint8_t cell) { return (cell >= 0xB0 && cell <= 0xDF) || cell < 0x20 || cell == 0x7F; }

bool IsLetterOrDigit(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The words of a line that say something: a word without a letter or digit (the "/"
// between a menu's arrows, a lone dash) is left out.
std::string Words(const std::string& text) {
  std::string words;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    bool saysSomething = false;
    for (size_t i = at; i < end; ++i) saysSomething |= IsLetterOrDigit(static_cast<unsigned char>(text[i]));
    if (saysSomething) words += (words.empty() ? "" : " ") + text.substr(at, end - at);
    at = end + 1;
  }
  return words;
}

// Text, not noise: more than half of its characters (code points, blanks aside) are
// letters or digits; the line noise of a dropped call is not read.
bool IsText(const std::string& words) {
  int characters = 0, lettersOrDigits = 0;
  for (unsigned char c : words) {
    if (c == ' ' || (c & 0xC0) == 0x80) continue;
    ++characters;
    lettersOrDigits += IsLetterOrDigit(c);
  }
  return lettersOrDigits * 2 > characters;
}

void Say(const std::string& text, std::string& lines) {
  std::string words = Words(text);
  if (!IsText(words)) return;
  lines += words;
  lines += '\n';
}

constexpr int LongestScroll = 3;

// Lines that a scroll moved up keep what was read of them: a row now showing what a row
// a little below it showed takes that row's part read.
void FollowScroll(ReadAloudRecord& reader, const uint8_t* cells) {
  for (int row = 1; row < ScreenRows; ++row) {
    std::string text = RowText(cells, row);
    if (text.empty() || text == RowText(reader.Cells, row)) continue;
    for (int below = row + 1; below <= row + LongestScroll && below <= ScreenRows; ++below)
      if (RowText(reader.Cells, below) == text) {
        reader.Spoken[row - 1] = reader.Spoken[below - 1];
        break;
      }
  }
}

// The row done: what was added after the part already read (an answer after its
// question), or all of it when it is new.
void ReadFinishedRow(ReadAloudRecord& reader, int row, std::string& lines) {
  std::string text = RowText(reader.Cells, row);
  std::string& spoken = reader.Spoken[row - 1];
  if (text == spoken) return;
  if (!spoken.empty() && text.size() > spoken.size() && text.compare(0, spoken.size(), spoken) == 0)
    Say(text.substr(text[spoken.size()] == ' ' ? spoken.size() + 1 : spoken.size()), lines);
  else
    Say(text, lines);
  spoken = text;
}

void ReadRowsBesideCursor(ReadAloudRecord& reader, std::string& lines) {
  for (int row = 1; row <= ScreenRows; ++row)
    if (row != reader.CursorRow) ReadFinishedRow(reader, row, lines);
}

}  // namespace

std::string RowText(const uint8_t* cells, int row) {
  std::string text;
  bool blank = false;
  for (int column = 1; column <= ScreenColumns; ++column) {
    uint8_t cell = cells[CellOffset(column, row)];
    if (cell == ' ' || cell == 0 || cell == 0xFF || IsArt(cell)) {
      blank = !text.empty();
      continue;
    }
    if (blank) text += ' ';
    blank = false;
    char glyph[4];
    text.append(glyph, static_cast<size_t>(EncodeGlyph(cell, glyph)));
  }
  return text;
}

void ReadShownScreen(ReadAloudRecord& reader, const ScreenState& screen, std::string& lines) {
  FollowScroll(reader, screen.Cells);
  std::memcpy(reader.Cells, screen.Cells, ScreenBytes);
  int row = screen.Cursor == CursorShape::Hidden ? 0 : screen.CursorY;
  if (row == reader.CursorRow) return;
  reader.CursorRow = row;
  reader.RowEntered = row != 0;
  ReadRowsBesideCursor(reader, lines);
}

void ReadAtPause(ReadAloudRecord& reader, uint32_t milliseconds, std::string& lines) {
  if (milliseconds >= LinePauseMilliseconds) ReadRowsBesideCursor(reader, lines);
}

// The cursor's row is read where the show waits on it for the first time, and again
// only when its text was replaced rather than typed on.
void ReadAtKeyWait(ReadAloudRecord& reader, std::string& lines) {
  ReadRowsBesideCursor(reader, lines);
  int row = reader.CursorRow;
  if (row == 0) return;
  std::string text = RowText(reader.Cells, row);
  std::string& spoken = reader.Spoken[row - 1];
  bool typedOn = text.compare(0, spoken.size(), spoken) == 0;
  if (reader.RowEntered || !typedOn) {
    if (text != spoken) Say(text, lines);
    spoken = text;
  }
  reader.RowEntered = false;
}

void ReadAtEnd(ReadAloudRecord& reader, std::string& lines) {
  reader.CursorRow = 0;
  ReadRowsBesideCursor(reader, lines);
}
