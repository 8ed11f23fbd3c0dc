#!/usr/bin/env bash
# The project configures with the standard BUILD_TESTING off where GoogleTest cannot
# be found, and then has the program to build and no tests; with BUILD_TESTING on it
# says that it needs GoogleTest.
#   configure_without_tests.sh CMAKE GENERATOR CXX_COMPILER SOURCE_DIR
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../tools/missing_tools.sh"
cmake=$1 generator=$2 compiler=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

Configure() {
  "$cmake" -S "$source" -B "$work/$1" -G "$generator" -DCMAKE_CXX_COMPILER="$compiler" \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "${@:2}" >"$work/$1.log" 2>&1
}
Configure off -DBUILD_TESTING=OFF || fail "configuring with BUILD_TESTING=OFF and no GoogleTest failed: $(cat "$work/off.log")"
grep -qw zefapp <<<"$("$cmake" --build "$work/off" --target help)" || fail "no target zefapp"
[ ! -e "$work/off/tests" ] || fail "the tests were configured all the same"
[ ! -s "$work/off/CTestTestfile.cmake" ] || ! grep -q add_test "$work/off/CTestTestfile.cmake" ||
  fail "tests were added: $(cat "$work/off/CTestTestfile.cmake")"

! Configure on -DBUILD_TESTING=ON || fail "configuring with BUILD_TESTING=ON and no GoogleTest worked"
grep -q GTest "$work/on.log" || fail "the failure does not name GoogleTest: $(cat "$work/on.log")"
echo "configure: without GoogleTest, BUILD_TESTING=OFF gives the program and no tests; ON names GTest"
