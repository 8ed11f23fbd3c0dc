#!/usr/bin/env bash
# Builds the page for web browsers (the preset web, with Debian's emscripten) into
# build-web/page/: static files to serve from any web server. Installs what is missing
# (CMake, emscripten, Node.js, and ansilove, which draws the page's font).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
tools/install-packages.sh cmake make emscripten libtomlplusplus-dev ansilove
command -v node >/dev/null || tools/install-packages.sh nodejs
tools/build.sh web page
echo "   the page: $here/build-web/page/ ($(du -cb build-web/page/* | tail -n 1 | cut -f1) bytes)"
