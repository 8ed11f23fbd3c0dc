#!/usr/bin/env bash
# The program's folders depend one way, bottom-up: every #include "folder/..." in a
# folder's sources names the folder itself or one in a lower layer. Layers, lowest
# first; folders in one layer may not include each other.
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
for folder in "${!rank[@]}"; do
  for file in "$folder"/*; do
    [ -f "$file" ] || continue
    while IFS=: read -r line target; do
      [ "$target" = "$folder" ] && continue
      [ -n "${rank[$target]:-}" ] || continue  # the generated settings, the tests, ...
      if [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
        echo "$file:$line includes $target/, which is not below $folder/"
        failed=1
      fi
    done < <(grep -noE '^#include "[a-z_]+/' "$file" | sed -E 's|^([0-9]+):#include "([a-z_]+)/|\1:\2|')
  done
done
[ $failed = 0 ] && echo "every include points down: ${layers[*]}"
exit $failed
