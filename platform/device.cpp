#include "platform/device.h"

ConsoleDevice Device;
