#pragma once
// The terminal's replies that come in among the keys: a cursor position report, and the
// answer to a question for the cursor style.
#include <cstdint>

#include "platform/linux/key_decoder.h"

struct CursorReport {
  bool Found;  // the CSI sequence held, ended by final, is a report, held whole
  int Row, Column;
};

// CSI row;column R, from the CSI sequence the decoder holds and its final byte.
CursorReport CursorReportIn(const KeyDecoder& d, uint8_t final);

// The style in a DECRQSS answer for the cursor style, DCS Ps $ r n SP q (Ps is 1 for
// a valid request in xterm, 0 in DEC's manuals: the style is what counts), from the
// string's bytes after ESC P up to its end; -1 when it is something else.
int CursorStyleInReply(const uint8_t* body, int length);
