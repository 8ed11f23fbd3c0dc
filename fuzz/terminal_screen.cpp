/*
 * Replays output bytes onto a grid of cells and refuses what it does not model. FeedTerminal takes
 * one byte at a time, and Pending decides whether it starts something new or continues an escape
 * sequence or UTF-8 character, even across calls. A finished item acts on the cells, cursor or
 * pen. The first fault stops the feeding until StartTerminalScreen, which must also come before
 * the first feed, sets everything up again.
 */
#include "fuzz/terminal_screen.h"

#include <cstdlib>

namespace {

constexpr unsigned char Esc = 0x1B;

// Keeps the first reason, as later ones may only follow from it. It merely sets the flag, so a
// caller that must not go on has to return itself.
void Break(TerminalScreen& s, const char* why) {
  if (!s.Broken) s.Why = why;
  s.Broken = true;
}

// Rows are packed at the terminal's own width, not the maximum: with 100 columns, (1, 2) is index
// 100. Nothing is checked here; the moves keep the cursor inside.
TerminalCell& Cell(TerminalScreen& s, int x, int y) {
  return s.Cells[(y - 1) * s.Columns + (x - 1)];
}

// A never-written cell holds code point 0 and so is not blank. A space in a set foreground is not
// blank either, though it looks the same.
bool Blank(const TerminalCell& cell) {
  return cell.CodePoint == ' ' && cell.Foreground == DefaultColour &&
         cell.Background == DefaultColour && !cell.Blink;
}

bool BeyondScreen(int x, int y) { return x > ScreenPartColumns || y > ScreenPartRows; }

// Every use of the cursor's column: a cell, a step left or right.
void UseCursorColumn(TerminalScreen& s) {
  if (s.ColumnInDoubt) Break(s, "the column used after a cell in the last column");
}

// ---- Colours ---------------------------------------------------------------------------

// ANSI numbers red 1, blue 4; VGA numbers blue 1, red 4. The mapping is its own inverse.
int VgaOfAnsi(int ansi) {
  // The index must be 0 to 7, which the SGR ranges ensure. ANSI 3 gives 6, and 6 gives 3 back.
  static const int vga[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return vga[ansi];
}

// The VGA palette worked out from its rule: each of red, green and blue is 0xAA when
// its bit is set, plus 0x55 for bright colours, but brown's green is only 0x55.
void VgaRgb(int colour, int rgb[3]) {
  // Colour 12 is bright plus red: 0xFF, 0x55, 0x55.
  int bright = colour & 8 ? 0x55 : 0;
  rgb[0] = (colour & 4 ? 0xAA : 0) + bright;
  rgb[1] = (colour & 2 ? 0xAA : 0) + bright;
  rgb[2] = (colour & 1 ? 0xAA : 0) + bright;
  // Only 6 itself is the exception; 14 keeps the rule and comes out as 0xFF, 0xFF, 0x55.
  if (colour == 6) rgb[1] = 0x55;
}

int VgaOfRgb(int r, int g, int b) {
  for (int colour = 0; colour < 16; ++colour) {
    int rgb[3];
    VgaRgb(colour, rgb);
    if (rgb[0] == r && rgb[1] == g && rgb[2] == b) return colour;
  }
  // Distinct from DefaultColour, so that a near miss is not taken for the terminal's own colour.
  return -2;
}

// ---- Parameters ------------------------------------------------------------------------

struct Numbers {
  int Values[16];
  int Count;
};

// Empty parameters count as 0; more than 16 or a non-digit breaks the replay.
Numbers ParseNumbers(TerminalScreen& s, const unsigned char* text, size_t length) {
  Numbers n{{0}, 0};
  // A count of 0 tells "no parameters" from a single 0. By contrast, ";5" gives two values, 0 and
  // 5.
  if (length == 0) return n;
  n.Count = 1;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == ';') {
      if (n.Count == 16) return Break(s, "too many parameters"), n;
      n.Values[n.Count++] = 0;
    } else if (text[i] >= '0' && text[i] <= '9') {
      int& v = n.Values[n.Count - 1];
      // Digits are dropped once the value reaches 100000, so it stays below a million and cannot
      // overflow, yet is still far off any terminal.
      if (v < 100000) v = v * 10 + (text[i] - '0');
    } else {
      Break(s, "unexpected parameter byte");
    }
  }
  return n;
}

