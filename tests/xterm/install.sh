#!/usr/bin/env bash
# Installs the headless terminal emulator the renderer test checks against, exactly as
# package-lock.json pins it, into a directory of the build tree (never the source tree),
# when it is not there yet.   install.sh DIRECTORY
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
target=$1
if [ -d "$target/node_modules/@xterm/headless" ] &&
   cmp -s "$here/package-lock.json" "$target/package-lock.json"; then
  exit 0
fi
mkdir -p "$target"
cp "$here/package.json" "$here/package-lock.json" "$target/"
cd "$target"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
echo "   headless xterm $(node -p 'require("@xterm/headless/package.json").version') installed in $target"
