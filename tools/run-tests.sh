#!/usr/bin/env bash
# Runs the tests of one preset of CMakePresets.json with ctest, and reports them for a
# reader at a terminal of 80 columns: each result on a line of its own (ctest pads every
# name to the longest), with its time when it took a second or more, and on a terminal
# the name of a passed test shortened in the middle to fit its width; the output of
# every failure, as ctest gives it; a line naming the tests still running whenever half
# a minute passes without a result; ctest's summary; and last the reason of every skip,
# which ctest keeps in its log. Exits with ctest's status.
#
# Most tests wait at the show's pace, and 16 of them together keep about one processor
# busy: a machine with few processors runs more at once than it has (four a processor,
# up to 16, unless CTEST_PARALLEL_LEVEL says otherwise; at eight a processor the tests
# that look at a screen at a moment of the show began to miss it). Those that keep a processor busy
# while they run (the unit tests, compiles, node) ask for one of ctest's resource
# "processors", of which there are as many as the machine has but one, kept for the
# tests that wait (and one on a machine of one).
#   tools/run-tests.sh PRESET BUILD_DIR [CTEST_ARGUMENTS...]
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
preset=$1
build=$2
shift 2
processors=$(nproc)
atOnce=$((processors * 4 < 16 ? processors * 4 : 16))
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$((atOnce > processors ? atOnce : processors))}
resources=$(mktemp)
trap 'rm -f "$resources"' EXIT
printf '{"version": {"major": 1, "minor": 0}, "local": [{"processors": [{"id": "all", "slots": %d}]}]}\n' \
  $((processors > 1 ? processors - 1 : 1)) > "$resources"
# The program refuses a locale whose character set is neither UTF-8 nor code page 437,
# and a fresh machine may have no locale set at all: the tests run in C.UTF-8 then (the
# tests of the refusal set their own).
if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
  unset LC_ALL LC_CTYPE
  export LANG=C.UTF-8
fi
started=$SECONDS
resultLine='^ *([0-9]+/[0-9]+) +Test +#[0-9]+: (.+) \.{3,}(   |\*\*\*)(.*[^ ]) +([0-9.]+) sec$'
startLine='^ *Start +[0-9]+: (.+)$'
# The width lines are fitted to: the terminal's, or none when the output goes elsewhere.
width=0
[ -t 1 ] && width=$(tput cols 2>/dev/null || echo "${COLUMNS:-80}")

# Fitted PREFIX NAME SUFFIX: the three on one line, the name cut in the middle to fit
# the terminal's width when there is one and it leaves room for enough of the name.
Fitted() {
  local name=$2 room keep
  room=$((width - ${#1} - ${#3}))
  if [ "$width" -gt 0 ] && [ ${#name} -gt $room ] && [ $room -ge 24 ]; then
    keep=$(((room - 3) / 2))
    name=${name:0:keep}...${name: -$((room - 3 - keep))}
  fi
  printf '%s%s%s\n' "$1" "$name" "$3"
}

Elapsed() {
  local seconds=$((SECONDS - started))
  printf '%d min %02d s' $((seconds / 60)) $((seconds % 60))
}

# The reason each skipped test gave, from ctest's log of the run: GoogleTest's message
# after "Skipped", or a script's line beginning "skipped: ".
SkipReasons() {
  awk -v names="$1" '
    BEGIN { split(names, list, "\n"); for (i in list) if (list[i] != "") wanted[list[i]] = 1 }
    /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); taking = 0; next }
    !(name in wanted) { next }
    /^<end of output>$/ { if (!(name in reason)) reason[name] = "(no reason given)"; delete wanted[name]; next }
    /: Skipped$/ { taking = 1; next }
    /^\[  SKIPPED \]/ { taking = 0; next }
    taking && NF { if (name in reason) reason[name] = reason[name] " " $0; else reason[name] = $0; next }
    /^skipped: / { reason[name] = substr($0, 10) }
    END { for (name in reason) printf "  %s: %s\n", name, reason[name] }
  ' "$build/Testing/Temporary/LastTest.log" | sort
}

# One line as wide as the terminal (80 columns elsewhere): the time so far and the tests
# still running, those that started first first, as many as fit.
StillRunning() {
  local names line="   ... $(Elapsed), ${#running[@]} running:" shown=0 name more fit=${width:-80}
  [ "$fit" -gt 0 ] || fit=80
  mapfile -t names < <(for name in "${!running[@]}"; do echo "${running[$name]} $name"; done |
    sort -n | cut -d' ' -f2-)
  for name in "${names[@]}"; do
    more=$((${#names[@]} - shown - 1))
    [ $more -eq 0 ] && more="" || more=" and $more more"
    [ $shown -eq 0 ] || [ $((${#line} + 2 + ${#name} + ${#more})) -le "$fit" ] || break
    [ $shown -eq 0 ] && line+=" $name" || line+=", $name"
    shown=$((shown + 1))
  done
  [ $shown -eq ${#names[@]} ] || line+=" and $((${#names[@]} - shown)) more"
  echo "$line"
}

Relay() {
  declare -A running=()
  local line pending="" status skipped=""
  while true; do
    if IFS= read -r -t 30 line; then
      line=$pending$line
      pending=""
    else
      status=$?
      if [ $status -gt 128 ]; then
        pending+=$line
        [ ${#running[@]} -eq 0 ] || StillRunning
        continue
      fi
      line=$pending$line
      [ -n "$line" ] || break
      pending=""
    fi
    if [[ $line =~ $startLine ]]; then
      running[${BASH_REMATCH[1]}]=$SECONDS
    elif [[ $line =~ $resultLine ]]; then
      local count=${BASH_REMATCH[1]} name=${BASH_REMATCH[2]} result=${BASH_REMATCH[4]}
      local seconds=${BASH_REMATCH[5]} took=""
      unset "running[$name]"
      [ "${seconds%%.*}" -lt 1 ] || took=" (${seconds%%.*} s)"
      case $result in
        Passed) result=passed ;;
        Skipped) result=skipped; skipped+=$name$'\n' ;;
        *) result=${result^^} ;;
      esac
      if [ "$result" = passed ]; then
        Fitted "$(printf '%9s %-8s ' "$count" "$result")" "$name" "$took"
      else
        printf '%9s %-8s %s%s\n' "$count" "$result" "$name" "$took"
      fi
    elif [[ $line != "Internal ctest changing into directory: "* ]]; then
      printf '%s\n' "$line"
    fi
  done
  if [ -n "$skipped" ]; then
    echo "Why they were skipped:"
    SkipReasons "$skipped"
  fi
}

count=$(cd "$root" && ctest --preset "$preset" -N "$@" 2>/dev/null | sed -n 's/^Total Tests: //p')
echo "-- running ${count:-the} tests; those in real terminals keep the show's pace"
(cd "$root" && ctest --preset "$preset" --resource-spec-file "$resources" "$@") 2>&1 | Relay
exit "${PIPESTATUS[0]}"
