// Terminal update. Sequences used, all of them ones every common terminal takes:
//   CSI y;x H   cursor position           CSI n A/B/C/D   cursor up/down/right/left
//   CSI x G     cursor to column x        CSI y d         cursor to row y
//   CR, LF, BS  cheap moves               CSI ... m       SGR colours (0 reset, 5/25 blink,
//   CSI 2 J     clear                                      30-37/90-97, 40-47, 38;2/48;2)
//   CSI ? 25 h/l  cursor shown/hidden     CSI n q / 3 q   the style found / underline cursor
//   CSI ? 2026 h/l  synchronized output   CSI ? 7 h/l     auto-wrap on/off
// Never an erase in a colour (a terminal without bce erases in its own) nor REP (which
// several terminals lack).
//
// This file assembles the frames: a repaint or an update, whole screens in one
// synchronized update, the cursor's visibility and shape after the cells, and the screen
// as its video mode is restored. The cells come from the frame's plan (renderer_plan.cpp),
// the moves from renderer_cursor_moves.cpp and renderer_move_choice.cpp, the SGR from
// renderer_pen.cpp.
#include "platform/linux/renderer.h"

#include <cstring>

#include "platform/glyphs.h"
#include "platform/linux/escape_sequences.h"
#include "platform/linux/renderer_move_choice.h"
#include "platform/linux/renderer_piece.h"
#include "platform/linux/renderer_plan.h"
#include "platform/linux/renderer_view.h"

namespace {

void SetVisibility(TerminalView& view, bool visible, OutputBuffer& out) {
  if (view.VisibilityKnown && view.CursorVisible == visible) return;
  Append(out, visible ? "\x1b[?25h" : "\x1b[?25l");
  view.VisibilityKnown = true;
  view.CursorVisible = visible;
}

void AppendCursorStyle(OutputBuffer& out, int style) {
  char bytes[16];
  AppendOutput(out, bytes, static_cast<size_t>(FormatCursorStyle(bytes, style)));
}

void SetShape(TerminalView& view, CursorShape shape, OutputBuffer& out) {
  if (view.ShapeKnown && view.Shape == shape) return;
  // The PC's cursor blinks: blinking underline.
  AppendCursorStyle(out, shape == CursorShape::Underline ? 3 : view.DefaultCursorStyle);
  view.ShapeKnown = true;
  view.Shape = shape;
}

void ShowCursorState(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  bool shown = screen.Cursor != CursorShape::Hidden;
  if (!shown || !InsideTerminal(view, screen.CursorX, screen.CursorY))
    return SetVisibility(view, false, out);
  MoveTo(view, screen, screen.CursorX, screen.CursorY, out);
  SetShape(view, screen.Cursor, out);
  SetVisibility(view, true, out);
}

}  // namespace

int GlyphBytes(const TerminalView& view, uint8_t character, char* out) {
  if (!view.RawBytes) return EncodeGlyph(character, out);
  out[0] = RawCellByte(character);
  return 1;
}

void AppendOutput(OutputBuffer& out, const char* bytes, size_t length) {
  if (length > OutputCapacity - out.Length) length = OutputCapacity - out.Length;
  std::memcpy(out.Bytes + out.Length, bytes, length);
  out.Length += length;
}

void ForgetView(TerminalView& view) {
  for (ViewCell& cell : view.Cells) cell.Known = false;
  view.Cursor = TerminalCursor{};
  view.PenKnown = false;
  view.VisibilityKnown = false;
  view.ShapeKnown = false;
}

void RenderScreen(TerminalView& view, const ScreenState& screen, Refresh kind, OutputBuffer& out) {
  if (!view.Started) return RenderRepaint(view, screen, out);
  if (kind == Refresh::WholeScreen) Append(out, "\x1b[?2026h");
  DrawChangedCells(view, screen, out);
  ShowCursorState(view, screen, out);
  if (kind == Refresh::WholeScreen) Append(out, "\x1b[?2026l");
}

void RenderRepaint(TerminalView& view, const ScreenState& screen, OutputBuffer& out) {
  ForgetView(view);
  view.Started = true;
  Append(out, AutoWrapOff);
  Append(out, "\x1b[?2026h\x1b[0m\x1b[2J");
  DrawChangedCells(view, screen, out);
  ShowCursorState(view, screen, out);
  Append(out, "\x1b[?2026l");
}

void RenderRestoredMode(TerminalView& view, uint8_t blankAttribute, OutputBuffer& out) {
  Append(out, "\x1b[0m\x1b[2J\x1b[H");
  AppendCursorStyle(out, view.DefaultCursorStyle);
  Append(out, "\x1b[?25h");
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x)
      view.Cells[CellIndex(x, y)] = ViewCell{' ', blankAttribute, InsideTerminal(view, x, y)};
  PlaceCursor(view, 1, 1);
  view.PenKnown = false;
  view.VisibilityKnown = view.CursorVisible = true;
  view.ShapeKnown = true;
  view.Shape = CursorShape::Default;
}
