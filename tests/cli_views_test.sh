#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vexorbia-cli run --view: one run, one set of outputs per view, each set
# byte for byte what a separate run of the file edited to that view writes.
# Usage: cli_views_test.sh CLI WORKDIR EXAMPLES
set -u
. "$(dirname "$0")/checks.sh"
cli=$1 work=$2 examples=$3
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1

# The file with the view OX,OY,OZ[,XS,YS] written into it: xs and ys are
# fields 5 and 6 of the header, the angles the last line.
with_view() { # file view
    awk -v view="$2" 'BEGIN { n = split(view, v, ","); RS = "\r\n"; ORS = "\r\n" }
        { line[NR] = $0 }
        END {
            for (i = 1; i < NR; ++i) {
                if (i == 1 && n == 5) { split(line[1], f, " "); f[5] = v[4]; f[6] = v[5]
                    line[1] = f[1]; for (k = 2; k <= 7; ++k) line[1] = line[1] " " f[k] }
                print line[i]
            }
            print v[1] " " v[2] " " v[3]
        }' "$1"
}

# check NAME FILE "OPTIONS" VIEW...: the run with all views against one run
# per view; OPTIONS name their files with %d. Exit code: the worst view's.
check() {
    local name=$1 file=$2 opts=$3
    shift 3
    local args=() v i=0 worst=0 rc
    for v in "$@"; do args+=(--view "$v"); done
    mkdir -p "$name/views" "$name/single"
    (cd "$name/views" && "$cli" run "../../$file" ${opts} "${args[@]}" > out.txt 2> err.txt)
    local got=$?
    : > "$name/single/out.txt"
    for v in "$@"; do
        i=$((i + 1))
        with_view "$file" "$v" > "$name/single/view-$i.ssf"
        (cd "$name/single" && "$cli" run "view-$i.ssf" ${opts//%d/$i} >> out.txt 2>> err.txt)
        rc=$?
        if [ "$rc" = 130 ] || { [ "$rc" != 0 ] && [ "$worst" = 0 ]; }; then worst=$rc; fi
    done
    [ "$got" = "$worst" ] || fail "$name: exit $got, separate runs give $worst: $(cat "$name/views/err.txt")"
    cmp -s "$name/views/out.txt" "$name/single/out.txt" || fail "$name: standard output differs"
    local out
    for out in $(cd "$name/single" && ls | grep -v -e '^view-.*\.ssf$' -e '^out.txt$' -e '^err.txt$' -e '\.meta\.json$'); do
        cmp -s "$name/views/$out" "$name/single/$out" || fail "$name: $out differs"
    done
    for out in $(cd "$name/views" && ls); do
        [ -e "$name/single/$out" ] || fail "$name: $out written, but no separate run writes it"
    done
}

"$cli" new builtin.ssf
# Bodies 2 and 3 are 1e-100 m apart: body 2's pull overflows in step 1,
# after bodies 0 and 1 have moved.
printf '0.961 4 8640 3640 4e+11 4e+11 0\r\n2e+30 1e+10 0 0 0 0 0\r\n6e+24 1.5e+11 0 0 0 30000 0\r\n%s\r\n%s\r\n-45 -45 0\r\n' \
    '1e+30 0 0 0 0 0 0' '1e+30 1e-100 0 0 0 0 0' > crash.ssf
# Alone and unpulled: reaches the eye's depth (z = -ys) in step 5 under
# the unturned view, which then divides by zero; an inactive body waits at
# the origin.
printf '0.961 2 100 20 4e+11 4e+11 0\r\n1 1e+11 5e+10 -3.5e+11 0 0 -1e+08\r\n0 0 0 0 0 0 0\r\n0 0 0\r\n' > eye.ssf
# A body passes the eye's depth (ys = 1e11 on z): drawn mirrored behind it.
printf '0.961 2 8640 2000 4e+11 1e+11 0\r\n2e+30 0 0 0 0 0 0\r\n6e+24 0 0 1.5e+11 30000 0 0\r\n0 0 0\r\n' > behind.ssf

all="--png p-%d.png --log l-%d.log --svg s-%d.svg --trace t-%d.csv --state --energy"
check builtin builtin.ssf "$all" -45,-45,0 0,90,0 10,20,30,8e+11,4e+11 -45,-45,0,4e+11,4e+11
check drawing builtin.ssf "--png p-%d.png --log l-%d.log" 0,0,0 180,0,0 0,-90,45,1.2e+12,7e+11
check one-view builtin.ssf "--png p.png --log l.log --state" 30,0,0
check stdout-log builtin.ssf "--size 320x200 --log - --state" 0,0,0 90,0,0
# A view whose map faults, after and before the kept run's view.
check view-fault builtin.ssf "$all" -45,-45,0 0,0,0,0,4e+11 5,5,5
check view-fault-first builtin.ssf "$all" 0,0,0,4e+11,0 5,5,5 -45,-45,0
check motion-fault crash.ssf "$all" -45,-45,0 0,0,90 0,0,0,0,4e+11
# The eye's depth in step 5: after a view that gets through, and as the
# kept run's own view, whose path then ends there.
check eye-fault eye.ssf "$all" 10,0,0 0,0,0 0,0,0,4e+11,5e+11
check eye-fault-first eye.ssf "$all" 0,0,0 10,0,0 0,0,0,4e+11,5e+11 0,0,0
check behind-the-eye behind.ssf "--png p-%d.png --log l-%d.log --state" 0,0,0 0,0,0,4e+11,1.6e+11 0,180,0
# The summary tells of the motion, which every view shares: a redraw of
# the kept path must still give the bodies where the run left them.
cp "$examples/sun-earth-moon.ssf" three.ssf
check summary builtin.ssf "--png p-%d.png --summary" -45,-45,0 30,0,0
check default-summary builtin.ssf "" -45,-45,0 30,0,0
check summary-switched-off three.ssf "--svg s-%d.svg --summary --set body3.vel0.x=4e8" 0,0,0 30,0,0
for f in "$examples"/*.ssf; do
    [ -e "$f" ] || continue
    cp "$f" .
    check "example-$(basename "$f" .ssf)" "$(basename "$f")" "--png p-%d.png --log l-%d.log --state" \
        -30,-30,0 20,45,-10,6e+11,5e+11
done

# A later view's trace is the first view's, from memory: never read back
# from the first view's path, be it a FIFO (once a hang), a device that
# never ends (once read until out of memory) or one that cannot be written
# (once the stale old file).
mkdir shared
mkfifo shared/fifo.csv
ln -s fifo.csv shared/t-1.csv
cat shared/fifo.csv > shared/got-1.csv &
(cd shared && timeout -s KILL 20 "$cli" run ../builtin.ssf --view -45,-45,0 --view 0,90,0 --trace 't-%d.csv')
expect_rc 0 $? "the first view's trace into a FIFO"
wait
cmp -s shared/got-1.csv builtin/single/t-1.csv || fail "the first view's trace through a FIFO differs"
cmp -s shared/t-2.csv builtin/single/t-2.csv || fail "the second view's trace after a FIFO differs"
for device in /dev/zero /dev/full; do
    rm -f shared/t-1.csv shared/t-2.csv
    ln -s "$device" shared/t-1.csv
    (cd shared && timeout -s KILL 20 "$cli" run ../builtin.ssf --view -45,-45,0 --view 0,90,0 \
        --trace 't-%d.csv' 2> /dev/null)
    rc=$?
    expect_rc "$( [ $device = /dev/full ] && echo 3 || echo 0)" $rc "the first view's trace into $device"
    cmp -s shared/t-2.csv builtin/single/t-2.csv || fail "the second view's trace after $device differs"
done

# A trace past the copy's limit of 64 MiB (--every 1 over 260 000 steps of
# three bodies, 69 MB) is not kept: the second view runs afresh and writes
# the same trace.
(cd shared && "$cli" run ../three.ssf --set steps=2.6e5 --every 1 --view 0,0,0 --view 30,0,0 \
    --trace 'big-%d.csv')
expect_rc 0 $? "a trace past the copy's limit"
[ "$(wc -c < shared/big-1.csv)" -gt 67108864 ] || fail "the long trace is within the copy's limit"
cmp -s shared/big-1.csv shared/big-2.csv || fail "the second view's trace past the copy's limit differs"
rm -f shared/big-*.csv

# Memory does not grow with the views: a view waiting for its turn holds
# its open outputs and no buffer, no drawing and no system (400 KB once,
# 128 KB for each output), so 200 views of four outputs run in 40 MB of
# address space. Skipped where a plain run does not fit there (the
# sanitizers reserve far more).
if (ulimit -v 40000 && "$cli" run > /dev/null 2>&1); then
    mkdir many
    views=()
    for i in $(seq 200); do views+=(--view "$i,0,0"); done
    (ulimit -v 40000 && cd many && "$cli" run ../builtin.ssf "${views[@]}" --set steps=100 --size 100x100 \
        --log 'l%d.log' --svg 's%d.svg' --trace 't%d.csv' --png 'p%d.png')
    expect_rc 0 $? "200 views of four outputs in 40 MB"
    [ "$(ls many | wc -l)" = 800 ] || fail "200 views of four outputs wrote $(ls many | wc -l) files"
    rm -rf many
else
    echo "skipped: 200 views in 40 MB of address space (a plain run does not fit there)"
fi

# One exit code whatever the order of the views: a file error (3) comes
# before a fault (1) and before a stop (143).
mkdir order
ln -s /dev/full order/p-1.png
"$cli" run builtin.ssf --view -45,-45,0 --view 0,0,0,0,4e+11 --png 'order/p-%d.png' 2> /dev/null
expect_rc 3 $? "a file error in view 1, a fault in view 2"
rm -f order/p-*.png && ln -s /dev/full order/p-2.png
"$cli" run builtin.ssf --view 0,0,0,0,4e+11 --view -45,-45,0 --png 'order/p-%d.png' 2> /dev/null
expect_rc 3 $? "a fault in view 1, a file error in view 2"
# The stop comes while view 2 writes its SVG into a pipe that is not read
# yet: view 1's PNG had failed.
rm -f order/p-*.png && ln -s /dev/full order/p-1.png && mkfifo order/s-2.svg
"$cli" run "$examples/binary-star.ssf" --size 2000x2000 --view 0,0,0 --view 30,0,0 \
    --png 'order/p-%d.png' --svg 'order/s-%d.svg' 2> /dev/null &
pid=$!
exec 3< order/s-2.svg
for _ in $(seq 100); do grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null && break; sleep 0.1; done
kill -TERM $pid
cat <&3 > /dev/null
exec 3<&-
wait $pid
expect_rc 3 $? "a file error in view 1, a stop in view 2"

# Each --view takes one value: the file may follow it.
"$cli" run --view 0,0,0 builtin.ssf --view 180,0,0 --png o-%d.png
rc=$?
[ "$rc" = 0 ] || fail "file after --view: exit $rc"
cmp -s o-1.png drawing/single/p-1.png && cmp -s o-2.png drawing/single/p-2.png \
    || fail "file after --view: other pictures"

# Every view's outputs are opened before the one run: a later view's path
# that cannot be written fails before anything is drawn. Standard input is
# read once for all the views.
mkdir -p early/d1
"$cli" run builtin.ssf --view 0,0,0 --view 180,0,0 --png 'early/d%d/x.png' 2> early/err.txt
rc=$?
[ "$rc" = 3 ] || fail "a later view's missing folder: exit $rc"
grep -qx 'vexorbia-cli: early/d2/x.png: cannot save: No such file or directory' early/err.txt \
    || fail "a later view's missing folder: $(cat early/err.txt)"
[ -z "$(ls -A early/d1)" ] || fail "a later view's missing folder left: $(ls -A early/d1)"
"$cli" run - --view 0,0,0 --view 180,0,0 --png i-%d.png < builtin.ssf
rc=$?
[ "$rc" = 0 ] || fail "views of standard input: exit $rc"
cmp -s i-2.png drawing/single/p-2.png || fail "views of standard input: other pictures"

# Usage errors: a view that is no view, outputs that several views would
# share.
for args in "--view 1,2" "--view 1,2,x" "--view 1,2,3,4" "--view 1,2,3,4e11,5x" "--view 3000000000,0,0" \
            "--view 1,2,3 --view 4,5,6 --png same.png" "--view 1,2,3 --view 4,5,6 --trace same.csv"; do
    "$cli" run builtin.ssf $args > /dev/null 2> uerr.txt
    rc=$?
    [ "$rc" = 2 ] || fail "usage '$args': exit $rc"
    grep -qx 'Run with --help for more information.' uerr.txt || fail "no pointer to --help for '$args': $(cat uerr.txt)"
done
[ -e same.png ] && fail "a usage error drew something"

finish "--view checks"
