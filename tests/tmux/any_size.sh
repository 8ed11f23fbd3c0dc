#!/usr/bin/env bash
# The same whole run in an 80x25 pane and in panes of the given sizes at once, each
# whole_run.sh with the same key script: every run must pass as at 80x25, and at each
# resting screen of the script and after the end the larger pane must show exactly what
# the 80x25 one shows, cursor and colours included, in its top-left 80x25 cells, and
# nothing in any other cell.
#
#   any_size.sh PROGRAM KEYS COLUMNSxROWS...
set -uo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
program=$1 keys=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pids=()
for size in 80x25 "$@"; do
  mkdir "$work/$size"
  "$here/whole_run.sh" "$program" "$keys" "$size" "$work/$size" > "$work/$size.report" 2>&1 &
  pids+=($!)
done
failed=0
for size in 80x25 "$@"; do
  wait "${pids[0]}" || failed=1
  pids=("${pids[@]:1}")
  sed "s/^/$size: /" "$work/$size.report"
done
[ $failed = 0 ] || exit 1
rests=$(ls "$work/80x25")
[ -n "$rests" ] || { echo "FAIL: the key script names no resting screen"; exit 1; }
for size in "$@"; do
  for rest in $rests; do
    # A kept screen ends at its last row with something written in it, and each row at
    # its last cell written: they match only when nothing stands beyond 80x25.
    if ! cmp -s "$work/80x25/$rest" "$work/$size/$rest"; then
      echo "FAIL: at $size the screen '$rest' differs from 80x25 (< 80x25, > $size):"
      diff "$work/80x25/$rest" "$work/$size/$rest" | head -20 | cat -v
      failed=1
    fi
  done
  [ $failed = 1 ] || echo "$size: every resting screen ($(echo $rests)) as at 80x25, nothing beyond it"
done
exit $failed
