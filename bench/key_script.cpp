/*
 * Builds the typed-ahead input of a complete run from fixed answers. Each key is held as both a
 * key code and its terminal bytes, so the two forms cannot drift apart. WholeRunKeys lays the keys
 * out in the order the program asks for them, and TerminalBytesOf then flattens that list.
 */
#include "bench/key_script.h"

#include <algorithm>

// The order matters: a name's index is the number of Down keys WholeRunKeys presses to reach it.
const std::vector<std::string_view> CategoryNames = {"Artist", "Writer", "Musician", "Coder",
                                                     "Distro"};

namespace {

// Answers within each question's length limit, so every key is echoed.
const std::vector<std::string_view> PersonalAnswers = {
    "Alex Brenner", "Quasar", "qz, the quiet one", "ab", "604", "M19", "555-0199",
    "555-0142", "Vancouver, BC", "The Outpost, 604-555-0100, 24h", "none yet",
};

// Whatever matches none of the four names gets the six Distro answers; WholeRunKeys has already
// turned unknown names away.
std::vector<std::string_view> CategoryAnswers(std::string_view category) {
  if (category == "Artist") return {"ansi, ascii", "4", "pablodraw, tdraw", "logos and fonts"};
  if (category == "Writer") return {"reviews and fiction", "3", "the scene news", "weekly"};
  if (category == "Musician") return {"mod, s3m, xm", "5", "fasttracker 2", "yes"};
  if (category == "Coder") return {"asm, c, tp", "6", "loaders, intros and a utility or two"};
  return {"two boards in 604", "one in 250", "none else",
          "i run a fast node", "28.8 and 14.4 lines", "up most nights"};
}

Keystroke Plain(char character) {
  KeyCode key = PlainKey(static_cast<uint8_t>(character));
  return {key, std::string(1, character == 13 ? '\r' : character)};
}

// One key but three terminal bytes, so key and byte counts differ.
Keystroke DownArrow() { return {ExtendedKey(80), "\x1b[B"}; }

void TypeAnswer(std::vector<Keystroke>& keys, std::string_view answer) {
  for (char c : answer) keys.push_back(Plain(c));
  keys.push_back(Plain(13));
}

}  // namespace

std::vector<Keystroke> WholeRunKeys(std::string_view category) {
  auto found = std::find(CategoryNames.begin(), CategoryNames.end(), category);
  if (found == CategoryNames.end()) return {};
  std::vector<Keystroke> keys;
  keys.push_back(Plain('x'));  // the splash takes the first waiting key; x does not hold it
  // Coder has index 3, so three Downs come before the Enter; Artist needs none.
  for (auto i = CategoryNames.begin(); i != found; ++i) keys.push_back(DownArrow());
  keys.push_back(Plain(13));
  for (std::string_view answer : PersonalAnswers) TypeAnswer(keys, answer);
  for (std::string_view answer : CategoryAnswers(category)) TypeAnswer(keys, answer);
  // A Distro run gets no reason lines; typing them would leave keys over for later prompts.
  if (category != "Distro")
    for (std::string_view line : {"i like the group", "and its boards", "that is all"})
      TypeAnswer(keys, line);
  keys.push_back(Plain(' '));  // the key that follows NO CARRIER
  return keys;
}

std::string TerminalBytesOf(const std::vector<Keystroke>& keys) {
  std::string bytes;
  for (const Keystroke& key : keys) bytes += key.TerminalBytes;
  return bytes;
}
