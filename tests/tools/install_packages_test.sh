#!/usr/bin/env bash
# What tools/install-packages.sh says and does for a user who is not root, with stand-ins
# on the PATH for the commands it asks (id, dpkg-query, sudo, apt-get), so that nothing
# is installed: a user without sudo and one whom sudo asks a password are told the same
# (every missing package of every group at once, each once, to install them as root),
# and sudo is never let ask; a user whom sudo lets in gets each group named before it
# installs, and apt's status reports read; a failed install shows apt's own words.
# Nothing is said when nothing is missing.
#   install_packages_test.sh INSTALL_PACKAGES
set -uo pipefail
install=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL ($1): $2"; failures=$((failures + 1)); }

# The stand-ins. dpkg-query finds installed only what $work/installed names; sudo's
# answer is $work/sudo ("none": no sudo, "password": it wants one, "lets-in"); a sudo
# run that could ask a password notes it in $work/asked. apt-get reports its status on
# descriptor 3 when asked to, and fails to install a package named broken.
mkdir "$work/bin"
cat >"$work/bin/id" <<'EOF'
#!/bin/sh
echo 1000
EOF
cat >"$work/bin/dpkg-query" <<EOF
#!/bin/sh
for package; do :; done
grep -qxF "\$package" "$work/installed" && echo "install ok installed"
EOF
mkdir "$work/sudo-bin"
cat >"$work/sudo-bin/sudo" <<EOF
#!/bin/bash
case \$(cat "$work/sudo") in
  password)
    [ "\$1" = -n ] || { echo asked >>"$work/asked"; echo "[sudo] password for plain:" >&2; }
    echo "sudo: a password is required" >&2
    exit 1 ;;
  lets-in)
    [ "\$1" = -n ] || echo asked >>"$work/asked"
    shift
    for fd in /proc/\$\$/fd/*; do  # as sudo does, every descriptor past standard error closed
      fd=\${fd##*/}
      [ "\$fd" -le 2 ] || eval "exec \$fd>&-"
    done
    exec "\$@" ;;
esac
EOF
cat >"$work/bin/apt-get" <<'EOF'
#!/bin/bash
[ "$1" = update ] && exit 0
for argument; do
  [ "$argument" != broken ] || { echo "E: Unable to locate package broken"; exit 100; }
done
if [[ " $* " == *" APT::Status-Fd=3 "* ]]; then
  { echo "dlstatus:1:0.0000:Retrieving file 1 of 2" && echo "pmstatus:tmux:40.0000:Unpacking tmux (amd64)"; } >&3 ||
    { echo "E: the status descriptor 3 is not open"; exit 100; }
fi
echo "Setting up tmux ..."
EOF
chmod +x "$work/bin"/* "$work/sudo-bin/sudo"

# Run SUDO INSTALLED ARGUMENTS...: the script's output and status, with the stand-ins.
Run() {
  echo "$1" >"$work/sudo"
  printf '%s\n' $2 >"$work/installed"
  rm -f "$work/asked"
  shift 2
  local path=$work/bin:$work/sudo-bin:/usr/bin:/bin
  if [ "$(cat "$work/sudo")" = none ]; then  # the commands it needs, but no sudo
    path=$work/bin:$work/nosudo
    mkdir -p "$work/nosudo"
    for tool in bash env grep cat mktemp rm; do ln -sf "$(command -v "$tool")" "$work/nosudo/$tool"; done
  fi
  output=$(PATH=$path "$install" "$@" 2>&1)
  status=$?
}

told="These Debian packages are missing: tmux screen
Install them as root (apt-get install tmux screen), then run this again."

# case, sudo, installed, expected status, expected output (told: the lines above)
cases=(
  "no sudo|none||1|told"
  "sudo wants a password|password||1|told"
  "nothing missing|password|tmux screen|0|"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name sudo installed expectedStatus expected <<<"$entry"
  [ "$expected" != told ] || expected=$told
  Run "$sudo" "$installed" --for "the multiplexers" tmux --for "the screens" screen tmux
  [ "$status" = "$expectedStatus" ] || fail "$name" "exit $status, not $expectedStatus: $output"
  [ "$output" = "$expected" ] || fail "$name" "it said: $output"
  [ ! -e "$work/asked" ] || fail "$name" "sudo was run so that it could ask a password"
done

Run lets-in "screen" --for "the multiplexers" tmux --for "the screens" screen --for "the editors" ed
[ "$status" = 0 ] || fail "sudo lets in" "exit $status: $output"
said=$(grep -v '^   \.\.\. ' <<<"$output" | sed 's/installed in [0-9]* s$/installed in N s/')
[ "$said" = "   updating the package lists as root through sudo
   installing for the multiplexers as root through sudo: tmux
   installed in N s
   installing for the editors as root through sudo: ed
   installed in N s" ] || fail "sudo lets in" "it said: $output"
! grep -q "Setting up" <<<"$output" || fail "sudo lets in" "apt's chatter shown: $output"
[ ! -e "$work/asked" ] || fail "sudo lets in" "sudo was run so that it could ask a password"

Run lets-in "" broken
[ "$status" = 1 ] || fail "a failed install" "exit $status: $output"
grep -qxF "E: Unable to locate package broken" <<<"$output" || fail "a failed install" "apt's words not shown: $output"
grep -qxF "could not install: broken" <<<"$output" || fail "a failed install" "no closing line: $output"

[ $failures -eq 0 ] || exit 1
echo "all cases passed"
