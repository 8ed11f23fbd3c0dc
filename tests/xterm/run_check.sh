#!/usr/bin/env bash
# The renderer against xterm, in one colour form, on terminals of each given size:
# render_script's frames, checked cell by cell.
#   run_check.sh RENDER_SCRIPT 16|true COLUMNSxROWS...
# The headless xterm is looked up through NODE_PATH, which the build points at its own
# copy (the target headless_xterm installs it there).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tools/missing_tools.sh"
if ! NODE_PATH=${NODE_PATH:-} node -e 'require.resolve("@xterm/headless")' 2>/dev/null; then
  echo "skipped: the headless xterm is not installed (the build's target headless_xterm installs it)"
  exit 77
fi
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
