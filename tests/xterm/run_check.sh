#!/usr/bin/env bash
# The renderer against xterm, in one colour form, on terminals of each given size:
# render_script's frames, checked cell by cell.
#   run_check.sh RENDER_SCRIPT 16|true COLUMNSxROWS...
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/install.sh"
frames=$(mktemp)
trap 'rm -f "$frames"' EXIT
script=$1 form=$2
shift 2
failed=0
for size in "$@"; do
  "$script" "$form" "$size" "$frames"
  node "$here/check_render.js" "$form" "$size" "$frames" || failed=1
done
exit $failed
