#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# vexorbia-cli sweep and --merge as processes: fewer threads under an
# address-space limit, rows reaching a pipe while the sweep runs, stop
# signals while a sweep or a merge writes (no temporary ever left), a
# bounded read of an endless part, the sidecar for --out - only with --meta,
# and every usage error before anything is written.
# Usage: cli_sweep_test.sh VEXORBIA_CLI WORK_DIR
set -euo pipefail
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work"

fail() { echo "FAIL: $*"; exit 1; }
# The atomic writer's temporaries are hidden files ".NAME.XXXXXX".
no_temporaries() {
  local left
  left=$(find . -name '.*' -type f)
  [ -z "$left" ] || fail "$1: temporaries left: $left"
}

# --jobs 300 under an address-space limit: the threads that can be made
# run the sweep, which gives the file --jobs 1 gives. A build whose
# sanitizer cannot start under such a limit skips the limits.
grid="--set steps=50 --vary dt=1:2:40 --vary xs=1:2:2"
"$cli" sweep $grid --jobs 1 --out one.csv
limits="100000 300000"
if ! (ulimit -v 400000; exec "$cli" --version) > /dev/null 2>&1; then
  echo "this build cannot run under ulimit -v (a sanitizer's shadow memory): the limits are left out"
  limits=""
fi
for limit in $limits; do
  code=0
  (ulimit -v $limit; exec "$cli" sweep $grid --jobs 300 --out many.csv --map many.png \
     --value fault) 2> err.txt || code=$?
  if [ $code -eq 0 ]; then
    cmp -s one.csv many.csv || fail "ulimit -v $limit: not the file of --jobs 1"
  else
    [ $code -eq 1 ] || fail "ulimit -v $limit: exit $code: $(cat err.txt)"
  fi
  grep -q "threads could be made" err.txt || fail "ulimit -v $limit: no word of the threads: $(cat err.txt)"
  no_temporaries "ulimit -v $limit"
done

# Rows go out as they are made: the first ones arrive through a pipe long
# before a sweep of a million points is through.
mkfifo rows.fifo
"$cli" sweep --set steps=1 --vary dt=1:2:1000 --vary xs=1:2:1000 --jobs 2 --out rows.fifo 2> /dev/null &
pid=$!
timeout 60 head -n 3 rows.fifo > first.txt || true
kill -s TERM $pid 2> /dev/null || true
wait $pid || true
[ "$(sed -n 1p first.txt | cut -d, -f1-2)" = "index,dt" ] || fail "no header through the pipe: $(cat first.txt)"
[ "$(sed -n 3p first.txt | cut -d, -f1-2)" = "1,1" ] || fail "no rows through the pipe: $(cat first.txt)"
rm rows.fifo

# Stop signals at any moment of a sweep (its runs, its CSV, its map) and
# of a merge leave no temporary: the outputs are there whole or not at all.
big="--set steps=1 --vary dt=1:2:300 --vary xs=1:2:300"
"$cli" sweep $big --out big.csv
for delay in 0.02 0.1 0.2 0.4; do
  for sig in INT TERM; do
    for what in sweep merge; do
      rm -f out.csv out.csv.meta.json out.png
      if [ $what = sweep ]; then
        "$cli" sweep $big --out out.csv --map out.png --value energy_drift 2> err.txt &
      else
        "$cli" sweep --merge big.csv --out out.csv --map out.png --value energy_drift 2> err.txt &
      fi
      pid=$!
      sleep $delay
      kill -s $sig $pid 2> /dev/null || true
      code=0
      wait $pid || code=$?
      case $code in
        0) cmp -s big.csv out.csv || fail "$what SIG$sig after $delay s: exit 0 with another file" ;;
        130|143) [ ! -e out.csv ] || [ $what = merge ] || cmp -s big.csv out.csv ||
                   fail "$what SIG$sig after $delay s: a file cut short" ;;
        *) fail "$what SIG$sig after $delay s: exit $code: $(cat err.txt)" ;;
      esac
      no_temporaries "$what SIG$sig after $delay s"
    done
  done
