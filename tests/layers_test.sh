#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fails when a source file includes a project header from a folder that is
# not below its own (or the same), or when the core includes Qt. A layer's
# sub-folders belong to it (sim/x87 is part of sim), except those that are
# layers of their own (tests/support).
# Usage: layers_test.sh SOURCE_ROOT
set -euo pipefail
cd "$1"

# The folders each folder may include, itself among them.
declare -A allowed=(
  [sim]="sim"
  [text]="text"
  [draw]="draw sim"
  [io]="io draw sim text"
  [cli]="cli io draw sim text"
  [ui]="ui io draw sim text"
  [app]="app ui io draw sim text"
  [tests/support]="tests/support io draw sim text"
  [bench]="bench tests/support cli io draw sim text"
  [fuzz]="fuzz tests/support cli io draw sim text"
  [python]="python cli io draw sim text"
)
core="sim text draw io"

# The layer a folder belongs to: the longest layer that is it or holds it.
layer_of() {
  local best="" layer
  for layer in "${!allowed[@]}"; do
    case $1 in
      "$layer" | "$layer"/*) [ ${#layer} -gt ${#best} ] && best=$layer ;;
    esac
  done
  echo "${best:-$1}"
}

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' file; do
    [ "$(layer_of "${file%/*}")" = "$folder" ] || continue
    while IFS= read -r target; do
      dir=$(layer_of "${target%/*}")
      ok=0
      for a in ${allowed[$folder]}; do
        [ "$dir" = "$a" ] && ok=1
      done
      if [ $ok -eq 0 ] && [ -e "$target" ]; then
        echo "$file includes $target: $dir is not below $folder"
        status=1
      fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    for c in $core; do
      if [ "$folder" = "$c" ] && grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<Q' "$file"; then
        echo "$file includes Qt: the core stays free of it"
        status=1
      fi
    done
  done < <(find "$folder" -type f \( -name '*.h' -o -name '*.cpp' \) -print0)
done
[ $status -eq 0 ] && echo "every include runs down a layer"
exit $status
