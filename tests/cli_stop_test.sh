#!/usr/bin/env bash
# A stop signal during one long step of many bodies ends the run inside
# that step, says so, and still writes what was drawn.
# Usage: cli_stop_test.sh VEXORBIA_CLI WORK_DIR
set -euo pipefail
cli=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && cd "$work"

# 20000 bodies on a line: one step is 4e8 pair terms, seconds of work.
n=20000
awk -v n=$n 'BEGIN {
  printf "0.961 %d 1 10 4e11 4e11 0\r\n", n
  for (i = 0; i < n; i++) printf "1e20 %d 0 0 0 0 0\r\n", (i + 1) * 1e6
  printf "0 0 0\r\n"
}' > many.ssf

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
echo "a stop inside a step ends the run there"
