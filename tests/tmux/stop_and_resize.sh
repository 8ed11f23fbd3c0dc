#!/usr/bin/env bash
# The show goes on after a stop and after a resize, at three moments of one run each:
# the pause after the number is dialled, the first question waiting in the line editor,
# and the Zmodem window. Two Distro runs at once:
#
#   stop    started from an interactive shell with job control; SIGTSTP gives the
#           terminal back before the program stops (every mode given back, the shell
#           gets its prompt), fg continues it, and it repaints the screen as it was,
#           cell for cell, cursor included
#   resize  the pane goes to 60x20, the program repaints, the pane comes back to 80x25
#           and the program repaints the screen as it was, cell for cell
#
# Both runs then end normally, exit code 0, with every answer in DISTRO.APP and the
# terminal settings as before.
#
#   stop_and_resize.sh PROGRAM
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
expected="$(dirname "${BASH_SOURCE[0]}")/../runs/expected/distro_empty.app"
export LC_ALL=C.UTF-8

# What would show that the show went on by itself during a check, so that the screen
# of before is no longer the one to expect.
moved_on_from_dial() { case_shows "$1" "CARRIER 14400"; }
moved_on_from_question() { false; }
moved_on_from_transfer() { case_shows "$1" "100 % Complete"; }
moved_on_from_complete() { ! case_shows "$1" "$transfer_title"; }

# until_state_is CASE STATE MOVED_ON: 0 once the screen is STATE again, 2 when the show
# went on by itself first.
until_state_is() {
  local deadline=$((SECONDS + 30)) now
  while now=$(state_of "$1") && [ "$now" != "$2" ]; do
    if "$3" "$1"; then
      echo "($1: the show went on; the screen differed from before by $(diff <(echo "$2") <(echo "$now") | wc -l) lines)"
      return 2
    fi
    [ $SECONDS -lt $deadline ] ||
      case_fail "$1" "not repainted as before: $(diff <(echo "$2") <(echo "$now") | head -20)"
    sleep 0.03
  done
}

until_moment() {  # CASE MOMENT
  local deadline=$((SECONDS + 600))
  until "$2" "$1"; do
    [ $SECONDS -lt $deadline ] || case_fail "$1" "never came to $2"
    sleep 0.05
  done
}

count_of() { grep -aoF -- "$1" "$2" | wc -l; }

# ---- stop: an interactive shell, the program its foreground job -------------------------

stop_dir="$scratch/stop"
stopped=0

# The case's command is the shell, on the terminal; the program is the shell's child.
program_pid() { pgrep -P "$(case_pid stop)" | head -n 1; }

type_line() {
  type_text stop "$1"
  press stop Enter
}

start_stop_case() {
  start_case stop "exec env PS1='$ ' HISTFILE=/dev/null bash --norc -i > /dev/tty 2>&1"
  wait_case stop '$' 30
  type_line "stty -g > ../before; \"$program\" > ../stdout 2> ../stderr"
}

# check_replayed_repaint OFFSET STATE: what the pane had received up to the end of the
# first whole frame after OFFSET (the repaint after fg), played into a fresh pane of the
# same size, shows STATE.
replays=0
check_replayed_repaint() {
  local end="" replay deadline=$((SECONDS + 30))
  until [ -n "$end" ]; do
    end=$(grep -aboF $'\e[?2026l' "$stop_dir/shown" | cut -d: -f1 |
      awk -v from="$1" '$1 >= from && !found { print; found = 1 }')
    [ -n "$end" ] || [ $SECONDS -lt $deadline ] || case_fail stop "no whole frame was drawn after fg"
    [ -n "$end" ] || sleep 0.1
  done
  replays=$((replays + 1))
  replay=replay-$replays
  head -c $((end + 8)) "$stop_dir/shown" > "$scratch/$replay.bytes"
  start_case "$replay" "stty raw -echo < /dev/tty; cat '$scratch/$replay.bytes' > /dev/tty; exec sleep 600"
  local deadline=$((SECONDS + 30)) now
  until now=$(state_of "$replay") && [ "$now" = "$2" ]; do
    [ $SECONDS -lt $deadline ] ||
      case_fail stop "the repaint after fg was not the screen as it stopped: $(diff <(echo "$2") <(echo "$now") | head -20)"
    sleep 0.1
  done
  echo "(stop: the repaint after fg, played again from the pane's record, was the screen as it stopped)"
  tm "$replay" kill-server
}

