#!/usr/bin/env bash
# A whole Musician run in a tmux pane with the built-in group's theme as --write-theme
# writes it, read back through --theme: it waits for the same screens and leaves the
# same application file, byte for byte, as the built-in run of the same key script.
#   theme_run.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$program" --write-theme "$work/theme" >/dev/null </dev/null
# The program with its option, under the program's own name.
printf '#!/bin/sh\nexec "%s" --theme "%s" "$@"\n' "$program" "$work/theme" >"$work/zefapp"
chmod +x "$work/zefapp"
"$here/whole_run.sh" "$work/zefapp" "$here/../runs/musician.keys"
