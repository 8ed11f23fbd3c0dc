#include "tests/support/bad_input.h"

const std::vector<std::string> UnaskedSequences = {
    "\x1b[I",                            // focus in
    "\x1b[O",                            // focus out
    "\x1b[M HP",                         // X10 mouse press at column 40, row 48
    "\x1b[M\xff\xc3P",                   // X10 mouse far right: raw bytes, not UTF-8
    "\x1b[<0;72;80M",                    // SGR mouse press
    "\x1b[<35;80;13m",                   // SGR mouse release
    "\x1b[32;72;80M",                    // urxvt mouse
    "\x1b[200~",                         // bracketed paste start
    "\x1b[201~",                         // bracketed paste end
    "\x1b[13;72R",                       // cursor position reports
    "\x1b[25;80R",
    "\x1b]11;rgb:PPPP/HHHH/0d0d\x07",    // OSC colour reply ended by BEL
    "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",  // ... and by ST
    "\x1b]52;c;SFBI\r\x1b\\",            // OSC clipboard reply with a CR inside
    "\x1bP1$r0;1m\x1b\\",                // DCS status string reply
    "\x1bP>|xterm(PH 380)\x1b\\",        // DCS terminal version
    "\x1b[?62;22c",                      // primary device attributes
    "\x1b[>0;276;0c",                    // secondary device attributes
    "\x1b[?2026;2$y",                    // mode report
    "\x1b_Gi=1;OK\x1b\\",                // APC graphics reply
    "\x1bXHP\r\x1b\\",                   // SOS
};

// Stray continuations, overlong forms, a surrogate, past U+10FFFF, bytes no character
// starts with, characters cut short by what follows.
const std::vector<std::string> InvalidUtf8 = {
    "\x80", "\xbf\xbf", "\xc0\xaf", "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
    "\xf8\x88\x80\x80\x80", "\xfe\xff", "\xc3", "\xe2\x82",
};

namespace {

struct Utf8Character {
  const char* Bytes;
  const char* Cell;  // its code page 437 byte, or nothing where there is none
};

const Utf8Character Characters[] = {
    {"\xc3\xa9", "\x82"}, {"\xc3\xbc", "\x81"}, {"\xe2\x96\x88", "\xdb"},
    {"\xe2\x82\xac", ""}, {"\xf0\x9f\x98\x80", ""}, {"\xe2\x99\xaa", ""},
};

template <typename List>
const auto& Pick(const List& list, int turn) {
  return list[static_cast<size_t>(turn / 4) % std::size(list)];
}

}  // namespace

NoisyLine MakeNoisyLine(int number, size_t bytes, int& turn) {
  NoisyLine line;
  for (int i = 0; line.Bytes.size() < bytes; ++i) {
    char typed = static_cast<char>('a' + (number * 7 + i) % 26);
    line.Bytes += typed;
    line.Typed += typed;
    switch (turn++ % 4) {
      case 0: case 2: line.Bytes += Pick(UnaskedSequences, turn); break;
      case 1: line.Bytes += Pick(InvalidUtf8, turn); break;
      default:
        line.Bytes += Pick(Characters, turn).Bytes;
        line.Typed += Pick(Characters, turn).Cell;
    }
  }
  return line;
}
