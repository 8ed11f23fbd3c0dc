#!/usr/bin/env bash
# The board's benchmark: many callers at once through Debian's sshd on 127.0.0.1 (the
# tests' own, tests/board/servers.sh: its own configuration, host key and caller
# account, the repository's sshd_config snippet), each a whole Coder call typed ahead
# by a pseudo-terminal of 80x25 running a real OpenSSH client. Prints one table: the
# callers, the files kept in the drop box and equal to the one the test console writes
# for the same keys, each call's wall time over the sum of its designed pauses, the
# program's peak memory and processor time per caller, and sshd's processor time
# beside it. Run as root (the caller account is made for the run and removed after).
#
#   bench/board.sh [--callers N] [--keep]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bin=$root/build-bench
program=$bin/zef/zefapp
callers=100
keep=0

while [ $# -gt 0 ]; do
  case "$1" in
    --callers) callers=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    *) echo "usage: bench/board.sh [--callers N] [--keep]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" = 0 ] || { echo "bench/board.sh makes a caller account for the run: run it as root" >&2; exit 1; }

Fmt() { awk "BEGIN { printf \"$1\", $2 }"; }
Verdict() { [ "$(Fmt %d "($1) ? 1 : 0")" = 1 ] && echo yes || echo NO; }
Row() { printf '  %-46s %-30s %-14s %s\n' "$1" "$2" "$3" "$4" | sed 's/ *$//'; }
Value() { sed -n "s/^$2=//p" "$1" | head -n 1; }
# Median and maximum of a column of numbers.
Median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
Maximum() { sort -g | tail -n 1; }

"$root/tools/install-packages.sh" cmake g++ make libncurses-dev openssh-server openssh-client iproute2
cmake -S "$root/bench" -B "$bin" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bin" -j"$(nproc)" >/dev/null

# The servers' harness wants a scratch folder and a way to fail.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zefboard.XXXXXX")
fail() { echo "bench/board.sh: $*" >&2; exit 1; }
cleanup() { [ "$keep" = 1 ] && echo "kept $scratch" >&2 || rm -rf "$scratch"; }
source "$root/tests/board/servers.sh"

# The run on the test console: the keys, the sum of the pauses, the expected file.
mkdir -p "$scratch/console"
(cd "$scratch/console" && "$bin/zefbench-record" --category Coder --keys "$scratch/keys" > "$scratch/record.txt")
paused=$(Value "$scratch/record.txt" paused_ms)
expected=$scratch/console/AB-ZEF.APP
[ -s "$expected" ] || fail "the test console wrote no application file"

MakeCaller
# Each program runs under the cost meter, which notes its wall, processor time and peak
# memory.
: > "$scratch/programs.costs"
chmod 0666 "$scratch/programs.costs"
program="$bin/zefbench-rusage $scratch/programs.costs -- $bin/zef/zefapp"
StartSshd board "--nodes $callers"

# sshd's processor time: every sshd process below the listener, read from /proc twice
# a second; a process's last reading stands for it (its last half second is lost).
SampleSshd() {
  local listener=$1 ticks=$2
  while [ ! -e "$scratch/stop-sampling" ]; do
    { grep -h '^[0-9]* (sshd) ' /proc/[0-9]*/stat 2>/dev/null || true; } |
      awk -v listener="$listener" '
        { parent[$1] = $4; ticks[$1] = $14 + $15 }
        END {
          for (pid in ticks) {
            for (up = pid; up in parent && up != listener; up = parent[up]) {}
            if (up == listener) print pid, ticks[pid]
          }
        }' >> "$ticks"
    sleep 0.5
  done
}
listener=${pid_of[board]}
SampleSshd "$listener" "$scratch/sshd.ticks" &
sampler=$!

echo "$callers callers at once, each a whole Coder call of $((paused / 1000)) s" >&2
cut -d' ' -f1-3 /proc/loadavg > "$scratch/load.before"
read -r -a client <<< "$(SshCommand board | sed -e 's/^.*exec //' -e 's| > /dev/tty$||')"
pids=()
for ((i = 1; i <= callers; ++i)); do
  "$bin/zefbench-pty" --keys "$scratch/keys" --quiet-limit 60 -- "${client[@]}" -o SendEnv=LC_ALL \
    > "$scratch/caller-$i.txt" 2> "$scratch/caller-$i.err" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
