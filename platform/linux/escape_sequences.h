#pragma once
// The sequences that both the renderer and the give-back write, formatted without a
// library call so that a signal handler may format them: a number, the cursor's style,
// the bytes that give the terminal back. Each returns the length written.

// The decimal digits of n (at least 0; at most 11 bytes).
int FormatNumber(char* out, int n);
// CSI style SP q: the cursor style of that DECSCUSR number.
int FormatCursorStyle(char* out, int style);
// The bytes that give the terminal back as it was found (attribute reset, synchronized
// output off, auto-wrap on, the cursor in the style found (a DECSCUSR number), cursor
// shown) with the cursor at the given screen position. Before anything was shown (a
// position of 0) the cursor stays where it is, in the style it has, which nothing
// changed. At most 64 bytes.
int FormatRestore(char* out, int cursorX, int cursorY, int cursorStyle);