// A missing or zero parameter means 1, so ESC[A and ESC[0A both move one row. The result is at
// least 1, which is why the moves to a position test upper limits only.
int Amount(const Numbers& n, int index) {
  int v = index < n.Count ? n.Values[index] : 0;
  return v == 0 ? 1 : v;
}

// ---- Actions ---------------------------------------------------------------------------

void Print(TerminalScreen& s, uint32_t codePoint) {
  UseCursorColumn(s);
  TerminalCell& cell = Cell(s, s.CursorX, s.CursorY);
  bool beyond = BeyondScreen(s.CursorX, s.CursorY);
  // The count is kept up to date by taking the old cell out and putting the new one in, which
  // spares a scan of the grid. Blank over blank changes nothing.
  if (beyond && !Blank(cell)) --s.MarkedBeyondScreen;
  cell = TerminalCell{codePoint, s.Foreground, s.Background, s.Blink};
  if (beyond && !Blank(cell)) ++s.MarkedBeyondScreen;
  if (s.CursorX < s.Columns)
    ++s.CursorX;
  else
    s.ColumnInDoubt = true;  // auto-wrap off: the cursor stays in the last column, or past it
}

void Control(TerminalScreen& s, unsigned char b) {
  switch (b) {
    case '\a': return;
    case '\r':
      s.CursorX = 1;
      s.ColumnInDoubt = false;
      return;
    case '\n':
      // The column, and any doubt about it, survives a line feed; only the row changes.
      if (s.CursorY == s.Rows) return Break(s, "a line feed that scrolls");
      ++s.CursorY;
      return;
    case '\b':
      UseCursorColumn(s);
      // At column 1 a backspace stays put without breaking the replay, unlike a move left.
      if (s.CursorX > 1) --s.CursorX;
      return;
  }
  Break(s, "an unexpected control code");
}

// A step that would leave the terminal is refused whole, not clamped, and the cursor stays where
// it was. Vertical steps do not depend on the column, so they skip its check.
void MoveBy(TerminalScreen& s, int dx, int dy) {
  if (dx != 0) UseCursorColumn(s);
  int x = s.CursorX + dx, y = s.CursorY + dy;
  if (x < 1 || x > s.Columns || y < 1 || y > s.Rows) return Break(s, "a move off the terminal");
  s.CursorX = x;
  s.CursorY = y;
}

void MoveTo(TerminalScreen& s, const Numbers& n) {
  // The row comes first: "5;10" is row 5, column 10.
  int y = Amount(n, 0), x = Amount(n, 1);
  if (n.Count > 2 || x > s.Columns || y > s.Rows) return Break(s, "a position off the terminal");
  s.CursorX = x;
  s.CursorY = y;
  s.ColumnInDoubt = false;
}

// CHA, a column on the cursor's row.
void MoveToColumn(TerminalScreen& s, const Numbers& n) {
  int x = Amount(n, 0);
  if (n.Count > 1 || x > s.Columns) return Break(s, "a column off the terminal");
  s.CursorX = x;
  s.ColumnInDoubt = false;
}

// VPA, a row, the column kept (and left in doubt when it was).
void MoveToRow(TerminalScreen& s, const Numbers& n) {
  int y = Amount(n, 0);
  if (n.Count > 1 || y > s.Rows) return Break(s, "a row off the terminal");
  s.CursorY = y;
}

// The whole terminal, in the current background.
void Clear(TerminalScreen& s, const Numbers& n) {
  if (n.Count != 1 || n.Values[0] != 2) return Break(s, "an erase other than the whole screen");
  // The erased cells take the pen's background but not its foreground or blink. The cursor does
  // not move.
  TerminalCell blank{' ', DefaultColour, s.Background, false};
  for (int i = 0; i < s.Columns * s.Rows; ++i) s.Cells[i] = blank;
  int beyond = s.Columns * s.Rows - ScreenPartColumns * ScreenPartRows;
  // All cells are now alike, so those beyond count fully or not at all: on 100x30 that is 3000 -
  // 2000 = 1000, or 0 in the default background.
  s.MarkedBeyondScreen = Blank(blank) ? 0 : beyond;
}

