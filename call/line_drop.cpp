// The call dropped: line noise, "NO CARRIER", a key, the credit line swept in, and the
// text mode of the start restored for the DOS prompt to follow.
#include "call/call.h"
#include "console/console.h"
#include "console/effects.h"
#include "data/call_data.h"
#include "data/theme.h"
#include "state/failure.h"

[[noreturn]] static void EndCallWithCredits() {
  SweepText(Theme.CreditLine.View(), 0x08, 0x09, 1, 1, 60);
  ResetFont();
  RestoreVideoMode();
  ShowCursor();
  SetAttribute(0x08);
  PutText(Theme.CreditLine.View());
  PutLine();
  EndProgram(0);
}

void DropLineFromMenu() {
  SetAttribute(0x08);
  MoveCursor(54, 17);
  Pause(300);
  PutText(NoiseText1);
  PutLine();
  PutText(NoiseText2);
  Pause(1100);
  PutLine();
  PutText("NO CARRIER");
  PutLine();
  GetKey();
  ClearWindow();
  EndCallWithCredits();
}

// Follows the last closing text on its row, in its attribute, inside the chat window.
void DropLineAfterClosing() {
  PutText(NoiseText1);
  PutLine();
  PutText(NoiseText2);
  Pause(1200);
  PutLine();
  PutText("NO CARRIER");
  PutLine();
  GetKey();
  HideCursor();
  SetTextWindow(1, 1, 80, 25);
  ClearWindow();
  EndCallWithCredits();
}
