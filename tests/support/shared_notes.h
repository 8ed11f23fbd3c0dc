#pragma once
// Notes between the test and the program it runs in a child process, in memory they
// share: the program says it is ready and which frame it draws, the test says when to
// go and when it is enough. Shared() maps the memory at its first call, which must come
// before the child is started; ResetShared() sets every note back before each run.
#include <atomic>

struct SharedNotes {
  std::atomic<bool> Ready;   // the program waits for Go before it draws
  std::atomic<bool> Go;
  std::atomic<int> Frame;    // the whole screen being drawn
  std::atomic<bool> Enough;  // stop drawing, report the keys typed and end
};

SharedNotes& Shared();
void ResetShared();