// 38;2;r;g;b or 48;2;r;g;b starting at index i; returns the index after it.
int TrueColour(TerminalScreen& s, const Numbers& n, int i, int& colour) {
  // Four more values must follow index i. Returning the count ends the caller's loop. For
  // "38;2;170;0;0" the colour is 4 and the result 5.
  if (i + 4 >= n.Count || n.Values[i + 1] != 2) return Break(s, "a colour other than 24-bit"), n.Count;
  colour = VgaOfRgb(n.Values[i + 2], n.Values[i + 3], n.Values[i + 4]);
  if (colour < 0) Break(s, "a colour outside the VGA palette");
  return i + 5;
}

void SelectGraphics(TerminalScreen& s, const Numbers& given) {
  Numbers n = given;
  // An empty SGR is a reset; Values[0] is already 0, so raising the count is enough.
  if (n.Count == 0) n.Count = 1;
  // Parameters apply from left to right, so in "0;91" the reset comes before the bright red, 4 + 8
  // = 12. Only eight backgrounds exist, and bold is refused.
  for (int i = 0; i < n.Count && !s.Broken;) {
    int v = n.Values[i];
    if (v == 0) s.Foreground = s.Background = DefaultColour, s.Blink = false;
    else if (v == 5) s.Blink = true;
    else if (v == 25) s.Blink = false;
    else if (v >= 30 && v <= 37) s.Foreground = VgaOfAnsi(v - 30);
    else if (v >= 90 && v <= 97) s.Foreground = VgaOfAnsi(v - 90) + 8;
    else if (v >= 40 && v <= 47) s.Background = VgaOfAnsi(v - 40);
    else if (v == 38) { i = TrueColour(s, n, i, s.Foreground); continue; }
    else if (v == 48) { i = TrueColour(s, n, i, s.Background); continue; }
    else Break(s, "an unexpected SGR");
    ++i;
  }
}

void PrivateMode(TerminalScreen& s, const Numbers& n, bool on) {
  if (n.Count != 1) return Break(s, "several modes at once");
  switch (n.Values[0]) {
    case 25: s.CursorVisible = on; return;
    case 2026: s.Synchronized = on; return;
    // Print never wraps, so switching the mode off needs no action.
    case 7:
      if (on) Break(s, "auto-wrap switched on");
      return;
  }
  Break(s, "an unexpected mode");
}

void ControlSequence(TerminalScreen& s) {
  const unsigned char* body = s.Pending + 2;
  // Drops ESC, '[' and the final byte: "ESC[5;10H" leaves the four bytes "5;10". SequenceByte
  // calls this with at least three bytes pending, so the length cannot wrap below zero.
  size_t length = s.PendingLength - 3;
  unsigned char final = s.Pending[s.PendingLength - 1];
  // The '?' is taken off before parsing, as ParseNumbers would reject it. The space before 'q'
  // below is handled likewise.
  if (length > 0 && body[0] == '?') {
    if (final != 'h' && final != 'l') return Break(s, "an unexpected private sequence");
    return PrivateMode(s, ParseNumbers(s, body + 1, length - 1), final == 'h');
  }
  if (length > 0 && body[length - 1] == ' ') {
    if (final != 'q') return Break(s, "an unexpected sequence with an intermediate");
    Numbers n = ParseNumbers(s, body, length - 1);
    s.CursorStyle = n.Count ? n.Values[0] : 0;
    return;
  }
  Numbers n = ParseNumbers(s, body, length);
  switch (final) {
    case 'A': return MoveBy(s, 0, -Amount(n, 0));
    case 'B': return MoveBy(s, 0, Amount(n, 0));
    case 'C': return MoveBy(s, Amount(n, 0), 0);
    case 'D': return MoveBy(s, -Amount(n, 0), 0);
    case 'H': return MoveTo(s, n);
    case 'G': return MoveToColumn(s, n);
    case 'd': return MoveToRow(s, n);
    case 'J': return Clear(s, n);
    case 'm': return SelectGraphics(s, n);
  }
  Break(s, "an unexpected control sequence");
}

// ---- Bytes -----------------------------------------------------------------------------

