#!/usr/bin/env bash
# The program as a board in real terminals (tmux panes), four callers at once, each
# with a drop box of its own: a whole call typed ahead, whose file lands in the drop box
# under its stamped name, byte for byte; a caller who finds every node taken and hears
# BUSY; a caller who types nothing after the splash and has the line dropped; a caller
# who hangs up in the chat (the pane's terminal goes away). Each drop box holds nothing
# afterwards but what the call left there and the node locks.
#
#   board.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
runs=$(dirname "${BASH_SOURCE[0]}")/../runs
command -v flock > /dev/null || { echo "needs flock (util-linux)"; exit 77; }

# start_board CASE OPTIONS...: the case's pane runs the program on the drop box
# $scratch/CASE.box with these options.
start_board() {
  local case=$1
  shift
  mkdir -m 0700 "$scratch/$case.box"
  start_case "$case" "exec \"\$program\" --drop-box \"$scratch/$case.box\" $*"
}

# check_box CASE NAME...: the drop box holds these, and the node locks, and nothing else.
check_box() {
  local case=$1 left expected
  shift
  left=$(ls -A "$scratch/$case.box" | grep -v '^\.node-[0-9]*\.lock$' | sort || true)
  expected=$(printf '%s\n' "$@" | grep . | sort || true)
  [ "$left" = "$expected" ] || case_fail "$case" "the drop box holds '$left', expected '$expected'"
}

# The keys of a key script's type, send and enter lines, all typed ahead.
type_script_keys() {  # CASE KEYS
  local command rest
  while read -r command rest; do
    case "$command" in
      send) read -ra keyNames <<< "$rest"; press "$1" "${keyNames[@]}" ;;
      type) type_text "$1" "$rest" ;;
      enter) [ -z "$rest" ] || type_text "$1" "$rest"; press "$1" Enter ;;
    esac
  done < "$2"
}

start_board saved --nodes 2
# The prompt is on the screen only while it is taken over: awaited before anything else.
wait_case saved "C:\\" 60
# Another caller holds the busy board's one node, until the test ends.
mkdir -m 0700 "$scratch/busy.box"
# The holder waits for the lock: the look below takes it for a moment too, and a holder
# that gave up then would leave the node free for the busy caller.
(exec 9> "$scratch/busy.box/.node-1.lock" && flock 9 && exec sleep 600) &
holder=$!
trap 'kill "$holder" 2>/dev/null; cleanup' EXIT
for _ in $(seq 100); do flock -n "$scratch/busy.box/.node-1.lock" true || break; sleep 0.1; done
! flock -n "$scratch/busy.box/.node-1.lock" true || fail "busy: the other caller never took node 1"
start_case busy "exec \"\$program\" --drop-box \"$scratch/busy.box\" --nodes 1"
start_board idle --idle 3
# As the pane's shell ends with its terminal, it sends the program a SIGCONT, which in a
# build with LeakSanitizer can cancel the stop of the sanitizer's own ptrace attach as
# the program exits; the leak check would then wait forever (as in tmux/faults.sh).
mkdir -m 0700 "$scratch/hangup.box"
start_case hangup 'ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$program"'" --drop-box \"$scratch/hangup.box\""

type_script_keys saved "$runs/typed_ahead_coder.keys"
type_text idle x  # taken by the splash; then nothing
press hangup Enter Enter  # the splash, then ARTiST
wait_case hangup "$first_question" 120
at_first_question hangup || sleep 1
type_text hangup "half an answer"
sleep 1
pid=$(case_pid hangup)
tm hangup kill-server
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
! kill -0 "$pid" 2>/dev/null || fail "hangup: the program still runs after its terminal went away"
check_box hangup
echo "hangup: the program ended with its terminal, and left nothing in the drop box"

wait_rc busy 120
[ "$(cat "$scratch/busy/rc")" = 75 ] || case_fail busy "exit code $(cat "$scratch/busy/rc"), expected 75"
row13=$(screen_of busy -S 12 -E 12)
[ "$row13" = BUSY ] || case_fail busy "row 13 reads '$row13'"
case_shows busy "CARRIER" && case_fail busy "the carrier came all the same"
check_terminal_given_back busy
check_box busy
echo "busy: BUSY on row 13 after the dial, exit 75, the terminal given back, no file"

wait_rc idle 120
[ "$(cat "$scratch/idle/rc")" = 0 ] || case_fail idle "exit code $(cat "$scratch/idle/rc")"
row1=$(screen_of idle -S 0 -E 0)
[ "$row1" = "Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd." ] || case_fail idle "row 1 reads '$row1'"
check_terminal_given_back idle
check_box idle
echo "idle: the line dropped at the menu without a key, the credit line, exit 0, no file"

wait_rc saved 300
[ "$(cat "$scratch/saved/rc")" = 0 ] || case_fail saved "exit code $(cat "$scratch/saved/rc")"
check_terminal_given_back saved
check_work_dir saved
name=$(ls "$scratch/saved.box")
[[ "$name" =~ ^[0-9]{8}-[0-9]{6}-AB-ZEF\.APP$ ]] || case_fail saved "the drop box holds '$name'"
cmp "$scratch/saved.box/$name" "$runs/expected/coder.app" || case_fail saved "$name differs from coder.app"
[ "$(stat -c %a "$scratch/saved.box/$name")" = 640 ] || case_fail saved "mode $(stat -c %a "$scratch/saved.box/$name")"
check_box saved "$name"
echo "saved: $name in the drop box, byte for byte, mode 0640, nothing else in the work directory"
