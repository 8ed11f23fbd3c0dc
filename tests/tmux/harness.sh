# The harness of the tmux tests, sourced first by every one of them. A test runs the
# program in cases. Each case has a tmux server of its own, with one session named after
# the case, and a directory of its own, $scratch/CASE, holding the bookkeeping (before and
# after: the terminal settings; rc, stdout, stderr, pid; shown: every byte the pane
# received), with the program's current directory in $scratch/CASE/work, empty at the
# start unless the test puts something there. The pane lives on after the program, so
# that its last screen can still be read. At exit, a program still running in a case is
# killed, every case's server with it, and the scratch directory is removed.
# The caller sets program.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/missing_tools.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../tools/program_start.sh"
scratch=$(mktemp -d)

# Every case has its directory in $scratch, made by start_case, also when a case was
# started in a subshell.
cleanup() {
  local dir
  end_runs
  for dir in "$scratch"/*/; do
    [ ! -e "$dir/run.sh" ] || tm "$(basename "$dir")" kill-server 2>/dev/null || true
  done
  chmod -R u+w "$scratch" 2>/dev/null || true  # a directory a test made unwritable
  rm -rf "$scratch"
}
trap cleanup EXIT

# tm CASE TMUX_ARGUMENTS...: a tmux command to the case's server, whose socket is in the
# case's directory (tmux leaves a socket behind when its server ends).
tm() { local case=$1; shift; tmux -S "$scratch/$case/tmux" -f /dev/null "$@"; }

fail() {
  echo "FAIL: $*"
  exit 1
}
case_fail() {
  echo "FAIL ($1): $2"
  screen_of "$1" 2>/dev/null | sed 's/^/| /' || true
  exit 1
}

# ---- Cases -------------------------------------------------------------------------------

# start_case CASE [-size COLUMNSxROWS] [-opening LINES] [-closing LINES] [COMMAND]: the
# case's pane, of 80x25 unless told, runs COMMAND (by default the program) in bash once
# the pane's output is recorded. COMMAND runs in the work directory, in a subshell whose
# standard output and error go to the case's files, and ends by exec'ing the program,
# so that the program's pid is the subshell's. OPENING runs on the terminal before the
# settings are noted, CLOSING once the exit code is noted and before the settings after.
start_case() {
  local case=$1 dir="$scratch/$1" size=80x25 opening=: closing=: command='exec "$program"'
  shift
  while [ $# -gt 0 ]; do
    case "$1" in
      -size) size=$2; shift 2 ;;
      -opening) opening=$2; shift 2 ;;
      -closing) closing=$2; shift 2 ;;
      *) command=$1; shift ;;
    esac
  done
  mkdir -p "$dir/work"
  cat > "$dir/run.sh" <<EOF
cd "$dir"
until [ -e go ]; do sleep 0.05; done
ulimit -c 0
$opening
stty -g > before
cd work
exec 2> /dev/null  # the shell's own word on a program killed by a signal stays off the screen
(echo \$BASHPID > ../pid; program="${program:-}"; $command) > ../stdout 2> ../stderr
echo \$? > ../rc
$closing
stty -g > ../after
exec sleep 3600
EOF
  # A server that cannot start leaves new-session's status 0 and only its words: the
  # pipe-pane after it then fails.
  { tm "$case" new-session -d -s "$case" -x "${size%x*}" -y "${size#*x}" "bash $dir/run.sh" &&
    tm "$case" pipe-pane -t "$case" "cat > $dir/shown"; } 2> "$dir/tmux.err" \
    || fail "tmux did not start: $(first_error_line "$dir/tmux.err")"
  touch "$dir/go"
}

case_pid() { cat "$scratch/$1/pid"; }
program_ended() { [ -e "$scratch/$1/rc" ]; }

# At the end of the test, a program still running in one of its cases (a test that failed
# half way) is killed outright, so that none outlives the test to slow down the next one.
# A process counts as the case's only while its directory is the case's.
end_runs() {
  local dir pid
  for dir in "$scratch"/*/; do
    [ -e "$dir/pid" ] || continue
    pid=$(cat "$dir/pid")
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "${dir}work" ] && kill -KILL "$pid" 2>/dev/null || true
  done
  return 0
}

