// --theme and --write-theme, each with its folder as the next argument or after "=".
#include "run/theme_option.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "built_theme.h"
#include "data/theme_files.h"

#if ZEF_THEME_FILES

namespace {

constexpr int UsageExitCode = 64;  // EX_USAGE

[[noreturn]] void EndBeforeShow(const std::string& line, int exitCode) {
  std::fprintf(exitCode == 0 ? stdout : stderr, "%s\n", line.c_str());
  std::exit(exitCode);
}

// The folder given to the option at argv[i], or null when argv[i] is another argument;
// i moves past the folder when it is the next argument.
const char* OptionFolder(std::string_view option, int argc, char** argv, int& i) {
  std::string_view argument = argv[i];
  if (argument.starts_with(option) && argument.size() > option.size() && argument[option.size()] == '=')
    return argv[i] + option.size() + 1;
  if (argument != option) return nullptr;
  if (i + 1 >= argc) EndBeforeShow("zefapp: " + std::string(option) + " needs a folder", UsageExitCode);
  return argv[++i];
}

}  // namespace

void TakeThemeOptions(int argc, char** argv) {
  const char* themeFolder = nullptr;
  const char* writeFolder = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (const char* folder = OptionFolder("--theme", argc, argv, i)) themeFolder = folder;
    else if (const char* folder = OptionFolder("--write-theme", argc, argv, i)) writeFolder = folder;
  }
  std::string problem;
  if (!BuiltThemeFolder.empty() &&
      !ReadTheme(BuiltThemeToml, std::string(BuiltThemeFolder) + "/theme.toml", BuiltThemeLogo,
                 std::string(BuiltThemeFolder) + "/logo.ans", problem))
    EndBeforeShow(problem, BadThemeExitCode);
  if (writeFolder) {
    if (!WriteThemeFolder(writeFolder, problem)) EndBeforeShow(problem, ThemeNotWrittenExitCode);
    EndBeforeShow("zefapp: wrote " + std::string(writeFolder) + "/theme.toml and " + writeFolder + "/logo.ans", 0);
  }
  if (themeFolder && !ReadThemeFolder(themeFolder, problem)) EndBeforeShow(problem, BadThemeExitCode);
}
#else
void TakeThemeOptions(int, char**) {}
#endif
