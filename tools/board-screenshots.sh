#!/usr/bin/env bash
# What a caller of the board sees, as pictures: the show in a real xterm (Debian's,
# under Xvfb, 80x25) reached through Debian's sshd on 127.0.0.1 with a UTF-8 locale,
# and the same through inetutils' telnetd with TERM=syncterm and no locale, in an xterm
# that shows code page 437 bytes as they are (8-bit, Terminus' IBM437 font), as a BBS
# terminal would. Each picture is taken once the board's menu is up. Run as root: the
# servers and the caller account are the board tests' own (tests/board/servers.sh).
#
#   tools/board-screenshots.sh PROGRAM OUT_DIR      writes OUT_DIR/board-ssh.png and
#                                                   OUT_DIR/board-telnet.png
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "$1")
out=$(realpath "$2")
"$root/tools/install-packages.sh" openssh-server openssh-client socat inetutils-telnetd telnet \
  xvfb xterm x11-utils xfonts-base xfonts-terminus-dos imagemagick iproute2

scratch=$(mktemp -d)
fail() { echo "board-screenshots: $*" >&2; exit 1; }
cleanup() { rm -rf "$scratch"; }
source "$root/tests/board/servers.sh"

MakeCaller
StartSshd shots
MakeDropBox telnet
printf '#!/bin/sh\nexec %q --drop-box %q --nodes 8 --idle 300\n' "$program" "${box_of[telnet]}" > "$scratch/board-call"
chmod 0755 "$scratch/board-call"
StartTelnetd telnetd "$scratch/board-call"

# Shoot NAME XTERM_OPTIONS... -- COMMAND: an xterm on a display of its own runs COMMAND;
# once the menu is up (the whole dial-up and the logo take about 40 s), the screen.
Shoot() {
  local name=$1 options=() display
  shift
  while [ "$1" != -- ]; do options+=("$1"); shift; done
  shift
  Xvfb -displayfd 3 -screen 0 800x500x24 -nolisten tcp 3> "$scratch/$name.display" 2>/dev/null &
  pid_of[xvfb-$name]=$!
  for _ in $(seq 100); do [ -s "$scratch/$name.display" ] && break; sleep 0.1; done
  display=:$(cat "$scratch/$name.display")
  DISPLAY=$display xterm -geometry 80x25+0+0 "${options[@]}" -e sh -c "$*" 2>/dev/null &
  pid_of[xterm-$name]=$!
  sleep 45
  DISPLAY=$display import -window root "$out/board-$name.png.tmp.png"
  convert "$out/board-$name.png.tmp.png" -trim +repage "$out/board-$name.png"
  rm -f "$out/board-$name.png.tmp.png"
  StopServer "xterm-$name"
  StopServer "xvfb-$name"
}

ssh=$(SshCommand shots | sed 's| > /dev/tty$||')
Shoot ssh -u8 -fn -misc-fixed-medium-r-normal--15-140-75-75-c-90-iso10646-1 -- "$ssh" &
first=$!
Shoot telnet +u8 -fn -xos4-terminus-medium-r-normal--16-160-72-72-c-80-ibm-cp437 -- \
  "unset LANG LC_ALL; export TERM=syncterm; exec telnet 127.0.0.1 ${port_of[telnetd]}"
wait "$first"
StopServers
echo "$out/board-ssh.png $out/board-telnet.png"
