#!/usr/bin/env bash
# cmake --install of this build into a scratch prefix: exactly the program in bin/ and
# its manual page in the games section, by the GNU directory names.
#   install_tree.sh CMAKE BUILD_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/missing_tools.sh"
cmake=$1 build=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || fail "cmake --install: $(cat "$prefix.log")"
rm -f "$prefix.log"
files=$(cd "$prefix" && find . -type f -printf '%m %p\n' | sort)
expected="644 ./share/man/man6/zefapp.6.gz
755 ./bin/zefapp"
[ "$files" = "$expected" ] || fail "installed: $files"
man -w -M "$prefix/share/man" 6 zefapp >/dev/null 2>&1 || fail "man does not find zefapp(6) under $prefix/share/man"
echo "install: bin/zefapp and share/man/man6/zefapp.6.gz, and no other file"
