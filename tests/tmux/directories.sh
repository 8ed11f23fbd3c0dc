#!/usr/bin/env bash
# The application file in directories as users have them. Each case is a Distro run of
# its own (every answer empty, typed ahead) as the user nobody, with the real system
# calls and permissions; all runs at once.
#
#   directories.sh PROGRAM
#
#   case           the program's directory                          the run
#   fifo           nobody's, holding a FIFO of the file's name      5 at the create; the FIFO stays
#   drop-box       root's, mode 0333: nobody may write, not list    DISTRO.APP created
#   others-file    nobody's, holding root's DISTRO.APP, group       DISTRO.APP replaced, mode 0464
#                  nogroup, mode 0464 (nobody writes it as group)
#   sticky-others  root's, mode 1777 (like /tmp), holding root's    5 at the create, like fifo; the
#                  DISTRO.APP, mode 0666                            earlier file as it was
#   sticky-own     the same, holding nobody's DISTRO.APP, 0640      DISTRO.APP replaced, mode 0640
#   long-path      nobody's, named last~dir, at the end of a path   the start screen's prompt is
#                  of over 5000 bytes, beside other directories     C:\LAST~DIR>; DISTRO.APP created
#
# A run that succeeds ends with exit code 0, nothing on standard output, and leaves
# DISTRO.APP byte for byte what the answers make, owned by nobody and alone beside what
# was there before. A run that fails ends with exit code 5 and its error line alone on
# standard output, before the line is dropped, and leaves the directory exactly as it
# was. Every run gives the terminal back; none writes to standard error, none hangs.
source "$(dirname "${BASH_SOURCE[0]}")/harness.sh"
program=$(realpath "$1")
expected=$(realpath "$(dirname "${BASH_SOURCE[0]}")/../runs/expected/distro_empty.app")
earlier=$'earlier application\r\n'
# Permissions bind only an unprivileged user, and only root can make the other users'
# files these cases need.
[ "$(id -u)" = 0 ] || { echo "skipped: the directory cases need root to set them up"; exit 77; }

cases=(fifo drop-box others-file sticky-others sticky-own long-path)
declare -A exitOf=([fifo]=5 [drop-box]=0 [others-file]=0 [sticky-others]=5 [sticky-own]=0
                   [long-path]=0)
declare -A modeOf=([others-file]=464 [sticky-own]=640)  # the replaced file keeps its bits
asNobody='exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$program"'

# The long path: 25 directories of 201-byte names, then last~dir beside other
# directories and a file.
long=$(printf 'x%.0s' {1..200})
long_path_steps() { for i in $(seq 25); do echo "$long$i"; done; echo "last~dir"; }

# in_dir CASE COMMAND...: COMMAND in the program's directory of the case. The long path
# is entered one directory at a time: no system call takes it whole.
in_dir() {
  local case=$1
  shift
  (
    cd "$scratch/$case/work"
    if [ "$case" = long-path ]; then
      while read -r step; do cd "$step"; done < <(long_path_steps)
    fi
    "$@"
  )
}

make_long_path() {
  local step
  while read -r step; do
    if [ "$step" = "last~dir" ]; then
      # Created in the middle, so that neither the first entry nor the last one listed
      # is likely to be it, in whatever order the file system lists them.
      mkdir aaa bbb ccc ddd "$step" www xxx yyy zzz~dir
      touch last~file
      chown nobody:nogroup "$step"
    else
      mkdir "$step"
    fi
    cd "$step"
  done < <(long_path_steps)
}

place_directory() {
  local work="$scratch/$1/work"
  mkdir -p "$work"
  chmod 0755 "$scratch" "$scratch/$1"
  case "$1" in
    fifo) chown nobody:nogroup "$work"; mkfifo -m 0666 "$work/DISTRO.APP" ;;
    drop-box) chmod 0333 "$work" ;;
    others-file)
      chown nobody:nogroup "$work"
      printf '%s' "$earlier" > "$work/DISTRO.APP"
      chown root:nogroup "$work/DISTRO.APP"
      chmod 0464 "$work/DISTRO.APP" ;;
    sticky-others)
      chmod 1777 "$work"
      printf '%s' "$earlier" > "$work/DISTRO.APP"
      chmod 0666 "$work/DISTRO.APP" ;;
    sticky-own)
      chmod 1777 "$work"
      printf '%s' "$earlier" > "$work/DISTRO.APP"
      chown nobody:nogroup "$work/DISTRO.APP"
      chmod 0640 "$work/DISTRO.APP" ;;
    long-path) (cd "$work" && make_long_path) ;;
  esac
}

# What the directory holds, each entry with its type, mode, owner and bytes.
describe_directory() {
  local name
  for name in $(ls -A | sort); do
    printf '%s %s ' "$name" "$(stat -c '%F %a %U:%G' -- "$name")"
    if [ -f "$name" ]; then md5sum < "$name"; else echo; fi
  done
}

