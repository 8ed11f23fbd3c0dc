// The keys' escape sequences and the scan codes they stand for:
//   ESC [ A/B/C/D/H/F, ESC O A/B/C/D/H/F   arrows, Home, End (with modifiers: ESC [ 1;5A)
//   ESC [ n ~                              Home 1/7, Ins 2, Del 3, End 4/8, PgUp 5, PgDn 6,
//                                          F1-F5 11-15, F6-F10 17-21, F11 23, F12 24
//   ESC O P/Q/R/S, ESC [ 1;n P/Q/S         F1-F4
//   ESC [ [ A-E                            F1-F5 on the Linux console
//   ESC [ Z                                Shift-Tab
// and the parameters of a CSI sequence, which tell a key from a reply.
#include "platform/linux/key_sequences.h"

#include "platform/scan_codes.h"

namespace {

void AddDigit(int& number, uint8_t digit) {
  if (number < 1000) number = number * 10 + (digit - '0');
}

uint8_t TildeKeyScan(int number) {
  switch (number) {
    case 1: case 7: return Scan::Home;
    case 2: return Scan::Ins;
    case 3: return Scan::Del;
    case 4: case 8: return Scan::End;
    case 5: return Scan::PgUp;
    case 6: return Scan::PgDn;
    case 23: return Scan::F11;
    case 24: return Scan::F12;
  }
  if (number >= 11 && number <= 15) return Scan::FunctionKey(number - 10);
  if (number >= 17 && number <= 21) return Scan::FunctionKey(number - 11);
  return 0;
}

}  // namespace

CsiParameters ParseCsiParameters(const KeyDecoder& d) {
  CsiParameters p{false, 0, 0, 0};
  for (int i = 2; i < d.HeldLength; ++i) {
    uint8_t b = d.Held[i];
    if (b == '<' || b == '=' || b == '>' || b == '?' || b < 0x30) p.Private = true;
    if (b == ';') ++p.Count;
    if (IsDigit(b) && p.Count == 0) AddDigit(p.First, b);
    if (IsDigit(b) && p.Count == 1) AddDigit(p.Second, b);
  }
  if (d.HeldLength > 2) ++p.Count;
  return p;
}

// The scan code of a final byte shared by CSI and SS3 forms, or 0.
uint8_t LetterKeyScan(uint8_t final) {
  switch (final) {
    case 'A': return Scan::Up;
    case 'B': return Scan::Down;
    case 'C': return Scan::Right;
    case 'D': return Scan::Left;
    case 'H': return Scan::Home;
    case 'F': return Scan::End;
    case 'P': return Scan::FunctionKey(1);
    case 'Q': return Scan::FunctionKey(2);
    case 'R': return Scan::FunctionKey(3);
    case 'S': return Scan::FunctionKey(4);
  }
  return 0;
}

uint8_t CsiKeyScan(const KeyDecoder& d, uint8_t final) {
  CsiParameters p = ParseCsiParameters(d);
  if (p.Private) return 0;
  if (final == '~') return TildeKeyScan(p.First);
  if (final == 'Z') return Scan::ShiftTab;
  // With two numbers, R is a cursor position report (which Shift-F3's 1;2R resembles).
  if (final == 'R' && p.Count >= 2) return 0;
  return LetterKeyScan(final);
}

uint8_t LinuxFunctionKeyScan(uint8_t final) {
  return final >= 'A' && final <= 'E' ? Scan::FunctionKey(final - 'A' + 1) : 0;
}