done
# A second Ctrl-C ends the sweep at once, its temporaries removed.
"$cli" sweep $big --out out2.csv --map out2.png --value fault 2> /dev/null &
pid=$!
sleep 0.1
kill -s INT $pid 2> /dev/null || true
kill -s INT $pid 2> /dev/null || true
wait $pid || true
no_temporaries "two Ctrl-C"

# An endless part is read in bounded memory and named.
code=0
(if [ -n "$limits" ]; then ulimit -v 400000; fi
 exec timeout 60 "$cli" sweep --merge big.csv - --out z.csv < /dev/zero) 2> err.txt || code=$?
[ $code -eq 3 ] || fail "--merge of /dev/zero: exit $code"
grep -q "standard input: line 1: longer than 65536 bytes" err.txt || fail "--merge of /dev/zero: $(cat err.txt)"
[ ! -e z.csv ] || fail "--merge of /dev/zero wrote z.csv"

# The sidecar: beside a file, for standard output only where --meta says.
"$cli" sweep $grid --out - > piped.csv
[ ! -e -.meta.json ] || fail "--out - wrote a sidecar"
"$cli" sweep $grid --out - --meta piped.json > piped.csv
cmp -s piped.csv one.csv || fail "--out - gave another file"
grep -q '"sha256"' piped.json || fail "--meta wrote no sidecar"
"$cli" sweep $grid --out /dev/null
[ ! -e /dev/null.meta.json ] || fail "a sidecar beside /dev/null"
# The system file's SHA-256 is that of its bytes, from standard input too;
# the built-in system's is that of the bytes `new` writes.
"$cli" new new.ssf
"$cli" sweep new.ssf $grid --out file.csv
"$cli" sweep - $grid --out stdin.csv < new.ssf
cmp -s stdin.csv file.csv || fail "the system from standard input gave another file"
sum=$(sha256sum < new.ssf | cut -d' ' -f1)
for f in stdin file one; do
  grep -q "\"sha256\": \"$sum\"" $f.csv.meta.json || fail "$f.csv.meta.json: not the sha256 $sum"
done

# Usage errors come before anything is written (exit 2, no file).
"$cli" sweep $grid --shard 0/2 --out p0.csv
"$cli" sweep $grid --shard 1/2 --out p1.csv
for args in "--merge p0.csv p1.csv --out u.csv --map u.png --value nosuch" \
            "--merge p0.csv p1.csv --out u.csv --vary dt=1:2:2 --vary dt=1:2:2" \
            "$grid --out u.csv --map u.png --value nosuch" \
            "$grid --out u.csv --shard 2/2" \
            "--merge p0.csv p1.csv --out p0.csv.meta.json" \
            "$grid --out u.csv --meta u.csv"; do
  code=0
  "$cli" sweep $args 2> err.txt || code=$?
  [ $code -eq 2 ] || fail "sweep $args: exit $code, expected 2: $(cat err.txt)"
  [ ! -e u.csv ] && [ ! -e u.png ] && [ ! -e u.csv.meta.json ] || fail "sweep $args wrote a file"
done
"$cli" sweep --merge p0.csv p1.csv --out merged.csv
cmp -s merged.csv one.csv || fail "the merged shards are not the whole sweep"
cmp -s merged.csv.meta.json one.csv.meta.json || fail "the merged sidecar is not the whole sweep's"
# A part that is a pipe is read once, its copy kept for the second pass.
mkfifo p1.fifo
cp p1.csv.meta.json p1.fifo.meta.json
cat p1.csv > p1.fifo &
timeout 60 "$cli" sweep --merge p0.csv p1.fifo --out fifo.csv || fail "--merge of a pipe failed"
wait
cmp -s fifo.csv one.csv || fail "--merge of a pipe gave another file"
echo "sweeps and merges as processes: all passed"
