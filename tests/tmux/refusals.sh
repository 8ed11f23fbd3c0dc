#!/usr/bin/env bash
# The program refuses to start, changing nothing, with one line on standard error and
# its own exit code (69): in a terminal too small to hold 80x25, in one whose TERM says
# it cannot move its cursor, and with no controlling terminal at all.
#
#   refusals.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
program=$(realpath "$1")
refused=69

checkRefusal() {  # WHAT DIRECTORY LINE
  local rc; rc=$(cat "$2/rc")
  [ "$rc" = "$refused" ] || fail "$1: exit code $rc, expected $refused"
  [ "$(wc -l < "$2/stderr")" = 1 ] || fail "$1: standard error is not one line: $(cat "$2/stderr")"
  [ -z "${3:-}" ] || [ "$(cat "$2/stderr")" = "$3" ] || fail "$1: standard error says: $(cat "$2/stderr")"
  [ ! -s "$2/stdout" ] || fail "$1: standard output not empty"
}

# A pane that runs the program between two markers (after the commands given) must
# show nothing between them, no colour, no clearing (history included), and keep its
# settings.
refusedInPane() {  # WHAT COLUMNS ROWS COMMANDS LINE
  rm -f "$scratch/before" "$scratch/after" "$scratch/rc" "$scratch/stdout" "$scratch/stderr"
  # The pane of the case before goes with its server: a server left without sessions
  # exits by itself, and one that is still exiting refuses the next session.
  if tmx has-session -t test 2>/dev/null; then
    local server; server=$(tmx display -p -t test '#{pid}')
    tmx kill-server
    while kill -0 "$server" 2>/dev/null; do sleep 0.05; done
  fi
  start_pane "$2" "$3" "sleep 0.5; echo marker-before; $4 $(program_in_pane "$program"); echo marker-after"
  wait_for "$scratch/after" 20 || fail "$1: the program did not end"
  checkRefusal "$1" "$scratch" "$5"
  cmp -s "$scratch/before" "$scratch/after" || fail "$1: terminal settings changed"
  sleep 0.3
  local shown; shown=$(tmx capture-pane -p -t test -e -S - | grep -v "^Pane is dead" | grep .)
  [ "$shown" = $'marker-before\nmarker-after' ] || fail "$1: the screen changed: $shown"
  echo "$1 refused: $(cat "$scratch/stderr")"
}

# Too small: tmux does not resize its panes when asked, so the refusal stands.
refusedInPane "small pane" 60 20 "" \
  "zefapp needs a terminal of at least 80 columns and 25 rows; this one is 60x20: make the window at least 80x25 and start it again."
refusedInPane "TERM=dumb" 80 25 "export TERM=dumb;" \
  "zefapp needs a terminal that can move its cursor, and TERM=dumb says this one cannot: start it in a terminal window."

# No controlling terminal: a new session, and no terminal on any standard stream.
mkdir "$scratch/detached"
(cd "$scratch/detached" && setsid "$program" < /dev/null > stdout 2> stderr; echo $? > rc) || true
checkRefusal "no terminal" "$scratch/detached"
echo "no terminal refused: $(cat "$scratch/detached/stderr")"
