#!/usr/bin/env bash
# Faults around the board's calls through Debian's sshd, each kind with an sshd of its
# own, all kinds at once:
#
#   full     the drop box on a small tmpfs that is full (mounted by the test, as root):
#            a Distro call with every answer empty fails the show's way, with the
#            run-time error line of a full disk (101), and leaves no partial file.
#   restart  sshd stopped and started again on its port while two calls are under way:
#            both go on to their files, and a caller of the new sshd keeps one too.
#   paste    a caller pastes a megabyte into the first answer, rubs it out and types
#            the rest of the call: the program takes it all and keeps the file as
#            expected.
#
#   faults.sh PROGRAM RUNS [KIND...]    RUNS the key scripts' folder (tests/runs);
#                                       the kinds Full, Restart, Paste (all unless told)
source "$(dirname "${BASH_SOURCE[0]}")/../tmux/key_scripts.sh"
program=$(realpath "$1")
runs=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/calls.sh"
mounted=()

UnmountAll() {
  local point
  for point in "${mounted[@]}"; do umount "$point" 2>/dev/null || umount -l "$point" 2>/dev/null || true; done
}

WaitProgramsUnder() {  # SSHD COUNT SECONDS
  local deadline=$((SECONDS + $3))
  until [ "$(ProgramsUnder "$1" | grep -c .)" = "$2" ]; do
    [ $SECONDS -lt $deadline ] || fail "$(ProgramsUnder "$1" | grep -c .) programs below sshd $1, not $2"
    sleep 0.1
  done
}

# ---- full ------------------------------------------------------------------------------

# The tmpfs holds the drop box and a file that takes every block left; an empty file
# (a node lock) still fits, an application does not.
MountFullDropBox() {
  local point=$scratch/full-fs
  mkdir -p "$point"
  mount -t tmpfs -o size=256k,mode=0755 zefboard-full "$point"
  mounted+=("$point")
  mkdir "$point/box"
  chown "$caller_user:" "$point/box"
  chmod 0700 "$point/box"
  dd if=/dev/zero of="$point/filler" bs=4k 2>/dev/null || true
  box_of[full]=$point/box
}

Full() {
  StartCaller full full
  wait_case full 'C:\' 60
  press full "${distro_keys[@]}" "${empty_distro_answers[@]}"
  wait_rc full 600
  [ "$(cat "$scratch/full/rc")" = 101 ] || case_fail full "exit code $(cat "$scratch/full/rc"), expected 101"
  grep -qaE 'Runtime error 101 at [0-9A-F]{4}:[0-9A-F]{4}\.' "$scratch/full/shown" ||
    case_fail full "the caller was not shown the run-time error line of a full disk"
  ! grep -qaF "NO CARRIER" "$scratch/full/shown" || case_fail full "the line was dropped after the failure"
  CheckOnlyLocks "${box_of[full]}"
  echo "full: the call ended with run-time error 101 on the caller's screen, no file left"
}

# ---- restart ---------------------------------------------------------------------------

Restart() {
  local pids=() failed=0 i cases=(restart-writer restart-coder restart-musician)
  local scripts=("$runs/typed_ahead_writer.keys" "$runs/typed_ahead_coder.keys" "$runs/typed_ahead_musician.keys")
  StartCaller restart-writer restart
  StartCaller restart-coder restart
  for i in 0 1; do
    play_key_script "${cases[$i]}" "${scripts[$i]}" > "$scratch/${cases[$i]}.report" 2>&1 &
    pids+=($!)
  done
  WaitProgramsUnder restart 2 60
  wait_case restart-writer "$first_question" 120
  RestartSshd restart
  StartCaller restart-musician restart
  play_key_script restart-musician "${scripts[2]}" > "$scratch/restart-musician.report" 2>&1 &
  pids+=($!)
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    sed "s/^/${cases[$i]}: /" "$scratch/${cases[$i]}.report"
  done
  [ $failed = 0 ] || fail "a call did not go on as its script says"
  CheckBoxHolds "${box_of[restart]}" $(ExpectedFilesOf "${cases[@]}")
  echo "restart: the two calls under way when sshd restarted kept their files, the new one too"
}

# ---- paste -----------------------------------------------------------------------------

# The Distro call's script from its first answer on, expecting its file from here.
PasteScript() {
  mkdir -p "$scratch/paste-runs/expected"
  cp "$runs/expected/distro.app" "$scratch/paste-runs/expected/"
  sed -e '/^wait C:/d' -e '/^send Enter Down/d' "$runs/typed_ahead_distro.keys" > "$scratch/paste-runs/rest.keys"
}

Paste() {
  PasteScript
  head -c 1048576 /dev/zero | tr '\0' x > "$scratch/megabyte"
  StartCaller paste paste
  wait_case paste 'C:\' 60
  press paste "${distro_keys[@]}"
  wait_case paste "$first_question" 120
  tm paste load-buffer -b megabyte "$scratch/megabyte"
  tm paste paste-buffer -b megabyte -t paste
  # The answer takes as much as its field does; the rest of the megabyte is dropped.
  tm paste send-keys -t paste -N 100 BSpace
  play_key_script paste "$scratch/paste-runs/rest.keys"
  CheckBoxHolds "${box_of[paste]}" $(ExpectedFilesOf paste)
  echo "paste: a megabyte pasted into the first answer, rubbed out, the file as expected"
}

MakeCaller
kinds=("${@:3}")
[ ${#kinds[@]} -gt 0 ] || kinds=(Full Restart Paste)
if [[ " ${kinds[*]} " = *" Full "* ]]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: the full drop box needs root to mount its tmpfs"
    exit 77
  fi
  trap 'StopServers; UnmountAll; cleanup; RemoveCaller' EXIT
  MountFullDropBox
fi
for kind in "${kinds[@]}"; do StartSshd "${kind,,}"; done

RunAtOnce "${kinds[@]}" || exit 1
CheckNothingLeft
StopServers
CheckServersStopped
echo "faults over ssh: ${kinds[*]} as designed"
