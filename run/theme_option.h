#pragma once
// The two options of a group's own board: --theme FOLDER runs the show with the theme
// in that folder; --write-theme FOLDER writes the built-in group's theme there and ends.

// Acts on the folders the command line named (ThemeFolders, run/options.h) before the
// terminal is touched: a bad theme, or a theme that cannot be written, ends the
// program here with its one line on standard error.
void TakeThemeOptions();
