#pragma once
// A device that shows nothing and never waits, for fuzzing the console and its
// effects in-process.
void InstallNullDevice();
