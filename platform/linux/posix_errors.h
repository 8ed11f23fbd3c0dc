#pragma once
// The DOS error number of a POSIX call's failure (platform/dos_errors.h).
#include <cstdint>

uint16_t DosErrorOfErrno(int error);