# wait_for FILE SECONDS: until FILE exists.
wait_for() {
  local deadline=$((SECONDS + $2))
  until [ -e "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

# wait_rc CASE SECONDS: until the program has ended and its pane has noted the rest.
wait_rc() {
  wait_for "$scratch/$1/after" "$2" || case_fail "$1" "the program did not end"
}

# ---- Keys and screens --------------------------------------------------------------------

# press CASE KEY...: tmux key names (Enter, Down, BSpace, ...); type_text CASE TEXT: the
# text as typed keys.
press() { local case=$1; shift; tm "$case" send-keys -t "$case" "$@"; }
type_text() { tm "$1" send-keys -t "$1" -l "$2"; }

# screen_of CASE [CAPTURE_FLAGS...]: the pane's screen as text (with -e its colours, with
# -S/-E other rows or the history).
screen_of() { local case=$1; shift; tm "$case" capture-pane -p -t "$case" "$@"; }
case_shows() { screen_of "$1" | grep -qF -- "$2"; }
# The cursor, and the screen cell for cell as a person sees it (tests/tools/screen_as_seen:
# colours included, but a blank by its background alone, except on the row of a shown
# cursor). The spaces written at the ends of the rows are kept (-N: tmux would cut them
# as text, where no colour code follows them, and so by their foreground), and rows never
# written since the terminal was cleared come out empty. A hidden cursor's place means
# nothing: the terminal's cursor is moved only when shown.
cursor_of() { tm "$1" display -p -t "$1" 'cursor #{?cursor_flag,#{cursor_x}/#{cursor_y},hidden}'; }
state_of() {  # CASE
  { cursor_of "$1"; screen_of "$1" -e -N; } | as_seen
}
# as_seen: a cursor line and a pane's rows (screen_of -e -N) as a person sees them.
as_seen() {
  if [ ! -x "${ZEF_SCREEN_AS_SEEN:-}" ]; then
    echo "FAIL: ZEF_SCREEN_AS_SEEN does not name the build's screen_as_seen (ctest sets it)" >&2
    exit 1
  fi
  "$ZEF_SCREEN_AS_SEEN"
}

# wait_case CASE TEXT [SECONDS [or-end]]: until the screen shows TEXT; fails when SECONDS
# (600) pass first. With or-end, the program's end ends the wait too: what it left then
# tells the rest.
wait_case() {
  local deadline=$((SECONDS + ${3:-600}))
  until case_shows "$1" "$2" || { [ -n "${4:-}" ] && program_ended "$1"; }; do
    [ $SECONDS -lt $deadline ] || case_fail "$1" "the screen never showed '$2'"
    sleep 0.1
  done
}

# cursor_below CASE TEXT ROWS: the visible cursor stands at the start of the row ROWS
# below the last one showing TEXT.
cursor_below() {
  local row
  row=$(screen_of "$1" | grep -nF -- "$2" | tail -n 1 | cut -d: -f1)
  [ -n "$row" ] && [ "$(cursor_of "$1")" = "cursor 0/$((row - 1 + $3))" ]
}

# ---- The show ----------------------------------------------------------------------------

# The moments of the show where the tests step in, each one that lasts a while.
dial_line="atdt5550142"
first_question="what's your *real* name?"
transfer_title="Zmodem CRC-32 download"
# The 5-second pause after dialling: the cursor back at the start of the dial line.
at_dial_pause() { cursor_below "$1" "$dial_line" 0; }
# The line editor waiting for the first answer.
at_first_question() { cursor_below "$1" "$first_question" 1; }
# The transfer window drawn whole, down to its bottom right corner.
at_transfer_window() { screen_of "$1" | grep -F -- "$transfer_title" > /dev/null && case_shows "$1" "╛"; }

# The keys that reach the transfer window soonest: Enter for the splash, Distro from the
# menu, and every one of its 17 answers empty.
distro_keys=(Enter Down Down Down Down Enter)
empty_distro_answers=(Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter)

# CPU time used so far in clock ticks, or nothing once the process is gone.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  read -ra fields <<< "$stat"
  [ "${fields[0]}" = Z ] && return 0  # ended, waiting to be reaped
  echo $((fields[11] + fields[12]))
}

# ---- What a run leaves -------------------------------------------------------------------

# The pane's last word on each mode the program touches, from the bytes it received:
# the attribute reset, synchronized output off, auto-wrap on, the cursor shown in the
# terminal's default shape. FILE defaults to all the case received.
last_of() { grep -aoE -- "$1" "$2" | tail -n 1 || true; }
check_modes_given_back() {
  local case=$1 shown=${2:-$scratch/$1/shown} esc=$'\e'
  local sgr wrap sync cursor shape
  sgr=$(last_of "$esc\\[[0-9;:]*m" "$shown")
  wrap=$(last_of "$esc\\[\\?7[hl]" "$shown")
  sync=$(last_of "$esc\\[\\?2026[hl]" "$shown")
  cursor=$(last_of "$esc\\[\\?25[hl]" "$shown")
  shape=$(last_of "$esc\\[[0-9]* q" "$shown")
  [ "$sgr" = "$esc[0m" ] || [ "$sgr" = "$esc[m" ] || case_fail "$case" "attributes not reset: last SGR ${sgr#"$esc"}"
  [ "$wrap" = "$esc[?7h" ] || case_fail "$case" "auto-wrap left off"
  [ -z "$sync" ] || [ "$sync" = "$esc[?2026l" ] || case_fail "$case" "synchronized output left on"
  [ "$cursor" = "$esc[?25h" ] || case_fail "$case" "cursor left hidden"
  [ -z "$shape" ] || [ "$shape" = "$esc[0 q" ] || [ "$shape" = "$esc[ q" ] ||
    case_fail "$case" "cursor shape left as ${shape#"$esc"}"
}

check_settings_kept() {
  local dir="$scratch/$1"
  cmp -s "$dir/before" "$dir/after" || case_fail "$1" "terminal settings changed: $(cat "$dir/before") -> $(cat "$dir/after")"
}

# After the program's end: the terminal settings as before, every mode given back, and
# the terminal agrees (tmux's own view of the cursor and of auto-wrap).
check_terminal_given_back() {
  check_settings_kept "$1"
  check_modes_given_back "$1"
  [ "$(tm "$1" display -p -t "$1" '#{cursor_flag}#{wrap_flag}')" = 11 ] ||
    case_fail "$1" "the terminal shows no cursor or no auto-wrap"
}

# check_work_dir CASE [NAME...]: the program's directory holds exactly these files.
check_work_dir() {
  local case=$1 left expected
  shift
  left=$(ls -A "$scratch/$case/work" | sort)
  expected=$(printf '%s\n' "$@" | grep . | sort -u || true)
  [ "$left" = "$expected" ] || case_fail "$case" "the directory holds '$left', expected '$expected'"
}
