#include "run/run.h"

#include "call/call.h"
#include "console/console.h"
#include "interview/interview.h"
#include "run/board.h"
#include "state/failure.h"
#include "state/record.h"

bool WindowsPresent() { return Device.WindowsPresent(); }

void CheckEnvironment() {
  if (!WindowsPresent()) return;
  SetAttribute(0x07);
  PutText("This program requires Microsoft DOS.");
  PutLine();
  EndProgram(1);
}

void RunProgram() {
  ClearApplicantRecord();
  StartConsole();
  LimitKeyWaits();
  // Break checking is off: the device delivers Ctrl-C and Ctrl-Break as key code 3.
  CheckEnvironment();
  HideCursor();
  TakeOverPrompt();
  PlaceCall();
  EnterBoard();
  RunChat();
  ShowCursor();
  EndProgram(0);
}
