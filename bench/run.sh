#!/usr/bin/env bash
# The benchmark: builds the program and its tools in build-bench (Release), stages one
# whole run of the real program in a pseudo-terminal of 80x25 with every key typed
# ahead, and prints one table: the schedule against the sum of the pauses, the
# processor time, memory and time to the first frame, the bytes and writes sent to the
# terminal in 16 colours and in true colour against the least the changed cells need
# and against ncurses drawing the same screens, and the test console's speed.
#
#   bench/run.sh [--category NAME] [--speed-runs N] [--serial] [--keep]
#   bench/run.sh --table-from DIR     the table again from the files of a kept run
#
# The traced pass (strace, to count write calls) and the pass in true colour run beside
# the timed one unless --serial is given; the program sleeps nearly all the time, so
# they do not compete for a processor, and the whole takes one run's length (about
# three minutes).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$root/build-bench
program=$bin/zef/zefapp
category=Coder
speedRuns=20
serial=0
keep=0
work=""

Usage() {
  echo "usage: bench/run.sh [--category NAME] [--speed-runs N] [--serial] [--keep]" >&2
  echo "       bench/run.sh --table-from DIR" >&2
  exit 2
}

# Value FILE KEY: the value of a key=value line.
Value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
# Fmt FORMAT EXPRESSION: floating-point arithmetic, printed in FORMAT.
Fmt() { awk "BEGIN { printf \"$1\", $2 }"; }
Verdict() { [ "$(Fmt %d "($1) ? 1 : 0")" = 1 ] && echo yes || echo NO; }

# ---------------------------------------------------------------- measuring

Build() {
  "$root/tools/install-packages.sh" cmake g++ make libtomlplusplus-dev libncurses-dev strace
  cmake -S "$root/bench" -B "$bin" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$bin" -j"$(nproc)" >/dev/null
  "$bin/zefbench-pty" --self-check >/dev/null
  "$bin/zefbench-record" --self-check >/dev/null
}

# The run on the test console: its schedule, its frames, and the keys for the terminal.
Record() {
  echo "recording the $category run on the test console" >&2
  "$bin/zefbench-record" --category "$category" --directory zef --program zefapp \
    --frames "$work/frames" --keys "$work/keys" --model "$work/model" >"$work/record.txt"
  if [ "$(Value "$work/record.txt" end)" != ended ] ||
     [ "$(Value "$work/record.txt" keys_used)" != "$(Value "$work/record.txt" keys)" ]; then
    echo "the run on the test console did not end as a whole run:" >&2
    cat "$work/record.txt" >&2
    exit 1
  fi
}

# Each run stands in a fresh directory named zef, as the test console's does, so that
# the prompt takeover rubs out the same prompt in both.
TimedPass() {
  mkdir -p "$work/timed/zef"
  "$bin/zefbench-pty" --keys "$work/keys" --cwd "$work/timed/zef" --output "$work/timed.out" \
    --read-log "$work/timed.reads" -- "$program" >"$work/timed.txt"
}

# The same run on a terminal that says it has true colour, for its bytes alone.
TrueColourPass() {
  mkdir -p "$work/true/zef"
  "$bin/zefbench-pty" --true-colour --keys "$work/keys" --cwd "$work/true/zef" \
    --output "$work/true.out" -- "$program" >"$work/true.txt"
}

TracedPass() {
  mkdir -p "$work/traced/zef"
  "$bin/zefbench-pty" --keys "$work/keys" --cwd "$work/traced/zef" \
    -- strace -f -y -T -qq -s 0 -e signal=none \
    -e trace=write,writev,pwrite64,pwritev,pwritev2,fsync,fdatasync \
    -o "$work/strace.txt" "$program" >"$work/traced.txt"
}

RunInTerminal() {
  cut -d' ' -f1-3 /proc/loadavg >"$work/load.before"
  echo "running it in a pseudo-terminal (about $(( $(Value "$work/record.txt" paused_ms) / 1000 )) s)" >&2
  if [ "$serial" = 1 ]; then
    TimedPass
    TracedPass
    TrueColourPass
  else
    TimedPass &
    local timed=$!
    TrueColourPass &
    local trueColour=$!
    TracedPass
    wait "$timed"
    wait "$trueColour"
  fi
  cut -d' ' -f1-3 /proc/loadavg >"$work/load.after"
  for pass in timed traced true; do
    if [ "$(Value "$work/$pass.txt" stalled)" != 0 ] || [ "$(Value "$work/$pass.txt" exit_code)" != 0 ]; then
      echo "the $pass pass did not end well:" >&2
      cat "$work/$pass.txt" >&2
      exit 1
    fi
  done
}

