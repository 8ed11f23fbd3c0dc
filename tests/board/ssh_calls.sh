#!/usr/bin/env bash
# Whole calls through Debian's sshd, all at once: each key script (tests/runs/) played by
# a real OpenSSH client in a tmux pane of its own, every key typed ahead once the show
# has the caller's terminal. The first script is played by three callers at the same
# moment, who give one handle abbreviation and so one file name within the same second
# or two: each keeps a file of their own. Afterwards the drop box holds exactly one
# application per call, byte for byte the expected file, and nothing else but the node
# locks; no process of the calls is left.
#
#   ssh_calls.sh PROGRAM KEYS...
source "$(dirname "${BASH_SOURCE[0]}")/../tmux/key_scripts.sh"
program=$(realpath "$1")
shift
source "$(dirname "${BASH_SOURCE[0]}")/calls.sh"

MakeCaller
StartSshd calls

# Three callers of the first script, one of each other.
callers=() scripts=()
for copy in 1 2 3; do callers+=("$(basename "$1" .keys)-$copy"); scripts+=("$1"); done
for keys in "${@:2}"; do callers+=("$(basename "$keys" .keys)"); scripts+=("$keys"); done

for i in "${!callers[@]}"; do StartCaller "${callers[$i]}" calls; done
PlayCallsAtOnce callers scripts
CheckBoxHolds "${box_of[calls]}" $(ExpectedFilesOf "${callers[@]}")
CheckNothingLeft
StopServers
echo "whole calls over ssh: ${#callers[@]} callers at once, each file in the drop box as expected:" $(ListBox "${box_of[calls]}")
