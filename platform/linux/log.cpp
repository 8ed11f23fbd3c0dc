// The log through syslog(3): ident "zefapp", facility LOG_USER (a site's local
// facilities are its own to hand out), LOG_INFO, or LOG_WARNING for a call that failed.
#include "platform/log.h"

#include <syslog.h>

#ifdef ZEF_FILE_FAULTS
std::string LoggedLines;

void WriteLogLine(std::string_view line, bool) { LoggedLines.append(line).append("\n"); }
#else
void WriteLogLine(std::string_view line, bool warning) {
  openlog("zefapp", LOG_PID, LOG_USER);
  syslog(warning ? LOG_WARNING : LOG_INFO, "%.*s", static_cast<int>(line.size()), line.data());
  closelog();
}
#endif
