#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tree's house rules that a compiler does not check: every source file
# opens with its SPDX licence line (after a #! line or a doctype), and
# every C++ file is in the layout of .clang-format (skipped, exit 77,
# without clang-format).
# Usage: house_test.sh SOURCE_ROOT
set -euo pipefail
cd "$1"

# The files git tracks; outside a checkout (a release tarball), every file
# but build folders and installed packages.
if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  mapfile -t files < <(git ls-files)
else
  mapfile -t files < <(find . -type f -not -path './build*' -not -path '*/node_modules/*' \
                         -not -path './.git/*' | sed 's|^\./||')
fi

status=0
cxx=()
for f in "${files[@]}"; do
  [ -f "$f" ] || continue
  case "$f" in
    *.cpp|*.h|*.h.in) cxx+=("$f") ;;
    *.sh|*.py|*.pyi|*.cmake|*CMakeLists.txt|*.js|*.mjs|*.html|*.css|.ci/run) ;;
    *) continue ;;
  esac
  # Line 1, or line 2 after a #! line or an HTML doctype.
  if ! head -n 2 "$f" | grep -q 'SPDX-License-Identifier: MIT'; then
    echo "$f: does not open with its SPDX-License-Identifier line"
    status=1
  fi
done

if command -v clang-format > /dev/null; then
  for f in "${cxx[@]}"; do
    [[ $f == *.in ]] && continue
    if ! clang-format --dry-run --Werror "$f" 2> /dev/null; then
      echo "$f: not in the layout of .clang-format (clang-format -i $f)"
      status=1
    fi
  done
else
  echo "clang-format not found: the layout is not checked"
  [ $status -eq 0 ] && exit 77
fi
[ $status -eq 0 ] && echo "every source file has its licence line and the tree's layout"
exit $status
