#include "state/failure.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/device.h"
#include "platform/files.h"

uint16_t IoResult = 0;

void EndProgram(uint8_t exitCode, std::string_view errorLine) {
  // A file that was being written when the run ended is never left half done.
  AbandonApplicationFile();
  Device.Leave(exitCode, errorLine);
  std::abort();
}

void CheckIo(SourcePlace where) {
  if (IoResult == 0) return;
  uint16_t errorNumber = IoResult;
  IoResult = 0;
  EndProgram(static_cast<uint8_t>(errorNumber), RuntimeErrorLine(errorNumber, where));
}

// The file is named by its folder and name ("appfile/appfile.cpp"), so that the
// number does not depend on where the source tree was checked out.
static uint16_t SourceFileNumber(std::string_view path) {
  size_t cut = path.rfind('/');
  if (cut != std::string_view::npos && cut > 0) cut = path.rfind('/', cut - 1);
  if (cut != std::string_view::npos) path.remove_prefix(cut + 1);
  uint32_t hash = 2166136261u;
  for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
  return static_cast<uint16_t>(hash ^ (hash >> 16));
}

std::string RuntimeErrorLine(uint16_t errorNumber, SourcePlace where) {
  char line[64];
  std::snprintf(line, sizeof line, "Runtime error %03u at %04X:%04X.\r\n", errorNumber % 1000u,
                SourceFileNumber(where.File), where.Line & 0xFFFFu);
  return line;
}
