#pragma once
// The keys of one whole run, typed ahead: one definition for both the test console
// (key codes) and the pseudo-terminal (the bytes a terminal sends for them), so that
// the two runs that are compared read the very same keys.
#include <string>
#include <string_view>
#include <vector>

#include "platform/device.h"

struct Keystroke {
  KeyCode Key;
  std::string TerminalBytes;
};

extern const std::vector<std::string_view> CategoryNames;  // Artist .. Distro

// The keys of a run that applies for this category; empty for an unknown one.
std::vector<Keystroke> WholeRunKeys(std::string_view category);

// The bytes of all the keys, as one terminal write.
std::string TerminalBytesOf(const std::vector<Keystroke>& keys);
