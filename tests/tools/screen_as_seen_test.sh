#!/usr/bin/env bash
# screen_as_seen on panes that differ in one thing each: those a person would see apart
# must come out apart, the others alike.
#
#   screen_as_seen_test.sh SCREEN_AS_SEEN
set -euo pipefail
tool=$1 esc=$'\e' failed=0

# seen CURSOR_LINE ROW...: the tool's output for a pane of these rows.
seen() { printf '%s\n' "$@" | "$tool"; }

# check alike|apart WHAT PANE_A PANE_B: each pane a cursor line and its rows, as one
# string with a newline between them.
check() {
  local want=$1 what=$2 a b
  a=$(seen "$3")
  b=$(seen "$4")
  if { [ "$want" = alike ] && [ "$a" != "$b" ]; } || { [ "$want" = apart ] && [ "$a" = "$b" ]; }; then
    echo "FAIL: $what should come out $want:"
    diff <(echo "$a") <(echo "$b") | cat -v || true
    failed=1
  fi
}

red="$esc[31m$esc[40m" green="$esc[32m$esc[40m"
check alike "a blank in another foreground" "cursor hidden
${red}ab  cd" "cursor hidden
${red}ab${green}  ${red}cd"
check alike "a no-break space for a space" "cursor hidden
${red}a b" "cursor hidden
${red}a"$'\xc2\xa0'"b"
check apart "a blank on another background" "cursor hidden
${red}ab  cd" "cursor hidden
${red}ab$esc[44m  $esc[40mcd"
check apart "a blank blinking" "cursor hidden
${red}ab  cd" "cursor hidden
${red}ab$esc[5m  $esc[25mcd"
check apart "another glyph" "cursor hidden
${red}ab  cd" "cursor hidden
${red}ab  ce"
check apart "a letter in another foreground" "cursor hidden
${red}ab  cd" "cursor hidden
${red}ab  c${green}d"
check apart "a blank in another foreground on the cursor's row" "cursor 0/0
${red}ab  cd" "cursor 0/0
${red}ab${green}  ${red}cd"
check alike "the same off the cursor's row" "cursor 0/1
${red}ab  cd" "cursor 0/1
${red}ab${green}  ${red}cd"
check apart "the cursor elsewhere" "cursor 3/0
${red}ab  cd" "cursor 4/0
${red}ab  cd"
check apart "a colour carried into the next row" "cursor hidden
${red}ab
cd" "cursor hidden
${red}ab
${green}cd"
check apart "a row one blank longer" "cursor hidden
${red}ab  " "cursor hidden
${red}ab   "
check apart "true colour" "cursor hidden
$esc[38;2;170;0;0m$esc[48;2;0;0;0mab" "cursor hidden
$esc[38;2;170;0;0m$esc[48;2;0;0;170mab"
[ $failed = 0 ] && echo "screen_as_seen: blanks by background, the cursor's row exact, glyphs, colours and the cursor kept"
exit $failed
