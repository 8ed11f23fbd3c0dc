// Temporary: replaced by the terminal device.
#include "platform/terminal.h"
void StartTerminalDevice() {}
