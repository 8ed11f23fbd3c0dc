#!/usr/bin/env bash
# Configures and builds one preset of CMakePresets.json, quietly: one line to say what
# is built where; then only what needs reading (CMake's warnings and notes, the
# compiler's diagnostics), everything when a step fails, and a line every half minute
# while a long build runs on. The build uses every processor unless
# CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
#   tools/build.sh PRESET [TARGET...]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=$1
shift
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
started=$SECONDS

Elapsed() {
  local seconds=$((SECONDS - started))
  if [ $seconds -lt 60 ]; then echo "$seconds s"; else echo "$((seconds / 60)) min $((seconds % 60)) s"; fi
}

# The build's own progress lines ("[ 42%] Building ...", ninja's "[7/80] ...") are
# left out: the compiler's messages are what a reader looks for.
Progress() {
  [[ $1 =~ ^\[\ *[0-9]+%\]\  || $1 =~ ^\[[0-9]+/[0-9]+\]\  ||
     $1 == "Consolidate compiler generated dependencies of target "* || $1 == "Built target "* ]]
}

# Passes the build's output on without its progress lines, and says every half minute
# without a line that the build goes on.
Relay() {
  local line pending="" status
  while true; do
    if IFS= read -r -t 30 line; then
      line=$pending$line
      pending=""
      Progress "$line" || printf '%s\n' "$line"
    else
      status=$?
      if [ $status -le 128 ]; then
        [ -z "$pending$line" ] || printf '%s\n' "$pending$line"
        return 0
      fi
      pending+=$line
      echo "   ... still building ($(Elapsed))"
    fi
  done
}

# CMake's warnings from a configure run that worked, and the notes of our own project
# (a tool the tests will miss).
Noteworthy() {
  awk '/^CMake (Warning|Deprecation Warning)/ { on = 1 } on { print } on && /^$/ { on = 0 }
       /^-- Not found: / { print }' "$log"
}

what=$(cd "$root" && cmake --list-presets 2>/dev/null | sed -n "s/^ *\"$preset\" *- *//p")
echo "-- building ${what:-the $preset preset}${1:+, target $*}"
if ! (cd "$root" && cmake --preset "$preset") >"$log" 2>&1; then
  cat "$log"
  echo "configuring the $preset preset failed" >&2
  exit 1
fi
Noteworthy
targets=()
for target in "$@"; do targets+=(--target "$target"); done
(cd "$root" && cmake --build --preset "$preset" "${targets[@]}") 2>&1 | Relay
if [ "${PIPESTATUS[0]}" != 0 ]; then
  echo "the build of the $preset preset failed" >&2
  exit 1
fi
echo "   built in $(Elapsed)"
