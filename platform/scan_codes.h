#pragma once
// The PC keyboard's scan codes of the keys that have no character: what the BIOS hands
// out after a 0 for the editing and navigation keys, the function keys and Alt with a
// letter or a digit. Both platforms make these keys from their own input (a terminal's
// escape sequences, a browser's keyboard events), from this one table.
#include <cstdint>

namespace Scan {

constexpr uint8_t CtrlAt = 3;  // Ctrl-@, the one character key the PC reports as 0 then 3
constexpr uint8_t ShiftTab = 15;
constexpr uint8_t F1 = 59;  // F1-F10 are 59-68
constexpr uint8_t Home = 71;
constexpr uint8_t Up = 72;
constexpr uint8_t PgUp = 73;
constexpr uint8_t Left = 75;
constexpr uint8_t Right = 77;
constexpr uint8_t End = 79;
constexpr uint8_t Down = 80;
constexpr uint8_t PgDn = 81;
constexpr uint8_t Ins = 82;
constexpr uint8_t Del = 83;
constexpr uint8_t F11 = 133;
constexpr uint8_t F12 = 134;

// F1 to F12; number is 1 to 12.
constexpr uint8_t FunctionKey(int number) {
  return static_cast<uint8_t>(number <= 10 ? F1 + number - 1 : F11 + number - 11);
}

// Alt with a letter (either case), laid out as the keyboard's rows are.
constexpr uint8_t AltLetter(char letter) {
  constexpr uint8_t Letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                   49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  return Letters[(letter | 0x20) - 'a'];
}

// Alt with a digit of the top row: 1-9 are 120-128, 0 is 129.
constexpr uint8_t AltDigit(char digit) {
  return static_cast<uint8_t>(digit == '0' ? 129 : 120 + digit - '1');
}

}  // namespace Scan
