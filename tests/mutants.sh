#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A mutation pass over the fast kernels' range tests and rounding points:
# each mutant below is applied to a copy of the sources, the kernel test
# (golden_O3native's Kernels.*, every kernel against the checked
# transcription) is built and run, and it must fail. Prints one line per
# mutant: "killed", "SURVIVES" or "does not build". Exits 1 when a mutant
# that is not marked equivalent survives. One build per mutant, some 20 s
# each: run by hand (not by ctest), after a change to the kernels.
# Usage: tests/mutants.sh [JOBS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

mkdir "$work/src"
(cd "$root" && git ls-files -z -co --exclude-standard | xargs -0 cp --parents -t "$work/src")
cmake -S "$work/src" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXORBIA_TESTS=ON \
  -DVEXORBIA_GUI=OFF -DVEXORBIA_BENCH=OFF > /dev/null
build() { cmake --build "$work/build" -j "$jobs" --target golden_O3native > /dev/null 2>&1; }
kernel_test() { "$work/build/tests/golden_O3native" --gtest_filter='Kernels.*' > /dev/null 2>&1; }
if ! build || ! kernel_test; then
  echo "the kernel test fails without any mutant" >&2
  exit 2
fi

status=0
# mutant FILE PERL-SUBSTITUTION WHAT [equivalent]: the substitution (perl
# -0, so that it may span lines) must change the file.
mutant() {
  local file=$1 subst=$2 what=$3 kind=${4:-}
  cp "$work/src/$file" "$work/original"
  perl -0pi -e "$subst" "$work/src/$file"
  if cmp -s "$work/original" "$work/src/$file"; then
    echo "NOT APPLIED: $what ($file)"
    status=1
    return
  fi
  local outcome
  if ! build; then
    outcome="does not build"
  elif kernel_test; then
    outcome="SURVIVES"
    [ "$kind" = equivalent ] && outcome="survives (equivalent)" || status=1
  else
    outcome="killed"
  fi
  cp "$work/original" "$work/src/$file"
  echo "$outcome: $what"
}

# Range tests. A mutant marked equivalent gives the same bits: it only
# sends more steps the careful way, or tests what another test already
# catches (a pull is never non-finite in z alone: k is common to the three
# components and no finite k makes a term overflow).
mutant sim/x87/projection_passes.cpp 's/const double limit = x87::pixel_limit;/const double limit = 0x1p64;/' \
  "the pixel pass's limit 2^62 made 2^64"
mutant sim/x87/layout.h 's/c\.pixel_limit = pixel_limit;/c.pixel_limit = 0x1p64;/' \
  "the two-body step's and the pass's pixel limit 2^62 made 2^64"
mutant sim/x87/pieces.h 's/"setbe %%dl\\n\\t"/"setb %%dl\\n\\t"/' \
  "a pixel value of exactly 2^62 taken as good" equivalent
mutant sim/x87/pieces.h 's/"setae %%dl\\n\\t"/"seta %%dl\\n\\t"/' \
  "a square of speed at the light limit taken as below it"
mutant sim/x87/layout.h 's/while \(!\(fp::sqrt\(t\) > light_speed\)\)/while (!(fp::sqrt(t) >= light_speed))/' \
  "the light limit one double lower (a step at light speed exactly goes the careful way)" equivalent
mutant sim/x87/pieces.h 's/(#define VX_K\(.*?)sete %%dl/$1seta %%dl/s' \
  "the two-body step's test of a non-finite r3 left out"
mutant sim/x87/pieces.h 's/(#define VX_K\(.*?)"jnz 1f/$1"jmp 1f/s' \
  "the two-body step's k not set to 0 where r3 is 0 (the pull comes out non-finite: the careful way)" equivalent
mutant sim/x87/pieces.h 's/(#define VX_ACC\(.*?)"jz 2f/$1"nop #/s' \
  "the two-body step's pull: the test of a zero d left out"
mutant sim/x87/pieces.h 's/(#define VX_ACC\(.*?"jz 2f.*?)"jz 2f/$1"nop #/s' \
  "the two-body step's pull: the test of a zero k left out"
mutant sim/x87/pieces.h 's/movabsq \$0x8000000000000000/movabsq \$0x8000000000000001/' \
  "the two-body step's test of a -0 pull left out"
mutant sim/x87/pieces.h 's/"jz 4f\\n\\t"/"nop\\n\\t"/' \
  "r2's dz dz added where dz is 0 (an exact +0)" equivalent
mutant sim/x87/pieces.h 's/(#define VX_DIVIDE\(.*?)sete %%dl/$1seta %%dl/s' \
  "the two-body step's test of a non-finite depth left out"
mutant sim/x87/pair_terms.cpp 's/return highest < exponent_mask;/return highest <= exponent_mask;/' \
  "the pass takes an infinite r3 as finite"
mutant sim/x87/pair_terms.cpp 's/"cmovbq %%rax, %\[high\]/"cmovaq %%rax, %[high]/' \
  "the pass keeps the lowest r3 bits instead of the highest"
mutant sim/x87/pair_terms.h 's/return x87::finite\(t\.r3\);/return t.r3 != HUGE_VAL;/' \
  "the staged pair term takes a NaN r3 as finite (k and the pull are NaN too)" equivalent
