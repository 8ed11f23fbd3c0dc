#!/usr/bin/env bash
# Installs the npm packages that a test folder's package-lock.json pins, exactly, into a
# directory of the build tree (never the source tree), when they are not there yet.
#   install_from_lock.sh FOLDER DIRECTORY PACKAGE   (PACKAGE: the one to name when done)
set -euo pipefail
folder=$1 target=$2 package=$3
if [ -d "$target/node_modules/$package" ] && cmp -s "$folder/package-lock.json" "$target/package-lock.json"; then
  exit 0
fi
mkdir -p "$target"
cp "$folder/package.json" "$folder/package-lock.json" "$target/"
cd "$target"
npm ci --no-audit --no-fund --loglevel=error >/dev/null
echo "   $package $(node -p "require('$package/package.json').version") installed in $target"
