#pragma once
// The command line. Without options the program is the show at the user's prompt;
// --drop-box DIR makes it a board that callers reach over a line.

// Exit code of a command line that cannot be used, before the terminal is touched.
constexpr int BadCommandLineExitCode = 64;

// Fills the board's settings (state/board.h) from the arguments, or says in one line on
// standard error what is wrong with them and ends with BadCommandLineExitCode.
void ReadCommandLine(int argumentCount, char** arguments);
