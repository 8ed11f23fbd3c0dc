# Shared by the tmux tests: a tmux server of the test's own (-L), a scratch directory,
# both removed at exit.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/missing_tools.sh"
socket="zefapp-test-$$"
scratch=$(mktemp -d)
cleanup() {
  if declare -F end_runs >/dev/null; then end_runs; fi
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
tmx() { tmux -L "$socket" -f /dev/null "$@"; }
fail() {
  echo "FAIL: $*"
  if [ -n "${pane_started:-}" ]; then tmx capture-pane -p -t test 2>/dev/null | sed 's/^/| /'; fi
  exit 1
}

# start_pane COLUMNS ROWS COMMAND: a detached session "test" of that size running
# COMMAND under bash in the scratch directory.
start_pane() {
  tmx new-session -d -s test -x "$1" -y "$2" -c "$scratch" "bash -c '$3'"
  tmx set-option -t test remain-on-exit on >/dev/null
  pane_started=1
}

# wait_for FILE SECONDS: until FILE exists.
wait_for() {
  local deadline=$((SECONDS + $2))
  until [ -e "$1" ]; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.2
  done
}

screen_shows() { tmx capture-pane -p -t test | grep -qF -- "$1"; }

# The command a pane runs: the terminal settings before and after, the program's exit
# code, its standard output and standard error each in a file.
program_in_pane() {
  echo "stty -g > before; \"$1\" > stdout 2> stderr; echo \$? > rc; stty -g > after"
}
