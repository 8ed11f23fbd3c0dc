#pragma once
// The message a window smaller than the screen shows until it is made larger: the size
// the show needs, the size the window has, that making it larger starts the show and
// which key leaves. It is pure: a window's size goes in, the lines to show come out.
//
//   WindowMessage message;
//   LayOutWindowMessage(columns, rows, message);   // then each line at its place
//
// The lines are centred in the window and never reach its last column, so that writing
// them can neither wrap nor scroll the terminal. In a small window the message has
// fewer words; in one too small even for those, its first lines are what shows.

constexpr int WindowMessageMostLines = 12;
constexpr int WindowMessageLongestLine = 64;

struct WindowMessageLine {
  int Row, Column;  // where it starts, 1-based
  int Length;
  char Text[WindowMessageLongestLine + 1];
};

struct WindowMessage {
  int Count;
  WindowMessageLine Lines[WindowMessageMostLines];
};

// The message for a window of columns x rows (each at least 1).
void LayOutWindowMessage(int columns, int rows, WindowMessage& message);
