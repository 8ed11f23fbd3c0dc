#pragma once
// Helpers for the tests of the fake call's scenes: the screen as it stood at a moment
// of virtual time, the pauses from a point on, and the board's screen up to its menu.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <initializer_list>
#include <utility>
#include <vector>

#include "call/call.h"
#include "console/console.h"
#include "tests/support/test_console.h"

using Screen = std::array<uint8_t, ScreenBytes>;

inline Screen CurrentScreen() {
  Screen screen;
  std::copy(std::begin(Console.ScreenCells), std::end(Console.ScreenCells), screen.begin());
  return screen;
}

inline Cell CellOf(const Screen& screen, int column, int row) {
  return {screen[CellOffset(column, row)], screen[CellOffset(column, row) + 1]};
}

inline Cell CellAt(int column, int row) { return {CharAt(column, row), AttributeAt(column, row)}; }

// What the screen showed when tracing began, and the moment it began.
struct TraceStart {
  Screen Base;
  uint64_t At;
  size_t FirstPause;
  size_t FirstCursorChange;
};

inline TraceStart Trace;

// Starts recording every shown cell change from the screen as it is now.
inline void StartTrace() {
  std::copy(std::begin(Console.ScreenCells), std::end(Console.ScreenCells), TestConsole.Shown);
  TestConsole.TraceCells = true;
  TestConsole.Changes.clear();
  Trace = {CurrentScreen(), TestConsole.Now, TestConsole.Pauses.size(), TestConsole.CursorChanges.size()};
}

// The screen as it stood once everything shown up to this virtual time had been shown.
inline Screen ScreenAt(uint64_t at) {
  Screen screen = Trace.Base;
  for (const CellChange& change : TestConsole.Changes) {
    if (change.At > at) break;
    screen[CellOffset(change.Column, change.Row)] = change.Character;
    screen[CellOffset(change.Column, change.Row) + 1] = change.Attribute;
  }
  return screen;
}

inline std::string RowTextOf(const Screen& screen, int row, int first = 1, int last = ScreenColumns) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(CellOf(screen, column, row).Character);
  return text;
}

// The lengths of the pauses made since tracing began, in order.
inline std::vector<uint32_t> PausesSinceTrace() {
  std::vector<uint32_t> lengths;
  for (size_t i = Trace.FirstPause; i < TestConsole.Pauses.size(); ++i)
    lengths.push_back(TestConsole.Pauses[i].Milliseconds);
  return lengths;
}

// The cursor's changes since tracing began, in order.
inline std::vector<CursorChange> CursorChangesSinceTrace() {
  return {TestConsole.CursorChanges.begin() + static_cast<std::ptrdiff_t>(Trace.FirstCursorChange),
          TestConsole.CursorChanges.end()};
}

// Builds an expected list of pauses: count times the given length, for each pair.
inline std::vector<uint32_t> Repeated(std::initializer_list<std::pair<int, uint32_t>> groups) {
  std::vector<uint32_t> lengths;
  for (const auto& [count, length] : groups) lengths.insert(lengths.end(), count, length);
  return lengths;
}

// The board's screen as the dial-up leaves it for the logo: black in 0x07.
inline void ClearToBoard() {
  ResetTestConsole();
  SetAttribute(0x07);
  ClearWindow();
}

// The board's logo and status bar, ready for the menu (cursor hidden at (54, 17)).
inline void DrawBoardForMenu() {
  ClearToBoard();
  DrawStatusBar();
  DrawBoardLogo();
}

inline KeyCode Down() { return ExtendedKey(80); }
inline KeyCode Up() { return ExtendedKey(72); }
inline KeyCode Enter() { return PlainKey(13); }
