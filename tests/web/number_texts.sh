#!/bin/sh
# SPDX-License-Identifier: MIT
# The page's number texts against the native ones: number_texts.cpp built
# natively here and, by the web build, as WebAssembly ($1, run under Node);
# the two outputs must be the same bytes. $2 is the source folder.
set -e
command -v "${CXX:-c++}" > /dev/null || { echo "skipped: no native C++ compiler"; exit 77; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"${CXX:-c++}" -std=c++20 -O2 -ffp-contract=off -I"$2" "$2/tests/web/number_texts.cpp" \
  "$2/text/number_text.cpp" "$2/text/chars.cpp" -o "$dir/native"
"$dir/native" > "$dir/native.txt"
node "$1" > "$dir/page.txt"
if ! cmp "$dir/native.txt" "$dir/page.txt"; then
  diff "$dir/native.txt" "$dir/page.txt" | head -20
  exit 1
fi
echo "$(wc -l < "$dir/native.txt") lines the same"
