# Whole runs driven by key scripts (tests/runs/*.keys), each a case of the harness. The
# test console's whole-run test reads the same scripts (tests/support/key_script.h),
# those of every key typed ahead.
#
# Key script lines (# starts a comment):
#   wait TEXT                  until the screen shows TEXT (or the program ended)
#   send KEY...                tmux send-keys KEY... (Enter, Down, Escape, ...)
#   type TEXT                  the text as typed keys
#   enter TEXT                 the text as typed keys, then Enter (no text: Enter alone)
#   answer SECONDS TEXT        TEXT and Enter every SECONDS until the call drops
#   file NAME                  a read-only file NAME made in the directory beforehand
#   expect-exit CODE           the exit code (default 0)
#   expect-output TEXT         standard output must hold TEXT (default: be empty)
#   expect-file NAME EXPECTED  the run leaves file NAME, byte for byte the file EXPECTED
#                              (a path relative to the key script)
#   rest NAME                  until the screen stays the same for a second; then the
#                              pane's cursor and cells (colours included) are kept in
#                              RESTS/NAME
# Whatever the run, the directory holds nothing else afterwards: no stray or unfinished
# file, and every file made beforehand exactly as it was, unless expect-file names it.
# Once the script is done and the program has had ten seconds to end by itself, Enter is
# pressed every half second until it ends.
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"

# start_key_script CASE KEYS [COLUMNSxROWS]: the files the script makes beforehand, then
# the case, in a pane of 80x25 unless told.
start_key_script() {
  local case=$1 keys=$2 work="$scratch/$1/work" command rest
  mkdir -p "$work"
  while read -r command rest; do
    [ "$command" != file ] || { echo "already here" > "$work/$rest"; chmod a-w "$work/$rest"; }
  done < "$keys"
  start_case "$case" -size "${3:-80x25}"
}

# play_key_script CASE KEYS [RESTS]: the script's keys to the case, then every check
# the script asks for. With RESTS, a directory, each resting screen the script names is
# kept there, and the screen after the end as "end".
play_key_script() {
  local case=$1 keys=$2 rests=${3:-} dir="$scratch/$1" command rest
  local expectExit=0 expectOutput="" madeFiles=() deadline=$((SECONDS + 600))
  local -A expectedFiles=()
  while read -r command rest; do
    case "$command" in
      file) madeFiles+=("$rest") ;;
      expect-exit) expectExit=$rest ;;
      expect-output) expectOutput=$rest ;;
      expect-file) expectedFiles[${rest%% *}]="$(dirname "$keys")/${rest#* }" ;;
    esac
  done < "$keys"

  while read -r command rest; do
    case "$command" in
      ""|"#"*|file|expect-exit|expect-output|expect-file) ;;
      wait) wait_case "$case" "$rest" $((deadline - SECONDS)) or-end ;;
      send) read -ra keyNames <<< "$rest"; press "$case" "${keyNames[@]}" ;;
      type) type_text "$case" "$rest" ;;
      enter) [ -z "$rest" ] || type_text "$case" "$rest"; press "$case" Enter ;;
      answer) answer_until_dropped "${rest%% *}" "${rest#* }" ;;
      rest) keep_rest "$rest" ;;
      *) case_fail "$case" "unknown key script line: $command $rest" ;;
    esac
  done < "$keys"

  # A program that ends by itself (the credit line takes 3.5 s) is given the time: an Enter
  # that arrives just after it gave the terminal back would be echoed by the shell's
  # terminal and move the cursor of the screen it left.
  local grace=$((SECONDS + 10))
  while still_running && [ $SECONDS -lt $grace ]; do sleep 0.2; done
  while still_running; do
    press "$case" Enter
    sleep 0.5
  done
  wait_rc "$case" 10
  [ -z "$rests" ] || keep_rest end
  check_key_script_run
  echo "whole run with $(basename "$keys"): exit $(cat "$dir/rc"), terminal settings as before"
}

# The helpers of play_key_script, on its case and its deadline.
still_running() { ! program_ended "$case" && [ $SECONDS -lt $deadline ]; }
keep_rest() {
  local before now restDeadline=$((SECONDS + 60))
  before=$(state_of "$case")
  while sleep 1; now=$(state_of "$case"); [ "$now" != "$before" ]; do
    [ $SECONDS -lt $restDeadline ] || case_fail "$case" "the screen never came to rest at '$1'"
    before=$now
  done
  [ -z "$rests" ] || printf '%s\n' "$now" > "$rests/$1"
}
answer_until_dropped() {  # SECONDS TEXT
  until case_shows "$case" "NO CARRIER" || ! still_running; do
    type_text "$case" "$2"
    press "$case" Enter
    sleep "$1"
  done
}

check_key_script_run() {
  local rc name work="$dir/work"
  rc=$(cat "$dir/rc")
  [ "$rc" = "$expectExit" ] || case_fail "$case" "exit code $rc, expected $expectExit (stderr: $(cat "$dir/stderr"))"
  check_settings_kept "$case"
  [ ! -s "$dir/stderr" ] || case_fail "$case" "standard error: $(cat "$dir/stderr")"
  if [ -z "$expectOutput" ]; then
    [ ! -s "$dir/stdout" ] || case_fail "$case" "standard output not empty: $(head -c 200 "$dir/stdout" | od -c | head)"
  else
    grep -qF -- "$expectOutput" "$dir/stdout" || case_fail "$case" "standard output lacks '$expectOutput': $(cat "$dir/stdout")"
    [ "$(grep -c . "$dir/stdout")" = 1 ] || case_fail "$case" "standard output holds more than the error line"
    if grep -q $'\e' "$dir/stdout"; then case_fail "$case" "screen output on standard output"; fi
  fi
  for name in "${!expectedFiles[@]}"; do
    [ -e "$work/$name" ] || case_fail "$case" "no file $name"
    cmp "$work/$name" "${expectedFiles[$name]}" >&2 ||
      case_fail "$case" "$name differs from ${expectedFiles[$name]}: $(od -c "$work/$name" | head -40)"
  done
  for name in "${madeFiles[@]}"; do
    [ -n "${expectedFiles[$name]:-}" ] || [ "$(cat "$work/$name")" = "already here" ] || case_fail "$case" "$name was changed"
  done
  check_work_dir "$case" "${madeFiles[@]}" "${!expectedFiles[@]}"
}
