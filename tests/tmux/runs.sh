# Shared by the tmux tests that run several programs at once, sourced after common.sh.
# Each run is a case: an 80x25 session of its own, named after the case, and a
# directory of its own, $scratch/CASE, holding the bookkeeping (before and after: the
# terminal settings; rc, stdout, stderr, pid; shown: every byte the pane received),
# with the program's current directory in $scratch/CASE/work, empty at the start.
# The caller sets program.

declare -A socketOf=()
tm() { local case=$1; shift; tmux -L "${socketOf[$case]:-$socket}" -f /dev/null "$@"; }

# start_case CASE [COMMAND [SOCKET]]: the session runs COMMAND (by default the program)
# in bash, once its output is recorded. COMMAND is run in a subshell that ends by
# exec'ing the program, so that the program's pid is the subshell's.
start_case() {
  local case=$1 command=${2:-'exec "$program"'} dir="$scratch/$1"
  [ -z "${3:-}" ] || socketOf[$case]=$3
  mkdir -p "$dir/work"
  cat > "$dir/run.sh" <<EOF
cd "$dir"
until [ -e go ]; do sleep 0.05; done
ulimit -c 0
stty -g > before
cd work
exec 2> /dev/null  # the shell's own word on a program killed by a signal stays off the screen
(echo \$BASHPID > ../pid; program="$program"; $command) > ../stdout 2> ../stderr
echo \$? > ../rc
stty -g > ../after
exec sleep 3600
EOF
  tm "$case" new-session -d -s "$case" -x 80 -y 25 "bash $dir/run.sh"
  tm "$case" pipe-pane -t "$case" "cat > $dir/shown"
  touch "$dir/go"
}

case_fail() {
  echo "FAIL ($1): $2"
  tm "$1" capture-pane -p -t "$1" 2>/dev/null | sed 's/^/| /'
  exit 1
}

screen_of() { tm "$1" capture-pane -p -t "$1"; }
case_shows() { screen_of "$1" | grep -qF -- "$2"; }
# The cursor, and the screen cell for cell, colours included.
# A hidden cursor's place means nothing: the terminal's cursor is moved only when shown.
cursor_of() { tm "$1" display -p -t "$1" 'cursor #{?cursor_flag,#{cursor_x}/#{cursor_y},hidden}'; }
state_of() {
  cursor_of "$1"
  tm "$1" capture-pane -p -e -t "$1"
}

# wait_case CASE TEXT [SECONDS]: until the screen shows TEXT.
wait_case() {
  local deadline=$((SECONDS + ${3:-600}))
  until case_shows "$1" "$2"; do
    [ $SECONDS -lt $deadline ] || case_fail "$1" "the screen never showed '$2'"
    sleep 0.1
  done
}

# cursor_below CASE TEXT ROWS: the visible cursor stands at the start of the row ROWS
# below the last one showing TEXT.
cursor_below() {
  local row cursor
  row=$(screen_of "$1" | grep -nF -- "$2" | tail -n 1 | cut -d: -f1)
  cursor=$(tm "$1" display -p -t "$1" '#{cursor_x},#{cursor_y},#{cursor_flag}')
  [ -n "$row" ] && [ "$cursor" = "0,$((row - 1 + $3)),1" ]
}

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

case_pid() { cat "$scratch/$1/pid"; }

# At the end of the test, a program still running in one of its cases (a test that failed
# half way) is killed outright, so that none outlives the test to slow down the next one.
# A process counts as the case's only while its directory is the case's.
end_runs() {
  local dir pid
  for dir in "$scratch"/*/; do
    [ -e "$dir/pid" ] || continue
    pid=$(cat "$dir/pid")
    [ "$(readlink "/proc/$pid/cwd" 2>/dev/null)" = "${dir}work" ] && kill -KILL "$pid" 2>/dev/null
  done
  return 0
}
program_ended() { [ -e "$scratch/$1/rc" ]; }

# wait_rc CASE SECONDS: until the program has ended and its pane has noted the rest.
wait_rc() {
  wait_for "$scratch/$1/after" "$2" || case_fail "$1" "the program did not end"
}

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

# After the program's end: the terminal settings as before, every mode given back, and
# the terminal agrees (tmux's own view of the cursor and of auto-wrap).
check_terminal_given_back() {
  local case=$1 dir="$scratch/$1"
  cmp -s "$dir/before" "$dir/after" || case_fail "$case" "terminal settings changed: $(cat "$dir/before") -> $(cat "$dir/after")"
  check_modes_given_back "$case"
  [ "$(tm "$case" display -p -t "$case" '#{cursor_flag}#{wrap_flag}')" = 11 ] ||
    case_fail "$case" "the terminal shows no cursor or no auto-wrap"
}

# check_work_dir CASE [NAME...]: the program's directory holds exactly these files.
check_work_dir() {
  local case=$1 left expected
  shift
  left=$(ls -A "$scratch/$case/work" | sort)
  expected=$(printf '%s\n' "$@" | grep . | sort || true)
  [ "$left" = "$expected" ] || case_fail "$case" "the directory holds '$left', expected '$expected'"
}

# CPU time used so far in clock ticks, or nothing once the process is gone.
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
  stat=${stat##*) }
  read -ra fields <<< "$stat"
  [ "${fields[0]}" = Z ] && return 0  # ended, waiting to be reaped
  echo $((fields[11] + fields[12]))
}

# The keys that reach the transfer window soonest: Enter for the splash, Distro from the
# menu, and every one of its 17 answers empty.
distro_keys=(Enter Down Down Down Down Enter)
empty_distro_answers=(Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter Enter)
