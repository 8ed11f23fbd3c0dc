#!/usr/bin/env bash
# Bad themes, one a row of the table below: the program started with --theme on a
# folder made from the written built-in theme with one fault in it, and no terminal
# (standard input, output and error are not one, and it has no controlling terminal),
# so that the check must come before the terminal is touched. Each must end with exit
# code 78 and the one line of the table on standard error, and nothing else.
#   bad_themes.sh ZEFAPP
set -uo pipefail
zefapp=$(realpath "$1")
command -v setsid >/dev/null || { echo "skipped: setsid is not installed (test.sh installs util-linux)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$zefapp" --write-theme good >/dev/null </dev/null || { echo "--write-theme failed"; exit 1; }

# The line of theme.toml that starts with KEY = , by its number.
LineOf() { grep -n "^$1 = " good/theme.toml | head -1 | cut -d: -f1; }

# Each fault: a name and a command that spoils the copy in bad/.
Fault() {
  case $1 in
    missing-key) sed -i '/^status_title = /d' bad/theme.toml ;;
    unknown-key) sed -i 's/^sysop = /sysop_handle = /' bad/theme.toml ;;
    title-too-long) sed -i "s/^status_title = .*/status_title = \"$(printf 'x%.0s' {1..58})\"/" bad/theme.toml ;;
    label-too-long) sed -i 's/^coder = .*/coder = " PROGRAMMER "/' bad/theme.toml ;;
    named-text-too-long) sed -i 's/^name = .*/name = "the very long board name of forty chars"/' bad/theme.toml ;;
    no-glyph) sed -i 's/^greeting = .*/greeting = "hey there, € apper,"/' bad/theme.toml ;;
    dot-in-short-name) sed -i 's/^short_name = .*/short_name = "Z.F"/' bad/theme.toml ;;
    short-name-too-long) sed -i 's/^short_name = .*/short_name = "ZEFAPP"/' bad/theme.toml ;;
    handle-and-name-too-long) sed -i 's/^short_name = .*/short_name = "ZEFAP"/; 0,/^answer_length = 2$/s//answer_length = 3/' bad/theme.toml ;;
    answer-length) sed -i '0,/^answer_length = 30/s//answer_length = 80/' bad/theme.toml ;;
    extra-question) printf '\n[[coder.question]]\ntext = "and?"\nanswer_length = 2\nfile_label = "and"\n' >>bad/theme.toml ;;
    not-toml) sed -i 's/^goodbye = .*/goodbye = "unclosed/' bad/theme.toml ;;
    wrong-type) sed -i 's/^short_name = .*/short_name = 5/' bad/theme.toml ;;
    no-logo) rm bad/logo.ans ;;
    art-too-tall) { head -c -129 good/logo.ans; printf '\r\n\r\n!'; } >bad/logo.ans ;;
    art-too-wide) cp good/logo.ans bad/logo.ans
                  printf '\x84\x00' | dd of=bad/logo.ans bs=1 seek=$(($(stat -c %s bad/logo.ans) - 32)) conv=notrunc status=none ;;
    ice-colours) { printf '\x1b[1;44;5mA\x1b[0m\x1a'; tail -c 128 good/logo.ans | head -c 105; printf '\x01'; tail -c 22 good/logo.ans; } >bad/logo.ans ;;
  esac
}

# name | the line on standard error (THEME stands for the folder bad/)
table="
missing-key|THEME/theme.toml:$(LineOf short_name | xargs -I{} expr {} - 3):1: missing key \"status_title\" in [group]
unknown-key|THEME/theme.toml:$(LineOf sysop):1: unknown key \"sysop_handle\" in [chat]
title-too-long|THEME/theme.toml:$(LineOf status_title):16: \"status_title\" has 58 characters, more than the 57 of its place
label-too-long|THEME/theme.toml:$(LineOf coder):9: \"coder\" has 12 characters, more than the 8 of its place
named-text-too-long|THEME/theme.toml:$(LineOf upload):10: \"upload\" has up to 98 characters with its names put in, more than the 79 of its place
no-glyph|THEME/theme.toml:$(LineOf greeting):24: the character U+20AC has no glyph in code page 437
dot-in-short-name|THEME/theme.toml:$(LineOf short_name):14: \"short_name\" \"Z.F\" cannot make a DOS file name: \".\" is not allowed in one
short-name-too-long|THEME/theme.toml:$(LineOf short_name):14: \"short_name\" \"ZEFAPP\" cannot make a DOS file name: it needs 1 to 5 characters
handle-and-name-too-long|THEME/theme.toml:$(grep -n '^\[\[personal.question\]\]' good/theme.toml | sed -n 4p | cut -d: -f1):1: the handle abbreviation's answer_length 3, \"-\" and the short name \"ZEFAP\" make a file name longer than DOS's 8 characters
answer-length|THEME/theme.toml:$(LineOf answer_length):17: \"answer_length\" is 80, not from 1 to 79
extra-question|THEME/theme.toml:$(grep -n '^\[\[coder.question\]\]' good/theme.toml | head -1 | cut -d: -f1):1: [coder] has 4 questions; it asks 3
not-toml|THEME/theme.toml:$(LineOf goodbye):20: Error while parsing string: unescaped control characters other than TAB (U+0009) are explicitly prohibited
wrong-type|THEME/theme.toml:$(LineOf short_name):14: \"short_name\" must be a text in quotes
no-logo|THEME/logo.ans: No such file or directory
art-too-tall|THEME/logo.ans:17:1: the art is 18 rows tall, more than the 16 of the logo's area (rows 2-17 of the screen)
art-too-wide|THEME/logo.ans: the SAUCE record makes the art 132 columns wide, more than the 80 of the logo's area
ice-colours|THEME/logo.ans:1:1: the art asks for iCE colours (bright backgrounds), which the board's screen shows as blinking; save it without iCE colours
"
failed=0 cases=0
while IFS='|' read -r name expected; do
  [ -n "$name" ] || continue
  cases=$((cases + 1))
  rm -rf bad && cp -r good bad && Fault "$name"
  setsid "$zefapp" --theme bad </dev/null >out.txt 2>err.txt
  code=$?
  got=$(cat err.txt)
  want=${expected//THEME/bad}
  if [ "$code" != 78 ] || [ "$got" != "$want" ] || [ -s out.txt ]; then
    echo "FAILED $name: exit $code"
    echo "   wanted: $want"
    echo "   got:    $got"
    [ -s out.txt ] && echo "   and on standard output: $(cat out.txt)"
    failed=1
  else
    echo "ok $name: $got"
  fi
done <<<"$table"
echo "$cases bad themes"
exit $failed
