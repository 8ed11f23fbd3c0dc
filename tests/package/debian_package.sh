#!/usr/bin/env bash
# The Debian package as cpack makes it from this build, unpacked into a scratch root:
# its control fields, exactly the program and its manual page in place, the program
# runnable from there, and no test seam in the program.
#   debian_package.sh CPACK BUILD_DIR VERSION PROGRAM
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../tools/missing_tools.sh"
cpack=$1 build=$2 version=$3 program=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
deb=$work/out/zefapp_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$work/out")"

Field() { dpkg-deb --field "$deb" "$1"; }
[ "$(Field Package)" = zefapp ] || fail "Package: $(Field Package)"
[ "$(Field Version)" = "$version" ] || fail "Version: $(Field Version)"
[ "$(Field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture: $(Field Architecture)"
[ "$(Field Section)" = games ] || fail "Section: $(Field Section)"
depends=$(Field Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
for library in libc6 libstdc++6; do
  grep -qxF "$library" <<<"$depends" || fail "Depends lacks $library: $(Field Depends)"
done

# Exactly the program and its manual page, owned by root, with the usual modes.
dpkg-deb --contents "$deb" | awk '$6 !~ /\/$/ { print $1, $2, $6 }' >"$work/files"
expected="-rwxr-xr-x root/root ./usr/bin/zefapp
-rw-r--r-- root/root ./usr/share/man/man6/zefapp.6.gz"
[ "$(cat "$work/files")" = "$expected" ] || fail "the package holds: $(cat "$work/files")"

dpkg-deb --extract "$deb" "$work/root"
cmp -s <(gzip -dc "$work/root/usr/share/man/man6/zefapp.6.gz") "$build/doc/zefapp.6" ||
  fail "the packaged manual page is not this build's"
# Without a terminal the installed program changes nothing and says what it needs.
status=0
(cd "$work" && setsid -w "$work/root/usr/bin/zefapp" </dev/null >"$work/stdout" 2>"$work/stderr") ||
  status=$?
[ "$status" = 69 ] || fail "the installed program ended with $status without a terminal, not 69"
grep -q '^zefapp needs a terminal' "$work/stderr" || fail "standard error: $(cat "$work/stderr")"
[ ! -s "$work/stdout" ] || fail "standard output: $(cat "$work/stdout")"

# The tests' file fault seam is compiled into their own library, never the program.
symbols=$(nm -C "$program" | grep -i 'FileFaults' || true)
[ -z "$symbols" ] || fail "the program holds the tests' file fault seam: $symbols"
echo "debian package: $(basename "$deb") holds the program and its manual page, which work from a scratch root"
