// A web page has neither an environment of its own nor core dumps.
#include "platform/process.h"

void KeepOnlyEnvironment(bool (*)(std::string_view)) {}
void ForbidCoreDumps() {}
