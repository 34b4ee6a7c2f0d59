#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The scale-out recipes of docs/sweeps.md, run for real: the GNU parallel
# line on this machine's own job slots, and the Slurm job array with its
# merge on a one-node cluster on localhost (munged, slurmctld and slurmd
# started here with their files in WORK_DIR, stopped by pid at the end).
# Both must give the one-machine sweep's file and sidecar byte for byte; a
# task made to fail leaves the merge naming its index and shard. Installs
# parallel, slurm-wlm and munge from Debian when missing; exits 77 (skip)
# when they cannot be had or the daemons cannot be started here.
# Usage: cluster_test.sh VEXORBIA_CLI WORK_DIR SOURCE_ROOT
set -euo pipefail
cli=$1
work=$2
root=$3
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "starting slurmctld, slurmd and munged takes root"
missing=()
for p in parallel slurm-wlm munge; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  timeout 300 apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null 2>&1 ||
    { timeout 120 apt-get update -qq > /dev/null 2>&1 &&
      timeout 300 apt-get install -y -qq --no-install-recommends "${missing[@]}" > /dev/null 2>&1; } ||
    skip "cannot install ${missing[*]} from Debian"
fi

rm -rf "$work" && mkdir -p "$work" && cd "$work"
work=$(pwd)
mkdir -p bin examples
ln -s "$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")" bin/vexorbia-cli
cp "$root/examples/default.ssf" examples/
export PATH=$work/bin:$PATH

# The shell block that follows "<!-- cluster_test: NAME -->" in the doc.
block() {
  awk -v name="$1" '
    $0 == "<!-- cluster_test: " name " -->" { want = 1; next }
    want && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }' "$root/docs/sweeps.md"
}
for b in parallel sweep.sh submit; do
  [ -n "$(block $b)" ] || fail "docs/sweeps.md has no block \"$b\""
done
# The grid of the recipes, run on this machine alone.
eval "$(block sweep.sh | grep '^sweep=')"
vexorbia-cli sweep $sweep --out whole.csv

# GNU parallel: ":" is this machine, without ssh.
mkdir par && cp -r examples par/ && cd par
export PARALLEL_HOME=$work/parallel-home
mkdir -p "$PARALLEL_HOME" && touch "$PARALLEL_HOME/will-cite"
echo ":" > nodes.txt
timeout 120 bash -euo pipefail -c "$(block parallel)" > parallel.log 2>&1 ||
  { cat parallel.log; fail "the GNU parallel recipe failed"; }
cmp results.csv ../whole.csv || fail "GNU parallel: results.csv is not the one-machine sweep's"
cmp results.csv.meta.json ../whole.csv.meta.json || fail "GNU parallel: another sidecar"
cd "$work"

# Slurm: a cluster of one node, its own munge key, socket and ports.
host=$(hostname -s)
mkdir -p slurm/state slurm/spool munge
chmod 700 munge
mungekey --create --keyfile="$work/munge/munge.key" > /dev/null 2>&1 || skip "mungekey failed"
pids=() # of the daemons started here, the last first
cleanup() {
  set +e
  [ -n "${SLURM_CONF:-}" ] && scancel --quiet --user=root > /dev/null 2>&1
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2> /dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2> /dev/null
  done
}
trap cleanup EXIT
# Notes the pid a daemon wrote once it is there.
started() {
  for _ in $(seq 50); do
    [ -s "$1" ] && { pids=("$(cat "$1")" "${pids[@]}"); return 0; }
    sleep 0.1
  done
  return 1
}
munged --key-file="$work/munge/munge.key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/munged.pid" --log-file="$work/munge/munged.log" \
  --seed-file="$work/munge/seed" --force > /dev/null 2>&1 && started munge/munged.pid ||
  skip "munged does not start here"
port=$((20000 + RANDOM % 20000))
cat > slurm/slurm.conf <<CONF
ClusterName=vexorbia-test
SlurmctldHost=$host
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
SlurmctldPort=$port
SlurmdPort=$((port + 1))
StateSaveLocation=$work/slurm/state
SlurmdSpoolDir=$work/slurm/spool
SlurmctldPidFile=$work/slurm/slurmctld.pid
SlurmdPidFile=$work/slurm/slurmd.pid
SlurmctldLogFile=$work/slurm/slurmctld.log
SlurmdLogFile=$work/slurm/slurmd.log
ProctrackType=proctrack/pgid
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/builtin
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
ReturnToService=2
SlurmdParameters=config_overrides
NodeName=$host NodeAddr=127.0.0.1 CPUs=2 State=UNKNOWN
PartitionName=test Nodes=$host Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm/slurm.conf
slurmctld -c > /dev/null 2>&1 && started slurm/slurmctld.pid || skip "slurmctld does not start here"
slurmd > /dev/null 2>&1 && started slurm/slurmd.pid || skip "slurmd does not start here"
up=0
for _ in $(seq 100); do
  [ "$(sinfo -h -o %T 2> /dev/null)" = idle ] && { up=1; break; }
  sleep 0.2
done
[ $up -eq 1 ] || { tail -n 5 slurm/slurmctld.log slurm/slurmd.log; skip "the node did not come up"; }

# Until the queue is empty; fails after 90 s.
drain() {
  for _ in $(seq 450); do
    [ -z "$(squeue -h 2> /dev/null)" ] && return 0
    sleep 0.2
  done
  squeue; fail "jobs still queued after 90 s"
}

# The array in 8 tasks, task 3 made to fail: the merge still runs
# (afterany) and names the first point of shard 3.
mkdir slurm-run && cp -r examples slurm-run/ && cd slurm-run
block sweep.sh | sed 's/^#SBATCH --array=0-99$/#SBATCH --array=0-7/; s/^shards=100 /shards=8 /' > sweep.sh
grep -q -- '--array=0-7' sweep.sh && grep -q '^shards=8 ' sweep.sh || fail "sweep.sh: no --array or shards line to scale down"
mkdir -p failing
cat > failing/vexorbia-cli <<SCRIPT
#!/bin/sh
case "\$*" in *"--shard 3/8 "*) echo "task made to fail" >&2; exit 1 ;; esac
exec "$work/bin/vexorbia-cli" "\$@"
SCRIPT
chmod +x failing/vexorbia-cli
PATH=$PWD/failing:$PATH bash -euo pipefail -c "$(block submit)" > /dev/null
drain
grep -q -- "--merge: the parts have no row for index 450 of 1200 (shard 3/8)" logs/merge.out ||
  { cat logs/merge.out; fail "the merge does not name the failed task's points"; }
[ ! -e results.csv ] || fail "a merge with a part missing wrote results.csv"

# As the doc says: that task again, then the merge again.
rm logs/merge.out
block submit | grep -q 'sbatch --parsable sweep.sh' || fail "the submit block has no \"sbatch --parsable sweep.sh\""
bash -euo pipefail -c "$(block submit | sed 's/sbatch --parsable sweep.sh/sbatch --parsable --array=3 sweep.sh/')" > /dev/null
drain
cmp results.csv ../whole.csv || { cat logs/merge.out; fail "Slurm: results.csv is not the one-machine sweep's"; }
cmp results.csv.meta.json ../whole.csv.meta.json || fail "Slurm: another sidecar"
[ -s drift.png ] || fail "Slurm: no map"
echo "the GNU parallel and Slurm recipes give the one-machine sweep byte for byte"
