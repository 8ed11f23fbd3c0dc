#pragma once
// The program as a DOS program in the current directory: its own path and the command
// line typed at that directory's prompt, in the terminal record for the device to hand
// out.
void NameTheProgram();
