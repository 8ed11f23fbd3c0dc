#!/usr/bin/env bash
# A whole run in a tmux pane of 80x25 or the given size, driven by a key script; the run
# must end with the exit code the script expects, and leave the terminal settings as
# they were and nothing on standard output but the run-time error line. With RESTS, a
# directory, each resting screen the script names is kept there, and the screen after
# the end as "end".
#
#   whole_run.sh PROGRAM KEYS [COLUMNSxROWS [RESTS]]
#
# Key script lines (# starts a comment):
#   wait TEXT                  until the screen shows TEXT (or the program ended)
#   send KEY...                tmux send-keys KEY... (Enter, Down, Escape, ...)
#   type TEXT                  the text as typed keys
#   enter TEXT                 the text as typed keys, then Enter (no text: Enter alone)
#   answer SECONDS TEXT        TEXT and Enter every SECONDS until the call drops
#   file NAME                  a read-only file NAME made in the directory beforehand
#   expect-exit CODE           the exit code (default 0)
#   expect-output TEXT         standard output must hold TEXT (default: be empty)
#   expect-file NAME EXPECTED  the run leaves file NAME, byte for byte the file EXPECTED
#                              (a path relative to the key script)
#   rest NAME                  until the screen stays the same for a second; then the
#                              pane's cursor and cells (colours included) are kept in
#                              RESTS/NAME
# Whatever the run, the directory holds nothing else afterwards: no stray or unfinished
# file, and every file made beforehand exactly as it was, unless expect-file names it.
# Once the script is done, Enter is pressed every half second until the program ends.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
program=$(realpath "$1")
keys=$2
size=${3:-80x25}
rests=${4:-}
expectExit=0
expectOutput=""
madeFiles=()
declare -A expectedFiles=()

while read -r command rest; do
  case "$command" in
    file) echo "already here" > "$scratch/$rest"; chmod a-w "$scratch/$rest"; madeFiles+=("$rest") ;;
    expect-exit) expectExit=$rest ;;
    expect-output) expectOutput=$rest ;;
    expect-file) expectedFiles[${rest%% *}]="$(dirname "$keys")/${rest#* }" ;;
  esac
done < "$keys"

# The pane lives on after the program, so that its last screen stays as the program left it.
start_pane "${size%x*}" "${size#*x}" "$(program_in_pane "$program"); sleep 3600"

deadline=$((SECONDS + 600))
running() { [ ! -e "$scratch/rc" ] && [ $SECONDS -lt $deadline ]; }
# A program that has ended waits for nothing more: its exit code tells the rest.
waitText() {
  until screen_shows "$1" || [ -e "$scratch/rc" ]; do
    [ $SECONDS -lt $deadline ] || fail "the screen never showed '$1'"
    sleep 0.2
  done
}
# The cursor (its place only when shown) and every cell, colours included; -N keeps the
# spaces written at the ends of the rows, and rows never written since the terminal
# was cleared come out empty.
pane_state() {
  tmx display -p -t test 'cursor #{?cursor_flag,#{cursor_x}/#{cursor_y},hidden}'
  tmx capture-pane -p -e -N -t test
}
keepRest() {
  local before now restDeadline=$((SECONDS + 60))
  before=$(pane_state)
  while sleep 1; now=$(pane_state); [ "$now" != "$before" ]; do
    [ $SECONDS -lt $restDeadline ] || fail "the screen never came to rest at '$1'"
    before=$now
  done
  [ -z "$rests" ] || printf '%s\n' "$now" > "$rests/$1"
}
answerUntilDropped() {
  until screen_shows "NO CARRIER" || ! running; do
    tmx send-keys -t test -l "$2"
    tmx send-keys -t test Enter
    sleep "$1"
  done
}

while read -r command rest; do
  case "$command" in
    ""|"#"*|file|expect-exit|expect-output|expect-file) ;;
    wait) waitText "$rest" ;;
    send) read -ra keyNames <<< "$rest"; tmx send-keys -t test "${keyNames[@]}" ;;
    type) tmx send-keys -t test -l "$rest" ;;
    enter) [ -z "$rest" ] || tmx send-keys -t test -l "$rest"; tmx send-keys -t test Enter ;;
    answer) answerUntilDropped "${rest%% *}" "${rest#* }" ;;
    rest) keepRest "$rest" ;;
    *) fail "unknown key script line: $command $rest" ;;
  esac
done < "$keys"

while running; do
  tmx send-keys -t test Enter
  sleep 0.5
done
wait_for "$scratch/after" 10 || fail "the program did not end"
[ -z "$rests" ] || keepRest end

rc=$(cat "$scratch/rc")
[ "$rc" = "$expectExit" ] || fail "exit code $rc, expected $expectExit (stderr: $(cat "$scratch/stderr"))"
cmp -s "$scratch/before" "$scratch/after" || fail "terminal settings changed: $(cat "$scratch/before") -> $(cat "$scratch/after")"
[ ! -s "$scratch/stderr" ] || fail "standard error: $(cat "$scratch/stderr")"
if [ -z "$expectOutput" ]; then
  [ ! -s "$scratch/stdout" ] || fail "standard output not empty: $(head -c 200 "$scratch/stdout" | od -c | head)"
else
  grep -qF -- "$expectOutput" "$scratch/stdout" || fail "standard output lacks '$expectOutput': $(cat "$scratch/stdout")"
  [ "$(grep -c . "$scratch/stdout")" = 1 ] || fail "standard output holds more than the error line"
  if grep -q $'\e' "$scratch/stdout"; then fail "screen output on standard output"; fi
fi
for name in "${!expectedFiles[@]}"; do
  [ -e "$scratch/$name" ] || fail "no file $name"
  cmp "$scratch/$name" "${expectedFiles[$name]}" >&2 || fail "$name differs from ${expectedFiles[$name]}: $(od -c "$scratch/$name" | head -40)"
done
for name in "${madeFiles[@]}"; do
  [ -n "${expectedFiles[$name]:-}" ] || [ "$(cat "$scratch/$name")" = "already here" ] || fail "$name was changed"
done
left=$(cd "$scratch" && ls -A | grep -vxE 'before|after|rc|stdout|stderr' | sort || true)
allowed=$(printf '%s\n' "${madeFiles[@]}" "${!expectedFiles[@]}" | grep . | sort -u || true)
[ "$left" = "$allowed" ] || fail "the directory holds '$left', expected '$allowed'"
echo "whole run with $(basename "$keys"): exit $rc, terminal settings as before"
