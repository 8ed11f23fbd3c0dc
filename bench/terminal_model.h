#pragma once
// The terminal device's output without a terminal: the renderer (platform/linux/renderer.h)
// driven the way the terminal device drives it, on the screens of a test console run.
// Its bytes can be compared with what the real program sent, and each of its writes
// carries the virtual time at which the schedule has it appear.
#include <cstdint>
#include <string>

#include "platform/device.h"

// PREFIX.out receives the bytes, PREFIX.writes one "virtual-ms length" line per write, for
// a terminal of 16 colours; PREFIX.true.out and PREFIX.true.writes the same for one with
// true colour.
bool OpenModel(const std::string& prefix);
bool CloseModel();

// The device's start (auto-wrap off, the screen at start repainted), its Show, Bell and
// RestoreMode, and the restoring write of its Leave. Do nothing while no model is open.
void ModelStart();
void ModelShow(const ScreenState& screen, Refresh kind, uint64_t now);
void ModelBell();
void ModelRestoreMode(uint8_t blankAttribute, uint64_t now);
void ModelLeave(uint64_t now);