touch "$scratch/stop-sampling"
wait "$sampler" || true
cut -d' ' -f1-3 /proc/loadavg > "$scratch/load.after"
StopServer board
RemoveCaller

# ---------------------------------------------------------------- the table
kept=0 equal=0
for file in $(ListBox "${box_of[board]}"); do
  [[ "$file" =~ ^[0-9]{8}-[0-9]{6}(\.[0-9]+)?-AB-ZEF\.APP$ ]] || continue
  kept=$((kept + 1))
  cmp -s "${box_of[board]}/$file" "$expected" && equal=$((equal + 1))
done
ended=$(cat "$scratch"/caller-*.txt | grep -c '^exit_code=0$' || true)
for ((i = 1; i <= callers; ++i)); do
  Fmt '%.6f\n' "$(Value "$scratch/caller-$i.txt" wall_ms) / $paused"
done > "$scratch/ratios"
# Each program's line: pid wall user system maxrss ended.
awk '{ print $5 / 1024 }' "$scratch/programs.costs" > "$scratch/memory"
awk '{ print 100 * ($3 + $4) / $2 }' "$scratch/programs.costs" > "$scratch/share"
programCpu=$(awk '{ s += $3 + $4 } END { print s }' "$scratch/programs.costs")
programs=$(grep -c . "$scratch/programs.costs")
# Clock ticks to milliseconds.
tick=$((1000 / $(getconf CLK_TCK)))
sshdCpu=$(awk -v tick="$tick" '{ if ($2 > last[$1]) last[$1] = $2 } END { for (p in last) s += last[p]; print s * tick }' "$scratch/sshd.ticks")
sshdProcesses=$(awk '{ print $1 }' "$scratch/sshd.ticks" | sort -u | grep -c .)
meanCall=$(awk '{ s += $2 } END { print s / NR }' "$scratch/programs.costs")
ratioMax=$(Maximum < "$scratch/ratios")
memMax=$(Maximum < "$scratch/memory")
shareMax=$(Maximum < "$scratch/share")
sshdShare=$(Fmt %.4f "100 * $sshdCpu / $callers / $meanCall")
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)

echo
echo "zefapp board benchmark: $callers callers at once through sshd on 127.0.0.1, Coder calls typed ahead, Release build of $commit"
echo "load average (1, 5, 15 min) before the run $(cat "$scratch/load.before"), after it $(cat "$scratch/load.after"), $(nproc) processors"
Row "measure" "value" "target" "met"
echo "Calls"
Row "callers, their calls ended with exit code 0" "$callers, $ended" "" ""
Row "files kept in the drop box" "$kept" "" ""
Row "  equal to the expected" "$equal of $callers" "$callers of $callers" "$(Verdict "$equal == $callers && $kept == $callers")"
Row "wall / designed pauses: median, max" "$(Fmt %.5f "$(Median < "$scratch/ratios")"), $(Fmt %.5f "$ratioMax")" "max <= 1.01" "$(Verdict "$ratioMax <= 1.01")"
Row "  the sum of the pauses" "$(Fmt %.3f "$paused / 1000") s" "" ""
echo "The program, per caller ($programs processes)"
Row "peak resident memory: median, max" "$(Fmt %.2f "$(Median < "$scratch/memory")"), $(Fmt %.2f "$memMax") MiB" "<= 4 MiB" "$(Verdict "$memMax <= 4")"
Row "processor time, of a core: median, max" "$(Fmt %.3f "$(Median < "$scratch/share")"), $(Fmt %.3f "$shareMax") %" "<= 0.5 %" "$(Verdict "$shareMax <= 0.5")"
echo "sshd beside it"
Row "processor time in all ($sshdProcesses processes)" "$(Fmt %.0f "$sshdCpu") ms" "" ""
Row "  per caller, of a core over the call" "$sshdShare %" "" ""
Row "  against the program's (all callers)" "$(Fmt %.2f "$sshdCpu / $programCpu") times" "" ""
