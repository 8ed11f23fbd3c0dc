// Formatting the sequences that the renderer and the give-back share, async-signal-safe.
#include "platform/linux/escape_sequences.h"

// Builds terminal sequences piece by piece in the caller's buffer: each function writes from out,
// adds no closing zero and returns its length, by which the next piece is offset.
int FormatNumber(char* out, int n) {
  char digits[12];
  int count = 0;
  // Digits come out lowest first, 105 as 5, 0, 1; testing after the step lets 0 still give one
  // digit.
  do digits[count++] = static_cast<char>('0' + n % 10), n /= 10;
  while (n > 0);
  for (int i = 0; i < count; ++i) out[i] = digits[count - 1 - i];
  return count;
}

int FormatCursorStyle(char* out, int style) {
  int length = 0;
  out[length++] = '\x1b';
  out[length++] = '[';
  length += FormatNumber(out + length, style);
  out[length++] = ' ';
  out[length++] = 'q';
  return length;
}

int FormatRestore(char* out, int cursorX, int cursorY, int cursorStyle) {
  int length = 0;
  auto add = [&](const char* text) {
    while (*text) out[length++] = *text++;
  };
  add("\x1b[0m\x1b[?2026l\x1b[?7h");
  bool shown = cursorX >= 1 && cursorY >= 1;
  if (shown) length += FormatCursorStyle(out + length, cursorStyle);
  add("\x1b[?25h");
  if (!shown) return length;
  out[length++] = '\x1b';
  out[length++] = '[';
  // The row goes before the column: cursorX 5 and cursorY 12 give 12;5H.
  length += FormatNumber(out + length, cursorY);
  out[length++] = ';';
  length += FormatNumber(out + length, cursorX);
  out[length++] = 'H';
  return length;
}
