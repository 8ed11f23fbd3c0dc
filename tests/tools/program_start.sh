# Sourced by the tests that start a program of their own (an X server, a terminal, a
# server): how they await its start, and what they say when it does not start.

# started_by FILE PID: until FILE has something in it, for as long as the process PID
# runs and for at most a minute: a start on a busy machine is slow, a failed one ends.
started_by() {
  local tries
  for ((tries = 0; tries < 600; ++tries)); do
    [ -s "$1" ] && return 0
    kill -0 "$2" 2>/dev/null || { [ -s "$1" ]; return; }
    sleep 0.1
  done
  return 1
}

# first_error_line FILE: the line of a program's error output that says why it
# did not start: the one after Xvfb's "Fatal server error:"; else the first that the
# program names itself in ("xterm: Xt error: ...") and that tells a fault; else the
# first that says error or fatal, or is of socat's levels E or F; else the first that is
# not blank.
first_error_line() {
  awk '
    { sub(/^\(EE\) */, ""); sub(/[ \t\r]*(\(EE\))?[ \t\r]*$/, "") }
    NF == 0 { next }
    afterFatal { print; found = 1; exit }
    /^Fatal server error:?$/ { afterFatal = 1; next }
    { lower = tolower($0) }
    named == "" && /^[^ :]+: / && lower ~ /error|fatal|cannot|can.t|failed|not found|no such/ { named = $0 }
    marked == "" && (lower ~ /error|fatal/ || /\] [EF] /) { marked = $0 }
    first == "" { first = $0 }
    END {
      if (found) exit
      if (named != "") print named
      else if (marked != "") print marked
      else if (first != "") print first
      else print "(it printed nothing)"
    }' "$1" 2>/dev/null || echo "(it left no output)"
}
