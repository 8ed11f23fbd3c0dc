// A web page has no log of calls: a board runs on a host's terminal.
#include "platform/log.h"

void WriteLogLine(std::string_view, bool) {}
