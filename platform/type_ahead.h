#pragma once
// The keyboard's type-ahead: keys wait here, oldest first, until GetKey takes them.
// When it is nearly full the terminal is no longer read, so the kernel keeps the rest.
#include "platform/device.h"

constexpr int TypeAheadSize = 1024;

struct TypeAhead {
  KeyCode Keys[TypeAheadSize];
  int First, Count;
};

// False (and the key dropped) only when full, which the reader's margin rules out.
bool PushKey(TypeAhead& keys, KeyCode key);
KeyCode PopKey(TypeAhead& keys);
int TypeAheadRoom(const TypeAhead& keys);
