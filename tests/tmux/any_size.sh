#!/usr/bin/env bash
# The same whole run in an 80x25 pane and in panes of the given sizes at once, each
# case with the same key script: every run must pass as at 80x25, and at each resting
# screen of the script and after the end the larger pane must show exactly what the
# 80x25 one shows, cursor and colours included, in its top-left 80x25 cells, and nothing
# in any other cell.
#
#   any_size.sh PROGRAM KEYS COLUMNSxROWS...
source "$(dirname "${BASH_SOURCE[0]}")/key_scripts.sh"
program=$(realpath "$1") keys=$2
shift 2
sizes=(80x25 "$@")

for size in "${sizes[@]}"; do start_key_script "at-$size" "$keys" "$size"; done
pids=()
for size in "${sizes[@]}"; do
  mkdir "$scratch/at-$size/rests"
  play_key_script "at-$size" "$keys" "$scratch/at-$size/rests" > "$scratch/$size.report" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  wait "${pids[$i]}" || failed=1
  sed "s/^/${sizes[$i]}: /" "$scratch/${sizes[$i]}.report"
done
[ $failed = 0 ] || exit 1
rests=$(ls "$scratch/at-80x25/rests")
[ -n "$rests" ] || fail "the key script names no resting screen"
for size in "$@"; do
  for rest in $rests; do
    # A kept screen ends at its last row with something written in it, and each row at
    # its last cell written: they match only when nothing stands beyond 80x25.
    if ! cmp -s "$scratch/at-80x25/rests/$rest" "$scratch/at-$size/rests/$rest"; then
      echo "FAIL: at $size the screen '$rest' differs from 80x25 (< 80x25, > $size):"
      diff "$scratch/at-80x25/rests/$rest" "$scratch/at-$size/rests/$rest" | head -20 | cat -v || true
      failed=1
    fi
  done
  [ $failed = 1 ] || echo "$size: every resting screen ($(echo $rests)) as at 80x25, nothing beyond it"
done
exit $failed