check_stop() {  # MOVED_ON
  local pid screen cursor deadline=$((SECONDS + 30))
  pid=$(program_pid)
  screen=$(screen_of stop -e -N)
  cursor=$(cursor_of stop)
  kill -TSTP "$pid"
  # Until the shell speaks, the pane shows the program's screen as it stopped.
  local now
  while now=$(screen_of stop -e -N) && ! grep -qF "Stopped" <<< "$now"; do
    screen=$now
    [ $SECONDS -lt $deadline ] || case_fail stop "the shell never saw the program stop"
  done
  stopped=$((stopped + 1))
  until [ "$(count_of Stopped "$stop_dir/shown")" -ge $stopped ]; do sleep 0.05; done
  head -c "$(grep -aboF Stopped "$stop_dir/shown" | tail -n 1 | cut -d: -f1)" "$stop_dir/shown" \
    > "$stop_dir/until-stopped"
  check_modes_given_back stop "$stop_dir/until-stopped"
  local before expected went_on=0
  before=$(stat -c %s "$stop_dir/shown")
  expected=$(printf '%s\n%s\n' "$cursor" "$screen" | as_seen)
  type_line fg
  until_state_is stop "$expected" "$1" || went_on=$?
  # On a busy machine the show may go on before the pane is looked at again: the repaint
  # is then read from the pane's record.
  [ $went_on -eq 0 ] || check_replayed_repaint "$before" "$expected"
}

run_stop_case() {
  start_stop_case
  wait_case stop 'C:\' 60
  press stop "${distro_keys[@]}"
  until_moment stop at_dial_pause
  check_stop moved_on_from_dial
  until_moment stop at_first_question
  check_stop moved_on_from_question
  press stop "${empty_distro_answers[@]}"
  until_moment stop at_transfer_window
  check_stop moved_on_from_transfer
  wait_case stop "NO CARRIER"
  press stop Enter
  local pid deadline=$((SECONDS + 60))
  while pid=$(program_pid) && [ -n "$pid" ]; do
    [ $SECONDS -lt $deadline ] || case_fail stop "the program did not end"
    sleep 0.2
  done
  type_line "echo \$? > ../rc; stty -g > ../after"
  wait_for "$stop_dir/after" 30 || case_fail stop "the shell took no more commands"
  check_run_ended_well stop
}

# ---- resize ----------------------------------------------------------------------------

resize_dir="$scratch/resize"

# check_resize MOVED_ON: 0 when repainted as before, 2 when the show went on first.
check_resize() {
  local before clears
  before=$(state_of resize)
  clears=$(count_of $'\e[2J' "$resize_dir/shown")
  tm resize resize-window -t resize -x 60 -y 20
  local deadline=$((SECONDS + 30))
  until [ "$(count_of $'\e[2J' "$resize_dir/shown")" -gt "$clears" ]; do
    [ $SECONDS -lt $deadline ] || case_fail resize "no repaint at 60x20"
    sleep 0.03
  done
  tm resize resize-window -t resize -x 80 -y 25
  until_state_is resize "$before" "$1"
}

run_resize_case() {
  start_case resize
  wait_case resize 'C:\' 60
  press resize "${distro_keys[@]}"
  until_moment resize at_dial_pause
  check_resize moved_on_from_dial || case_fail resize "the show went on before the repaint could be seen"
  until_moment resize at_first_question
  check_resize moved_on_from_question
  press resize "${empty_distro_answers[@]}"
  until_moment resize at_transfer_window
  # The window stands for two seconds in two halves; on a slow day the second one.
  if ! check_resize moved_on_from_transfer; then
    check_resize moved_on_from_complete || case_fail resize "the window was gone before the repaint could be seen"
  fi
  wait_case resize "NO CARRIER"
  press resize Enter
  wait_rc resize 60
  check_run_ended_well resize
}

check_run_ended_well() {
  [ "$(cat "$scratch/$1/rc")" = 0 ] || case_fail "$1" "exit code $(cat "$scratch/$1/rc")"
  [ ! -s "$scratch/$1/stdout" ] || case_fail "$1" "standard output: $(cat "$scratch/$1/stdout")"
  [ ! -s "$scratch/$1/stderr" ] || case_fail "$1" "standard error: $(cat "$scratch/$1/stderr")"
  check_terminal_given_back "$1"
  check_work_dir "$1" DISTRO.APP
  cmp "$scratch/$1/work/DISTRO.APP" "$expected" || case_fail "$1" "DISTRO.APP is not as typed"
}

run_stop_case & stopRun=$!
run_resize_case & resizeRun=$!
failed=0
wait $stopRun || failed=1
wait $resizeRun || failed=1
[ $failed = 0 ] || exit 1
echo "stop and continue, resize and back: repainted as before at three moments; both runs" \
  "ended with exit 0, DISTRO.APP as typed, the terminal given back"
