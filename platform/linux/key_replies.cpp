// Recognising the terminal's replies among the keys: CSI row;column R, the cursor's
// position, and DCS Ps $ r n SP q, the DECRQSS answer for the cursor style (DECSCUSR).
#include "platform/linux/key_replies.h"

#include "platform/linux/key_sequences.h"

CursorReport CursorReportIn(const KeyDecoder& d, uint8_t final) {
  CsiParameters p = ParseCsiParameters(d);
  bool found = final == 'R' && !p.Private && p.Count == 2 && !d.Overflowed;
  return CursorReport{found, p.First, p.Second};
}

int CursorStyleInReply(const uint8_t* body, int length) {
  if (length < 6 || !IsDigit(body[0]) || body[1] != '$' || body[2] != 'r' ||
      body[length - 2] != ' ' || body[length - 1] != 'q')
    return -1;
  int style = 0;
  for (int i = 3; i < length - 2; ++i) {
    if (!IsDigit(body[i])) return -1;
    if (style < 100) style = style * 10 + (body[i] - '0');
  }
  return style <= 6 ? style : -1;
}