# Write calls on the terminal (the controlling terminal or the pseudo-terminal itself)
# and the bytes they carried, each write's length to traced.lengths; writes anywhere
# else (the application file) apart; how long the file's flushes took, and after how
# many terminal writes the file was flushed.
CountWrites() {
  awk -v lengths="$work/traced.lengths" '
    { result = ($NF ~ /^</) ? $(NF - 1) + 0 : $NF + 0; took = ($NF ~ /^</) ? substr($NF, 2) * 1000 : 0 }
    /^([0-9]+ +)?(write|writev|pwrite64|pwritev|pwritev2)\(/ {
      call = $0; sub(/^([0-9]+ +)?[a-z0-9]+\(/, "", call)
      if (call ~ /^[0-9]+<\/dev\/(tty|pts\/[0-9]+)>/) {
        ++writes; bytes += result; if (result > largest) largest = result
        print result > lengths
      } else ++others
    }
    /^([0-9]+ +)?(fsync|fdatasync)\(/ { flushMs += took; if (!flushed) flushed = writes; ++flushes }
    END {
      printf "tty_writes=%d\ntty_write_bytes=%d\nlargest_write=%d\nother_writes=%d\n", writes, bytes, largest, others
      printf "flushes=%d\nflush_ms=%.3f\nflushed_after_writes=%d\n", flushes, flushMs, flushed
    }
  ' "$work/strace.txt" >"$work/writes.txt"
}

# Each write against its place in the schedule, and whether the real runs sent exactly
# what the renderer sends for the test console's screens, in both colour forms.
CheckSchedule() {
  "$bin/zefbench-lateness" "$work/model.writes" "$work/timed.reads" \
    "$(Value "$work/writes.txt" flushed_after_writes)" >"$work/lateness.txt"
  local same=0 sameWrites=0 sameTrue=0
  cmp -s "$work/model.out" "$work/timed.out" && same=1
  awk '{ print $2 }' "$work/model.writes" | cmp -s - "$work/traced.lengths" && sameWrites=1
  cmp -s "$work/model.true.out" "$work/true.out" && sameTrue=1
  printf 'same_bytes=%d\nsame_writes=%d\nsame_true_bytes=%d\n' "$same" "$sameWrites" "$sameTrue" \
    >>"$work/lateness.txt"
}

DrawWithCurses() {
  echo "drawing the same screens through ncurses" >&2
  "$bin/zefbench-pty" --cwd "$work" -- "$bin/zefbench-curses" "$work/frames" >"$work/curses.txt"
}

TimeTestConsole() {
  echo "timing whole runs on the test console ($speedRuns of each category)" >&2
  "$bin/zefbench-record" --speed "$speedRuns" >"$work/speed.txt"
}

# ---------------------------------------------------------------- the table

Row() { printf '  %-48s %-26s %-10s %s\n' "$1" "$2" "$3" "$4" | sed 's/ *$//'; }

BuildName() {
  local commit changes
  commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
  changes=$(git -C "$root" status --porcelain -- CMakeLists.txt run console call interview \
    appfile data platform 2>/dev/null | grep -c . || true)
  [ "$changes" -gt 0 ] && commit="$commit with $changes source files changed"
  echo "$commit"
}

ScheduleRows() {
  local wall=$1 paused=$2
  echo "Schedule"
  Row "wall time of the run" "$(Fmt %.3f "$wall / 1000") s" "" ""
  Row "sum of its pauses (virtual clock)" "$(Fmt %.3f "$paused / 1000") s" "" ""
  local met
  met=$(Verdict "$wall / $paused <= 1.005")
  [ "$(Verdict "$wall / $paused <= 1.002")" = yes ] && met="yes, within the aim of 1.002"
  Row "wall / pauses" "$(Fmt %.5f "$wall / $paused")" "<= 1.005" "$met"
  Row "  wall time beyond the pauses" "$(Fmt %.1f "$wall - $paused") ms" "" ""
  local late=$work/lateness.txt
  if [ "$(Value "$late" aligned)" = 1 ] && [ "$(Value "$late" same_bytes)" = 1 ]; then
    Row "each write late: median, 99 %, max (ms)" "$(Value "$late" late_median_ms), $(Value "$late" late_p99_ms), $(Value "$late" late_max_ms)" "" ""
    Row "  the first after a pause: the same" "$(Value "$late" after_pause_median_ms), $(Value "$late" after_pause_p99_ms), $(Value "$late" after_pause_max_ms)" "" ""
    Row "  the longest run with no pause" "$(Value "$late" burst_writes) writes in $(Value "$late" burst_ms) ms" "" ""
    Row "  the largest step from one write to the next" "$(Value "$late" largest_step_ms) ms at $(Fmt %.3f "$(Value "$late" largest_step_at_ms) / 1000") s" "" ""
    Row "  the step over the application file's write" "$(Value "$late" step_at_mark_ms) ms" "" ""
    Row "  its flushes in the traced pass" "$(Value "$work/writes.txt" flushes) fsync, $(Value "$work/writes.txt" flush_ms) ms" "" ""
    Row "  the earliest write, early by" "$(Value "$late" early_max_ms) ms" "" ""
  else
    Row "each write late" "not known: the bytes differ" "" ""
  fi
}

CostRows() {
  local wall=$1 timed=$work/timed.txt
  local cpu share rss
  cpu=$(Fmt %.3f "$(Value "$timed" user_ms) + $(Value "$timed" system_ms)")
  share=$(Fmt %.4f "100 * $cpu / $wall")
  rss=$(Value "$timed" max_rss_kib)
  echo "Cost"
  Row "processor time (user + system)" "$(Fmt %.0f "$cpu") ms = $(Fmt %.3f "$share") % of wall" "<= 1 %" "$(Verdict "$share <= 1")"
  Row "peak resident memory" "$(Fmt %.2f "$rss / 1024") MiB" "<= 4 MiB" "$(Verdict "$rss <= 4096")"
  Row "start to first byte on the terminal" "$(Fmt %.1f "$(Value "$timed" first_byte_ms)") ms" "" ""
}

OutputRows() {
  local ours oursTrue curses bound
  ours=$(Value "$work/timed.txt" bytes)
  oursTrue=$(Value "$work/true.txt" bytes)
  curses=$(Value "$work/curses.txt" bytes)
  bound=$(Value "$work/record.txt" bound_bytes)
  echo "Output ($(Value "$work/record.txt" frames) screens: the start, one per showing operation, the end)"
  Row "bytes to the terminal, 16 colours" "$ours" "" ""
  local same=no sameTrue=no
  [ "$(Value "$work/lateness.txt" same_bytes)" = 1 ] && same=yes
  [ "$(Value "$work/lateness.txt" same_writes)" = 1 ] && same="$same, in the same writes"
  [ "$(Value "$work/lateness.txt" same_true_bytes)" = 1 ] && sameTrue=yes
  Row "  equal to the test console's screens rendered" "$same" "" ""
  Row "bytes to the terminal, true colour" "$oursTrue" "" ""
  Row "  equal to the test console's screens rendered" "$sameTrue" "" ""
  Row "write calls to the terminal (traced pass)" "$(Value "$work/writes.txt" tty_writes)" "" ""
  Row "  their bytes, the largest write" "$(Value "$work/writes.txt" tty_write_bytes), $(Value "$work/writes.txt" largest_write)" "" ""
  Row "ncurses, same screens, refresh after each" "$curses" "" ""
  Row "ours / ncurses (16 colours)" "$(Fmt %.3f "$ours / $curses")" "<= 1" "$(Verdict "$ours <= $curses")"
  Row "lower bound: glyph bytes of changed cells" "$bound" "" ""
  Row "ours / bound, 16 colours" "$(Fmt %.3f "$ours / $bound")" "<= 1.00" "$(Verdict "$ours <= $bound")"
  Row "ours / bound, true colour" "$(Fmt %.3f "$oursTrue / $bound")" "<= 1.18" "$(Verdict "$oursTrue <= 1.18 * $bound")"
  Row "ncurses / bound" "$(Fmt %.3f "$curses / $bound")" "" ""
}

SpeedRows() {
  local speed=$work/speed.txt median traced
  echo "Test console: one whole run, median of $(Value "$speed" speed_runs) (with cells traced)"
  for name in Artist Writer Musician Coder Distro; do
    median=$(Value "$speed" "speed_${name}_ms")
    traced=$(Value "$speed" "speed_traced_${name}_ms")
    Row "$name" "$median ms ($traced ms)" "< 50 ms" "$(Verdict "$median < 50")"
  done
}

PrintTable() {
  local wall paused
  wall=$(Value "$work/timed.txt" wall_ms)
  paused=$(Value "$work/record.txt" paused_ms)
  echo
  echo "zefapp benchmark: $(Value "$work/record.txt" category) run, 80x25 pty, TERM=xterm-256color, Release build of $(cat "$work/build.txt")"
  echo "load average (1, 5, 15 min) before the run $(cat "$work/load.before"), after it $(cat "$work/load.after"), $(nproc) processors"
  Row "measure" "value" "target" "met"
  ScheduleRows "$wall" "$paused"
  CostRows "$wall"
  OutputRows
  SpeedRows
  if [ "$(Value "$work/writes.txt" tty_write_bytes)" != "$(Value "$work/timed.txt" bytes)" ]; then
    echo "note: the traced and the timed pass sent different bytes: the output depends on timing" >&2
  fi
}

# ---------------------------------------------------------------- command line

while [ $# -gt 0 ]; do
  case "$1" in
    --category) category=$2; shift 2 ;;
    --speed-runs) speedRuns=$2; shift 2 ;;
    --serial) serial=1; shift ;;
    --keep) keep=1; shift ;;
    --table-from) work=$2; shift 2 ;;
    *) Usage ;;
  esac
done

if [ -z "$work" ]; then
  Build
  work=$(mktemp -d "${TMPDIR:-/tmp}/zefbench.XXXXXX")
  if [ "$keep" = 1 ]; then echo "keeping $work" >&2; else trap 'rm -rf "$work"' EXIT; fi
  BuildName >"$work/build.txt"
  Record
  RunInTerminal
  CountWrites
  CheckSchedule
  DrawWithCurses
  TimeTestConsole
fi
PrintTable
