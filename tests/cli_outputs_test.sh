#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vexorbia-cli when things go wrong around a run: outputs that fail one by
# one, standard input and output, paths that clash, stop signals, hostile
# sizes. Usage: cli_outputs_test.sh CLI WORKDIR EXAMPLES
set -u
. "$(dirname "$0")/checks.sh"
cli=$1 work=$2 examples=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
# A PNG that is whole: the signature and the end chunk.
whole_png() {
    [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] &&
        [ "$(tail -c 12 "$1" | od -An -tx1 | tr -d ' \n')" = 0000000049454e44ae426082 ]
}
# Waits until process $1 blocks writing into a pipe (at most 10 s).
wait_for_pipe_write() {
    for _ in $(seq 100); do
        grep -q pipe_write "/proc/$1/wchan" 2> /dev/null && return 0
        sleep 0.1
    done
    return 1
}
system() { # dt steps [view line]: the built-in bodies with other settings
    printf '0.961 2 %s %s 4e+11 4e+11 0\r\n2e+30 0 0 0 0 0 0\r\n6e+24 1.5e+11 0 0 0 30000 0\r\n%s\r\n' \
        "$1" "$2" "${3:--45 -45 0}"
}
system 1 1e9 > long.ssf # runs until stopped

# One output that cannot be written is named; every other one is written.
"$cli" run --log /dev/full --trace a.csv --png a.png --svg a.svg --state --energy > out.txt 2> err.txt
expect_rc 3 $? "a failing log among other outputs"
[ "$(cat err.txt)" = "vexorbia-cli: /dev/full: cannot write: No space left on device" ] \
    || fail "failing log message: $(cat err.txt)"
whole_png a.png || fail "PNG not written beside a failing log"
tail -n 1 a.svg | grep -q '</svg>' || fail "SVG not written beside a failing log"
[ "$(wc -l < a.csv)" = 3642 ] || fail "trace has $(wc -l < a.csv) lines beside a failing log"
[ "$(wc -l < out.txt)" = 12 ] || fail "state and energy not printed beside a failing log"

# A write error on standard output is an error, with its reason also when
# it comes before the last flush (a report longer than a buffer).
"$cli" new sys.ssf
awk 'BEGIN { printf "0.961 200 1 1 4e+11 4e+11 0\r\n"
             for (i = 1; i <= 200; i++) printf "1e+20 %d 0 0 0 0 0\r\n", i * 1e6
             printf "0 0 0\r\n" }' > crowd.ssf
for args in "run --state" "run --energy" "show sys.ssf" "run --log -" "run --svg -" "new -" \
    "run crowd.ssf --json" "run crowd.ssf --state" "show crowd.ssf" "--help" "--version" "run --help" \
    "bench --help"; do
    $cli $args > /dev/full 2> err.txt
    expect_rc 3 $? "'$args' into a full standard output"
    grep -qx 'vexorbia-cli: standard output: cannot write: No space left on device' err.txt \
        || fail "'$args' full standard output message: $(cat err.txt)"
done

# A reader that closes the pipe early (| head) gets no message: the exit
# code alone says that not everything was written.
awk 'BEGIN { printf "0.961 3000 1 1 4e+11 4e+11 0\r\n"
             for (i = 1; i <= 3000; i++) printf "1e+20 %d 0 0 0 0 0\r\n", i * 1e6
             printf "0 0 0\r\n" }' > throng.ssf
for args in "run --log -" "show throng.ssf" "run throng.ssf --set steps=0 --state" \
    "sweep --vary dt=1:2:3000 --set steps=0 --out -"; do
    code=$( { $cli $args 2> err.txt; echo $? > rc.txt; } | head -c 1 > /dev/null; cat rc.txt)
    expect_rc 3 "$code" "'$args' into a closed pipe"
    [ -s err.txt ] && fail "'$args' message for a closed pipe: $(cat err.txt)"
done

