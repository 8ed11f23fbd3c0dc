#include "platform/dos_names.h"

#include <cstring>

#include "console/console.h"
#include "run/record.h"

static bool AllowedInDosName(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         (c != 0 && std::strchr("_-!#$%&'()@^{}~", c) != nullptr);
}

std::string DosForm(std::string_view name) {
  std::string form;
  for (unsigned char c : name) {
    if (form.size() == 8) break;
    if (!AllowedInDosName(c)) continue;
    form += UpperCaseLetter(static_cast<char>(c));
  }
  return form;
}

std::string DosOwnPath(std::string_view directoryName, std::string_view programName) {
  std::string directory = DosForm(directoryName);
  std::string path = "C:\\";
  if (!directory.empty()) path += directory + "\\";
  return path + DosForm(programName) + ".EXE";
}

static std::string LowerCase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

void DrawStartScreen(std::string_view directoryName, std::string_view programName) {
  for (int cell = 0; cell < ScreenBytes; cell += 2) {
    Console.ScreenCells[cell] = ' ';
    Console.ScreenCells[cell + 1] = 0x07;
  }
  std::string directory = DosForm(directoryName);
  std::string line = "C:\\" + directory + ">" + LowerCase(DosForm(programName));
  for (size_t i = 0; i < line.size() && i < ScreenColumns; ++i)
    Console.ScreenCells[i * 2] = static_cast<uint8_t>(line[i]);
  Console.CursorX = 1;
  Console.CursorY = 2;
  Console.Cursor = CursorShape::Default;
}