declare -A before=()
start_run() {
  local enter=""
  [ "$1" != long-path ] || enter='while read -r step; do cd "$step"; done < ../steps; '
  long_path_steps > "$scratch/$1/steps"
  before[$1]=$(in_dir "$1" describe_directory)
  start_case "$1" "$enter$asNobody"
}

# The start screen's first row, taken as soon as it shows: the prompt of the directory.
note_prompt() { screen_of "$1" | head -n 1 > "$scratch/$1/prompt"; }
check_long_path_prompt() {
  local prompt
  prompt=$(cat "$scratch/long-path/prompt")
  [[ "$prompt" == 'C:\LAST~DIR>'* ]] ||
    case_fail long-path "the prompt at start is '$prompt', expected the directory's name: C:\\LAST~DIR>"
}

# The runs that succeed go on to the line drop, where Enter ends them.
finish_runs() {
  local pending=("${cases[@]}") waiting case deadline=$((SECONDS + 600))
  while [ ${#pending[@]} -gt 0 ]; do
    waiting=()
    for case in "${pending[@]}"; do
      program_ended "$case" && continue
      waiting+=("$case")
      ! case_shows "$case" "NO CARRIER" || press "$case" Enter
    done
    pending=("${waiting[@]}")
    [ $SECONDS -lt $deadline ] || case_fail "${pending[0]}" "the program did not end"
    sleep 0.5
  done
}

check_succeeded() {
  local case=$1 dir="$scratch/$1" left
  [ ! -s "$dir/stdout" ] || case_fail "$case" "standard output: $(cat "$dir/stdout")"
  in_dir "$case" cmp -s DISTRO.APP "$expected" || case_fail "$case" "DISTRO.APP is not what the answers make"
  [ "$(in_dir "$case" stat -c %U DISTRO.APP)" = nobody ] || case_fail "$case" "DISTRO.APP is not nobody's"
  [ -z "${modeOf[$case]:-}" ] || [ "$(in_dir "$case" stat -c %a DISTRO.APP)" = "${modeOf[$case]}" ] ||
    case_fail "$case" "DISTRO.APP has mode $(in_dir "$case" stat -c %a DISTRO.APP), expected ${modeOf[$case]}"
  left=$(in_dir "$case" describe_directory | grep -v '^DISTRO.APP ' || true)
  [ "$left" = "$(grep -v '^DISTRO.APP ' <<< "${before[$case]}" || true)" ] ||
    case_fail "$case" "beside DISTRO.APP the directory holds: $left"
}

check_failed() {
  local case=$1 dir="$scratch/$1"
  grep -qxE "Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\\."$'\r' "$dir/stdout" &&
    [ "$(wc -l < "$dir/stdout")" = 1 ] ||
    case_fail "$case" "standard output is not the error line: $(od -c "$dir/stdout" | head -5)"
  [ "$(in_dir "$case" describe_directory)" = "${before[$case]}" ] ||
    case_fail "$case" "the directory changed: $(in_dir "$case" describe_directory)"
  case_shows "$case" "thanx again for applying" || case_fail "$case" "the closing texts were not typed"
  ! case_shows "$case" "NO CARRIER" || case_fail "$case" "the line was dropped after the failure"
}

check_run() {
  local case=$1 dir="$scratch/$1"
  wait_rc "$case" 30
  [ "$(cat "$dir/rc")" = "${exitOf[$case]}" ] ||
    case_fail "$case" "exit code $(cat "$dir/rc"), expected ${exitOf[$case]} (stdout: $(cat "$dir/stdout"))"
  [ ! -s "$dir/stderr" ] || case_fail "$case" "standard error: $(cat "$dir/stderr")"
  check_terminal_given_back "$case"
  [ "$case" != long-path ] || check_long_path_prompt
  if [ "${exitOf[$case]}" = 0 ]; then check_succeeded "$case"; else check_failed "$case"; fi
}

for case in "${cases[@]}"; do
  place_directory "$case"
  start_run "$case"
done
for case in "${cases[@]}"; do
  wait_case "$case" 'C:\' 60
  note_prompt "$case"
  press "$case" "${distro_keys[@]}" "${empty_distro_answers[@]}"
done
finish_runs
# Every case is checked and reports, whatever the others did.
failed=()
for case in "${cases[@]}"; do (check_run "$case") || failed+=("$case"); done
# Another user's file in a sticky directory is refused where a FIFO is: at the create,
# before anything is written, not once the whole file is.
( [ "$(cat "$scratch/sticky-others/stdout")" = "$(cat "$scratch/fifo/stdout")" ] ||
  case_fail sticky-others "refused at $(cat "$scratch/sticky-others/stdout"), not at the create like the FIFO: $(cat "$scratch/fifo/stdout")"
) || failed+=(sticky-others)
[ ${#failed[@]} = 0 ] || fail "the cases that failed: ${failed[*]}"
echo "directories: ${cases[*]} each ended as it should"
