// The key decoder: what a terminal sends, and the PC keys it becomes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/linux/key_decoder.h"
#include "tests/support/bad_input.h"

namespace {

// A feed that is not bytes: no byte came for the escape wait.
const std::string Quiet = "<quiet>";

// Values above 127 are code page 437 bytes, not Unicode: e acute arrives as the UTF-8 pair C3 A9
// and is expected as Key(130). Control keys go through here too, so Enter is Key(13) and Esc is
// Key(27).
KeyCode Key(uint8_t character) { return PlainKey(character); }
// For keys that have no character, told apart by scan code: Up is Ext(72), Alt-P is Ext(25).
// Ctrl-@ belongs here as well, as Ext(3), although the terminal sends it as a single zero byte.
KeyCode Ext(uint8_t scanCode) { return ExtendedKey(scanCode); }

using Report = std::pair<int, int>;  // a cursor position report's row and column

// One row of input and everything the decoder may report for it. ExpectEachCase compares all three
// result lists for each row, so a row that leaves out Reports or Styles claims that none arrive.
struct KeyCase {
  const char* What;
  // A Quiet entry feeds no bytes but makes Decode call the timeout. It is valid only while the
  // decoder holds something, as after a lone Esc or half a UTF-8 character.
  std::vector<std::string> Feeds;  // each fed as one read
  // The complete list in order of arrival. Empty means that the input must give no key, as for the
  // note sign, whose code page 437 byte 13 would otherwise pass for Enter.
  std::vector<KeyCode> Keys;
  // Row before column, in the order the terminal sends them: ESC [ 12;40 R gives {12, 40}.
  std::vector<Report> Reports = {};
  std::vector<int> Styles = {};  // cursor styles reported (DECRQSS answers)
};

// Many rows end in a plain x to show where the swallowed sequence stops: ESC [ 99 ~ x must give
// just Key('x'), so one byte too many or too few would show. Some literals are split, as in "\x1b"
// "a", because a hex escape takes in each hex digit that follows it. A sequence left incomplete
// needs a closing Quiet, or Decode finds bytes still held at the end.
const KeyCase KeyCases[] = {
    {"letter", {"a"}, {Key('a')}},
    {"Enter is CR", {"\r"}, {Key(13)}},
    {"LF stays 10", {"\n"}, {Key(10)}},
    {"Backspace as DEL", {"\x7f"}, {Key(8)}},
    {"Backspace as BS", {"\b"}, {Key(8)}},
    {"Tab", {"\t"}, {Key(9)}},
    {"Ctrl-C", {"\x03"}, {Key(3)}},
    {"Ctrl-@", {std::string(1, '\0')}, {Ext(3)}},
    {"lone Esc", {"\x1b", Quiet}, {Key(27)}},
    {"Esc, wait, letter", {"\x1b", Quiet, "x"}, {Key(27), Key('x')}},
    {"Esc Esc then Up", {"\x1b\x1b[A"}, {Key(27), Ext(72)}},
    {"Esc then Enter", {"\x1b\r"}, {Key(27), Key(13)}},
    {"Up", {"\x1b[A"}, {Ext(72)}},
    {"Down", {"\x1b[B"}, {Ext(80)}},
    {"Right", {"\x1b[C"}, {Ext(77)}},
    {"Left", {"\x1b[D"}, {Ext(75)}},
    {"Home", {"\x1b[H"}, {Ext(71)}},
    {"End", {"\x1b[F"}, {Ext(79)}},
    {"SS3 Up", {"\x1bOA"}, {Ext(72)}},
    {"SS3 Left", {"\x1bOD"}, {Ext(75)}},
    {"SS3 Home", {"\x1bOH"}, {Ext(71)}},
    {"SS3 End", {"\x1bOF"}, {Ext(79)}},
    {"Ctrl-Up", {"\x1b[1;5A"}, {Ext(72)}},
    {"Shift-Right", {"\x1b[1;2C"}, {Ext(77)}},
    {"Home 1~", {"\x1b[1~"}, {Ext(71)}},
    {"Ins", {"\x1b[2~"}, {Ext(82)}},
    {"Del", {"\x1b[3~"}, {Ext(83)}},
    {"Ctrl-Del", {"\x1b[3;5~"}, {Ext(83)}},
    {"End 4~", {"\x1b[4~"}, {Ext(79)}},
    {"PgUp", {"\x1b[5~"}, {Ext(73)}},
    {"PgDn", {"\x1b[6~"}, {Ext(81)}},
    {"rxvt Home", {"\x1b[7~"}, {Ext(71)}},
    {"rxvt End", {"\x1b[8~"}, {Ext(79)}},
    {"F1", {"\x1bOP"}, {Ext(59)}},
    {"F2", {"\x1bOQ"}, {Ext(60)}},
    {"F3", {"\x1bOR"}, {Ext(61)}},
    {"F4", {"\x1bOS"}, {Ext(62)}},
    {"Ctrl-F1", {"\x1b[1;5P"}, {Ext(59)}},
    {"F1 as 11~", {"\x1b[11~"}, {Ext(59)}},
    {"F5", {"\x1b[15~"}, {Ext(63)}},
    {"F6", {"\x1b[17~"}, {Ext(64)}},
    {"F7", {"\x1b[18~"}, {Ext(65)}},
    {"F8", {"\x1b[19~"}, {Ext(66)}},
    {"F9", {"\x1b[20~"}, {Ext(67)}},
    {"F10", {"\x1b[21~"}, {Ext(68)}},
    {"F11", {"\x1b[23~"}, {Ext(133)}},
    {"F12", {"\x1b[24~"}, {Ext(134)}},
    {"Linux F1", {"\x1b[[A"}, {Ext(59)}},
    {"Linux F5", {"\x1b[[E"}, {Ext(63)}},
    {"Shift-Tab", {"\x1b[Z"}, {Ext(15)}},
    {"Alt-Q", {"\x1bq"}, {Ext(16)}},
    {"Alt-A", {"\x1b" "a"}, {Ext(30)}},
    {"Alt-M upper case", {"\x1bM"}, {Ext(50)}},
    {"Alt-Z", {"\x1bz"}, {Ext(44)}},
    {"Alt-1", {"\x1b" "1"}, {Ext(120)}},
    {"Alt-0", {"\x1b" "0"}, {Ext(129)}},
    {"Alt-O alone", {"\x1bO", Quiet}, {Ext(24)}},
    {"Alt-P alone", {"\x1bP", Quiet}, {Ext(25)}},
    {"unknown CSI swallowed", {"\x1b[99~x"}, {Key('x')}},
    {"focus in", {"\x1b[Ix"}, {Key('x')}},
    {"focus out", {"\x1b[Ox"}, {Key('x')}},
    {"X10 mouse", {"\x1b[M !!x"}, {Key('x')}},
    {"X10 mouse split", {"\x1b[M", " ", "!", "!x"}, {Key('x')}},
    {"SGR mouse press", {"\x1b[<0;10;5Mx"}, {Key('x')}},
    {"SGR mouse release", {"\x1b[<0;10;5mx"}, {Key('x')}},
    {"urxvt mouse", {"\x1b[32;10;5Mx"}, {Key('x')}},
    {"bracketed paste", {"\x1b[200~hi\r\x1b[201~"}, {Key('h'), Key('i'), Key(13)}},
    {"cursor report", {"\x1b[12;40Rx"}, {Key('x')}, {{12, 40}}},
    {"cursor report between keys", {"a\x1b[1;1Rb"}, {Key('a'), Key('b')}, {{1, 1}}},
    {"cursor report far out", {"\x1b[9999;250R"}, {}, {{9999, 250}}},
    {"Shift-F3 is a report", {"\x1b[1;2R"}, {}, {{1, 2}}},
    {"two cursor reports", {"\x1b[3;1R\x1b[3;3R"}, {}, {{3, 1}, {3, 3}}},
    {"three numbers are no report", {"\x1b[1;2;3Rx"}, {Key('x')}},
    {"private report is none", {"\x1b[?12;40Rx"}, {Key('x')}},
    {"OSC with BEL", {"\x1b]11;rgb:0000/0000/0000\ax"}, {Key('x')}},
    {"OSC with ST", {"\x1b]0;title\x1b\\x"}, {Key('x')}},
    {"OSC split", {"\x1b]0;ti", "tle\x1b", "\\x"}, {Key('x')}},
    {"DCS", {"\x1bP1$r0m\x1b\\x"}, {Key('x')}},
    {"APC", {"\x1b_abc\x1b\\x"}, {Key('x')}},
    {"PM", {"\x1b^abc\x1b\\x"}, {Key('x')}},
    {"SOS", {"\x1bXabc\x1b\\x"}, {Key('x')}},
    {"X10 mouse of raw bytes H and P", {"\x1b[M HPx"}, {Key('x')}},
    {"X10 mouse far right, not UTF-8", {"\x1b[M\xff\xc3Px"}, {Key('x')}},
    {"device attributes", {"\x1b[?62;22cx"}, {Key('x')}},
    {"secondary device attributes", {"\x1b[>0;276;0cx"}, {Key('x')}},
    {"mode report", {"\x1b[?2026;2$yx"}, {Key('x')}},
    {"OSC with a CR inside", {"\x1b]52;c;SFBI\r\x1b\\x"}, {Key('x')}},
    {"DCS split", {"\x1bP>|xterm(", "PH)\x1b", "\\x"}, {Key('x')}},
    {"cursor report split", {"\x1b[25;", "80", "Rx"}, {Key('x')}, {{25, 80}}},
    // DECRQSS answers for the cursor style: DCS Ps $ r n SP q ST.
    {"cursor style, xterm's valid 1", {"\x1bP1$r2 q\x1b\\x"}, {Key('x')}, {}, {2}},
    {"cursor style, the manual's valid 0", {"\x1bP0$r4 q\x1b\\"}, {}, {}, {4}},
    {"cursor style closed by BEL", {"\x1bP1$r6 q\ax"}, {Key('x')}, {}, {6}},
    {"cursor style 0", {"\x1bP1$r0 q\x1b\\"}, {}, {}, {0}},
    {"cursor style split", {"\x1bP1$", "r1 ", "q\x1b", "\\x"}, {Key('x')}, {}, {1}},
    {"cursor style past 6", {"\x1bP1$r7 q\x1b\\x"}, {Key('x')}},
    {"cursor style of many digits", {"\x1bP1$r12 q\x1b\\x"}, {Key('x')}},
    {"cursor style without a number", {"\x1bP1$r q\x1b\\x"}, {Key('x')}},
    {"invalid request", {"\x1bP0$r\x1b\\x"}, {Key('x')}},
    {"another setting's answer", {"\x1bP1$r0m\x1b\\x"}, {Key('x')}},
    {"an OSC that looks like it", {"\x1b]1$r2 q\x1b\\x"}, {Key('x')}},
    {"typed as Alt-P, never closed", {"\x1bP1$r2 q", Quiet},
     {Ext(25), Key('1'), Key('$'), Key('r'), Key('2'), Key(' '), Key('q')}},
    // A string that nothing closes in time was typed: Alt with a key, then keys.
    {"OSC that never ends, then typing", {"\x1b]0;abc", Quiet, "x"},
     {Key(27), Key(']'), Key('0'), Key(';'), Key('a'), Key('b'), Key('c'), Key('x')}},
    {"Alt-P, letters, Enter", {"\x1bPab\r", Quiet}, {Ext(25), Key('a'), Key('b'), Key(13)}},
    {"Alt-X, letters", {"\x1bXyz", Quiet}, {Ext(45), Key('y'), Key('z')}},
    {"Alt-], letters", {"\x1b]ab", Quiet}, {Key(27), Key(']'), Key('a'), Key('b')}},
    {"Alt-^, a letter", {"\x1b^a", Quiet}, {Key(27), Key('^'), Key('a')}},
    {"Alt-_, a letter, Enter", {"\x1b_a\r", Quiet}, {Key(27), Key('_'), Key('a'), Key(13)}},
    {"Alt-P, a letter, Esc", {"\x1bPa\x1b", Quiet}, {Ext(25), Key('a'), Key(27)}},
    {"Alt-P, e acute", {"\x1bP\xc3\xa9", Quiet}, {Ext(25), Key(130)}},
    {"Alt-P, half a character", {"\x1bPa\xc3", Quiet}, {Ext(25), Key('a')}},
    {"Alt-P, a letter, a wait, a letter", {"\x1bPa", Quiet, "b"}, {Ext(25), Key('a'), Key('b')}},
    {"Alt-P, a letter, Esc Esc", {"\x1bPa\x1b\x1b", Quiet}, {Key(27), Key(27)}},
    {"e acute", {"\xc3\xa9"}, {Key(130)}},
    {"full block", {"\xe2\x96\x88"}, {Key(219)}},
    {"no-break space", {"\xc2\xa0"}, {Key(255)}},
    {"UTF-8 split", {"\xc3", "\xa9"}, {Key(130)}},
    {"UTF-8 split in three", {"\xe2", "\x96", "\x88"}, {Key(219)}},
    {"euro sign has no byte", {"\xe2\x82\xac" "a"}, {Key('a')}},
    {"note sign is not Enter", {"\xe2\x99\xaa"}, {}},
    {"smiley is not byte 1", {"\xe2\x98\xba"}, {}},
    {"four-byte character", {"\xf0\x9f\x98\x80" "a"}, {Key('a')}},
    {"stray continuation", {"\x80" "a"}, {Key('a')}},
    {"impossible byte", {"\xff" "a"}, {Key('a')}},
    {"cut short by a letter", {"\xc3" "a"}, {Key('a')}},
    {"cut short by a wait", {"\xc3", Quiet, "a"}, {Key('a')}},
    {"overlong form", {"\xe0\x80\x80" "a"}, {Key('a')}},
    {"surrogate", {"\xed\xa0\x80" "a"}, {Key('a')}},
    {"past U+10FFFF", {"\xf4\x90\x80\x80" "a"}, {Key('a')}},
    {"CSI split", {"\x1b", "[", "A"}, {Ext(72)}},
    {"CSI split in its numbers", {"\x1b[1;", "5A"}, {Ext(72)}},
    {"half a CSI gives its keys back", {"\x1b[", Quiet}, {Key(27), Key('[')}},
    {"half a CSI with numbers", {"\x1b[1;5", Quiet}, {Key(27), Key('['), Key('1'), Key(';'), Key('5')}},
    {"half a Linux key", {"\x1b[[", Quiet}, {Key(27), Key('['), Key('[')}},
    {"half an OSC", {"\x1b]", Quiet}, {Key(27), Key(']')}},
    {"CSI broken by Esc", {"\x1b[1\x1b[B"}, {Ext(80)}},
    {"CSI broken by Enter", {"\x1b[1\r"}, {Key(13)}},
};

// In a code page 437 locale typed bytes 128-255 are the characters they are; the
// sequences stay as they are.
const KeyCase Cp437KeyCases[] = {
    {"e acute", {"\x82"}, {Key(130)}},
    {"C cedilla, the first", {"\x80"}, {Key(128)}},
    {"no-break space, the last", {"\xff"}, {Key(255)}},
    {"box and shade bytes", {"\xcd\xb1"}, {Key(0xCD), Key(0xB1)}},
    {"UTF-8 e acute is two characters", {"\xc3\xa9"}, {Key(0xC3), Key(0xA9)}},
    {"Esc then e acute", {"\x1b\x82"}, {Key(27), Key(130)}},
    {"Up", {"\x1b[A"}, {Ext(72)}},
    {"Alt-P, e acute", {"\x1bP\x82", Quiet}, {Ext(25), Key(130)}},
    {"X10 mouse far right", {"\x1b[M\xff\xc3Px"}, {Key('x')}},
    {"OSC with bytes 128-255", {"\x1b]0;\x82\xff\x1b\\x"}, {Key('x')}},
};

// These three lists are at namespace scope because the callbacks in Decode capture nothing. They
// hold the results of the latest Decode call only, so read them before the next one.
std::vector<KeyCode> Decoded;
std::vector<Report> Reported;
std::vector<int> StylesReported;

// Runs the feeds through a decoder of its own, so nothing held or half read passes from one case
// to the next. The keys are returned as a copy, while reports and styles stay behind in Reported
// and StylesReported for the caller to check.
std::vector<KeyCode> Decode(const std::vector<std::string>& feeds, TypedText typed = TypedText::Utf8) {
  KeyDecoder decoder;
  StartKeyDecoder(
      decoder, [](KeyCode key) { Decoded.push_back(key); },
      [](int row, int column) { Reported.emplace_back(row, column); }, typed,
      [](int style) { StylesReported.push_back(style); });
  Decoded.clear();
  Reported.clear();
  StylesReported.clear();
  for (const std::string& feed : feeds) {
    if (feed == Quiet) {
      // A wait with nothing held points to a wrong row or to a decoder that let go of its bytes
      // too early, so it fails here even if the keys come out right.
      EXPECT_TRUE(KeyDecoderWaiting(decoder)) << "a wait fed while nothing was held";
      // The timeout is called directly rather than waited for, so the tests need no clock and no
      // sleep.
      FeedKeyTimeout(decoder);
      continue;
    }
    // A plain char may be signed; the cast gives the decoder the byte from 0 to 255, so \xc3 goes
    // in as 195.
    for (char byte : feed) FeedKeyByte(decoder, static_cast<uint8_t>(byte));
  }
  // Catches a sequence that gave the right keys but left the decoder in the middle of something,
  // where the next typed byte would be misread.
  EXPECT_FALSE(KeyDecoderWaiting(decoder)) << "still holding bytes at the end";
  return Decoded;
}

// Cuts each feed into strings of one byte. Quiet has to pass through whole, or it would be fed as
// the seven typed characters of its text. Building each string with a count of 1 also keeps the
// zero byte of Ctrl-@.
std::vector<std::string> ByteByByte(const std::vector<std::string>& feeds) {
  std::vector<std::string> bytes;
  for (const std::string& feed : feeds) {
    if (feed == Quiet) bytes.push_back(feed);
    else
      for (char byte : feed) bytes.push_back(std::string(1, byte));
  }
  return bytes;
}

// Takes the table by reference to an array, so Count is deduced and tables of different lengths
// share this one check.
template <size_t Count>
void ExpectEachCase(const KeyCase (&cases)[Count], TypedText typed, bool byteByByte) {
  for (const KeyCase& c : cases) {
    // This has to come first: Decode fills Reported and StylesReported, which the next two lines
    // compare. EXPECT rather than ASSERT lets the remaining rows run after a failure, each named
    // by its What.
    EXPECT_EQ(Decode(byteByByte ? ByteByByte(c.Feeds) : c.Feeds, typed), c.Keys) << c.What;
    EXPECT_EQ(Reported, c.Reports) << c.What;
    EXPECT_EQ(StylesReported, c.Styles) << c.What;
  }
}

// The two tables need their own text mode, because the same bytes mean different things: C3 A9 is
// one key, 130, as UTF-8, but two keys, 0xC3 and 0xA9, in code page 437.
TEST(KeyDecoderTest, EachSequenceGivesItsKeys) {
  ExpectEachCase(KeyCases, TypedText::Utf8, false);
  ExpectEachCase(Cp437KeyCases, TypedText::Cp437, false);
}

// The expected lists are the same ones, so a new row must not depend on how its feeds are cut,
// apart from where its Quiet entries stand.
TEST(KeyDecoderTest, EachSequenceFedByteByByteGivesTheSameKeys) {
  ExpectEachCase(KeyCases, TypedText::Utf8, true);
  ExpectEachCase(Cp437KeyCases, TypedText::Cp437, true);
}

// The first two inputs have their closing byte, and the x after it must survive: the decoder has
// to go on looking for the end of a sequence it has already given up keeping.
TEST(KeyDecoderTest, OverlongSequencesAreDroppedAndTypingGoesOn) {
  std::string longCsi = "\x1b[" + std::string(200, '1') + "~x";
  std::string longOsc = "\x1b]0;" + std::string(100000, 'a') + "\ax";
  // No final byte ever comes, so the wait ends it. A short piece such as ESC [ 1;5 would be given
  // back as five keys, but one this long gives none.
  std::string longCsiCutShort = "\x1b[" + std::string(200, '1');
  EXPECT_EQ(Decode({longCsi}), std::vector<KeyCode>{Key('x')});
  EXPECT_EQ(Decode({longOsc}), std::vector<KeyCode>{Key('x')});
  EXPECT_EQ(Decode({longCsiCutShort, Quiet, "x"}), std::vector<KeyCode>{Key('x')});
}

// A string that nothing closes is held back up to KeyDecoderHeldBytes bytes, its Esc and
// opening byte included: that much is typing, given back whole as keys after the wait.
// Anything longer came from a machine and is dropped.
TEST(KeyDecoderTest, AnUnclosedStringIsKeysUpToItsBound) {
  // Esc and P take two of the held bytes, so ESC P plus this text fills the bound exactly.
  std::string longest(KeyDecoderHeldBytes - 2, 'a');
  // Esc and P come back together as the single key Alt-P, so the expected list is one shorter than
  // the bytes held, before the final x.
  std::vector<KeyCode> keys{Ext(25)};
  keys.insert(keys.end(), longest.size(), Key('a'));
  keys.push_back(Key('x'));
  EXPECT_EQ(Decode({"\x1bP" + longest, Quiet, "x"}), keys);
  // One byte past the bound turns the result over: after the wait not even Alt-P comes back, only
  // the x typed later.
  EXPECT_EQ(Decode({"\x1bP" + longest + "a", Quiet, "x"}), std::vector<KeyCode>{Key('x')});
  EXPECT_EQ(Decode({"\x1bP" + longest + "a\x1b\\x"}), std::vector<KeyCode>{Key('x')});
}

// The bad input of the real-terminal runs, as the decoder sees it: however the reads cut
// it, with no wait inside, only the typed characters and the Enters are keys.
std::vector<std::string> CutAtRandom(const std::string& bytes, unsigned seed) {
  // A fixed seed gives the same cuts on each run, so a failure can be repeated from the seed it
  // prints.
  std::mt19937 random(seed);
  std::vector<std::string> reads;
  for (size_t at = 0; at < bytes.size();) {
    // From 1 to 600 bytes. The 1 matters: a length of zero would never move the loop on.
    size_t length = 1 + random() % 600;
    // The last piece may ask for more than is left; substr then returns just the rest.
    reads.push_back(bytes.substr(at, length));
    at += length;
  }
  return reads;
}

// Builds the paste and its expected keys side by side, one noisy line at a time. The paste markers
// at both ends add nothing to the expected list, so they must give no keys themselves.
TEST(KeyDecoderTest, APasteOfNoisyLinesGivesJustTheirTypedKeys) {
  std::string paste = "\x1b[200~";
  std::vector<KeyCode> typed;
  int turn = 0;
  // The size of the paste ends the loop, not the number of lines, so the last line may take it
  // past 10000 bytes.
  for (int number = 0; paste.size() < 10000; ++number) {
    NoisyLine line = MakeNoisyLine(number, 500, turn);
    paste += line.Bytes + "\r";
    for (char c : line.Typed) typed.push_back(Key(static_cast<uint8_t>(c)));
    typed.push_back(Key(13));
  }
  paste += "\x1b[201~";
  for (unsigned seed : {1u, 2u, 3u}) EXPECT_EQ(Decode(CutAtRandom(paste, seed)), typed) << seed;
}

TEST(KeyDecoderTest, UnaskedSequencesAndInvalidUtf8GiveNoKeys) {
  for (const std::string& sequence : UnaskedSequences) EXPECT_EQ(Decode({sequence}), std::vector<KeyCode>{});
  // The x follows because the invalid bytes may end in half a character, which the decoder holds
  // until something else comes. That x must drop the half and still count as a key itself.
  for (const std::string& bytes : InvalidUtf8) EXPECT_EQ(Decode({bytes, "x"}), std::vector<KeyCode>{Key('x')});
}

}  // namespace
