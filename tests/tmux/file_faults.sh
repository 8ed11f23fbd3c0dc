#!/usr/bin/env bash
# Every way the application file can fail, each in a Distro run of its own (every answer
# empty, typed ahead), all runs at once. Each directory holds an earlier DISTRO.APP; the
# run must end with its exit code and its run-time error line alone on standard
# output, the terminal given back, the line never dropped, and the directory exactly as
# before: the earlier file byte for byte, no stray or unfinished file.
#
#   file_faults.sh PROGRAM SHIM
#
#   read-only          the earlier file has no write bit                         5
#   unwritable-dir     the program runs as nobody in a directory it cannot write 5
#   disk-full          every write to the new file fails with ENOSPC (SHIM)      101
#   file-size-limit    the file size limit (RLIMIT_FSIZE) is 100 bytes          101
#   device-error       every write to the new file fails with EIO (SHIM)         162
#   too-many-files     so few descriptors allowed that the new file's open fails 4
#
# SHIM is preloaded into the program for the disk faults only; the program has no way
# of its own to fake them.
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
shim=$(realpath "$2")
earlier=$'earlier application\r\n'

# Past the descriptors a run holds before the file (standard streams, the terminal, the
# wake pipe) there is room for the directory alone.
descriptors=7
preloaded="export LD_PRELOAD=$shim ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
declare -A commandOf=(
  [read-only]='exec "$program"'
  [unwritable-dir]='exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$program"'
  [disk-full]="$preloaded FAULT_SHIM_ERRNO=ENOSPC; exec \"\$program\""
  [file-size-limit]='exec prlimit --fsize=100 "$program"'
  [device-error]="$preloaded FAULT_SHIM_ERRNO=EIO; exec \"\$program\""
  [too-many-files]="ulimit -n $descriptors; exec \"\$program\""
)
declare -A errorOf=([read-only]=5 [unwritable-dir]=5 [disk-full]=101 [file-size-limit]=101
                    [device-error]=162 [too-many-files]=4)
cases=(read-only unwritable-dir disk-full file-size-limit device-error too-many-files)
# Permissions bind root only as another user.
[ "$(id -u)" = 0 ] || commandOf[unwritable-dir]='exec "$program"'

place_earlier_file() {
  local work="$scratch/$1/work"
  mkdir -p "$work"
  printf '%s' "$earlier" > "$work/DISTRO.APP"
  case "$1" in
    read-only) chmod 0444 "$work/DISTRO.APP" ;;
    unwritable-dir)  # nobody may write the file, but not the directory
      chmod 0666 "$work/DISTRO.APP"
      chmod 0755 "$scratch" "$scratch/$1"
      chmod 0555 "$work" ;;
  esac
}

check_failed_run() {
  local case=$1 dir="$scratch/$1" line
  wait_rc "$case" 600
  [ "$(cat "$dir/rc")" = "${errorOf[$case]}" ] ||
    case_fail "$case" "exit code $(cat "$dir/rc"), expected ${errorOf[$case]} (stderr: $(cat "$dir/stderr"))"
  line=$(printf 'Runtime error %03d at [0-9A-F]{4}:[0-9A-F]{4}\\.\r' "${errorOf[$case]}")
  grep -qxE "$line" "$dir/stdout" && [ "$(wc -l < "$dir/stdout")" = 1 ] ||
    case_fail "$case" "standard output is not the error line: $(od -c "$dir/stdout" | head -5)"
  [ ! -s "$dir/stderr" ] || case_fail "$case" "standard error: $(cat "$dir/stderr")"
  check_terminal_given_back "$case"
  check_work_dir "$case" DISTRO.APP
  cmp -s "$dir/work/DISTRO.APP" <(printf '%s' "$earlier") || case_fail "$case" "the earlier DISTRO.APP was changed"
  case_shows "$case" "thanx again for applying" || case_fail "$case" "the closing texts were not typed"
  ! case_shows "$case" "NO CARRIER" || case_fail "$case" "the line was dropped after the failure"
}

for case in "${cases[@]}"; do
  place_earlier_file "$case"
  start_case "$case" "${commandOf[$case]}"
done
for case in "${cases[@]}"; do
  wait_case "$case" 'C:\' 60
  press "$case" "${distro_keys[@]}" "${empty_distro_answers[@]}"
done
for case in "${cases[@]}"; do check_failed_run "$case"; done
echo "file faults: ${cases[*]} each ended with its error, the earlier file as it was, nothing else left"
