#!/usr/bin/env bash
# The first minute in a real terminal, tmux's panes:
#
#   grow     a pane of 60x20 (tmux does not resize its panes when asked) shows the message
#            that waits for a larger window, in the terminal's own colours, and again at
#            each resize; a P typed meanwhile is dropped (kept, it would hold the splash);
#            made 80x25, the show starts, and nothing of the message or of the start's
#            probe glyph went into the pane's history
#   probe    at 80x25 the show starts at once, the probe glyph not in the history either
#   leave    Esc, q and Ctrl-C on the message: exit code 69, the refusal's one line on
#            standard error, the pane as it was (history included), the cursor shown and
#            the settings kept
#   colours  with COLORTERM=truecolor inside tmux the show keeps to the 16 colours, which
#            tmux hands on to any terminal: the splash on blue, the status bar on red
#
#   first_minute.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
export LC_ALL=C.UTF-8
esc=$'\e'

history_of() { screen_of "$1" -S - -E -1; }

# check_history_clean CASE: no line of the message and no probe glyph above the show.
check_history_clean() {
  local history; history=$(history_of "$1")
  ! grep -qF "zefapp needs" <<< "$history" || case_fail "$1" "the message went into the history: $history"
  ! grep -qF "═" <<< "$history" || case_fail "$1" "the probe glyph went into the history: $history"
}

# has_background CASE ROW CODE: the pane's row (1-based) has cells of that SGR background.
has_background() {
  screen_of "$1" -e -S $(($2 - 1)) -E $(($2 - 1)) | grep -qE "$esc\\[([0-9]+;)*$3(;[0-9]+)*m"
}

# check_colours CASE: the splash's subtitle row on blue, then the status bar on red.
check_colours() {
  wait_case "$1" "Communications Program" 30
  has_background "$1" 8 44 || case_fail "$1" "the splash has no blue background: $(screen_of "$1" -e -S 7 -E 7 | cat -v)"
  wait_case "$1" "ZEF APPLiCATioN" 30
  has_background "$1" 25 41 || case_fail "$1" "the status bar has no red background: $(screen_of "$1" -e -S 24 -E 24 | cat -v)"
  ! grep -aqF "38;2;" "$scratch/$1/shown" || case_fail "$1" "24-bit colours were sent"
}

leave_keys=(Escape q C-c)
start_case grow -size 60x20 -opening "echo marker-before"
start_case probe -opening "echo marker-before"
for key in "${leave_keys[@]}"; do
  start_case "leave-$key" -size 70x20 -opening "echo marker-before" -closing "echo marker-after"
done

# ---- grow ----
wait_case grow "This one is 60x20." 20
[ -z "$(history_of grow | grep .)" ] || case_fail grow "the message scrolled the pane: $(history_of grow)"
[ "$(tm grow display -p -t grow '#{alternate_on}#{cursor_flag}')" = 10 ] ||
  case_fail grow "the message is not on the alternate screen with the cursor hidden"
press grow P
tm grow resize-window -t grow -x 70 -y 22
wait_case grow "This one is 70x22." 20
tm grow resize-window -t grow -x 80 -y 25
wait_case grow "telix" 30
wait_case grow "$dial_line" 60  # a P kept for the show would hold the splash
check_history_clean grow
echo "grow: the message at 60x20 and 70x22, the show at 80x25, the P typed meanwhile dropped, the history clean"

# ---- probe ----
wait_case probe "ZEF APPLiCATioN" 60
check_history_clean probe
[ "$(history_of probe | grep .)" = marker-before ] || case_fail probe "the history holds: $(history_of probe)"
echo "probe: the history above the show holds what was there, and no probe glyph"

# ---- leave ----
line="zefapp needs a terminal of at least 80 columns and 25 rows; this one is 70x20: make the window at least 80x25 and start it again."
for key in "${leave_keys[@]}"; do
  case=leave-$key
  wait_case "$case" "This one is 70x20." 20
  press "$case" "$key"
  wait_rc "$case" 20
  [ "$(cat "$scratch/$case/rc")" = 69 ] || case_fail "$case" "exit code $(cat "$scratch/$case/rc")"
  [ "$(cat "$scratch/$case/stderr")" = "$line" ] || case_fail "$case" "standard error: $(cat "$scratch/$case/stderr")"
  check_settings_kept "$case"
  wait_case "$case" marker-after 10
  shown=$(screen_of "$case" -e -S - | grep . || true)
  [ "$shown" = $'marker-before\nmarker-after' ] || case_fail "$case" "the pane is not as it was: $shown"
  [ "$(tm "$case" display -p -t "$case" '#{alternate_on}#{cursor_flag}')" = 01 ] ||
    case_fail "$case" "left on the alternate screen or with the cursor hidden"
done
echo "leave: ${leave_keys[*]} each gave exit code 69, the line on standard error, the pane as it was"

# ---- colours ----
start_case colours 'export COLORTERM=truecolor; exec "$program"'
check_colours colours
echo "colours: inside tmux with COLORTERM=truecolor, the splash on blue and the status bar on red in the 16 colours"
