#!/usr/bin/env bash
# Signals and the terminal going away in the middle of a run, at one moment of the show,
# every fault in a run of its own, all runs at once:
#
#   faults.sh PROGRAM dial-up|line-editor|transfer
#
#   dial-up      the pause after the number is dialled
#   line-editor  the first question, waiting for its answer (none is ever typed)
#   transfer     the Zmodem window, reached as Distro with every answer empty
#
# A signal must end the program with its exit code (SIGTERM 143, SIGHUP 129, SIGINT
# sent from outside 255; SIGQUIT, SIGSEGV and SIGUSR1 by their default action, the
# shell's 131, 139, 138), the terminal settings and every mode given back, nothing on
# standard output or error, and no file left behind. A terminal that goes away (its pane
# killed, its tmux server killed) must end the program promptly, without spinning.
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
moment=$2

case "$moment" in
  dial-up) at_moment=at_dial_pause marker=$dial_line keys=() ;;
  line-editor) at_moment=at_first_question marker=$first_question keys=("${distro_keys[@]}") ;;
  transfer) at_moment=at_transfer_window marker=$transfer_title
    keys=("${distro_keys[@]}" "${empty_distro_answers[@]}") ;;
  *) fail "unknown moment: $moment" ;;
esac

declare -A signalOf=([term]=TERM [hangup]=HUP [interrupt]=INT [quit]=QUIT [segv]=SEGV [usr1]=USR1)
declare -A exitOf=([term]=143 [hangup]=129 [interrupt]=255 [quit]=131 [segv]=139 [usr1]=138)
signalCases=(term hangup interrupt quit segv usr1)
goneCases=(pane-killed server-killed)

declare -A ticksAtFault=()
deliver() {
  ticksAtFault[$1]=$(cpu_ticks "$(case_pid "$1")")
  case "$1" in
    pane-killed) tm "$1" kill-pane -t "$1" ;;
    server-killed) tm "$1" kill-server ;;
    *) kill -s "${signalOf[$1]}" "$(case_pid "$1")" ;;
  esac
}

# What the kernel says of a process that is still there, for the failure message.
describe_process() {
  local pid=$1 fd
  echo "state $(cut -d' ' -f3 "/proc/$pid/stat"), waiting in $(cat "/proc/$pid/wchan")"
  grep -E '^(Sig(Blk|Ign|Cgt)|TracerPid)' "/proc/$pid/status"
  for fd in "/proc/$pid/fd/"*; do echo "fd ${fd##*/}: $(readlink "$fd")"; done
  ps -o pid,ppid,stat,wchan:20,comm --ppid "$pid"
}

# The program is gone within a generous bound, and used little processor time on its way.
check_ended_promptly() {
  local pid deadline=$((SECONDS + 10)) ticks last
  pid=$(case_pid "$1")
  last=${ticksAtFault[$1]}
  while ticks=$(cpu_ticks "$pid") && [ -n "$ticks" ]; do
    last=$ticks
    [ $SECONDS -lt $deadline ] ||
      case_fail "$1" "the program lingers after its terminal went away: $(describe_process "$pid")"
    sleep 0.1
  done
  [ $((last - ${ticksAtFault[$1]})) -lt 100 ] || case_fail "$1" "the program spun: $((last - ${ticksAtFault[$1]})) ticks"
}

check_signal_case() {
  local case=$1 dir="$scratch/$1"
  wait_rc "$case" 60
  [ "$(cat "$dir/rc")" = "${exitOf[$case]}" ] || case_fail "$case" "exit code $(cat "$dir/rc"), expected ${exitOf[$case]}"
  [ ! -s "$dir/stdout" ] || case_fail "$case" "standard output: $(cat "$dir/stdout")"
  [ ! -s "$dir/stderr" ] || case_fail "$case" "standard error: $(cat "$dir/stderr")"
  check_terminal_given_back "$case"
  check_work_dir "$case"
  case_shows "$case" "$marker" || case_fail "$case" "the fault came after the moment: '$marker' is gone"
}

# A terminal that goes away also sends SIGCONT after its SIGHUP (the kernel does, when
# the pane's shell ends). In a build with LeakSanitizer that SIGCONT can cancel the stop
# of the sanitizer's own ptrace attach as the program exits, and the leak check then waits
# forever. The sanitizer's leak check is left out of these two runs alone.
goneCommand='ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$program"'
for case in "${signalCases[@]}"; do start_case "$case"; done
start_case pane-killed "$goneCommand"
# A window beside the program's keeps that server alive once its pane is killed.
tm pane-killed new-window -d -t pane-killed 'exec sleep 3600'
start_case server-killed "$goneCommand"
for case in "${signalCases[@]}" "${goneCases[@]}"; do
  wait_case "$case" 'C:\' 60
  [ ${#keys[@]} -eq 0 ] || press "$case" "${keys[@]}"
done

pending=("${signalCases[@]}" "${goneCases[@]}")
deadline=$((SECONDS + 600))
while [ ${#pending[@]} -gt 0 ]; do
  waiting=()
  for case in "${pending[@]}"; do
    program_ended "$case" && case_fail "$case" "the program ended before the moment"
    if "$at_moment" "$case"; then deliver "$case"; else waiting+=("$case"); fi
  done
  pending=("${waiting[@]}")
  [ $SECONDS -lt $deadline ] || fail "the moment never came: ${pending[*]}"
  sleep 0.05
done

for case in "${signalCases[@]}"; do check_signal_case "$case"; done
for case in "${goneCases[@]}"; do
  check_ended_promptly "$case"
  check_work_dir "$case"
done
echo "$moment: ${signalCases[*]} ended as they should, the terminal given back;" \
  "${goneCases[*]}: ended promptly; no file left"
