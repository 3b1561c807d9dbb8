#!/usr/bin/env bash
# Installs what is missing, builds the program and the block simulator (only
# those two), starts the simulator on a fresh pseudo-terminal linked as
# run/dosdevices/com1, runs the program in run/, and stops the simulator
# when the program exits. QB_BUILD_TARGETS builds other targets instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

# The program shows windows: without a display Qt would abort with a
# message that helps nobody. QT_QPA_PLATFORM (offscreen, say) needs none.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  cat >&2 <<'EOF'
run.sh: the program shows windows and needs a display, and there is none
(neither DISPLAY nor WAYLAND_DISPLAY is set). Run it from a desktop session,
over `ssh -X`, or on a virtual display:
  apt-get install -y xvfb
  xvfb-run -a bash scripts/run.sh
EOF
  exit 1
fi

bash "$root/scripts/install-deps.sh"
echo "run.sh: building the program and the block simulator (a first build takes about half a minute)"
QB_BUILD_TARGETS=${QB_BUILD_TARGETS:-quenbor blocksim} bash "$root/scripts/build.sh"
build="${QB_BUILD_DIR:-$root/build}"
work="$root/run"
link="$work/dosdevices/com1"
mkdir -p "$work"

# A link left behind by a simulator that was killed points nowhere useful.
[ -L "$link" ] && rm -f "$link"

# Qt wants a private runtime folder (root's sessions often have none) and
# warns at every start without it.
runtime=""
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime=$(mktemp -d) # mode 0700
  export XDG_RUNTIME_DIR=$runtime
fi

sim_pid=""
finish() {
  if [ -n "$sim_pid" ]; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
    sim_pid=""
  fi
  [ -n "$runtime" ] && rm -rf "$runtime"
  return 0
}
trap finish EXIT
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
