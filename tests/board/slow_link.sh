#!/usr/bin/env bash
# A call over a slow line: a real xterm (Debian's, under Xvfb) of 80x24 with its window
# operations allowed is the caller's terminal, its OpenSSH client reaches the test's
# sshd through a relay on 127.0.0.1 that holds every chunk 75 ms each way (150 ms a
# round trip). The program asks the xterm to grow to 80x25 and must wait for it across
# the line: the xterm's terminal becomes 25 rows and the show starts (the prompt
# takeover types its command), never the message of a window too small. The caller
# then hangs up: no file, the program gone.
#
#   slow_link.sh PROGRAM RELAY
source "$(dirname "${BASH_SOURCE[0]}")/../tmux/key_scripts.sh"
program=$(realpath "$1")
relay=$(realpath "$2")
source "$(dirname "${BASH_SOURCE[0]}")/calls.sh"

MakeCaller
StartSshd slow
StartRelay line "${port_of[slow]}" 75

# A display of its own: Xvfb picks a free number and writes it on the descriptor.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3> "$scratch/display" 2> "$scratch/xvfb.log" &
pid_of[xvfb]=$!
started_by "$scratch/display" "${pid_of[xvfb]}" || fail "Xvfb did not start: $(first_error_line "$scratch/xvfb.log")"
export DISPLAY=:$(cat "$scratch/display")

# In the xterm: its terminal noted, then the client through the slow line, what it
# writes to the xterm kept on the way (the line itself is encrypted).
cat > "$scratch/inside.sh" <<EOF
cd "$scratch"
tty > xterm.tty
$(SshCommand line | sed 's| > /dev/tty$| \| tee down|')
EOF
xterm -geometry 80x24 -xrm '*allowWindowOps: true' -e bash "$scratch/inside.sh" 2> "$scratch/xterm.log" &
pid_of[xterm]=$!
started_by "$scratch/xterm.tty" "${pid_of[xterm]}" || fail "the xterm did not start: $(first_error_line "$scratch/xterm.log")"

# What reached the caller, its escape sequences left out.
shown_text() { sed 's/\x1b\[[0-9;?]*[ -\/]*[@-~]//g' "$scratch/down" 2>/dev/null; }
deadline=$((SECONDS + 60))
until shown_text | grep -qF 'cd\telix'; do
  [ $SECONDS -lt $deadline ] || fail "the show never started over the slow line; the caller got: $(shown_text | tr -c '[:print:]\n' . | head -c 600)"
  sleep 0.2
done
size=$(stty -F "$(cat "$scratch/xterm.tty")" size)
[ "$size" = "25 80" ] || fail "the xterm's terminal is $size, not 25 rows of 80"
grep -qaF $'\e[8;25;80t' "$scratch/down" || fail "the xterm was never asked to grow"
! shown_text | grep -qiF 'window larger' || fail "the caller was shown the message of a window too small"

# The caller closes the window: the program ends and leaves nothing.
pid=$(ProgramsUnder slow)
[ "$(grep -c . <<< "$pid")" = 1 ] || fail "no program runs for the caller"
StopServer xterm
WaitEnded 10 "$pid"
CheckOnlyLocks "${box_of[slow]}"
StopServers
CheckServersStopped
CheckNothingLeft
echo "slow line (75 ms each way): the xterm grew to 80x25 and the show started"
