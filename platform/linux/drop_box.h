#pragma once
// The drop box a board writes its applications into, shared by its nodes and by the
// application file, which is placed there when one is in use.
#include <climits>

struct DropBoxRecord {
  int Fd;                        // the drop box, as a path only; -1: none
  int NodeFd;                    // the lock file of the node held; -1: none
  char SavedName[NAME_MAX + 1];  // the last committed file's name in the drop box
};
extern DropBoxRecord DropBox;
