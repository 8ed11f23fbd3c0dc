// The key decoder on arbitrary input. The input is read as a list of pieces: raw bytes,
// quiet moments (the escape wait running out), keys as terminals send them, and the
// sequences terminals send unasked. Checked:
//   - every key is one a PC keyboard can report, and one byte gives at most two keys
//     (the terminal device's read size counts on that), one quiet moment at most
//     KeyDecoderHeldBytes;
//   - the state stays within its bounds;
//   - an unasked sequence arriving between keys is swallowed whole: the keys are those
//     of the same input without it; a cursor position report among them is handed to
//     the reports sink, once, and a cursor style report (DECRQSS's answer) to the styles
//     sink, once, with its style;
//   - a known key's sequence arriving between keys gives exactly that key;
//   - a quiet moment is a full reset: what follows decodes as if from the start, so the
//     keys are those of each stretch between quiet moments decoded on its own.
// Typed bytes are read as UTF-8 or, as in a code page 437 locale, as those characters.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/key_decoder.h"

namespace {

[[noreturn]] void Fail() { std::abort(); }

std::vector<KeyCode>* KeysOut;
int* ReportsOut;
std::vector<int>* StylesOut;
void Collect(KeyCode key) { KeysOut->push_back(key); }
void CollectStyle(int style) { StylesOut->push_back(style); }

void CollectReport(int row, int column) {
  if (row < 0 || row > 9999 || column < 0 || column > 9999) Fail();
  ++*ReportsOut;
}

struct Decoding {
  KeyDecoder Decoder;
  std::vector<KeyCode> Keys;
  int Reports;
  std::vector<int> Styles;
};

TypedText Typed;

void Start(Decoding& d) {
  StartKeyDecoder(d.Decoder, Collect, CollectReport, Typed, CollectStyle);
  d.Keys.clear();
  d.Reports = 0;
  d.Styles.clear();
}

// ---- What a key may be -----------------------------------------------------------------

bool IsAltScan(uint8_t scan) {
  return (scan >= 16 && scan <= 25) || (scan >= 30 && scan <= 38) || (scan >= 44 && scan <= 50) ||
         (scan >= 120 && scan <= 129);
}

bool IsPcScan(uint8_t scan) {
  switch (scan) {
    case 3: case 15: case 71: case 72: case 73: case 75: case 77: case 79: case 80:
    case 81: case 82: case 83: case 133: case 134:
      return true;
  }
  return (scan >= 59 && scan <= 68) || IsAltScan(scan);
}

void CheckKey(KeyCode key) {
  uint8_t character = key & 0xFF, scan = key >> 8;
  if (character != 0) {
    // DEL arrives as Backspace; a plain key has no scan code here.
    if (scan != 0 || character == 0x7F) Fail();
  } else if (!IsPcScan(scan)) {
    Fail();
  }
}

void CheckBounds(const KeyDecoder& d) {
  if (static_cast<int>(d.State) > static_cast<int>(KeyDecoderState::Utf8)) Fail();
  if (d.HeldLength < 0 || d.HeldLength > KeyDecoderHeldBytes) Fail();
  if (d.Utf8.Left > 3 || d.MouseBytesLeft < 0 || d.MouseBytesLeft > 3) Fail();
  if (d.State == KeyDecoderState::Ground && (d.HeldLength != 0 || d.Overflowed || d.Utf8.Left != 0)) Fail();
}

void FeedByte(Decoding& d, uint8_t byte) {
  KeysOut = &d.Keys;
  ReportsOut = &d.Reports;
  StylesOut = &d.Styles;
  size_t before = d.Keys.size();
  FeedKeyByte(d.Decoder, byte);
  if (d.Keys.size() - before > 2) Fail();
  for (size_t i = before; i < d.Keys.size(); ++i) CheckKey(d.Keys[i]);
  CheckBounds(d.Decoder);
}

void FeedBytes(Decoding& d, const std::string& bytes) {
  for (char byte : bytes) FeedByte(d, static_cast<uint8_t>(byte));
}

void FeedQuiet(Decoding& d) {
  KeysOut = &d.Keys;
  ReportsOut = &d.Reports;
  StylesOut = &d.Styles;
  size_t before = d.Keys.size();
  FeedKeyTimeout(d.Decoder);
  if (d.Keys.size() - before > static_cast<size_t>(KeyDecoderHeldBytes)) Fail();
  for (size_t i = before; i < d.Keys.size(); ++i) CheckKey(d.Keys[i]);
  if (KeyDecoderWaiting(d.Decoder)) Fail();
  CheckBounds(d.Decoder);
}

// ---- Sequences -------------------------------------------------------------------------

std::string Number(FuzzedDataProvider& in) {
  return std::to_string(in.ConsumeIntegralInRange<uint32_t>(0, 99999));
}

// Text of a string sequence: anything but what ends or cancels it.
std::string StringBody(FuzzedDataProvider& in) {
  std::string body = in.ConsumeRandomLengthString(300);
  for (char& c : body)
    if (c == 0x07 || c == 0x18 || c == 0x1A || c == 0x1B) c = 'x';
  return body;
}

std::string UnaskedBytes(FuzzedDataProvider& in, int kind) {
  const std::string csi = "\x1b[";
  switch (kind) {
    case 0: return csi + "I";  // focus in
    case 1: return csi + "O";  // focus out
    case 2: {                  // X10 mouse: three raw bytes of any value
      std::string report = csi + "M";
      for (int i = 0; i < 3; ++i) report += static_cast<char>(in.ConsumeIntegral<uint8_t>());
      return report;
    }
    case 3: return csi + "<" + Number(in) + ";" + Number(in) + ";" + Number(in) +
                   (in.ConsumeBool() ? "M" : "m");  // SGR mouse
    case 4: return csi + Number(in) + ";" + Number(in) + ";" + Number(in) + "M";  // urxvt mouse
    case 5: return csi + "200~";  // bracketed paste markers
    case 6: return csi + "201~";
    case 7: return csi + Number(in) + ";" + Number(in) + "R";  // cursor position report
    case 8: return csi + "?" + Number(in) + ";" + Number(in) + "$y";  // mode report
    case 9: return csi + (in.ConsumeBool() ? "?" : ">") + Number(in) + ";" + Number(in) + "c";
    case 10: {  // OSC reply, ended by BEL or ST
      std::string osc = "\x1b]" + Number(in) + ";" + StringBody(in);
      return osc + (in.ConsumeBool() ? "\a" : "\x1b\\");
    }
    case 11: {  // DCS, but not the answer to the cursor style (case 14)
      std::string body = StringBody(in);
      if (!body.empty() && body.back() == 'q') body.back() = 'x';
      return "\x1bP" + body + "\x1b\\";
    }
    case 12: return std::string("\x1b") + (in.ConsumeBool() ? "_" : "^") + StringBody(in) + "\x1b\\";
    case 13: return "\x1bX" + StringBody(in) + "\x1b\\";  // SOS
  }
  return "";
}

struct Unasked {
  std::string Bytes;
  bool CursorReport;
  int Style;  // the cursor style it reports, or -1
};

// DECRQSS's answer for the cursor style: DCS Ps $ r n SP q, ended by ST or BEL.
Unasked CursorStyleAnswer(FuzzedDataProvider& in) {
  int style = in.ConsumeIntegralInRange(0, 6);
  std::string answer = std::string("\x1bP") + (in.ConsumeBool() ? "1" : "0") + "$r" +
                       std::to_string(style) + " q" + (in.ConsumeBool() ? "\a" : "\x1b\\");
  return {answer, false, style};
}

Unasked UnaskedSequence(FuzzedDataProvider& in) {
  int kind = in.ConsumeIntegralInRange(0, 14);
  if (kind == 14) return CursorStyleAnswer(in);
  return {UnaskedBytes(in, kind), kind == 7, -1};
}

struct KnownKey {
  const char* Bytes;
  KeyCode Key;
};

const KnownKey KnownKeys[] = {
    {"\x1b[A", ExtendedKey(72)},   {"\x1b[B", ExtendedKey(80)},    {"\x1b[C", ExtendedKey(77)},
    {"\x1b[D", ExtendedKey(75)},   {"\x1bOA", ExtendedKey(72)},    {"\x1bOB", ExtendedKey(80)},
    {"\x1b[H", ExtendedKey(71)},   {"\x1b[F", ExtendedKey(79)},    {"\x1b[1;5A", ExtendedKey(72)},
    {"\x1b[2~", ExtendedKey(82)},  {"\x1b[3~", ExtendedKey(83)},   {"\x1b[5~", ExtendedKey(73)},
    {"\x1b[6~", ExtendedKey(81)},  {"\x1bOP", ExtendedKey(59)},    {"\x1b[15~", ExtendedKey(63)},
    {"\x1b[21~", ExtendedKey(68)}, {"\x1b[24~", ExtendedKey(134)}, {"\x1b[[A", ExtendedKey(59)},
    {"\x1b[Z", ExtendedKey(15)},   {"\x1bx", ExtendedKey(45)},     {"\x1bOM", PlainKey(13)},
    {"\xc3\xa9", PlainKey(130)},   {"\xe2\x96\x88", PlainKey(219)}, {"\r", PlainKey(13)},
};

// In code page 437 a character key is its own byte.
std::string KnownBytes(const KnownKey& known) {
  if (Typed == TypedText::Cp437 && known.Key >= 128 && known.Key <= 255)
    return std::string(1, static_cast<char>(known.Key));
  return known.Bytes;
}

// ---- The run -----------------------------------------------------------------------------

struct Run {
  Decoding Full;       // everything
  Decoding Plain;      // without the unasked sequences, known keys added as keys
  Decoding Stretch;    // the current stretch between quiet moments, from the start
  std::vector<KeyCode> StretchKeys;  // the keys of the finished stretches
};

void RawBytes(Run& run, const std::string& bytes) {
  FeedBytes(run.Full, bytes);
  FeedBytes(run.Plain, bytes);
  FeedBytes(run.Stretch, bytes);
}

void Quiet(Run& run) {
  FeedQuiet(run.Full);
  FeedQuiet(run.Plain);
  FeedQuiet(run.Stretch);
  run.StretchKeys.insert(run.StretchKeys.end(), run.Stretch.Keys.begin(), run.Stretch.Keys.end());
  Start(run.Stretch);
}

// Only between keys: inside an unfinished sequence the bytes would mean something else.
void FeedUnasked(Run& run, const Unasked& sequence) {
  if (KeyDecoderWaiting(run.Full.Decoder)) return;
  size_t before = run.Full.Keys.size();
  int reportsBefore = run.Full.Reports;
  size_t stylesBefore = run.Full.Styles.size();
  FeedBytes(run.Full, sequence.Bytes);
  FeedBytes(run.Stretch, sequence.Bytes);
  if (run.Full.Keys.size() != before || KeyDecoderWaiting(run.Full.Decoder)) Fail();
  if (run.Full.Reports - reportsBefore != (sequence.CursorReport ? 1 : 0)) Fail();
  size_t styles = run.Full.Styles.size() - stylesBefore;
  if (styles != (sequence.Style >= 0 ? 1u : 0u)) Fail();
  if (styles == 1 && run.Full.Styles.back() != sequence.Style) Fail();
}

void Known(Run& run, const KnownKey& known) {
  if (KeyDecoderWaiting(run.Full.Decoder)) return;
  size_t before = run.Full.Keys.size();
  FeedBytes(run.Full, KnownBytes(known));
  FeedBytes(run.Stretch, KnownBytes(known));
  if (run.Full.Keys.size() != before + 1 || run.Full.Keys.back() != known.Key) Fail();
  if (KeyDecoderWaiting(run.Full.Decoder)) Fail();
  run.Plain.Keys.push_back(known.Key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  Typed = in.ConsumeBool() ? TypedText::Cp437 : TypedText::Utf8;
  static Run run;
  Start(run.Full);
  Start(run.Plain);
  Start(run.Stretch);
  run.StretchKeys.clear();
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: case 1: RawBytes(run, in.ConsumeRandomLengthString(64)); break;
      case 2: Quiet(run); break;
      case 3: FeedUnasked(run, UnaskedSequence(in)); break;
      case 4: Known(run, KnownKeys[in.ConsumeIntegralInRange<size_t>(0, std::size(KnownKeys) - 1)]); break;
      default: RawBytes(run, std::string(1, static_cast<char>(in.ConsumeIntegral<uint8_t>()))); break;
    }
  }
  Quiet(run);
  if (run.Full.Keys != run.Plain.Keys) Fail();
  if (run.Full.Keys != run.StretchKeys) Fail();
  return 0;
}
