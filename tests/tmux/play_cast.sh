#!/usr/bin/env bash
# The recording of a LoGoFF call in docs/pictures/ read by asciinema in an 80x25 tmux
# pane: every line of it loads (asciinema cat; its player skips a line it cannot read),
# and played twenty times as fast it leaves the pane as the program leaves a terminal:
# the credit line alone on row 1 in dark grey, the cursor shown at the start of row 2.
#
#   play_cast.sh CAST
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
command -v asciinema >/dev/null || { echo "skipped: asciinema is not installed (test.sh installs it)"; exit 77; }
cast=$(realpath "$1")
credit="Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd."
dir="$scratch/play"

# The player in the case's place of the program, writing to the terminal.
start_case play "asciinema cat \"$cast\" > /dev/null 2> cat.err; echo \$? > cat.rc;
  TERM=xterm-256color exec asciinema play -s 20 \"$cast\" > /dev/tty"
wait_for "$dir/after" 60 || case_fail play "asciinema did not finish playing"
[ "$(cat "$dir/work/cat.rc")" = 0 ] || case_fail play "asciinema cat failed: $(tail -n 1 "$dir/work/cat.err")"
[ "$(cat "$dir/rc")" = 0 ] || case_fail play "asciinema play exited with $(cat "$dir/rc"): $(cat "$dir/stderr")"
screen=$(screen_of play)
[ "$screen" = "$credit" ] || case_fail play "the screen is not the credit line alone"
row1=$(screen_of play -e -S 0 -E 0)
[[ "$row1" == *$'\e[38;2;85;85;85m'* ]] || case_fail play "row 1 is not in dark grey: $(printf %q "$row1")"
[ "$(cursor_of play)" = "cursor 0/1" ] || case_fail play "the cursor (column/row from 0) is $(cursor_of play)"
echo "the recording played to its end in asciinema; the credit line stands alone on row 1"