int Utf8Length(unsigned char lead) {
  // The gaps matter: 0xC0, 0xC1 and 0xF5 upward never occur in UTF-8, and 0x80 to 0xBF cannot lead
  // a character.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

void FinishCharacter(TerminalScreen& s) {
  const unsigned char* p = s.Pending;
  // The bytes E2 94 80 give 0x2000 | 0x500 | 0, which is U+2500.
  uint32_t c = s.PendingLength == 2   ? ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3F)
               : s.PendingLength == 3 ? ((p[0] & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F)
                                      : ((p[0] & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                                            ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3F);
  s.PendingLength = 0;
  Print(s, c);
}

void GroundByte(TerminalScreen& s, unsigned char b) {
  if (b == Esc) {
    s.Pending[s.PendingLength++] = b;
    return;
  }
  // Control codes are taken out first, in raw mode too, so only bytes from 0x20 up, except 0x7F,
  // reach a cell.
  if (b < 0x20 || b == 0x7F) return Control(s, b);
  if (s.RawBytes || b < 0x80) return Print(s, b);
  if (Utf8Length(b) == 0) return Break(s, "invalid UTF-8");
  s.Pending[s.PendingLength++] = b;
}

void SequenceByte(TerminalScreen& s, unsigned char b) {
  if (s.PendingLength == sizeof s.Pending) return Break(s, "an overlong sequence");
  s.Pending[s.PendingLength++] = b;
  // '[' lies in the range of final bytes, so the second byte must be dealt with before that test.
  if (s.PendingLength == 2) {
    if (b != '[') Break(s, "an escape other than CSI");
    return;
  }
  if (b >= 0x20 && b <= 0x3F) return;
  if (b >= 0x40 && b <= 0x7E) {
    ControlSequence(s);
    // Cleared only after the call, which still reads Pending.
    s.PendingLength = 0;
    return;
  }
  Break(s, "a broken control sequence");
}

void CharacterByte(TerminalScreen& s, unsigned char b) {
  if ((b & 0xC0) != 0x80) return Break(s, "invalid UTF-8");
  s.Pending[s.PendingLength++] = b;
  // GroundByte lets in only leads of length 2 to 4, so this ends in time and cannot overrun
  // Pending.
  if (static_cast<int>(s.PendingLength) == Utf8Length(s.Pending[0])) FinishCharacter(s);
}

}  // namespace

// Only the cells of this size are reset: the whole array would cost more than a run.
void StartTerminalScreen(TerminalScreen& screen, int columns, int rows, bool rawBytes) {
  // The index sums rely on these limits, so a wrong size is the caller's error and not a broken
  // replay.
  if (columns < ScreenPartColumns || columns > MaxTerminalColumns || rows < ScreenPartRows ||
      rows > MaxTerminalRows)
    std::abort();
  screen.Columns = columns;
  screen.Rows = rows;
  for (int i = 0; i < columns * rows; ++i) screen.Cells[i] = TerminalCell{};
  // Never written: not blank, as whatever ran before may have left anything there.
  screen.MarkedBeyondScreen = columns * rows - ScreenPartColumns * ScreenPartRows;
  screen.ColumnInDoubt = false;
  screen.Synchronized = false;
  screen.Broken = false;
  screen.Why = nullptr;
  screen.PendingLength = 0;
  screen.CursorX = screen.CursorY = 1;
  screen.CursorVisible = true;
  screen.CursorStyle = -1;
  // The pen of whatever ran before: not a VGA colour, so that relying on it shows.
  screen.Foreground = screen.Background = -3;
  screen.Blink = false;
  screen.RawBytes = rawBytes;
}

void FeedTerminal(TerminalScreen& s, const char* bytes, size_t length) {
  for (size_t i = 0; i < length && !s.Broken; ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    // The first pending byte tells the two kinds apart: a UTF-8 lead is at least 0xC2, never Esc.
    if (s.PendingLength == 0) GroundByte(s, b);
    else if (s.Pending[0] == Esc) SequenceByte(s, b);
    else CharacterByte(s, b);
  }
}

// Coordinates are 1-based and unchecked. The reference is into the live grid, so a later feed can
// change what it shows.
const TerminalCell& CellAt(const TerminalScreen& screen, int x, int y) {
  return screen.Cells[(y - 1) * screen.Columns + (x - 1)];
}
