#include "platform/terminal.h"
#include "run/run.h"

int main() {
  StartTerminalDevice();
  RunProgram();
}