# "-" is standard input for FILE and standard output for one output.
"$cli" new - > piped.ssf
expect_rc 0 $? "new -"
cmp -s piped.ssf sys.ssf || fail "new - differs from new FILE"
"$cli" show - < sys.ssf > show_in.txt
expect_rc 0 $? "show -"
"$cli" show sys.ssf | cmp -s - show_in.txt || fail "show - differs from show FILE"
"$cli" run - --log file.log < sys.ssf
expect_rc 0 $? "run -"
"$cli" run sys.ssf --log - > stdout.log
cmp -s file.log stdout.log || fail "run - or --log - differs from files"
"$cli" run sys.ssf --png - > stdout.png
"$cli" run sys.ssf --png file.png
cmp -s stdout.png file.png || fail "--png - differs from --png FILE"
"$cli" run sys.ssf --svg - > stdout.svg && "$cli" run sys.ssf --svg file.svg
cmp -s stdout.svg file.svg || fail "--svg - differs from --svg FILE"
"$cli" run sys.ssf --trace - --every 100 > stdout.csv && "$cli" run sys.ssf --trace file.csv --every 100
cmp -s stdout.csv file.csv || fail "--trace - differs from --trace FILE"
"$cli" run sys.ssf --trace - --log - > /dev/null 2> err.txt
expect_rc 2 $? "two outputs to standard output"
grep -q 'only one output can go to standard output, not both --log and --trace' err.txt \
    || fail "two standard outputs message: $(cat err.txt)"
# Standard output carries one output: a picture or a trace there leaves no
# room for a report, nor for another view's picture; refused before the run.
while IFS='|' read -r args message; do
    "$cli" run sys.ssf $args > shared.out 2> err.txt
    expect_rc 2 $? "'$args'"
    [ "$(head -n 1 err.txt)" = "vexorbia-cli: $message" ] || fail "'$args' says: $(cat err.txt)"
    [ -s shared.out ] && fail "'$args' wrote to standard output"
done <<'EOF'
--png - --state|--png - and --state both write to standard output
--svg - --summary|--svg - and --summary both write to standard output
--trace - --energy|--trace - and --energy both write to standard output
--png - --json|--json and --png - both write to standard output
--view 0,0,0 --view 30,0,0 --png -|--png - would write one output per view to standard output
--view 0,0,0 --view 30,0,0 --svg - --log l-%d.log|--svg - would write one output per view to standard output
--view 0,0,0 --view 30,0,0 --trace -|--trace - would write one output per view to standard output
EOF
"$cli" run sys.ssf --view -45,-45,0 --png - | cmp -s - stdout.png || fail "one view's --png - differs"
printf 'garbage' | "$cli" show - 2> err.txt
expect_rc 3 $? "show - of garbage"
grep -q '^vexorbia-cli: standard input: line 1: expected a real for the version' err.txt \
    || fail "standard input message: $(cat err.txt)"
# Pipes and devices are written in place, not replaced.
mkfifo fifo.log
cat fifo.log > from_fifo.log &
"$cli" run sys.ssf --log fifo.log --png /dev/null
expect_rc 0 $? "a FIFO and /dev/null as outputs"
wait
cmp -s from_fifo.log file.log || fail "log through a FIFO differs"
[ -p fifo.log ] && [ -c /dev/null ] || fail "a FIFO or /dev/null was replaced"

# An output that names the input, or another output, is refused before
# the run; nothing is written. Links are followed as saving follows them,
# dangling ones too; the views' numbered paths meet ("v%d" and "v1%d" at
# view 11).
cp sys.ssf same.ssf && ln -s same.ssf link.ssf && mkdir sub
ln -s out.png dangling.svg && ln -s dangling.svg chain.log
eleven=$(for i in $(seq 11); do printf -- '--view %d,0,0 ' "$i"; done)
for args in "same.ssf --png same.ssf" "same.ssf --svg ./sub/../same.ssf" "link.ssf --trace same.ssf" \
    "same.ssf --log link.ssf" "sys.ssf --png out.png --svg ./out.png" "- --png same.ssf" \
    "sys.ssf --svg dangling.svg --png out.png" "sys.ssf --png out.png --log chain.log" \
    "sys.ssf $eleven --png out%d.png --svg out1%d.png"; do
    "$cli" run $args < same.ssf 2> err.txt
    expect_rc 2 $? "clashing paths '$args'"
    grep -Eq 'would overwrite the system file being run|name the same file' err.txt \
        || fail "clash message for '$args': $(cat err.txt)"
