#!/usr/bin/env bash
# A whole run in a tmux pane of 80x25 or the given size, driven by a key script (the
# lines are in key_scripts.sh); the run must end with the exit code the script expects,
# and leave the terminal settings as they were and nothing on standard output but the
# run-time error line. With RESTS, a directory, each resting screen the script names is
# kept there, and the screen after the end as "end".
#
#   whole_run.sh PROGRAM KEYS [COLUMNSxROWS [RESTS]]
source "$(dirname "${BASH_SOURCE[0]}")/key_scripts.sh"
program=$(realpath "$1")
keys=$2

start_key_script run "$keys" "${3:-80x25}"
play_key_script run "$keys" "${4:-}"
