#!/usr/bin/env bash
# Installs the named Debian packages that are not installed yet, saying nothing when
# none is missing. Runs apt-get update once, only when something is missing. As root,
# or through sudo for a user whom sudo lets in without a password; anyone else is told
# every missing package at once and how to get them.
#   tools/install-packages.sh [--for WHAT] PACKAGE... [--for WHAT PACKAGE...]...
# WHAT names the group of the packages after it ("the browsers") in a line said before
# they install; the groups install one after the other. While apt works a line every 10
# seconds says what it does, from apt's own status reports; its chatter is shown only
# when it fails.
#
# No step ever waits for an answer, however long: sudo asks no password (-n), debconf
# asks nothing (its frontend is passed through sudo, whose env_reset would drop it from
# the environment), dpkg keeps a configuration file changed by hand, and apt-get reads
# nothing from the terminal.
set -euo pipefail
# The groups' names, and each group's missing packages as one line of words.
groups=() groupMissing=() missing=()
while [ $# -gt 0 ]; do
  if [ "$1" = --for ]; then
    groups+=("$2")
    groupMissing+=("")
    shift 2
    continue
  fi
  [ ${#groups[@]} -gt 0 ] || { groups+=(""); groupMissing+=(""); }
  if [[ " ${missing[*]} " != *" $1 "* ]] &&
     ! dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$1")
    groupMissing[-1]+="${groupMissing[-1]:+ }$1"
  fi
  shift
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Said to a user who can neither be root nor use sudo without a password.
CannotInstall() {
  echo "These Debian packages are missing: ${missing[*]}" >&2
  echo "Install them as root (apt-get install ${missing[*]}), then run this again." >&2
  exit 1
}

how=""
if [ "$(id -u)" -eq 0 ]; then
  as_root=(env)
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n env)
  how=" as root through sudo"
else
  CannotInstall
fi

quiet=(DEBIAN_FRONTEND=noninteractive DEBCONF_NONINTERACTIVE_SEEN=true)
keep_config=(-o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold)
log=$(mktemp)
trap 'rm -f "$log"' EXIT
started=$SECONDS

Elapsed() {
  local seconds=$((SECONDS - started))
  if [ $seconds -lt 60 ]; then echo "$seconds s"; else echo "$((seconds / 60)) min $((seconds % 60)) s"; fi
}

# AsRoot COMMAND...: runs apt's COMMAND as root with its chatter appended to the log and
# its status reports (APT::Status-Fd=3) on standard output; sudo's own messages go to the
# log too. The descriptor is opened by the shell that runs as root, since sudo closes
# every descriptor past standard error.
AsRoot() {
  "${as_root[@]}" "${quiet[@]}" sh -c 'log=$1; shift; exec "$@" 3>&1 >>"$log" 2>&1 </dev/null' \
    sh "$log" "$@" -o APT::Status-Fd=3 2>>"$log" </dev/null
}

# Doing STATUS_LINE: what apt's status line says it does, in our words.
#   dlstatus:3:85.2600:Retrieving file 3 of 24  ->  downloading file 3 of 24 (85 %)
#   pmstatus:libfoo:23.07:Unpacking libfoo (amd64)  ->  unpacking libfoo (23 %)
Doing() {
  [[ $1 =~ ^(dlstatus|pmstatus):[^:]+(:[^:]+)?:([0-9]+)[.0-9]*:(.*)$ ]] || return 1
  local percent=${BASH_REMATCH[3]} message=${BASH_REMATCH[4]}
  if [ "${BASH_REMATCH[1]}" = dlstatus ]; then
    message="downloading ${message#Retrieving }"
  else
    message=${message% (*)}
    message=${message,}
  fi
  echo "$message ($percent %)"
}

# Reads apt's status lines and says every 10 seconds the last of them with the time so
# far, or only the time while apt reports nothing.
Progress() {
  local line doing="" said=$SECONDS
  while true; do
    if IFS= read -r -t 1 line; then
      doing=$(Doing "$line") || doing=""
    elif [ $? -le 128 ]; then
      return 0
    fi
    if [ $((SECONDS - said)) -ge 9 ]; then
      echo "   ... $(Elapsed)${doing:+: $doing}" >&2
      said=$SECONDS
    fi
  done
}

# Install WHAT PACKAGES: one group, said in a line before and after.
Install() {
  local packages
  read -r -a packages <<<"$2"
  started=$SECONDS
  echo "   installing${1:+ for $1}$how: $2" >&2
  if ! AsRoot apt-get install -y -qq "${keep_config[@]}" "${packages[@]}" | Progress; then
    cat "$log" >&2
    echo "could not install: $2" >&2
    exit 1
  fi
  echo "   installed in $(Elapsed)" >&2
}

echo "   updating the package lists$how" >&2
if ! AsRoot apt-get update -qq | Progress; then
  cat "$log" >&2
  echo "could not update apt's package lists, so could not install: ${missing[*]}" >&2
  exit 1
fi
for i in "${!groups[@]}"; do
  [ -z "${groupMissing[i]}" ] || Install "${groups[i]}" "${groupMissing[i]}"
done
