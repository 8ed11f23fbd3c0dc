#!/usr/bin/env bash
# LoGoFF from the menu in an 80x25 tmux pane: "x" typed ahead (taken by the splash),
# five Downs and Enter; the call drops and the credit line stands alone on row 1, with
# exit code 0 and the terminal settings as they were.
#
#   logoff_credits.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
credit="Da ZEF 'online' Application Generator v1.1o bah kOrin vAdd."
dir="$scratch/logoff"

start_case logoff
deadline=$((SECONDS + 120))
type_text logoff x
wait_case logoff "ARTiST" $((deadline - SECONDS))
press logoff Down Down Down Down Down Enter
wait_case logoff "NO CARRIER" $((deadline - SECONDS))
press logoff Enter
wait_rc logoff 30

[ "$(cat "$dir/rc")" = 0 ] || case_fail logoff "exit code $(cat "$dir/rc")"
check_settings_kept logoff
[ ! -s "$dir/stdout" ] || case_fail logoff "standard output not empty"
row1=$(screen_of logoff -S 0 -E 0)
[ "$row1" = "$credit" ] || case_fail logoff "row 1 reads '$row1'"
echo "LoGoFF: credit line on row 1, exit 0, terminal settings as before"
