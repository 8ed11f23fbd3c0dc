#!/usr/bin/env bash
# The renderer against xterm, in one colour form: render_script's frames, checked cell
# by cell.   run_check.sh RENDER_SCRIPT 16|true
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/install.sh"
frames=$(mktemp)
trap 'rm -f "$frames"' EXIT
"$1" "$2" "$frames"
node "$here/check_render.js" "$2" "$frames"
