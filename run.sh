#!/usr/bin/env bash
# Builds zefapp and starts it in this terminal, in the current directory (where the
# application file lands). Needs a terminal of at least 80x25.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
if ! command -v cmake >/dev/null || ! command -v g++ >/dev/null; then
  "$here/tools/install-packages.sh" cmake g++
fi
cmake -S "$here" -B "$here/build" -DZEF_TESTS=OFF >/dev/null
cmake --build "$here/build" -j"$(nproc)" --target zefapp >/dev/null
exec "$here/build/zefapp" "$@"
