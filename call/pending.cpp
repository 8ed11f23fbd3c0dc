// Temporary: the scenes of the call arrive with their own files, which replace this one.
#include "call/call.h"
void TakeOverPrompt() {}
void PlaceCall() {}
void EnterBoard() {}