done
cmp -s same.ssf sys.ssf || fail "the system file was overwritten"
[ -e out.png ] || [ -e out1.png ] && fail "a refused run wrote out.png or out1.png"
"$cli" run sys.ssf --log /dev/null --svg /dev/null
expect_rc 0 $? "two outputs into /dev/null"

# --every takes a whole number from 1 to 2^64 - 1.
for k in 0 -1 1x "" " 5" 99999999999999999999999 18446744073709551616; do
    "$cli" run --trace e.csv --every "$k" 2> err.txt
    expect_rc 2 $? "--every '$k'"
    grep -qx 'vexorbia-cli: --every must be a whole number from 1 to 18446744073709551615' err.txt \
        || fail "--every '$k' message: $(head -n 1 err.txt)"
done
"$cli" run --trace e.csv --every 18446744073709551615
expect_rc 0 $? "--every 2^64 - 1"
[ "$(wc -l < e.csv)" = 3 ] || fail "--every 2^64 - 1 rows: $(wc -l < e.csv)" # header, 0, last

# A run refused before its start writes nothing and keeps the old outputs.
system -5 -3 > never.ssf
mkdir refused && echo old > refused/x.png
"$cli" run never.ssf --png refused/x.png --svg refused/x.svg --log refused/x.log --trace refused/x.csv 2> err.txt
expect_rc 1 $? "refused run"
grep -q 'The run cannot end' err.txt || fail "refusal message: $(cat err.txt)"
[ "$(ls -A refused)" = x.png ] && [ "$(cat refused/x.png)" = old ] \
    || fail "a refused run touched its outputs: $(ls -A refused)"

# A path that cannot be written fails before a run that would never end.
for opt in --png --svg --log --trace; do
    timeout 10 "$cli" run long.ssf $opt no/such/dir/x 2> err.txt
    expect_rc 3 $? "$opt into a missing folder before the run"
done

# SIGTERM is Ctrl-C: the run stops, what was drawn is written, exit 143.
mkdir term
"$cli" run long.ssf --png term/p.png --svg term/p.svg --trace term/p.csv 2> err.txt &
pid=$!
sleep 0.5
kill -TERM $pid
wait $pid
expect_rc 143 $? "SIGTERM"
whole_png term/p.png || fail "PNG after SIGTERM"
tail -n 1 term/p.svg | grep -q '</svg>' || fail "SVG after SIGTERM"
[ "$(tail -n 1 term/p.csv | tr ',' '\n' | wc -l)" = 14 ] || fail "trace row cut after SIGTERM"
[ "$(ls -A term | wc -l)" = 3 ] || fail "temporaries after SIGTERM: $(ls -A term)"

# A stop that comes while the outputs are written is honoured between them:
# the SVG being written is finished, the PNG after it is not started, nor
# the reports after the outputs; what is left is named.
mkdir between && mkfifo between/slow.svg
"$cli" run "$examples/binary-star.ssf" --size 2000x2000 --svg between/slow.svg --png between/p.png \
    --state --summary > between.txt 2> err.txt &
pid=$!
exec 3< between/slow.svg
wait_for_pipe_write $pid || fail "the SVG never blocked its pipe"
kill -INT $pid
cat <&3 > between/got.svg
exec 3<&-
wait $pid
expect_rc 130 $? "Ctrl-C while writing the outputs"
tail -n 1 between/got.svg | grep -q '</svg>' || fail "SVG cut by Ctrl-C"
grep -qx 'vexorbia-cli: stopped; between/p.png, the state and the summary not written' err.txt \
    || fail "not-written message: $(cat err.txt)"
[ -s between.txt ] && fail "reports printed after a stop among the outputs: $(cat between.txt)"
[ "$(ls -A between | sort | tr '\n' ' ')" = "got.svg slow.svg " ] || fail "left in between/: $(ls -A between)"

