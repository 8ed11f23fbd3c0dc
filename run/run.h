#pragma once
// The main run order, from console start to the end of the call.

// Runs every scene in order; ends through EndProgram and never returns.
[[noreturn]] void RunProgram();

// Returns only when no Windows is running; otherwise says so and ends with exit code 1.
void CheckEnvironment();
bool WindowsPresent();
