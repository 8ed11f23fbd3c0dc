#pragma once
// The escape sequences that keys send: the parameters of a CSI sequence, and the PC
// scan code each key's final byte or number stands for.
#include <cstdint>

#include "platform/linux/key_decoder.h"

inline bool IsLetter(uint8_t b) { return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }
inline bool IsDigit(uint8_t b) { return b >= '0' && b <= '9'; }

struct CsiParameters {
  bool Private;  // starts with < = > ?, or has intermediate bytes: never a key
  int Count;
  int First, Second;  // 0 when absent; at most 9999
};

// The parameters of the CSI sequence the decoder holds, after its ESC [.
CsiParameters ParseCsiParameters(const KeyDecoder& d);

// The scan code of a key, or 0 for none: the final byte of a CSI sequence held, the
// final byte of an SS3 one (shared with CSI), the final byte after the Linux console's
// ESC [ [.
uint8_t CsiKeyScan(const KeyDecoder& d, uint8_t final);
uint8_t LetterKeyScan(uint8_t final);
uint8_t LinuxFunctionKeyScan(uint8_t final);
