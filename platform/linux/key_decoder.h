#pragma once
// Turns the bytes a terminal sends for key presses into the keys a PC keyboard reports.
// It is pure: bytes go in one at a time, and when no byte has come for EscapeWait
// milliseconds while a sequence is unfinished, the caller feeds the timeout instead.
//
//   StartKeyDecoder(decoder, sink, reports, TypedText::Utf8);
//   FeedKeyByte(decoder, byte);           // for each byte read
//   if (KeyDecoderWaiting(decoder)) ...   // after EscapeWait quiet: FeedKeyTimeout(decoder)
//
// Keys go to the sink as they are recognised, cursor position reports to the reports
// sink (for whoever asked the terminal where its cursor is), the answer to a question
// for the cursor style (DECRQSS for DECSCUSR) to the styles sink. One byte gives at
// most two keys, one timeout at most KeyDecoderHeldBytes.
#include <cstdint>

#include "platform/device.h"
#include "platform/utf8.h"

constexpr int EscapeWaitMilliseconds = 25;
// What a string (OSC, DCS, APC, PM, SOS) that nothing closes may hold, its Esc and
// opening byte included, and still be given back as keys when the wait runs out: a
// typed answer line (at most 80 characters) and its Enter after an Alt key fit whole.
// Longer, it came from a machine, not from typing, and is dropped.
constexpr int KeyDecoderHeldBytes = 128;
// The same for a CSI or SS3 sequence: no key's sequence is nearly this long.
constexpr int KeyDecoderHeldSequenceBytes = 24;

using KeySink = void (*)(KeyCode key);
using CursorReportSink = void (*)(int row, int column);
// The DECSCUSR number the terminal reported: 0 to 6.
using CursorStyleSink = void (*)(int style);

// What typed bytes 128-255 are: UTF-8, or code page 437 characters as they are.
enum class TypedText : uint8_t { Utf8, Cp437 };

enum class KeyDecoderState : uint8_t {
  Ground,
  Escape,         // ESC seen
  Csi,            // ESC [
  Ss3,            // ESC O
  LinuxFunction,  // ESC [ [, the Linux console's F1-F5
  Mouse,          // ESC [ M and its three raw bytes
  String,         // OSC, DCS, APC, PM or SOS, until BEL or ST
  StringEscape,   // ESC inside a string: ST when a backslash follows
  Utf8,
};

struct KeyDecoder {
  KeySink Sink;
  CursorReportSink Reports;  // none: reports are swallowed like every other reply
  CursorStyleSink Styles;    // the same
  TypedText Typed;
  KeyDecoderState State;
  // The escape sequence so far, ESC first, to parse again as keys if it never ends.
  uint8_t Held[KeyDecoderHeldBytes];
  int HeldLength;
  bool Overflowed;  // longer than it may be: not typed by a person, dropped at its end
  int MouseBytesLeft;
  Utf8Decoder Utf8;  // a character begun
};

void StartKeyDecoder(KeyDecoder& decoder, KeySink sink, CursorReportSink reports = nullptr,
                     TypedText typed = TypedText::Utf8, CursorStyleSink styles = nullptr);
void FeedKeyByte(KeyDecoder& decoder, uint8_t byte);
// True while an unfinished sequence waits for more bytes.
bool KeyDecoderWaiting(const KeyDecoder& decoder);
// No byte came in time: what is held is parsed again as keys (a lone ESC is Esc; a
// string's opening ESC P or ESC X is Alt+P or Alt+X), or dropped where it cannot have
// been typed.
void FeedKeyTimeout(KeyDecoder& decoder);
