// The notes between the test and its child, in an anonymous shared mapping.
#include "tests/support/shared_notes.h"

#include <sys/mman.h>

SharedNotes& Shared() {
  static SharedNotes* notes = static_cast<SharedNotes*>(mmap(
      nullptr, sizeof(SharedNotes), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  return *notes;
}

void ResetShared() {
  Shared().Ready = Shared().Go = false;
  Shared().Frame = -1;
  Shared().Enough = false;
}
