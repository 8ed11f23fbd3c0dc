#!/usr/bin/env bash
# LoGoFF from the menu in an 80x25 tmux pane: "x" typed ahead (taken by the splash),
# five Downs and Enter; the call drops and the credit line stands alone on row 1, with
# exit code 0 and the terminal settings as they were.
#
#   logoff_credits.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
program=$(realpath "$1")
credit="Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd."

# The pane stays alive a little after the program: a dead pane's screen is not
# reliably captured.
start_pane 80 25 "$(program_in_pane "$program"); sleep 10"
deadline=$((SECONDS + 120))
until_screen_shows() {
  until screen_shows "$1"; do
    [ $SECONDS -lt $deadline ] || fail "the screen never showed '$1'"
    sleep 0.2
  done
}

tmx send-keys -t test -l x
until_screen_shows "ARTiST"
tmx send-keys -t test Down Down Down Down Down Enter
until_screen_shows "NO CARRIER"
tmx send-keys -t test Enter
wait_for "$scratch/after" 30 || fail "the program did not end"

[ "$(cat "$scratch/rc")" = 0 ] || fail "exit code $(cat "$scratch/rc")"
cmp -s "$scratch/before" "$scratch/after" || fail "terminal settings changed"
[ ! -s "$scratch/stdout" ] || fail "standard output not empty"
row1=$(tmx capture-pane -p -t test -S 0 -E 0)
[ "$row1" = "$credit" ] || fail "row 1 reads '$row1'"
echo "LoGoFF: credit line on row 1, exit 0, terminal settings as before"