# A stop in one view's run writes what that view drew and names the views
# never run.
mkdir views
"$cli" run long.ssf --view 0,0,0 --view 30,0,0 --view 60,0,0 --png views/v%d.png 2> err.txt &
pid=$!
sleep 0.5
kill -INT $pid
wait $pid
expect_rc 130 $? "Ctrl-C in a view"
whole_png views/v1.png || fail "the stopped view's PNG"
[ "$(ls -A views)" = v1.png ] || fail "views written after a stop: $(ls -A views)"
[ "$(tail -n 1 err.txt)" = "vexorbia-cli: stopped; view 2 (30,0,0) and view 3 (60,0,0) not written" ] \
    || fail "views not written message: $(cat err.txt)"
grep -q failed err.txt && fail "a stopped view said to have failed: $(cat err.txt)"

# A second Ctrl-C ends the program at once, and its temporaries go too.
mkdir twice && mkfifo twice/stuck.svg
"$cli" run "$examples/binary-star.ssf" --size 2000x2000 --svg twice/stuck.svg --png twice/p.png \
    --trace twice/t.csv 2> /dev/null &
pid=$!
exec 3< twice/stuck.svg # opened, never read: the SVG blocks once the pipe is full
wait_for_pipe_write $pid || fail "the SVG never blocked its pipe"
kill -INT $pid
sleep 0.2
kill -INT $pid
wait $pid
expect_rc 130 $? "a second Ctrl-C"
exec 3<&-
[ "$(ls -A twice | sort | tr '\n' ' ')" = "stuck.svg t.csv " ] || fail "left after a second Ctrl-C: $(ls -A twice)"

# More temporaries than any fixed table would hold (200 views of two
# outputs, opened before the run) all go at a second Ctrl-C.
mkdir many
views=()
for i in $(seq 200); do views+=(--view "$i,0,0"); done
"$cli" run long.ssf "${views[@]}" --png 'many/%d.png' --svg 'many/%d.svg' 2> /dev/null &
pid=$!
for _ in $(seq 100); do [ "$(ls -A many | wc -l)" -ge 400 ] && break; sleep 0.1; done
[ "$(ls -A many | wc -l)" = 400 ] || fail "200 views opened $(ls -A many | wc -l) temporaries, not 400"
kill -INT $pid
kill -INT $pid
wait $pid
expect_rc 130 $? "a second Ctrl-C with 400 temporaries"
# (View 1 may have written its outputs, if the second came late.)
[ -z "$(ls -A many | grep '^\.')" ] || fail "temporaries left after a second Ctrl-C: $(ls -A many | grep -c '^\.')"

# An output that is a FIFO without a reader waits for one; SIGTERM and
# Ctrl-C end the wait (the open once restarted after them), and the other
# output's temporary goes.
mkdir waiting && mkfifo waiting/unread.svg
for sig in TERM INT; do
    "$cli" run --png waiting/p.png --svg waiting/unread.svg 2> err.txt &
    pid=$!
    for _ in $(seq 100); do grep -q wait_for_partner "/proc/$pid/wchan" 2> /dev/null && break; sleep 0.1; done
    kill -$sig $pid
    for _ in $(seq 50); do kill -0 $pid 2> /dev/null || break; sleep 0.1; done
    kill -KILL $pid 2> /dev/null && fail "SIG$sig did not end the wait for a FIFO's reader"
    wait $pid
    rc=$?
    expect_rc "$( [ $sig = TERM ] && echo 143 || echo 130)" $rc "SIG$sig while a FIFO's open waits for a reader"
    grep -qx 'vexorbia-cli: stopped before the run; nothing written' err.txt \
        || fail "SIG$sig while a FIFO waits: $(cat err.txt)"
    [ "$(ls -A waiting)" = unread.svg ] || fail "SIG$sig while a FIFO waits left: $(ls -A waiting)"
done

# The trace keeps to about 10000 rows whatever the step count, even where
# the count is past 2^64 (a run then endless in practice).
for sets in "steps=1e22" "dt=1 steps=1.7e308" "dt=0.5 steps=9e18"; do
    set_args=()
    for kv in $sets; do set_args+=(--set "$kv"); done
    "$cli" run "${set_args[@]}" --trace rows.csv 2> /dev/null &
    pid=$!
    sleep 0.5
    kill -TERM $pid
    wait $pid
    expect_rc 143 $? "trace of $sets stopped"
    [ "$(wc -l < rows.csv)" -le 10002 ] || fail "trace of $sets: $(wc -l < rows.csv) lines"
