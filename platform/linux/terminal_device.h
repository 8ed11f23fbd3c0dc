#pragma once
// The terminal as the program's device: installs the device's procedures (platform/
// device.h) over the terminal record, once the start has taken the terminal.
void InstallTerminalDevice();
