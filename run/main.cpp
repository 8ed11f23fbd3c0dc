#include "platform/device.h"
#include "run/run.h"
#include "run/theme_option.h"

int main(int argc, char** argv) {
  TakeThemeOptions(argc, argv);
  StartDevice();
  RunProgram();
}
