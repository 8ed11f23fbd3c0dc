#!/usr/bin/env bash
# The program refuses to start, changing nothing, with one line on standard error and
# its own exit code (69): in a terminal whose TERM says it cannot move its cursor, in a
# locale whose character set is neither UTF-8 nor code page 437, and with no controlling
# terminal at all. A command line it cannot use is refused the same way before all of
# them, with exit code 64. (A terminal too small waits for a larger window:
# first_minute.sh.)
#
#   refusals.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
refused=69

checkRefusal() {  # WHAT DIRECTORY LINE [EXIT_CODE]
  local rc; rc=$(cat "$2/rc")
  [ "$rc" = "${4:-$refused}" ] || fail "$1: exit code $rc, expected ${4:-$refused}"
  [ "$(wc -l < "$2/stderr")" = 1 ] || fail "$1: standard error is not one line: $(cat "$2/stderr")"
  [ -z "${3:-}" ] || [ "$(cat "$2/stderr")" = "$3" ] || fail "$1: standard error says: $(cat "$2/stderr")"
  [ ! -s "$2/stdout" ] || fail "$1: standard output not empty"
}

# A pane that runs the program between two markers must show nothing between them, no
# colour, no clearing (history included), and keep its settings.
startRefusedInPane() {  # CASE COLUMNSxROWS [COMMAND]
  start_case "$1" -size "$2" -opening "echo marker-before" -closing "echo marker-after" "${@:3}"
}
checkRefusedInPane() {  # CASE LINE [EXIT_CODE]
  wait_rc "$1" 20
  checkRefusal "$1" "$scratch/$1" "$2" "${3:-}"
  check_settings_kept "$1"
  wait_case "$1" marker-after 10
  local shown; shown=$(screen_of "$1" -e -S - | grep . || true)
  [ "$shown" = $'marker-before\nmarker-after' ] || case_fail "$1" "the screen changed: $shown"
  echo "$1 refused: $(cat "$scratch/$1/stderr")"
}

startRefusedInPane term-dumb 80x25 'export TERM=dumb; exec "$program"'
checkRefusedInPane term-dumb \
  "zefapp needs a terminal that can move its cursor, and TERM=dumb says this one cannot: start it in a terminal window."

# LANG=C: every box and block character would arrive as bytes the terminal cannot show.
startRefusedInPane lang-c 80x25 'unset LC_ALL LC_CTYPE; export LANG=C; exec "$program"'
checkRefusedInPane lang-c \
  "zefapp needs a terminal that shows UTF-8 (or takes code page 437 bytes), and the locale's character set is ANSI_X3.4-1968: set LANG=C.UTF-8 (or another UTF-8 locale) and start it again."

# A board's command line with a mistake in it, in a pane too small for the show.
startRefusedInPane bad-option 60x20 'exec "$program" --drop-box . --nodes none'
checkRefusedInPane bad-option \
  "zefapp: a number from 1 to 999 must follow --nodes; usage: zefapp [--drop-box DIR [--nodes N] [--idle SECONDS]]" 64

# No controlling terminal: a new session, and no terminal on any standard stream.
mkdir "$scratch/detached"
(cd "$scratch/detached" && setsid "$program" < /dev/null > stdout 2> stderr; echo $? > rc) || true
checkRefusal "no terminal" "$scratch/detached"
echo "no terminal refused: $(cat "$scratch/detached/stderr")"
