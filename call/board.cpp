// The board answers: status bar, the logo drawn row by row, then the category menu in
// the logo's frame.
#include "call/call.h"
#include "console/console.h"
#include "data/call_data.h"

void EnterBoard() {
  HideCursor();
  ClearWindow();
  HideCursor();
  DrawStatusBar();
  DrawBoardLogo();
  RunCategoryMenu();
}

static void DrawLogoSegment(const LogoSegment& segment, int row) {
  MoveCursor(segment.StartColumn, row);
  for (int i = 0; i < segment.RunCount; ++i) {
    SetAttribute(segment.Runs[i].Attribute);
    PutText(segment.Runs[i].View());
  }
  SetAttribute(0x07);
}

// Every row with content starts with its own cursor move, so the line ends only keep
// the rhythm; the last one is made on the empty row 16 and nothing scrolls.
void DrawBoardLogo() {
  SetAttribute(0x07);
  Pause(55);
  for (const LogoRow& row : BoardLogo) {
    for (int i = 0; i < row.SegmentCount; ++i) DrawLogoSegment(row.Segments[i], row.Row);
    if (row.Row == 17) continue;
    Pause(55);
    PutLine();
  }
}
