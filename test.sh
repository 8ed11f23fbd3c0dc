#!/usr/bin/env bash
# Builds zefapp and runs every test, installing what the tests need when it is missing:
#   1. the program and its tests, built and run (ctest);
#   2. the same again with AddressSanitizer and UndefinedBehaviorSanitizer;
#   3. a short bounded run of each libFuzzer target.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cd "$here"
jobs=$(nproc)

# locales: the sources of the IBM437 locale that a terminal device test makes for itself.
tools/install-packages.sh cmake g++ make libgtest-dev tmux clang libclang-rt-14-dev console-data asciinema locales
# Node.js may come from elsewhere than Debian (with its own npm): ask for the commands.
command -v node >/dev/null || tools/install-packages.sh nodejs
command -v npm >/dev/null || tools/install-packages.sh npm
if [ -x tests/xterm/install.sh ]; then tests/xterm/install.sh; fi

echo "== build and test"
cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -DZEF_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-sanitize -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

echo "== fuzz, bounded"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DZEF_FUZZ=ON -DZEF_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs"
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$corpus/"
  echo "-- $name"
  "$fuzzer" -runs="${FUZZ_RUNS:-200000}" -max_total_time="${FUZZ_SECONDS:-30}" "$corpus" 2>&1 | tail -n 1
  rm -rf "$corpus"
done
echo "all stages passed"
