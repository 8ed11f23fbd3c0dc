#!/usr/bin/env bash
# The cursor style as found, in a real xterm (Debian's, under Xvfb) with its default
# steady block: a whole LoGoFF call, its keys typed into the window, and afterwards the
# xterm answers DECRQSS for the cursor style (DCS $ q SP q ST) as it did before the
# program started, with the steady block, not the blinking one of CSI 0 q.
#
#   cursor_style.sh PROGRAM
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/missing_tools.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../tools/program_start.sh"
program=$(realpath "$1")
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

# A display of its own: Xvfb picks a free number and writes it on the descriptor.
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3> "$work/display" 2> "$work/xvfb.log" &
pids+=($!)
started_by "$work/display" "$!" || fail "Xvfb did not start: $(first_error_line "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")

# In the xterm: its cursor style asked for before and after the program, the answers
# kept in files, the program's exit code too.
cat > "$work/inside.sh" <<'INSIDE'
ask_cursor_style() {
  local reply="" c
  stty raw -echo
  printf '\033P$q q\033\\' > /dev/tty
  while IFS= read -r -s -n 1 -t 2 c; do reply+=$c; [ "$c" = '\' ] && break; done
  stty sane
  printf '%s' "$reply" | tr '\033' 'E'
}
cd "$1"
tty > tty
ask_cursor_style > before
"$2"
echo $? > rc
ask_cursor_style > after
sleep 30
INSIDE
xterm -geometry 80x25 -xrm 'XTerm*cursorBlink: false' -e bash "$work/inside.sh" "$work" "$program" \
  2> "$work/xterm.log" &
pids+=($!)
started_by "$work/before" "$!" || fail "the xterm did not start: $(first_error_line "$work/xterm.log")"

wait_for_file() {  # FILE SECONDS
  local tries
  for ((tries = 0; tries < $2 * 10; ++tries)); do [ -s "$1" ] && return 0; sleep 0.1; done
  return 1
}
# Once the program has the terminal in raw mode, the whole call is typed ahead: any key
# for the splash, down to LoGoFF and Enter, a key after NO CARRIER.
for _ in $(seq 100); do stty -F "$(cat "$work/tty")" 2>/dev/null | grep -q -- -icanon && break; sleep 0.1; done
window=$(xdotool search --sync --class xterm | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key --delay 100 x Down Down Down Down Down Return space
wait_for_file "$work/after" 120 || fail "the program did not end (exit code file: $(cat "$work/rc" 2>/dev/null))"

before=$(cat "$work/before") after=$(cat "$work/after") rc=$(cat "$work/rc")
[ "$rc" = 0 ] || fail "the program ended with exit code $rc"
[ "$before" = 'EP1$r2 qE\' ] || fail "this xterm does not answer with the steady block at start: $before"
[ "$after" = "$before" ] || fail "the cursor style after the program is $after, before it was $before"
echo "xterm: the cursor style answered $before before the call and $after after it"
