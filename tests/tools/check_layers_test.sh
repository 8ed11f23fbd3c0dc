#!/usr/bin/env bash
# The layers check against a small tree of the program's folders: as it is, it passes;
# with any one of these includes added, it fails and names the file and what it reaches.
#   check_layers_test.sh COMPILER CHECK_LAYERS
set -uo pipefail
compiler=$1 check=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The tree: what the platforms share, each platform's own folder, two layers above.
MakeTree() {
  rm -rf "$work/tree"
  mkdir -p "$work/tree"/{platform/linux,platform/browser,console,appfile,call,run,generated}
  cd "$work/tree"
  echo '#pragma once' >platform/clock.h
  printf '#include "platform/clock.h"\n' >platform/clock.cpp
  echo '#pragma once' >platform/linux/tty.h
  printf '#include "tty.h"\n#include "platform/clock.h"\n' >platform/linux/tty.cpp
  echo '#pragma once' >platform/browser/keys.h
  printf '#pragma once\n#include "platform/clock.h"\n' >console/console.h
  echo '#pragma once' >appfile/appfile.h
  printf '#include "appfile/appfile.h"\n' >appfile/appfile.cpp
  echo '#pragma once' >call/call.h
  printf '#include "console/console.h"\n#include "appfile/appfile.h"\n' >run/run.cpp
}

Check() {
  "$check" "$compiler" "$work/tree" "$work/tree/generated" platform console appfile call run 2>&1
}

failed=0
MakeTree
if ! output=$(Check); then
  echo "FAIL: the tree as it is: $output"
  failed=1
fi

# file | the lines added at its top | what the check must say
cases=(
  'platform/clock.cpp|#include "linux/tty.h"|platform/clock.cpp:1 includes platform/linux/tty.h, of one platform, from what the platforms share'
  'platform/clock.cpp|  #  include "platform/linux/tty.h"|platform/clock.cpp:1 includes platform/linux/tty.h, of one platform, from what the platforms share'
  'platform/clock.h|#define TTY "platform/linux/tty.h"\n#include TTY|platform/clock.h includes platform/linux/tty.h, of one platform, from what the platforms share'
  'run/run.cpp|#include "platform/linux/tty.h"|run/run.cpp:1 includes platform/linux/tty.h, of one platform, from run/, which may use only what the platforms share'
  'console/console.h|#include "../platform/browser/keys.h"|console/console.h:1 includes platform/browser/keys.h, of one platform, from console/'
  'platform/linux/tty.cpp|#include "../browser/keys.h"|platform/linux/tty.cpp:1 includes platform/browser/keys.h, of another platform than linux'
  'platform/clock.cpp|#include "console/console.h"|platform/clock.cpp:1 includes console/console.h, which is not below platform/'
  'appfile/appfile.cpp|#include "call/call.h"|appfile/appfile.cpp:1 includes call/call.h, which is not below appfile/'
)
for entry in "${cases[@]}"; do
  IFS='|' read -r file lines expected <<<"$entry"
  MakeTree
  { printf '%b\n' "$lines"; cat "$file"; } >"$work/file" && mv "$work/file" "$file"
  if output=$(Check); then
    echo "FAIL: $file with '$lines' passed the check"
    failed=1
  elif [[ $output != *"$expected"* ]]; then
    echo "FAIL: $file with '$lines': the check said: $output"
    failed=1
  fi
done

[ $failed = 0 ] && echo "the layers check passes the tree and fails each of its ${#cases[@]} breaks"
exit $failed
