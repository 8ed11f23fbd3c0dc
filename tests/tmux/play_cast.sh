#!/usr/bin/env bash
# The recording of a LoGoFF call in docs/pictures/ read by asciinema in an 80x25 tmux
# pane: every line of it loads (asciinema cat; its player skips a line it cannot read),
# and played twenty times as fast it leaves the pane as the program leaves a terminal:
# the credit line alone on row 1 in dark grey, the cursor shown at the start of row 2.
#
#   play_cast.sh CAST
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
command -v asciinema >/dev/null || { echo "skipped: asciinema is not installed (test.sh installs it)"; exit 77; }
cast=$(realpath "$1")
credit="Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd."

# The pane stays alive a little after the player: a dead pane's screen is not
# reliably captured.
start_pane 80 25 "asciinema cat \"$cast\" > /dev/null 2> cat.err; echo \$? > cat.rc;
  TERM=xterm-256color asciinema play -s 20 \"$cast\" 2> stderr; echo \$? > rc; sleep 10"
wait_for "$scratch/rc" 60 || fail "asciinema did not finish playing"
[ "$(cat "$scratch/cat.rc")" = 0 ] || fail "asciinema cat failed: $(tail -n 1 "$scratch/cat.err")"
[ "$(cat "$scratch/rc")" = 0 ] || fail "asciinema play exited with $(cat "$scratch/rc"): $(cat "$scratch/stderr")"
screen=$(tmx capture-pane -p -t test)
[ "$screen" = "$credit" ] || fail "the screen is not the credit line alone"
row1=$(tmx capture-pane -p -e -t test -S 0 -E 0)
[[ "$row1" == *$'\e[38;2;85;85;85m'* ]] || fail "row 1 is not in dark grey: $(printf %q "$row1")"
cursor=$(tmx display -p -t test '#{cursor_x},#{cursor_y},#{cursor_flag}')
[ "$cursor" = "0,1,1" ] || fail "the cursor (column,row,shown from 0) is $cursor"
echo "the recording played to its end in asciinema; the credit line stands alone on row 1"
