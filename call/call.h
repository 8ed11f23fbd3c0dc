#pragma once
// The scenes of the fake call, from the DOS prompt to the board's menu, and the line
// drop that ends every complete run.

void TakeOverPrompt();
void SplitOwnPath();
void FindDriveRoot();

void PlaceCall();
void StartTerminal();
void ShowSplash();
void ShowStartScreen();
void DialModem();
void ShowModemBox();
void DialNumber();
void ShowConnect();

void EnterBoard();
void DrawStatusBar();
void DrawBoardLogo();
void RunCategoryMenu();

// The call dropped from the menu (LoGoFF) and at the end of the closing sequence.
[[noreturn]] void DropLineFromMenu();
[[noreturn]] void DropLineAfterClosing();
