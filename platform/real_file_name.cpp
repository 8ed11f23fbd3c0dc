// What every platform's file layer shares: the name a file gets for a DOS name.
#include "platform/files.h"

static bool UnsafeInName(unsigned char c) {
  return c == '/' || c == '\\' || c == ':' || c < 32 || c == 127;
}

std::string RealFileName(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name)
    if (UnsafeInName(static_cast<unsigned char>(c))) c = '_';
  return name;
}
