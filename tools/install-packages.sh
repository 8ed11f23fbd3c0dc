#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet. Runs apt-get update
# once, only when something is missing. As root, or through sudo for a user who has it;
# a user who has neither is told what is missing and how to get it.
#
# No step ever waits for an answer, however long: debconf asks nothing (its frontend is
# passed through sudo, whose env_reset would drop it from the environment), dpkg keeps
# a configuration file changed by hand, and apt-get reads nothing from the terminal.
set -euo pipefail
missing=()
for package in "$@"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
    missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
  echo "   installing: ${missing[*]}" >&2
elif command -v sudo >/dev/null; then
  as_root=(sudo)
  echo "   installing as root through sudo: ${missing[*]}" >&2
else
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}), or install sudo and let this" \
    "user use it, then run this again." >&2
  exit 1
fi

quiet=(DEBIAN_FRONTEND=noninteractive DEBCONF_NONINTERACTIVE_SEEN=true)
keep_config=(-o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
# apt's own chatter is shown only when it fails.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! { "${as_root[@]}" "${quiet[@]}" apt-get update -qq &&
       "${as_root[@]}" "${quiet[@]}" apt-get install -y -qq "${keep_config[@]}" "${missing[@]}"; } \
     < /dev/null > "$log" 2>&1; then
  cat "$log" >&2
  echo "could not install: ${missing[*]}" >&2
  exit 1
fi
