#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A stop signal during one long step of many bodies ends the run inside
# that step, says so, and still writes what was drawn; one during the
# energy passes over every pair of bodies ends them too; one while a sweep
# writes its results leaves no temporary.
# Usage: cli_stop_test.sh VEXORBIA_CLI WORK_DIR
set -euo pipefail
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work"

# A system of N bodies of 1e20 kg on a line, 1e6 m apart, run for STEPS
# seconds of 1 s.
bodies_on_a_line() {
  awk -v n="$1" -v steps="$2" 'BEGIN {
    printf "0.961 %d 1 %s 4e11 4e11 0\r\n", n, steps
    for (i = 0; i < n; i++) printf "1e20 %d 0 0 0 0 0\r\n", (i + 1) * 1e6
    printf "0 0 0\r\n"
  }'
}

# 20000 bodies: one step is 4e8 pair terms, seconds of work.
bodies_on_a_line 20000 10 > many.ssf

for sig in INT TERM; do
  "$cli" run many.ssf --png many.png --threads 1 2> err.txt &
  pid=$!
  sleep 1
  kill -s $sig $pid
  code=0
  wait $pid || code=$?
  want=130
  [ $sig = TERM ] && want=143
  if [ $code -ne $want ]; then
    echo "SIG$sig: exit $code, expected $want"; cat err.txt; exit 1
  fi
  if ! grep -q "stopped inside step 1, after [0-9]* of its bodies had moved" err.txt; then
    echo "SIG$sig: no word of the step it stopped in:"; cat err.txt; exit 1
  fi
  [ -s many.png ] || { echo "SIG$sig: no picture written"; exit 1; }
  rm -f many.png
done
# The energy passes over every pair of bodies stop as the run does: at
# 40000 bodies each takes some 8 s, a stop in one ends it at once, and the
# reports say what was not computed. The limit leaves room for the reports
# of 40000 bodies (the JSON's final state is 18 MB) under the sanitizers on
# two cores, and stays below the two passes that a stop did not cut short.
bodies_on_a_line 40000 0 > crowd.ssf
while IFS='|' read -r option says; do
  "$cli" run crowd.ssf $option --png crowd.png > out.txt 2> err.txt &
  pid=$!
  sleep 0.5
  start=$(date +%s%N)
  kill -s INT $pid
  code=0
  wait $pid || code=$?
  ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ $code -eq 130 ] || { echo "$option: exit $code, expected 130"; cat err.txt; exit 1; }
  [ $ms -lt 10000 ] || { echo "$option: $ms ms from the stop to the end"; exit 1; }
  grep -q "$says" out.txt || { echo "$option: no \"$says\" in:"; head -n 20 out.txt; exit 1; }
  [ -s crowd.png ] || { echo "$option: no picture written"; exit 1; }
  rm -f crowd.png
done <<'EOF'
--summary|^energy drift: not computed (stopped)$
--energy|^energy start not computed (stopped)$
--json|^    "energy_drift": null,$
EOF
# On a terminal a pass that takes more than a second shows its share done
# (where a pseudo-terminal can be had).
if script -qec true /dev/null > /dev/null 2>&1; then
  timeout -s INT 2 script -qec "'$cli' run crowd.ssf --summary" /dev/null > tty.txt 2>&1 || true
  grep -q "energy at the start: *[0-9.]*% of the pairs" tty.txt \
    || { echo "no progress of the energy pass on a terminal:"; cat -v tty.txt | head -c 400; exit 1; }
fi
# A small system's passes take no time: its report stays whole after a stop.
"$cli" run --set steps=1e12 --energy > out.txt 2> err.txt &
pid=$!
sleep 0.5
kill -s INT $pid
code=0
wait $pid || code=$?
[ $code -eq 130 ] || { echo "small system: exit $code, expected 130"; cat err.txt; exit 1; }
grep -q "^energy drift [0-9.e+-]*$" out.txt || { echo "small system: no drift in:"; cat out.txt; exit 1; }
# A stop while a sweep writes its results, after its runs, leaves no
# temporary: here the CSV blocks a pipe not read yet while the map's
# temporary is open.
mkdir sweep-stop && mkfifo sweep-stop/rows.csv
"$cli" sweep --vary dt=100:8640:500 --vary steps=100:200:2 --out sweep-stop/rows.csv \
  --map sweep-stop/map.png --value energy_drift 2> err.txt &
pid=$!
exec 3< sweep-stop/rows.csv
for _ in $(seq 100); do grep -q pipe_write "/proc/$pid/wchan" 2> /dev/null && break; sleep 0.1; done
kill -s TERM $pid
cat <&3 > /dev/null
exec 3<&-
code=0
wait $pid || code=$?
[ $code -eq 143 ] || { echo "SIGTERM while a sweep writes: exit $code, expected 143"; cat err.txt; exit 1; }
left=$(ls -A sweep-stop | grep '^\.' || true)
[ -z "$left" ] || { echo "SIGTERM while a sweep writes left $left"; exit 1; }
echo "a stop ends a step, the energy passes and a sweep's writing, and leaves no temporary"