done

# Started with standard error closed, the program opens /dev/null in its
# place: the fault's message must not land in the picture it writes.
"$cli" run --set xs=0 --png closed.png 2>&-
expect_rc 1 $? "a fault with standard error closed"
"$cli" run --set xs=0 --png open.png 2> /dev/null
cmp -s closed.png open.png || fail "the picture differs with standard error closed"
"$cli" run --set xs=0 --png closed-out.png >&- 2>&-
expect_rc 1 $? "a fault with standard output and error closed"
cmp -s closed-out.png open.png || fail "the picture differs with standard output and error closed"

# Hostile sizes end with a clear message or a sound result, quickly.
"$cli" run --size 1x1 --png one.png
expect_rc 0 $? "--size 1x1"
whole_png one.png || fail "1x1 PNG"
for size in 0x600 800x0 16385x10 x600 -1x5; do
    "$cli" run --size "$size" 2> /dev/null
    expect_rc 2 $? "--size $size"
done
printf '0.961 2147483647 1 1 4e+11 4e+11 0\r\n1 0 0 0 0 0 0\r\n0 0 0\r\n' > huge.ssf
timeout 10 "$cli" run huge.ssf 2> err.txt
expect_rc 3 $? "body_count 2147483647"
grep -q 'huge.ssf: line 3: expected a real for' err.txt || fail "body_count 2147483647: $(cat err.txt)"
printf '0.961 -2147483648 1 1 4e+11 4e+11 0\r\n0 0 0\r\n' > negative.ssf
timeout 10 "$cli" run negative.ssf --png neg.png --state > neg.txt
expect_rc 0 $? "body_count -2147483648"
[ -s neg.txt ] && fail "bodies printed for a negative count"
timeout 10 "$cli" show /dev/zero 2> err.txt
expect_rc 3 $? "show /dev/zero"
# dt and steps at the limits: a fault, a refusal or a result, in bounded
# time; 1 s steps 1.8e308 times is a run that really is that long.
for dt in +INF -INF +NAN 1.79769e+308 -1.79769e+308 4.94066e-324 0.5; do
    for steps in +INF -INF +NAN 1.79769e+308 -1.79769e+308 4.94066e-324; do
        system "$dt" "$steps" '2147483647 -2147483648 2147483647' > limits.ssf
        timeout 20 "$cli" run limits.ssf --png limits.png 2> err.txt
        rc=$?
        case "$rc" in
        0) ;;
        1) grep -Eq '^(Floating point overflow|Invalid floating point operation|Floating point division by zero|vexorbia-cli: The run cannot end: .*)$' err.txt \
               || fail "dt $dt steps $steps: $(cat err.txt)" ;;
        *) fail "dt $dt steps $steps: exit $rc" ;;
        esac
    done
done

# A run that writes no picture draws nothing, yet faults where one that
# writes a PNG does: face on, body 1 flies into the viewer's plane at step
# 40, and the view divides by zero there, with the same state left.
printf '0.961 3 100 50 4e+11 4e+11 0\r\n1 1e+10 0 0 0 0 -1e+08\r\n1 -1e+10 2e+10 0 0 1000 0\r\n1 1e+10 2e+10 0 0 1000 0\r\n0 0 0\r\n' > viewer.ssf
"$cli" run viewer.ssf --state > bare.txt 2> bare_err.txt
bare_rc=$?
"$cli" run viewer.ssf --state --png viewer.png > drawn.txt 2> drawn_err.txt
expect_rc 1 $? "a fault of the view with a PNG"
expect_rc 1 $bare_rc "a fault of the view without a picture"
[ "$(cat drawn_err.txt)" = "Floating point division by zero" ] \
    || fail "fault of the view: $(cat drawn_err.txt)"
cmp -s bare.txt drawn.txt && cmp -s bare_err.txt drawn_err.txt \
    || fail "a run without a picture ends otherwise than one with a PNG"
grep -q '^body 1 1 10000000000 .* -400000000000 ' drawn.txt \
    || fail "the fault of the view not at depth -ys: $(head -n 1 drawn.txt)"

finish "CLI output checks"
