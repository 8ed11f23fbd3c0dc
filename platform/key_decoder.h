#pragma once
// Turns the bytes a terminal sends for key presses into the keys a PC keyboard reports.
// It is pure: bytes go in one at a time, and when no byte has come for EscapeWait
// milliseconds while a sequence is unfinished, the caller feeds the timeout instead.
//
//   StartKeyDecoder(decoder, sink);
//   FeedKeyByte(decoder, byte);           // for each byte read
//   if (KeyDecoderWaiting(decoder)) ...   // after EscapeWait quiet: FeedKeyTimeout(decoder)
//
// Keys go to the sink as they are recognised. One byte or one timeout gives at most
// KeyDecoderHeldBytes keys.
#include <cstdint>

#include "platform/device.h"

constexpr int EscapeWaitMilliseconds = 25;
constexpr int KeyDecoderHeldBytes = 24;

using KeySink = void (*)(KeyCode key);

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
  KeyDecoderState State;
  // The escape sequence so far, ESC first, to parse again as keys if it never ends.
  uint8_t Held[KeyDecoderHeldBytes];
  int HeldLength;
  bool Overflowed;  // longer than Held: not typed by a person, dropped at its end
  int StringLength;
  int MouseBytesLeft;
  uint8_t Utf8Lead;
  int Utf8Left;
  uint32_t CodePoint;
};

void StartKeyDecoder(KeyDecoder& decoder, KeySink sink);
void FeedKeyByte(KeyDecoder& decoder, uint8_t byte);
// True while an unfinished sequence waits for more bytes.
bool KeyDecoderWaiting(const KeyDecoder& decoder);
// No byte came in time: what is held is parsed again as keys (a lone ESC is Esc), or
// dropped where it cannot have been typed.
void FeedKeyTimeout(KeyDecoder& decoder);
