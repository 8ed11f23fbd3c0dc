#pragma once
// The DOS error numbers the file calls report, as the run-time error line shows them.
// Each platform's file layer maps its own failures onto these.
#include <cstdint>

namespace DosError {

constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;      // read-only, a directory, a link, ...
constexpr uint16_t DiskWriteError = 101;  // the disk is full, or the write was cut short
constexpr uint16_t WriteProtected = 150;
constexpr uint16_t HardwareFailure = 162;  // anything else

}  // namespace DosError
