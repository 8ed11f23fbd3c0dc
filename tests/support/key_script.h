#pragma once
// The key scripts of tests/runs, read for the test console. The runs in tmux play them
// (their lines are listed in tests/tmux/key_scripts.sh); here they are read as scripts
// whose every key is typed ahead: the keys in order, and the file the run must leave.
// A wait line is passed over: the keys wait in the test console's script until the
// program reads them. Only what those scripts hold is read: comments, wait, send (Enter,
// Down, BSpace), type, enter and expect-file; any other line is kept in Unread.
#include <string>
#include <vector>

#include "platform/device.h"

struct KeyScript {
  std::vector<KeyCode> Keys;
  std::string FileName;              // the file the run leaves
  std::string ExpectedPath;          // the file of its exact bytes
  std::vector<std::string> Unread;   // the lines this reader does not know
};

// NAME in the folder of the key scripts, which the build names.
std::string RunsPath(const std::string& name);

KeyScript ReadKeyScript(const std::string& path);

// Every key of the script, pressed at the start.
void PressScriptKeys(const KeyScript& script);
