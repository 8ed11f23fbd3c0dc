// First cut: plain writes in the current directory. The atomic replacement, the name
// rules and the DOS error numbers come with the application file itself.
#include "platform/files.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "run/failure.h"

static FILE* OpenFile = nullptr;

void CreateApplicationFile(std::string_view dosName) {
  OpenFile = std::fopen(std::string(dosName).c_str(), "wb");
  IoResult = OpenFile ? 0 : 5;
}

void AppendApplicationFile(std::string_view dosName) {
  OpenFile = std::fopen(std::string(dosName).c_str(), "ab");
  IoResult = OpenFile ? 0 : 5;
}

void WriteApplicationBytes(std::string_view bytes) {
  IoResult = std::fwrite(bytes.data(), 1, bytes.size(), OpenFile) == bytes.size() ? 0 : 101;
}

void CloseApplicationFile() {
  IoResult = std::fclose(OpenFile) == 0 ? 0 : 162;
  OpenFile = nullptr;
}

void CommitApplicationFile() { IoResult = 0; }

void AbandonApplicationFile() {}
