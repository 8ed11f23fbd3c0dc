/*
 * Turns a key script into a list of key codes and the names of the files to compare. ReadKeyScript
 * takes the file line by line, splits each into a command and its rest, and appends keys through
 * AddText or AddNamedKeys. What it cannot read goes to Unread instead of stopping it, so a caller
 * must look there before relying on the keys. PressScriptKeys then hands the keys over in script
 * order.
 */
#include "tests/support/key_script.h"

#include <filesystem>
#include <fstream>
#include <map>

#include "tests/support/test_console.h"

namespace {

constexpr KeyCode Enter = PlainKey(13);

// The names of tmux's send-keys that the scripts use, as DOS reads those keys.
const std::map<std::string, KeyCode, std::less<>> KeyOfName = {
    {"Enter", Enter}, {"Down", ExtendedKey(80)}, {"BSpace", PlainKey(8)}};

std::string Trimmed(const std::string& text) {
  size_t first = text.find_first_not_of(" \t"), last = text.find_last_not_of(" \t");
  // The test for npos covers text that is empty or all blanks, where first and last mark nothing.
  return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

void AddText(KeyScript& script, const std::string& text) {
  for (char c : text) script.Keys.push_back(PlainKey(static_cast<uint8_t>(c)));
}

// "send KEY...": false when a name is not one the scripts use.
bool AddNamedKeys(KeyScript& script, const std::string& names) {
  size_t at = 0;
  while ((at = names.find_first_not_of(' ', at)) != std::string::npos) {
    // For the last name end is npos, so substr runs to the end of the text and the next search
    // from npos ends the loop.
    size_t end = names.find(' ', at);
    auto key = KeyOfName.find(names.substr(at, end - at));
    if (key == KeyOfName.end()) return false;
    script.Keys.push_back(key->second);
    at = end;
  }
  return true;
}

}  // namespace

std::string RunsPath(const std::string& name) { return std::string(ZEF_TEST_RUNS) + "/" + name; }

// Each line is a command and the rest, the rest trimmed as the shell's read does.
KeyScript ReadKeyScript(const std::string& path) {
  KeyScript script;
  std::ifstream file(path);
  // A file that does not open shows up as an Unread entry, since the loop below then has no lines
  // to read.
  if (!file) script.Unread.push_back("<no key script " + path + ">");
  for (std::string line; std::getline(file, line);) {
    std::string text = Trimmed(line);
    size_t space = text.find_first_of(" \t");
    std::string command = text.substr(0, space);
    // A command without a rest gives an empty one, so a bare "enter" presses Enter alone.
    std::string rest = space == std::string::npos ? "" : Trimmed(text.substr(space));
    bool known = true;
    if (command.empty() || command[0] == '#' || command == "wait") {
    } else if (command == "send") {
      known = AddNamedKeys(script, rest);
    } else if (command == "type") {
      AddText(script, rest);
    } else if (command == "enter") {
      AddText(script, rest);
      script.Keys.push_back(Enter);
    } else if (command == "expect-file") {
      size_t split = rest.find(' ');
      script.FileName = rest.substr(0, split);
      // The expected file is named relative to the script's own folder. Without a space in the
      // rest there is no second name, and the line ends up in Unread.
      script.ExpectedPath = (std::filesystem::path(path).parent_path() / rest.substr(split + 1)).string();
      known = split != std::string::npos;
    } else {
      known = false;
    }
    if (!known) script.Unread.push_back(line);
  }
  return script;
}

void PressScriptKeys(const KeyScript& script) {
  for (KeyCode key : script.Keys) PressKey(0, key);
}
