#!/usr/bin/env bash
# The board's edges, through Debian's sshd and real OpenSSH clients, each kind with an
# sshd and a drop box of its own, all kinds at once:
#
#   busy     two nodes: two callers take them, the third hears BUSY (exit 75, no board);
#            once one holder's program is killed outright, the kernel frees its node and
#            the next caller gets the carrier.
#   hang-up  a caller whose client is killed in the chat: the program ends at once,
#            no file, nothing left in the drop box.
#   idle     --idle 3: a caller who types nothing at the menu and one who stops in the
#            chat are dropped (NO CARRIER, exit 0, no file); a caller who typed the
#            whole call ahead is never idle and keeps the file.
#
#   ssh_edges.sh PROGRAM [KIND...]     the kinds Busy, HangUp, Idle (all unless told)
source "$(dirname "${BASH_SOURCE[0]}")/../tmux/key_scripts.sh"
program=$(realpath "$1")
source "$(dirname "${BASH_SOURCE[0]}")/calls.sh"
runs=$(cd "$board_dir/../runs" && pwd)
menu_keys_to_distro=("${distro_keys[@]}")

# WaitProgramsUnder SSHD COUNT SECONDS: until COUNT programs run below sshd SSHD.
WaitProgramsUnder() {
  local deadline=$((SECONDS + $3))
  until [ "$(ProgramsUnder "$1" | grep -c .)" = "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "$(ProgramsUnder "$1" | grep -c .) programs below sshd $1, not $2"
    sleep 0.1
  done
}

ExpectRc() {  # CASE CODE
  wait_rc "$1" 120
  [ "$(cat "$scratch/$1/rc")" = "$2" ] || case_fail "$1" "exit code $(cat "$scratch/$1/rc"), expected $2"
}

# ---- busy ------------------------------------------------------------------------------

Busy() {
  local pid pids
  StartCaller busy-1 busy
  StartCaller busy-2 busy
  wait_case busy-1 "CARRIER" 120
  wait_case busy-2 "CARRIER" 120
  StartCaller busy-3 busy
  wait_case busy-3 "BUSY" 120 or-end
  ExpectRc busy-3 75
  case_shows busy-3 "BUSY" || case_fail busy-3 "the modem never said BUSY"
  ! case_shows busy-3 "CARRIER" || case_fail busy-3 "a carrier came beyond the nodes"
  # A node freed by a crash: one holder's program killed, no count left wrong.
  pid=$(ProgramsUnder busy | sed -n 1p)
  kill -KILL "$pid"
  WaitProgramsUnder busy 1 10
  StartCaller busy-4 busy
  wait_case busy-4 "CONNECT" 120 or-end
  case_shows busy-4 "CARRIER" || case_fail busy-4 "the node of a killed program stayed taken"
  pids=$(ProgramsUnder busy)
  # Only the clients still running: the pid of one that ended may be another's by now.
  for case in busy-1 busy-2 busy-4; do program_ended "$case" || kill -KILL "$(case_pid "$case")" 2>/dev/null || true; done
  WaitEnded 10 $pids
  CheckOnlyLocks "${box_of[busy]}"
  echo "busy: the third of two nodes heard BUSY; a killed holder's node was free again"
}

# ---- hang-up ---------------------------------------------------------------------------

HangUp() {
  local started pid
  StartCaller hang-up hang-up
  wait_case hang-up 'C:\' 60
  press hang-up "${menu_keys_to_distro[@]}"
  wait_case hang-up "$first_question" 120
  type_text hang-up "jane r"
  sleep 1
  WaitProgramsUnder hang-up 1 10
  pid=$(ProgramsUnder hang-up)
  # The program itself leads the session sshd made for the call: the hang-up is its
  # SIGHUP, and no shell between them goes first and signals it as it dies.
  [ "$(ps -o sid= -p "$pid" | tr -d ' ')" = "$pid" ] ||
    fail "the program $pid does not lead its session: $(ps -o comm= -p "$(ps -o ppid= -p "$pid")") stands between it and sshd"
  started=$SECONDS
  kill -KILL "$(case_pid hang-up)"
  # Far less than the idle time of 300 s: the hang-up itself ends the program.
  WaitEnded 10 "$pid"
  CheckOnlyLocks "${box_of[hang-up]}"
  echo "hang-up: the program ended $((SECONDS - started)) s after its client was killed, nothing left"
}

# ---- idle ------------------------------------------------------------------------------

Idle() {
  StartCaller idle-menu idle
  StartCaller idle-chat idle
  StartCaller idle-typed-ahead idle
  play_key_script idle-typed-ahead "$runs/typed_ahead_distro.keys" &
  local typedAhead=$!
  wait_case idle-chat 'C:\' 60
  press idle-chat "${menu_keys_to_distro[@]}"
  type_text idle-chat "jane"
  for case in idle-menu idle-chat; do
    ExpectRc "$case" 0
    grep -qaF "NO CARRIER" "$scratch/$case/shown" || case_fail "$case" "the line was not dropped"
  done
  wait "$typedAhead" || fail "the call typed ahead did not go as its script says"
  CheckBoxHolds "${box_of[idle]}" $(ExpectedFilesOf idle-typed-ahead)
  echo "idle: a silent caller at the menu and in the chat dropped, the call typed ahead saved"
}

MakeCaller
StartSshd busy "--nodes 2"
StartSshd hang-up
StartSshd idle "--idle 3"

kinds=("${@:2}")
[ ${#kinds[@]} -gt 0 ] || kinds=(Busy HangUp Idle)
RunAtOnce "${kinds[@]}" || exit 1
CheckNothingLeft
StopServers
CheckServersStopped
echo "board edges over ssh: busy, hang-up and idle as designed"
