#!/usr/bin/env bash
# first_error_line (tests/tools/program_start.sh) on what the programs the tests start
# print when they cannot start, as they print it: the line it gives must be the one
# that says why.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/program_start.sh"
failed=0
input=$(mktemp)
trap 'rm -f "$input"' EXIT

# check WHAT EXPECTED OUTPUT: the line first_error_line takes from OUTPUT.
check() {
  printf '%s' "$3" > "$input"
  local got
  got=$(first_error_line "$input")
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1: took '$got', not '$2'"
    failed=1
  fi
}

check "Xvfb: the line after its fatal error, its (EE) marks left out" "Couldn't add screen 0" \
'open: No such file or directory
open /nonexistent/fb/Xvfb_screen0 failed, Invalid argument(EE) 
Fatal server error:
(EE) Couldn'"'"'t add screen 0(EE) 
unlink: No such file or directory
'
check "xterm as root: its own line, not Xt's warning about root" "xterm: Xt error: Can't open display: %s" \
'Warning: This program is an suid-root program or is being run by the root user.
The full text of the error or warning message cannot be safely formatted
in this environment. You may get a more descriptive message by running the
program as a non-root user or by removing the suid bit on the executable.
xterm: Xt error: Can'"'"'t open display: %s
xterm: DISPLAY is not set
'
check "sshd -t: the faulty line of its configuration" "/tmp/x/config: line 14: Bad configuration option: Frobnicate" \
'/tmp/x/config: line 14: Bad configuration option: Frobnicate
/tmp/x/config: terminating, 1 bad configuration options
'
check "sshd that cannot bind, as it logs to its error output: the first line" \
"Bind to port 2222 on 127.0.0.1 failed: Address already in use." \
'Bind to port 2222 on 127.0.0.1 failed: Address already in use.
Cannot bind any address.
'
check "socat: its error line, after a warning" \
"2026/12/25 04:42:43 socat[23808] E bind(6, {AF=2 192.0.2.1:39958}, 16): Cannot assign requested address" \
'2026/12/25 04:42:43 socat[23808] W ioctl(5, 0x5401): Inappropriate ioctl for device
2026/12/25 04:42:43 socat[23808] E bind(6, {AF=2 192.0.2.1:39958}, 16): Cannot assign requested address
'
check "tmux: its only line" "error creating /nonexistent/tmux/socket (No such file or directory)" \
'error creating /nonexistent/tmux/socket (No such file or directory)
'
check "blank lines before the line" "Cannot access /nonexistent/screens: No such file or directory" \
'

Cannot access /nonexistent/screens: No such file or directory
'
check "nothing printed" "(it printed nothing)" ''
got=$(first_error_line "$input.none")
[ "$got" = "(it left no output)" ] || { echo "FAIL: no output file at all: took '$got'"; failed=1; }
[ $failed -eq 0 ] && echo "first_error_line takes the line that says why in each case"
exit $failed
