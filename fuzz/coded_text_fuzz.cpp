// The colour-code writer on arbitrary text: it never writes outside the screen or the
// window, never shows a "!", and leaves the attribute that the codes describe.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "console/effects.h"
#include "fuzz/null_device.h"

// The attribute that the codes in the text leave, worked out apart from the writer.
static uint8_t AttributeAfterCodes(std::string_view text, uint8_t attribute) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '!') continue;
    if (i + 2 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9' && text[i + 2] >= '0' &&
        text[i + 2] <= '9') {
      int n = (text[i + 1] - '0') * 10 + (text[i + 2] - '0');
      if (n <= 15) attribute = static_cast<uint8_t>((attribute & 0x70) | n);
      else if (n <= 23) attribute = static_cast<uint8_t>((attribute & 0x8F) | ((n - 16) << 4));
    }
    i += 2;
  }
  return attribute;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  InstallNullDevice();
  // The first bytes choose a window and a start attribute; the rest is the text.
  int left = 1 + data[0] % 80, top = 1 + data[1] % 25;
  SetTextWindow(left, top, left + data[2] % (81 - left), top + data[3] % (26 - top));
  uint8_t start = size > 4 ? data[4] : 0x07;
  SetAttribute(start);
  std::string_view text(reinterpret_cast<const char*>(data) + 4, size - 4);
  if (text.size() > 255) text = text.substr(0, 255);
  WriteCoded(text);
  if (Console.Attribute != AttributeAfterCodes(text, start)) std::abort();
  if (Console.CursorX < Console.WindowLeft || Console.CursorX > Console.WindowRight ||
      Console.CursorY < Console.WindowTop || Console.CursorY > Console.WindowBottom)
    std::abort();
  for (int cell = 0; cell < ScreenBytes; cell += 2)
    if (Console.ScreenCells[cell] == '!') std::abort();
  return 0;
}
