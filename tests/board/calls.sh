# Calls to the board driven by key scripts (tests/runs/*.keys, see
# tests/tmux/key_scripts.sh), sourced after the key scripts' harness. The scripts are
# the ones of the runs on the caller's own machine; over the line, the file they expect
# lands in the board's drop box under a name of its own, not in the caller's folder.
source "$(dirname "${BASH_SOURCE[0]}")/servers.sh"

# The end of a call: the client's exit code is the program's, the caller's terminal is
# as it was, the client said nothing of its own, and the files the script expects are
# noted for the drop box's check (the case's "expected" file: NAME=EXPECTED lines).
# A client whose exit code is its own and not the program's is named by client_exit_code;
# client_says is a line the client may leave on standard error.
client_exit_code=""
client_says=""
check_key_script_run() {
  local rc name said
  rc=$(cat "$dir/rc")
  [ "$rc" = "${client_exit_code:-$expectExit}" ] ||
    case_fail "$case" "exit code $rc, expected ${client_exit_code:-$expectExit} (the client said: $(cat "$dir/stderr"))"
  check_settings_kept "$case"
  said=$(grep -vxF -- "${client_says:-}" "$dir/stderr" || true)
  [ -z "$said" ] || case_fail "$case" "the client said: $said"
  [ -z "$(ls -A "$dir/work")" ] || case_fail "$case" "the caller's folder holds $(ls -A "$dir/work")"
  : > "$dir/expected"
  for name in "${!expectedFiles[@]}"; do echo "$name=${expectedFiles[$name]}" >> "$dir/expected"; done
}

# ExpectedFilesOf CASE...: the NAME=EXPECTED pairs of the cases' calls.
ExpectedFilesOf() {
  local case
  for case in "$@"; do cat "$scratch/$case/expected"; done
}

# PlayCallsAtOnce CASES SCRIPTS: the names of two arrays, the cases (started) and their
# key scripts; every script played at the same time; fails when any call fails, with
# each call's report under its case's name.
PlayCallsAtOnce() {
  local -n playCases=$1 playScripts=$2
  local i pids=() failed=0
  for i in "${!playCases[@]}"; do
    play_key_script "${playCases[$i]}" "${playScripts[$i]}" > "$scratch/${playCases[$i]}.report" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed=1
    sed "s/^/${playCases[$i]}: /" "$scratch/${playCases[$i]}.report"
  done
  [ $failed = 0 ] || fail "a call did not go as its script says"
}

# RunAtOnce CASE...: each case's procedure at once, in the background, then the lines of
# each one's report under its name, in order; fails when any case did.
RunAtOnce() {
  local pids=() kind i status failed=0 kinds=("$@")
  for kind in "${kinds[@]}"; do
    "$kind" > "$scratch/$kind.report" 2>&1 &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    [ $status = 0 ] || { failed=1; echo "FAIL: stopped with exit code $status" >> "$scratch/${kinds[$i]}.report"; }
    sed "s/^/${kinds[$i]}: /" "$scratch/${kinds[$i]}.report"
  done
  return $failed
}
