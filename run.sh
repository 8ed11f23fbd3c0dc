#!/usr/bin/env bash
# Builds zefapp (the release preset, in build-release/) and starts it in this terminal,
# in the current directory (where the application file lands). Needs a terminal of at
# least 80x25. Says what it builds; shows the compiler's messages when there are any.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# man-db, so that the manual page the build makes can be read (man -l): a minimal
# Debian has no man.
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null || ! command -v make >/dev/null ||
   [ ! -f /usr/include/toml++/toml.h ] || ! command -v man >/dev/null; then
  "$here/tools/install-packages.sh" --for "the build and the manual page" cmake g++ make libtomlplusplus-dev man-db
fi
"$here/tools/build.sh" release zefapp
# Its options go to the program: ./run.sh --theme examples/themes/neonpike
exec "$here/build-release/zefapp" "$@"
