// The renderer under arbitrary console operations, in both colour forms and in UTF-8 or
// raw code page 437, on a terminal of any size from 80x25 up: after every write, its
// bytes replayed through a terminal of our own (fuzz/terminal_screen.h) must show the
// console's cells as a person sees them in the terminal's top-left 80x25 (each
// character through the glyph table, its colours and blink; a blank, a space, 0 or 255,
// only its background and blink, but exactly on the row of a shown cursor, which takes
// its cell's colour), nothing but blanks beyond, and the console's cursor, and leave
// synchronized output off.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/effects.h"
#include "fuzz/null_device.h"
#include "fuzz/terminal_screen.h"
#include "platform/glyphs.h"
#include "platform/linux/renderer.h"
#include "state/record.h"

namespace {

struct Replay {
  TerminalView View;
  OutputBuffer Out;
  TerminalScreen Screen;
  bool Restored;  // RestoreVideoMode cleared the terminal in its own colours
};

Replay R;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "renderer_fuzz: %s on a terminal of %dx%d\n", what, R.Screen.Columns,
               R.Screen.Rows);
  std::abort();
}

__attribute__((no_sanitize("coverage"))) uint32_t ExpectedCharacter(uint8_t cellByte) {
  if (R.View.RawBytes) return static_cast<unsigned char>(RawCellByte(cellByte));
  return GlyphCodePoint(cellByte);
}

__attribute__((no_sanitize("coverage"))) bool IsBlank(uint8_t cellByte) {
  return cellByte == ' ' || cellByte == 0 || cellByte == 255;
}

// What a blank can show: a space, or the glyph of 255 (a no-break space).
__attribute__((no_sanitize("coverage"))) bool ShowsBlank(const TerminalCell& shown) {
  return shown.CodePoint == ExpectedCharacter(' ') || shown.CodePoint == ExpectedCharacter(255);
}

// The terminal's own colours stand for the restored mode's blank attribute only; a blank
// shows no foreground.
__attribute__((no_sanitize("coverage"))) bool SameColours(const TerminalCell& shown, uint8_t attribute,
                                                         bool blank) {
  int foreground = shown.Foreground, background = shown.Background;
  if (foreground == DefaultColour && background == DefaultColour) {
    if (!R.Restored) return false;
    foreground = Console.StartAttribute & 0x0F;
    background = (Console.StartAttribute >> 4) & 7;
  }
  return (blank || foreground == (attribute & 0x0F)) && background == ((attribute >> 4) & 7) &&
         shown.Blink == bool(attribute & 0x80);
}

// Comparing 2000 cells after every write would drown the fuzzer's view of the renderer.
__attribute__((no_sanitize("coverage"))) void CheckCells() {
  int exactRow = Console.Cursor != CursorShape::Hidden ? Console.CursorY : 0;
  for (int y = 1; y <= ScreenRows; ++y)
    for (int x = 1; x <= ScreenColumns; ++x) {
      const TerminalCell& shown = CellAt(R.Screen, x, y);
      uint8_t character = Console.ScreenCells[CellOffset(x, y)];
      uint8_t attribute = Console.ScreenCells[CellOffset(x, y) + 1];
      bool blank = y != exactRow && IsBlank(character);
      if (blank ? !ShowsBlank(shown) : shown.CodePoint != ExpectedCharacter(character))
        Fail("a cell shows another character");
      if (!SameColours(shown, attribute, blank)) Fail("a cell shows other colours");
    }
  if (R.Screen.MarkedBeyondScreen != 0) Fail("a cell beyond the screen is not blank");
}

void CheckCursor() {
  bool visible = Console.Cursor != CursorShape::Hidden;
  if (R.Screen.CursorVisible != visible) Fail("the cursor's visibility differs");
  if (!visible) return;
  if (R.Screen.CursorX != Console.CursorX || R.Screen.CursorY != Console.CursorY)
    Fail("the cursor stands elsewhere");
  int style = Console.Cursor == CursorShape::Underline ? 3 : 0;
  if (R.Screen.CursorStyle != style) Fail("the cursor's shape differs");
}

// One write of the device, as the terminal would take it.
void Deliver() {
  if (R.Out.Length >= OutputCapacity) Fail("the output buffer cut something off");
  FeedTerminal(R.Screen, R.Out.Bytes, R.Out.Length);
  R.Out.Length = 0;
  if (R.Screen.Broken) Fail(R.Screen.Why);
  if (R.Screen.PendingLength != 0) Fail("a sequence left unfinished");
  if (R.Screen.Synchronized) Fail("synchronized output left on");
  CheckCells();
  CheckCursor();
}

