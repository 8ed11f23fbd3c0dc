#!/usr/bin/env bash
# Installs the headless terminal emulator the renderer test checks against, exactly as
# package-lock.json pins it, into a directory of the build tree (never the source tree),
# when it is not there yet.   install.sh DIRECTORY
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
exec "$here/../tools/install_from_lock.sh" "$here" "$1" @xterm/headless
