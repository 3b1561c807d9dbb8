#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program in ./run/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"
work="$root/run"
mkdir -p "$work"
cd "$work"
exec "${QB_BUILD_DIR:-$root/build}/quenbor"
