#!/usr/bin/env bash
# Several whole runs at the same time, each a key script of its own in a case of its own
# (a tmux server and a directory): the runs mostly wait on the show's pauses, so together
# they take hardly longer than the longest of them. Fails when any fails; each run's
# report is shown under its key script's name.
#
#   at_once.sh PROGRAM KEYS...
source "$(dirname "${BASH_SOURCE[0]}")/key_scripts.sh"
program=$(realpath "$1")
shift

for keys in "$@"; do start_key_script "$(basename "$keys" .keys)" "$keys"; done
pids=()
for keys in "$@"; do
  play_key_script "$(basename "$keys" .keys)" "$keys" > "$scratch/$(basename "$keys").report" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
  name=$(basename "${@:i+1:1}")
  wait "${pids[$i]}" || failed=1
  sed "s/^/$name: /" "$scratch/$name.report"
done
exit $failed
