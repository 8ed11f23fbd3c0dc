#!/usr/bin/env bash
# Whole calls through Debian's sshd, all at once: each key script (tests/runs/) played by
# a real OpenSSH client in a tmux pane of its own, every key typed ahead once the show
# has the caller's terminal. The first script is played by three callers at the same
# moment, who give one handle abbreviation and so one file name within a second or
# two; and the drop box already holds an earlier application of that name for every
# second of the next quarter of an hour, so that every one of them finds its name taken.
# Afterwards the earlier files are as they were, and besides them the drop box holds
# exactly one application per call, byte for byte the expected file, and nothing else
# but the node locks; no process of the calls is left.
#
#   ssh_calls.sh PROGRAM KEYS...
source "$(dirname "${BASH_SOURCE[0]}")/../tmux/key_scripts.sh"
program=$(realpath "$1")
shift
source "$(dirname "${BASH_SOURCE[0]}")/calls.sh"

MakeCaller
StartSshd calls

# The earlier applications: the taken names, in the host's local time as the program
# names its files.
taken=$(sed -n 's/^expect-file //p' "$1" | cut -d' ' -f1)
now=$(date +%s)
for ((second = now; second < now + 900; ++second)); do
  earlier=${box_of[calls]}/$(env -u TZ date -d "@$second" +%Y%m%d-%H%M%S)-$taken
  echo "an earlier call" > "$earlier"
done
chown "$caller_user:" "${box_of[calls]}"/*
chmod 0640 "${box_of[calls]}"/*

# Three callers of the first script, one of each other.
callers=() scripts=()
for copy in 1 2 3; do callers+=("$(basename "$1" .keys)-$copy"); scripts+=("$1"); done
for keys in "${@:2}"; do callers+=("$(basename "$keys" .keys)"); scripts+=("$keys"); done

for i in "${!callers[@]}"; do StartCaller "${callers[$i]}" calls; done
PlayCallsAtOnce callers scripts
for earlier in "${box_of[calls]}"/*-"$taken"; do
  [[ "$(basename "$earlier")" =~ ^[0-9]{8}-[0-9]{6}-"$taken"$ ]] || continue
  [ "$(cat "$earlier")" = "an earlier call" ] || fail "$(basename "$earlier") was replaced"
  rm "$earlier"
done
CheckBoxHolds "${box_of[calls]}" $(ExpectedFilesOf "${callers[@]}")
CheckNothingLeft
StopServers
CheckServersStopped
echo "whole calls over ssh: ${#callers[@]} callers at once, each file in the drop box as expected:" $(ListBox "${box_of[calls]}")
