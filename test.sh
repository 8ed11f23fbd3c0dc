#!/usr/bin/env bash
# Builds zefapp and runs every test, installing what the tests need when it is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"
jobs=$(nproc)

tools/install-packages.sh cmake g++ make libgtest-dev tmux nodejs npm
[ -x tests/xterm/install.sh ] && tests/xterm/install.sh

echo "== build and test"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
