#!/usr/bin/env bash
# The log line of a call reaches the host's log through syslog: the program runs in a
# mount namespace of its own (unshare -m, as root; its /dev made private first, so that
# nothing mounted there reaches the host even where the root is no mount point of its
# own, as in a chroot) whose /dev is a fresh tmpfs with a
# stand-in for the log socket at /dev/log, so that the host's log and devices are left
# alone. With no /dev/tty there, the calls are refused as having no terminal, which a
# board logs like any other end; so is a drop box that is missing.
#
#   log.sh PROGRAM LOG_SOCKET
set -uo pipefail
program=$(realpath "$1")
receiver=$(realpath "$2")
[ "$(id -u)" = 0 ] || { echo "needs root, for a mount namespace of its own"; exit 77; }
command -v unshare > /dev/null || { echo "needs unshare (util-linux)"; exit 77; }
scratch=$(mktemp -d)
mkdir "$scratch/box"
"$receiver" "$scratch/log.sock" "$scratch/ready" > "$scratch/messages" &
receiverPid=$!
trap 'kill "$receiverPid" 2>/dev/null; wait "$receiverPid" 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -e "$scratch/ready" ] && break; sleep 0.05; done
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Call EXPECTED_LINE ENVIRONMENT... -- ARGUMENTS...: the program with this environment and
# these arguments in the namespace, with no terminal; its one message must be EXPECTED.
Call() {
  local expected=$1 environment=()
  shift
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  : > "$scratch/messages.before"
  cp "$scratch/messages" "$scratch/messages.before"
  (cd "$scratch" && env -i "${environment[@]}" setsid --wait unshare -m --propagation unchanged sh -c '
      mount --make-rprivate /dev && mount -t tmpfs -o mode=0755 none /dev && touch /dev/log && mount --bind "$0" /dev/log &&
      exec "$@"' "$scratch/log.sock" "$program" "$@" < /dev/null > stdout 2> stderr)
  # The message is received by another process: it may take a moment on a busy machine.
  for _ in $(seq 50); do cmp -s "$scratch/messages.before" "$scratch/messages" || break; sleep 0.1; done
  local got
  got=$(diff "$scratch/messages.before" "$scratch/messages" | sed -n 's/^> //p')
  # <14>: facility user, priority info; <12>: warning. Then the time, the ident and pid.
  if ! [[ "$got" =~ ^\<1[24]\>[A-Z][a-z]{2}\ [\ 0-9][0-9]\ [0-9:]{8}\ zefapp\[[0-9]+\]:\ (.*)$ ]]; then
    fail "$*: the log got '$got' (standard error: $(cat "$scratch/stderr"))"
    return
  fi
  [ "${BASH_REMATCH[1]}" = "$expected" ] || fail "$*: logged '${BASH_REMATCH[1]}', expected '$expected'"
  [ "${got:0:4}" = "$(if [[ "$expected" == *error* ]]; then echo '<12>'; else echo '<14>'; fi)" ] ||
    fail "$*: the priority of '$got'"
  echo "logged: $got"
}

Call "node - from local: refused (no terminal) after 0 s" LANG=C.UTF-8 -- --drop-box box
Call "node - from 192.0.2.7: refused (no terminal) after 0 s" "SSH_CONNECTION=192.0.2.7 50022 192.0.2.1 22" \
  -- --drop-box box --nodes 2
Call "node - from caller.example: refused (no terminal) after 0 s" REMOTE_HOST=caller.example -- --drop-box=box
Call "node - from local: error 002 after 0 s" -- --drop-box missing
grep -q '^Runtime error 002 at ' "$scratch/stdout" || fail "no run-time error line: $(cat "$scratch/stdout")"

# Without a drop box the program is no board, and logs nothing.
cp "$scratch/messages" "$scratch/messages.before"
(cd "$scratch" && setsid --wait unshare -m --propagation unchanged sh -c 'mount --make-rprivate /dev && mount -t tmpfs none /dev && touch /dev/log &&
    mount --bind "$0" /dev/log && exec "$@"' "$scratch/log.sock" "$program" < /dev/null > stdout 2> stderr)
sleep 1
cmp -s "$scratch/messages.before" "$scratch/messages" || fail "logged without a drop box: $(cat "$scratch/messages")"
[ -z "$(ls -A "$scratch/box")" ] || fail "the drop box holds: $(ls -A "$scratch/box")"

[ "$failed" = 0 ] && echo "every call logged as expected"
exit "$failed"
