#include "platform/device.h"
#include "run/run.h"

int main() {
  StartDevice();
  RunProgram();
}
