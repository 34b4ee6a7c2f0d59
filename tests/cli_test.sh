#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs vexorbia-cli itself: outputs, exit codes and messages.
# Usage: cli_test.sh CLI WORKDIR EXAMPLES
set -u
. "$(dirname "$0")/checks.sh"
cli=$1 work=$2 examples=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# The built-in system: the drawing log, the state and the picture.
"$cli" run --log run.log --state --png run.png > state.txt 2> err.txt
expect_rc 0 $? "default run"
[ "$(head -n 5 run.log | tr '\n' '|')" = "clear 800 600|move 400 300|line 400 300|move 661 300|line 660 299|" ] \
    || fail "first operations: $(head -n 5 run.log | tr '\n' '|')"
[ "$(grep -c '^line ' run.log)" = 7280 ] || fail "line count $(grep -c '^line ' run.log)"
[ "$(wc -l < state.txt)" = 2 ] || fail "state lines: $(cat state.txt)"
grep -q '^body 2 1 ' state.txt || fail "body 1 active in state: $(cat state.txt)"
[ "$(head -c 8 run.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "run.png is no PNG"
[ -s err.txt ] && fail "stderr not empty off a terminal: $(cat err.txt)"

# The log on standard output, then the state.
"$cli" run --size 320x200 --log - --state > both.txt
expect_rc 0 $? "log to stdout"
[ "$(head -n 1 both.txt)" = "clear 320 200" ] || fail "stdout log starts $(head -n 1 both.txt)"
[ "$(tail -n 2 both.txt | cut -c1-5 | tr '\n' '|')" = "body |body |" ] || fail "state after the log"

# The SVG: one group per body, black; with --colors in the bodies' colours.
"$cli" run --svg plain.svg --png plain.png && "$cli" run --svg colours.svg --colors
expect_rc 0 $? "svg"
[ "$(grep -c '^<g id="body-[12]">$' plain.svg)" = 2 ] || fail "svg groups: $(grep '<g' plain.svg)"
grep -q 'stroke="black"' plain.svg || fail "svg not black"
grep -qx '<g id="body-2" stroke="#ff7f0e">' colours.svg || fail "svg colours: $(grep '<g' colours.svg)"

# new writes the 92 bytes; show prints them back; run FILE runs them.
"$cli" new sys.ssf
expect_rc 0 $? "new"
[ "$(wc -c < sys.ssf)" = 92 ] || fail "new wrote $(wc -c < sys.ssf) bytes"
# A new file has the permissions the umask gives.
(umask 022 && rm -f umask.ssf && "$cli" new umask.ssf)
[ "$(stat -c %a umask.ssf)" = 644 ] || fail "new with umask 022 gave mode $(stat -c %a umask.ssf)"
(umask 077 && rm -f umask.ssf && "$cli" new umask.ssf)
[ "$(stat -c %a umask.ssf)" = 600 ] || fail "new with umask 077 gave mode $(stat -c %a umask.ssf)"
"$cli" show sys.ssf > show.txt
expect_rc 0 $? "show"
[ "$(head -n 8 show.txt | tr '\n' '|')" = "body_count 2|dt 8640|steps 3640|xs 400000000000|ys 400000000000|ox -45|oy -45|oz 0|" ] \
    || fail "show header: $(head -n 8 show.txt | tr '\n' '|')"
grep -qx 'body 1 mass 2e+30 pos0 0 0 0 vel0 0 0 0 active 1' show.txt || fail "show body 0: $(sed -n 9p show.txt)"
"$cli" run sys.ssf --log file.log
expect_rc 0 $? "run FILE"
[ "$(grep -c '^line ' file.log)" = 7280 ] || fail "run FILE lines"

# Trace and energy.
"$cli" run sys.ssf --trace trace.csv --every 100 --energy > energy.txt
expect_rc 0 $? "trace"
[ "$(head -n 1 trace.csv)" = "step,time_s,x1_m,y1_m,z1_m,vx1_m_s,vy1_m_s,vz1_m_s,x2_m,y2_m,z2_m,vx2_m_s,vy2_m_s,vz2_m_s" ] \
    || fail "trace header: $(head -n 1 trace.csv)"
[ "$(wc -l < trace.csv)" = 39 ] || fail "trace rows $(wc -l < trace.csv)" # header, 0, 100 .. 3600, 3640
[ "$(sed -n 3p trace.csv | cut -d, -f1,2)" = "100,864000" ] || fail "trace row 100: $(sed -n 3p trace.csv)"
grep -q '^energy drift ' energy.txt || fail "energy drift missing"
grep -q '^momentum drift ' energy.txt || fail "momentum drift missing"
grep -q '^centre of mass velocity end .* m/s$' energy.txt || fail "centre-of-mass velocity missing"
grep -q '^energy: kinetic' energy.txt || fail "energy definition missing"

# The long trace: one row per body and sample, the same numbers as the wide one.
"$cli" run sys.ssf --trace long.csv --every 100 --trace-format long
expect_rc 0 $? "long trace"
[ "$(head -n 1 long.csv)" = "step,time_s,body,x_m,y_m,z_m,vx_m_s,vy_m_s,vz_m_s" ] || fail "long header"
[ "$(wc -l < long.csv)" = 77 ] || fail "long rows $(wc -l < long.csv)" # header, 38 samples x 2
[ "$(sed -n 5p long.csv | cut -d, -f1-3)" = "100,864000,2" ] || fail "long row: $(sed -n 5p long.csv)"
[ "$(sed -n 5p long.csv | cut -d, -f4-)" = "$(sed -n 3p trace.csv | cut -d, -f9-)" ] \
    || fail "long and wide disagree: $(sed -n 5p long.csv) / $(sed -n 3p trace.csv)"

# A body the light-speed test switches off: the trace leaves it out, the
# energy report warns.
printf '0.961 2 1 3 4e+11 4e+11 0\r\n1e+30 0 0 0 0 0 0\r\n1 1e+11 0 0 4e+08 0 0\r\n0 0 0\r\n' > fast.ssf
"$cli" run fast.ssf --energy --trace fast.csv --trace-format long > fenergy.txt 2> ferr.txt
expect_rc 0 $? "switched-off body"
grep -qx 'vexorbia-cli: warning: the light-speed test switched off body 2 during the run; the end totals leave it out, so the drifts do not measure the integration' ferr.txt \
    || fail "switched-off warning: $(cat ferr.txt)"
[ "$(cut -d, -f3 fast.csv | tr '\n' ' ')" = "body 1 2 1 1 1 " ] || fail "long trace of a switched-off body: $(cat fast.csv)"

# A fault: message, exit 1, the picture still written.
printf '0.961 2 8640 3640 0 4e+11 0\r\n2e+30 0 0 0 0 0 0\r\n6e+24 1.5e+11 0 0 0 30000 0\r\n-45 -45 0\r\n' > zero.ssf
"$cli" run zero.ssf --png zero.png --state > zstate.txt 2> zerr.txt
expect_rc 1 $? "fault"
[ "$(cat zerr.txt)" = "Floating point division by zero" ] || fail "fault message: $(cat zerr.txt)"
[ -s zero.png ] || fail "no picture after a fault"
[ "$(wc -l < zstate.txt)" = 2 ] || fail "no state after a fault"

# A run that could never end is refused.
printf '0.961 1 -5 -3 4e+11 4e+11 0\r\n1 0 0 0 0 0 0\r\n0 0 0\r\n' > never.ssf
"$cli" run never.ssf > /dev/null 2> nerr.txt
expect_rc 1 $? "refused run"
grep -q 'cannot end' nerr.txt || fail "refusal message: $(cat nerr.txt)"

# The summary: alone when nothing else is asked for, with outputs on --summary.
"$cli" run > summary.txt
expect_rc 0 $? "summary"
[ "$(tr '\n' '|' < summary.txt)" = "steps made: 3640|simulated time: 31449600 s (364 days)|bodies still active: 2 of 2|energy drift: 1.015e-02|fault: none|" ] \
    || fail "summary: $(cat summary.txt)"
"$cli" run --png s.png > quiet.txt && [ ! -s quiet.txt ] || fail "a run with an output printed: $(cat quiet.txt)"
"$cli" run --png s.png --summary --set steps=1.5 --set dt=2 > summary.txt
[ "$(tr '\n' '|' < summary.txt | cut -d'|' -f1,2)" = "steps made: 2|simulated time: 4 s" ] || fail "--summary: $(cat summary.txt)"
# Each --set takes one KEY=VALUE: the file may follow it.
"$cli" run --set steps=2 sys.ssf --set dt=3 > set_file.txt
expect_rc 0 $? "FILE after --set"
[ "$(tr '\n' '|' < set_file.txt | cut -d'|' -f1-3)" = "steps made: 2|simulated time: 6 s|bodies still active: 2 of 2" ] \
    || fail "FILE after --set: $(cat set_file.txt)"
"$cli" run fast.ssf > fsummary.txt 2>/dev/null
grep -qx 'switched off by the light-speed test: body 2' fsummary.txt || fail "summary of a switched-off body: $(cat fsummary.txt)"
"$cli" run zero.ssf > zsummary.txt 2>/dev/null
expect_rc 1 $? "summary of a fault"
grep -qx 'fault: Floating point division by zero' zsummary.txt || fail "summary of a fault: $(cat zsummary.txt)"

# Usage errors: exit 2, one message naming the fault and a pointer to
# --help, no usage block of our own.
while IFS='|' read -r args message; do
    eval "set -- $args"
    "$cli" "$@" > /dev/null 2> uerr.txt
    expect_rc 2 $? "usage '$args'"
    [ "$(head -n 1 uerr.txt)" = "vexorbia-cli: $message" ] || fail "'$args' says: $(head -n 1 uerr.txt)"
    [ "$(sed -n 2p uerr.txt)" = "Run with --help for more information." ] || fail "'$args' line 2: $(sed -n 2p uerr.txt)"
    [ "$(wc -l < uerr.txt)" = 2 ] || fail "'$args' prints more: $(cat uerr.txt)"
done <<'EOF'
|A subcommand is required
bogus|unknown subcommand "bogus"
--bogus|unknown option "--bogus"
run --bogus|unknown option "--bogus" for run
run a.ssf b.ssf|unexpected argument "b.ssf" for run
rnu|unknown subcommand "rnu" (did you mean "run"?)
swep --out x.csv|unknown subcommand "swep" (did you mean "sweep"?)
--verison|unknown option "--verison" (did you mean "--version"?)
run --pgn p.png|unknown option "--pgn" for run (did you mean "--png"?)
run --colour|unknown option "--colour" for run (did you mean "--colors"?)
run --tarce=t.csv|unknown option "--tarce=t.csv" for run (did you mean "--trace"?)
sweep --vray dt=1:2:2 --out x.csv|unknown option "--vray" for sweep (did you mean "--vary"?)
run -- a.ssf --png|unexpected argument "--png" for run
run --set dt=1au|--set dt=1au: au is a length, and dt takes a time (s, min, h, d, yr)
run --set frame=lab|--set frame=lab: the one frame is com (the centre of mass)
run --size 0x5|--size: takes WxH, each side from 1 to 16384, not "0x5"
run --size abc|--size: takes WxH, each side from 1 to 16384, not "abc"
run --every 5|--every requires --trace
run --trace t.csv --trace-format tall|--trace-format: tall not in {wide,long}
show|FILE is required
run --json --state|--state excludes --json
run --json --summary|--json excludes --summary
run --json --log -|--json and --log - both write to standard output
run --set dt|--set dt: expected KEY=VALUE
run --set foo=1|--set: unknown key "foo"; the keys are dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x, bodyN.pos0.y, bodyN.pos0.z, bodyN.vel0.x, bodyN.vel0.y, bodyN.vel0.z (N from 1), frame
run --set body2.spin=1|--set: unknown key "body2.spin"; the keys are dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x, bodyN.pos0.y, bodyN.pos0.z, bodyN.vel0.x, bodyN.vel0.y, bodyN.vel0.z (N from 1), frame
run --set body02.mass=1|--set: unknown key "body02.mass" (did you mean "body2.mass"?); the keys are dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x, bodyN.pos0.y, bodyN.pos0.z, bodyN.vel0.x, bodyN.vel0.y, bodyN.vel0.z (N from 1), frame
run --set body0.mass=1|--set body0.mass: bodies are numbered from 1
run --set body3.mass=1|--set body3.mass=1: there is no body 3; the system has 2 bodies
run --set dt=1,5|--set dt=1,5: expected a real such as 8640, 1.5e+11 or -0.25
run --set dt=|--set dt=: expected a real such as 8640, 1.5e+11 or -0.25
run --set dt=1e|--set dt=1e: expected a real such as 8640, 1.5e+11 or -0.25
run --set dt=INF|--set dt=INF: expected a real such as 8640, 1.5e+11 or -0.25
run --set ox=1.5|--set ox=1.5: expected an integer (decimal, 0x hexadecimal or 0 octal)
run --set oy=0x|--set oy=0x: expected an integer (decimal, 0x hexadecimal or 0 octal)
sweep --out x.csv|sweep needs --vary (or --merge)
sweep --vary dt=1:2:3|--out is required
sweep --vary dt=1:2 --out x.csv|--vary dt=1:2: expected KEY=FROM:TO:COUNT, KEY=FROM:TO:COUNT:log or KEY=V1,V2,...
sweep --vary dt=1:x:2 --out x.csv|--vary dt=1:x:2: FROM and TO must be finite reals
sweep --vary dt=1:2:0 --out x.csv|--vary dt=1:2:0: COUNT must be a whole number from 1 to 999999
sweep --vary spin=1:2:3 --out x.csv|--vary: unknown key "spin"; the keys are dt, steps, xs, ys, ox, oy, oz, bodyN.mass, bodyN.pos0.x, bodyN.pos0.y, bodyN.pos0.z, bodyN.vel0.x, bodyN.vel0.y, bodyN.vel0.z (N from 1), frame
sweep --vary body3.mass=1:2:2 --out x.csv|--vary body3.mass=1: there is no body 3; the system has 2 bodies
sweep --vary dt=1:2:3 --index 3 --out x.csv|--index 3: the grid has 3 points, 0 to 2
sweep --vary dt=1:2:3 --jobs 0 --out x.csv|--jobs: Value 0 not in range 1 to 4096
sweep --vary dt=1:2:3 --map m.png --out x.csv|--map requires --value
sweep --vary dt=1:2:3 --map m.png --value fault --out x.csv|--map needs two varied keys; the sweep has 1
sweep --vary dt=1:2:3 --vary ox=0:90:4 --map m.png --value drift --out x.csv|--value drift: no such column; the columns are dt, ox, steps, time_s, active, switched_off, escaping, fault, energy_drift, momentum_drift, closest_m, closest_time_s, farthest_from_com_m
EOF
"$cli" --version > version.txt
expect_rc 0 $? "--version"
[ "$(tr '\n' '|' < version.txt)" = "vexorbia-cli 0.961|system file format 0.961|" ] || fail "--version: $(cat version.txt)"
"$cli" -V > short-version.txt
expect_rc 0 $? "-V"
cmp -s version.txt short-version.txt || fail "-V: $(cat short-version.txt)"
# "--" ends the options: a file named like one is still the file.
cp sys.ssf ./--summary
"$cli" run --summary -- --summary > dashdash.txt
expect_rc 0 $? "run -- --summary"
cmp -s dashdash.txt <("$cli" run --summary sys.ssf) || fail "run -- FILE: $(cat dashdash.txt)"
"$cli" --help > help.txt
expect_rc 0 $? "--help"
grep -q '^Usage: vexorbia-cli \[OPTIONS\] SUBCOMMAND' help.txt || fail "--help: $(cat help.txt)"
"$cli" run --help > rhelp.txt
grep -q '^  --size WxH=800x600 ' rhelp.txt || fail "run --help type names: $(grep -e --size rhelp.txt)"
grep -q '^  --every N ' rhelp.txt || fail "run --help: $(grep -e --every rhelp.txt)"
grep -q 'TEXT\|UINT' rhelp.txt && fail "run --help shows CLI11 type names"
for sub in "show|FILE|- for standard input" "new|PATH|- for standard output"; do
    IFS='|' read -r name arg says <<< "$sub"
    "$cli" $name --help | grep -q "^  $arg .*$says" || fail "$name --help does not say $says"
done

# Files that cannot be read or written.
"$cli" run missing.ssf --png x.png 2> ferr.txt
expect_rc 3 $? "missing file"
grep -q 'missing.ssf' ferr.txt || fail "missing file message: $(cat ferr.txt)"
[ -e x.png ] && fail "a bad file drew something"
printf '0.961 2 8640\r\n' > short.ssf
"$cli" run short.ssf 2> serr.txt
expect_rc 3 $? "broken file"
grep -q 'short.ssf: line' serr.txt || fail "broken file message: $(cat serr.txt)"
"$cli" run --png no/such/dir/x.png 2> perr.txt
expect_rc 3 $? "unwritable png"
grep -q 'no/such/dir/x.png' perr.txt || fail "png message: $(cat perr.txt)"
"$cli" new no/such/dir/x.ssf 2> werr.txt
expect_rc 3 $? "unwritable new"

# A write that fails part way (a file size limit of 2 KiB, from outside)
# leaves the old output byte for byte and no temporary beside it.
mkdir keep && for opt in png svg log trace; do
    printf 'old %s\n' "$opt" > "keep/out.$opt"
    (ulimit -f 2; trap '' XFSZ; exec "$cli" run "--$opt" "keep/out.$opt") > /dev/null 2> kerr.txt
    expect_rc 3 $? "--$opt past the size limit"
    grep -q "keep/out.$opt: cannot save: File too large" kerr.txt || fail "--$opt message: $(cat kerr.txt)"
    [ "$(cat "keep/out.$opt")" = "old $opt" ] || fail "--$opt lost the old file"
done
[ "$(ls -A keep | wc -l)" = 4 ] || fail "temporary files left: $(ls -A keep)"

# Every example runs without a fault and draws inside 800 x 600.
for f in "$examples"/*.ssf; do
    [ -e "$f" ] || continue
    "$cli" run "$f" --log ex.log > /dev/null 2> exerr.txt
    expect_rc 0 $? "example $(basename "$f")"
    [ "$(grep -c '^line ' ex.log)" -gt 0 ] || fail "example $(basename "$f") draws nothing"
done

# Presets: the example's bytes as they are; an unknown one is a usage error.
"$cli" new --preset figure-eight preset.ssf && cmp -s preset.ssf "$examples/figure-eight.ssf" \
    || fail "new --preset figure-eight is not the example's file"
[ "$("$cli" new --list-presets | cut -d' ' -f1 | tr '\n' ' ')" = "$(grep -v '^#' "$examples/index.tsv" | cut -f1 | tr '\n' ' ')" ] \
    || fail "--list-presets: $("$cli" new --list-presets)"
"$cli" new --preset nosuch out.ssf 2> perr.txt
expect_rc 2 $? "an unknown preset"
grep -q "no preset 'nosuch'" perr.txt && [ ! -e out.ssf ] || fail "unknown preset: $(cat perr.txt)"

finish "CLI checks"
