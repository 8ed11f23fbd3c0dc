// Reading theme.toml from arbitrary text: every input either becomes a theme whose
// texts fit their places, or leaves the theme as it was with one line naming the file
// and saying what is wrong; it never crashes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "data/theme.h"
#include "data/theme_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Theme = BuiltInTheme;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  if (ReadTheme(text, "fuzz.toml", "", "fuzz.ans", problem)) {
    if (!problem.empty()) std::abort();
    if (Theme.ShortName.Length < 1 || Theme.ShortName.Length > ShortNameRoom) std::abort();
    for (const ThemeQuestion& question : Theme.PersonalQuestions)
      if (question.AnswerLength < 1 || question.AnswerLength > 79) std::abort();
  } else {
    if (Theme.Logo != BuiltInTheme.Logo || Theme.ShortName.View() != BuiltInTheme.ShortName.View() ||
        Theme.CreditLine.View() != BuiltInTheme.CreditLine.View())
      std::abort();
    if (problem.rfind("fuzz.", 0) != 0 || problem.find('\n') != std::string::npos) std::abort();
  }
  return 0;
}
