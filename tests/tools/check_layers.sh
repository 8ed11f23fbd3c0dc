#!/usr/bin/env bash
# The program's folders depend one way, bottom-up: every #include "folder/..." in a
# folder's sources names the folder itself or one in a lower layer. Layers, lowest
# first; folders in one layer may not include each other. Inside platform/, what the
# platforms share (platform/ itself) includes nothing of a platform's own folder
# (platform/linux/, ...), and no platform's folder includes another's.
#
#   check_layers.sh SOURCE_DIR FOLDER...   (the program's folders, as the build lists them)
set -euo pipefail
cd "$1"
shift
layers=(platform state console data "appfile call" interview run)
declare -A rank=()
for i in "${!layers[@]}"; do
  for folder in ${layers[$i]}; do rank[$folder]=$i; done
done

failed=0
for folder in "$@"; do
  [ -n "${rank[$folder]:-}" ] || { echo "$folder/ has no place among the layers"; failed=1; }
done

# Includes "FOLDER/..." of the file: line number and folder, one a line.
IncludedFolders() {
  grep -noE '^#include "[a-z_]+/' "$1" | sed -E 's|^([0-9]+):#include "([a-z_]+)/|\1:\2|'
}

for folder in "${!rank[@]}"; do
  while IFS= read -r -d '' file; do
    while IFS=: read -r line target; do
      [ "$target" = "$folder" ] && continue
      [ -n "${rank[$target]:-}" ] || continue  # the generated settings, the tests, ...
      if [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
        echo "$file:$line includes $target/, which is not below $folder/"
        failed=1
      fi
    done < <(IncludedFolders "$file")
  done < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
done

# The platform's own folder of a path under platform/ ("" for what they share).
PlatformOf() {
  local rest=${1#platform/}
  [[ $rest == */* ]] && echo "${rest%%/*}" || echo ""
}

while IFS= read -r -d '' file; do
  own=$(PlatformOf "$file")
  while IFS=: read -r line path; do
    target=$(PlatformOf "$path")
    [ -z "$target" ] || [ "$target" = "$own" ] && continue
    if [ -z "$own" ]; then
      echo "$file:$line includes $path, of one platform, from what the platforms share"
    else
      echo "$file:$line includes $path, of another platform than $own"
    fi
    failed=1
  done < <(grep -noE '^#include "platform/[^"]+"' "$file" | sed -E 's|^([0-9]+):#include "([^"]+)"|\1:\2|')
done < <(find platform -type f \( -name '*.cpp' -o -name '*.h' \) -print0)

[ $failed = 0 ] && echo "every include points down: ${layers[*]}; the platforms share only platform/"
exit $failed
