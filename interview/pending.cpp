// Temporary: the interview arrives with its own files, which replace this one.
#include "interview/interview.h"
void RunChat() {}