mutant sim/x87/pair_terms.h 's/t\.k = \(bits << 1\) == 0 \? 0\.0 : q;/t.k = q;/' \
  "the staged pair term's k not set to 0 where r3 is 0 (every pull non-finite: the careful way)" equivalent
mutant sim/x87/step_one_core.cpp 's/bad \|= !finite\(ax\) \|\| !finite\(ay\) \|\| !finite\(az\);/bad |= !finite(ax) || !finite(ay);/' \
  "the small step's test of a non-finite z pull left out" equivalent
mutant sim/x87/step_one_core.cpp 's/!cur_ok \|\| !finite\(ax\) \|\| !finite\(ay\) \|\| !finite\(az\)/!cur_ok || !finite(ax) || !finite(ay)/' \
  "the one-core pass's test of a non-finite z pull left out" equivalent
mutant sim/x87/step_wavefront.cpp 's/!ok \|\| !finite\(ax\) \|\| !finite\(ay\) \|\| !finite\(az\)/!ok || !finite(ax) || !finite(ay)/' \
  "the wavefront's test of a non-finite z pull left out" equivalent
mutant sim/x87/projection_passes.cpp 's/ok &= x87::finite\(k\.z2\[i\]\);/ok \&= true;/' \
  "the pixel pass's test of a non-finite depth left out"
mutant sim/x87/pair_step.cpp 's/return dt \/ 2 \* 2 == dt && can_truncate\(\);/return can_truncate();/' \
  "the two-body step taken where dt / 2 is not exact"
mutant sim/x87/layout.h 's/return \(std::bit_cast<std::uint64_t>\(v\) & exponent_mask\) != exponent_mask;/return v == v;/' \
  "the fast ways' finiteness test takes infinities as finite"

# Rounding points: a rounding added or taken away.
mutant sim/x87/pair_terms.h 's/t\.r3 = static_cast<double>\(root\(t\.r2\) \* t\.r2\);/t.r3 = static_cast<double>(static_cast<double>(root(t.r2)) * t.r2);/' \
  "the staged r3 with the root rounded to double"
mutant sim/x87/pair_terms.h 's/t\.r2 = static_cast<double>\(\(dx2 \+ dy2\) \+ dz2\);/t.r2 = static_cast<double>(static_cast<double>(dx2 + dy2) + dz2);/' \
  "the staged r2 with dx dx + dy dy rounded to double"
mutant sim/x87/pair_terms.h 's/ax = static_cast<double>\(static_cast<ext>\(t\.k\) \* t\.dx \+ ax\);/ax = t.k * t.dx + ax;/' \
  "the summed pull's k dx rounded to double"
mutant sim/physics.h 's/return static_cast<ext>\(neg_gravity\) \* mass;/return static_cast<double>(neg_gravity * mass);/' \
  "-G m rounded to double"
mutant sim/x87/pieces.h 's/("fsqrt\\n\\t"\s*\\\n)/$1    "fstpl " VX_W(r3) "(" B ")\\n\\t" "fldl " VX_W(r3) "(" B ")\\n\\t" \\\n/' \
  "the two-body step's root of r2 rounded to double"
mutant sim/x87/pair_terms.cpp 's/("fsqrt\\n\\t"\s*\\\n)/$1    "fstpl " P "+" VX_T(r3) "(%[o])\\n\\t" "fldl " P "+" VX_T(r3) "(%[o])\\n\\t" \\\n/' \
  "the pass's root of r2 rounded to double"
mutant sim/x87/pieces.h 's/("fmull " VX_C\(half_dt\) "\(%\[c\]\)\\n\\t"\s*\\\n)/$1    "fstpl " VX_W(s2) "(" B ")\\n\\t" "fldl " VX_W(s2) "(" B ")\\n\\t" \\\n/' \
  "the two-body step's a (dt / 2) rounded to double"
mutant sim/x87/pieces.h 's/(#define VX_TURN_2\(.*?"fmull " VX_W\(B2\) "\(" B "\)\\n\\t"\s*\\\n)/$1    "fstpl " VX_W(s2) "(" B ")\\n\\t" "fldl " VX_W(s2) "(" B ")\\n\\t" \\\n/s' \
  "the two-body step's turn: s b rounded to double"
mutant sim/x87/pieces.h 's/(#define VX_DIVIDE\(.*?"fmull " VX_C\(xs\) "\(%\[c\]\)\\n\\t"\s*\\\n)/$1    "fstpl " VX_W(wx) "(" B ")\\n\\t" "fldl " VX_W(wx) "(" B ")\\n\\t" \\\n/s' \
  "the two-body step's xs x2 rounded to double"
mutant sim/x87/projection_passes.cpp 's/"fstpl \(%\[f\]\)\\n\\t" \/\/ first\n\s*"fldl \(%\[f\]\)\\n\\t"/"fstl (%[f])\\n\\t" \/\/ first, kept unrounded/' \
  "the pixel pass's turn: its first coordinate used unrounded"
mutant sim/x87/projection_passes.cpp 's/("fldl %c\[x2\]\(%\[k\],%\[i\],8\)\\n\\t"\n\s*"fmull %\[xs\]\\n\\t")/$1\n        "fstpl %c[wx](%[k],%[i],8)\\n\\t" "fldl %c[wx](%[k],%[i],8)\\n\\t"/' \
  "the pixel pass's xs x2 rounded to double"

exit $status
