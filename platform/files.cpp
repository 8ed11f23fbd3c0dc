// What every platform's file layer shares: the name a file gets for a DOS name, and
// the one it gets in a drop box.
#include "platform/files.h"

#include <cstdio>

static bool UnsafeInName(unsigned char c) {
  return c == '/' || c == '\\' || c == ':' || c < 32 || c == 127;
}

std::string RealFileName(std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name)
    if (UnsafeInName(static_cast<unsigned char>(c))) c = '_';
  return name;
}

std::string DropBoxName(const DropBoxTime& time, int number, std::string_view realName) {
  char stamp[48];
  int length = std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", time.Year, time.Month,
                             time.Day, time.Hour, time.Minute, time.Second);
  if (number > 1) length += std::snprintf(stamp + length, sizeof stamp - length, ".%d", number);
  return std::string(stamp, static_cast<size_t>(length)) + "-" + std::string(realName);
}
