#pragma once
// Bad input as terminals send it, for the tests of key reading: the sequences they send
// unasked, invalid UTF-8, and lines of typing with both mixed in.
#include <cstddef>
#include <string>
#include <vector>

// Replies and reports a terminal may send without being asked, each to be swallowed
// whole. Their insides hold bytes that would act if they leaked: H and P move the
// category menu, CR ends an answer.
extern const std::vector<std::string> UnaskedSequences;

// Byte strings that are no UTF-8, each to be dropped.
extern const std::vector<std::string> InvalidUtf8;

struct NoisyLine {
  std::string Bytes;  // what the terminal sends, without an Enter
  std::string Typed;  // the characters of it that are keys, in code page 437
};

// Typing with a piece of bad input after every character: unasked sequences, invalid
// UTF-8 and characters outside ASCII (some of which code page 437 has). The turn runs
// on from line to line, so that consecutive lines mix differently.
NoisyLine MakeNoisyLine(int number, size_t bytes, int& turn);
