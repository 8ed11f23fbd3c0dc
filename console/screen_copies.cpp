// Whole-screen copies: one block copy of the 4000 cell bytes each, shown in one step.
#include <cstring>

#include "console/console.h"
#include "console/effects.h"
#include "state/record.h"

void SaveScreen() {
  Applicant.ScreenAddress = Console.ScreenCells;
  std::memcpy(Applicant.ScreenSnapshot.data(), Applicant.ScreenAddress, ScreenBytes);
}

void RestoreScreen() {
  std::memcpy(Console.ScreenCells, Applicant.ScreenSnapshot.data(), ScreenBytes);
  ShowScreen(Refresh::WholeScreen);
}

void ShowImage(const uint8_t* image) {
  std::memcpy(Console.ScreenCells, image, ScreenBytes);
  ShowScreen(Refresh::WholeScreen);
}
