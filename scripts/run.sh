#!/usr/bin/env bash
# Installs what is missing, builds, starts the block simulator on a fresh
# pseudo-terminal linked as run/dosdevices/com1, runs the program in run/,
# and stops the simulator when the program exits.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
build="${QB_BUILD_DIR:-$root/build}"
work="$root/run"
link="$work/dosdevices/com1"
mkdir -p "$work"

# A link left behind by a simulator that was killed points nowhere useful.
[ -L "$link" ] && rm -f "$link"

sim_pid=""
stop_sim() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
}
trap stop_sim EXIT
trap 'exit 130' INT TERM

"$build/sim/tool/blocksim" --folder "$work" --com 1 &
sim_pid=$!

for _ in $(seq 1 100); do
  [ -L "$link" ] && break
  if ! kill -0 "$sim_pid" 2>/dev/null; then
    echo "run.sh: the block simulator did not start" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -L "$link" ]; then
  echo "run.sh: the block simulator did not publish $link" >&2
  exit 1
fi

cd "$work"
status=0
"$build/quenbor" || status=$?
exit "$status"