void ReplayShow(const ScreenState& screen, Refresh kind) {
  size_t start = R.Out.Length;
  RenderScreen(R.View, screen, kind, R.Out);
  if (kind == Refresh::WholeScreen && std::memcmp(R.Out.Bytes + start, "\x1b[?2026h", 8) != 0)
    Fail("a whole screen outside synchronized output");
  Deliver();
}

void ReplayBell() { AppendOutput(R.Out, "\a", 1); }

void ReplayRestoreMode(uint8_t blankAttribute) {
  RenderRestoredMode(R.View, blankAttribute, R.Out);
  R.Restored = true;
  Deliver();
}

void Repaint() {
  RenderRepaint(R.View, ConsoleScreen(), R.Out);
  Deliver();
}

void StartReplay(uint8_t form, int columns, int rows) {
  InstallNullDevice();
  Device.Show = ReplayShow;
  Device.Bell = ReplayBell;
  Device.RestoreMode = ReplayRestoreMode;
  Applicant.ScreenSnapshot.fill(0);
  R.View = TerminalView{};
  R.View.Colours = form & 1 ? ColourForm::TrueColour : ColourForm::Sixteen;
  R.View.RawBytes = form & 2;
  R.View.Columns = columns;
  R.View.Rows = rows;
  R.Out.Length = 0;
  R.Restored = false;
  StartTerminalScreen(R.Screen, columns, rows, R.View.RawBytes);
  Repaint();
}

// The screen with a few runs of cells changed, as one whole-screen copy.
void ShowChangedImage(FuzzedDataProvider& in) {
  static uint8_t image[ScreenBytes];
  std::memcpy(image, Console.ScreenCells, ScreenBytes);
  int runs = in.ConsumeIntegralInRange(0, 40);
  for (int i = 0; i < runs; ++i) {
    int at = in.ConsumeIntegralInRange(0, ScreenBytes / 2 - 1) * 2;
    int length = in.ConsumeIntegralInRange(1, 200);
    uint8_t character = in.ConsumeIntegral<uint8_t>(), attribute = in.ConsumeIntegral<uint8_t>();
    for (int cell = at; cell < ScreenBytes && cell < at + length * 2; cell += 2) {
      image[cell] = character++;
      image[cell + 1] = attribute;
    }
  }
  ShowImage(image);
}

void Operation(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 15)) {
    case 0: {
      int column = in.ConsumeIntegralInRange(0, 81);
      MoveCursor(column, in.ConsumeIntegralInRange(0, 26));
      return;
    }
    case 1: case 2: return PutText(in.ConsumeRandomLengthString(120));
    case 3: return SetAttribute(in.ConsumeIntegral<uint8_t>());
    case 4: {
      int left = in.ConsumeIntegralInRange(0, 81), top = in.ConsumeIntegralInRange(0, 26);
      int right = in.ConsumeIntegralInRange(0, 81);
      return SetTextWindow(left, top, right, in.ConsumeIntegralInRange(0, 26));
    }
    case 5: return ClearWindow();
    case 6: return SaveScreen();
    case 7: return RestoreScreen();
    case 8: return ShowChangedImage(in);
    case 9: return HideCursor();
    case 10: return ShowCursor();
    case 11:  // scrolling the window
      for (int lines = in.ConsumeIntegralInRange(1, 30); lines > 0; --lines) PutLine();
      return;
    case 12: return ClearLineEnd();
    case 13: return Repaint();  // as after a resize
    case 14:
      SetForeground(in.ConsumeIntegral<uint8_t>());
      return SetBackground(in.ConsumeIntegral<uint8_t>());
    default: return RestoreVideoMode();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint8_t form = in.ConsumeIntegral<uint8_t>();
  // One run in five on a terminal of the screen's own width: only there is column 80 the
  // last, where the cursor's column is in doubt.
  int columns = in.ConsumeIntegralInRange(ScreenColumns - 40, MaxTerminalColumns);
  if (columns < ScreenColumns) columns = ScreenColumns;
  StartReplay(form, columns, in.ConsumeIntegralInRange(ScreenRows, MaxTerminalRows));
  for (int operations = 0; operations < 100 && in.remaining_bytes() > 0; ++operations) Operation(in);
  return 0;
}
