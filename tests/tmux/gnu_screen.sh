#!/usr/bin/env bash
# The program inside GNU screen (Debian's screen 4), inside tmux, from a terminal that
# says it has true colour: screen passes COLORTERM=truecolor on but drops 24-bit
# colours, so the show keeps to the 16 colours there, and screen shows them: the splash
# on blue, the status bar on red. Nor is the cursor style asked for, which screen would
# hand on to the terminal around it as text.
#
#   gnu_screen.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
export LC_ALL=C.UTF-8
esc=$'\e'

# A screen of its own: its sockets in the case's directory, no start-up message, no
# login record, and no detaching when the pane goes, so that it ends with the test.
mkdir -m 700 "$scratch/screens"
cat > "$scratch/screenrc" <<RC
startup_message off
deflogin off
autodetach off
RC

has_background() {  # CASE ROW CODE
  screen_of "$1" -e -S $(($2 - 1)) -E $(($2 - 1)) | grep -qE "$esc\\[([0-9]+;)*$3(;[0-9]+)*m"
}

start_case screen "export COLORTERM=truecolor SCREENDIR='$scratch/screens'; unset TMUX; exec screen -c '$scratch/screenrc' \"\$program\""
wait_case screen "Communications Program" 30 or-end
! program_ended screen || case_fail screen "GNU screen did not start: $(cat "$scratch/screen/stderr" "$scratch/screen/stdout" | first_error_line /dev/stdin)"
has_background screen 8 44 || case_fail screen "the splash has no blue background: $(screen_of screen -e -S 7 -E 7 | cat -v)"
wait_case screen "ZEF APPLiCATioN" 30
has_background screen 25 41 || case_fail screen "the status bar has no red background: $(screen_of screen -e -S 24 -E 24 | cat -v)"
! grep -aqF '$q q' "$scratch/screen/shown" || case_fail screen "the question for the cursor style reached the terminal"
! screen_of screen | grep -qF '$q' || case_fail screen "the question for the cursor style shows"
echo "GNU screen: COLORTERM=truecolor passed on, the splash on blue and the status bar on red"
