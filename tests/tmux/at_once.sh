#!/usr/bin/env bash
# Several whole runs at the same time, each whole_run.sh with a key script of its own in
# a tmux server and a directory of its own: the runs mostly wait on the show's pauses,
# so together they take hardly longer than the longest of them. Fails when any fails;
# each run's report is shown under its key script's name.
#
#   at_once.sh PROGRAM KEYS...
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/../tools/missing_tools.sh"
program=$1
shift
reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT
pids=()
for keys in "$@"; do
  "$here/whole_run.sh" "$program" "$keys" > "$reports/$(basename "$keys")" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  sed "s/^/$(basename "${@:i+1:1}"): /" "$reports/$(basename "${@:i+1:1}")"
done
exit $failed
