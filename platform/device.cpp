#include "platform/device.h"

DeviceProcedures Device;
