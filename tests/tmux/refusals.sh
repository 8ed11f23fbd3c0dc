#!/usr/bin/env bash
# The program refuses to start, changing nothing, with one line on standard error and
# its own exit code (69): in a terminal too small to hold 80x25, and with no
# controlling terminal at all.
#
#   refusals.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
program=$(realpath "$1")
refused=69

checkRefusal() {  # WHAT DIRECTORY
  local rc; rc=$(cat "$2/rc")
  [ "$rc" = "$refused" ] || fail "$1: exit code $rc, expected $refused"
  [ "$(wc -l < "$2/stderr")" = 1 ] || fail "$1: standard error is not one line: $(cat "$2/stderr")"
  [ ! -s "$2/stdout" ] || fail "$1: standard output not empty"
}

# Too small: tmux does not resize its panes when asked, so the refusal stands.
start_pane 60 20 "sleep 0.5; echo marker-before; $(program_in_pane "$program"); echo marker-after"
wait_for "$scratch/after" 20 || fail "small pane: the program did not end"
checkRefusal "small pane" "$scratch"
cmp -s "$scratch/before" "$scratch/after" || fail "small pane: terminal settings changed"
sleep 0.3
# Nothing between the two markers, no colour, no clearing (history included).
shown=$(tmx capture-pane -p -t test -e -S - | grep -v "^Pane is dead" | grep .)
[ "$shown" = $'marker-before\nmarker-after' ] || fail "small pane: the screen changed: $shown"
echo "small pane refused: $(cat "$scratch/stderr")"

# No controlling terminal: a new session, and no terminal on any standard stream.
mkdir "$scratch/detached"
(cd "$scratch/detached" && setsid "$program" < /dev/null > stdout 2> stderr; echo $? > rc) || true
checkRefusal "no terminal" "$scratch/detached"
echo "no terminal refused: $(cat "$scratch/detached/stderr")"
