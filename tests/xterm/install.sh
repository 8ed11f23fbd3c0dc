#!/usr/bin/env bash
# Installs the headless terminal emulator the renderer test checks against, exactly as
# package-lock.json pins it, when it is not installed yet.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
if [ ! -d node_modules/@xterm/headless ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
