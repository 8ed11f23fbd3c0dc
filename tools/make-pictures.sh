#!/usr/bin/env bash
# Draws the pictures of the show into docs/pictures/, each screen beside them as a
# BinaryText (.BIN) file, with a recording of a LoGoFF call (asciicast v2). Installs what
# is missing (CMake, g++, Node.js, and ansilove, which draws the pictures), builds
# show_screens in build-pictures/, plays the calls on the test console and draws their
# screens:
#
#   tools/make-pictures.sh                        writes docs/pictures/
#   tools/make-pictures.sh --check SHOW_SCREENS   writes nothing; says which of them no
#                                                 longer match the screens of that build
#                                                 (the test runs this; 77: skipped)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$here"
pictures=docs/pictures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The screens of the two calls, from the given build of show_screens.
take_screens() {
  "$1" "$work/screens.json" "$work/logoff.cast"
}

if [ "${1:-}" = "--check" ]; then
  [ $# -eq 2 ] || { echo "usage: $0 --check SHOW_SCREENS" >&2; exit 2; }
  command -v node >/dev/null || { echo "skipped: node is not installed (test.sh installs it)"; exit 77; }
  command -v ansilove >/dev/null || { echo "skipped: ansilove is not installed (test.sh installs it)"; exit 77; }
  node -e "require('pngjs')" 2>/dev/null ||
    { echo "skipped: pngjs is not on NODE_PATH (the build's target pictures_reader installs it)"; exit 77; }
  take_screens "$2"
  # Not exec: the trap must still remove the work directory.
  node tools/pictures/pictures.js check "$work/screens.json" "$work/logoff.cast" "$pictures"
  exit
fi
[ $# -eq 0 ] || { echo "usage: $0 [--check SHOW_SCREENS]" >&2; exit 2; }

tools/install-packages.sh cmake g++ libtomlplusplus-dev ansilove
command -v node >/dev/null || tools/install-packages.sh nodejs

build=build-pictures
echo "building show_screens in $build/"
cmake -S . -B "$build" -DBUILD_TESTING=OFF >"$work/build.log" 2>&1 &&
  cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target show_screens >>"$work/build.log" 2>&1 ||
  { cat "$work/build.log" >&2; exit 1; }
echo "playing a LoGoFF call and a Musician call on the test console"
take_screens "$build/tools/pictures/show_screens"
node tools/pictures/pictures.js write "$work/screens.json" "$work/logoff.cast" "$pictures"
