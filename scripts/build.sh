#!/usr/bin/env bash
# Configures and builds everything (program, simulator, tests, benchmarks)
# into build/ at the root of the checkout. QB_BUILD_DIR picks another
# folder, QB_BUILD_TARGETS (space-separated) builds only those targets, and
# arguments go to cmake's configure step (e.g. -DQB_ASAN=ON).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
targets=()
[ -n "${QB_BUILD_TARGETS:-}" ] && read -r -a targets <<<"$QB_BUILD_TARGETS"
# ccache keeps compiled objects between builds and between checkouts of the
# same sources (paths are taken relative to the checkout).
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${QB_BUILD_TYPE:-RelWithDebInfo} \
  ${launcher[@]+"${launcher[@]}"} "$@" >/dev/null
cmake --build "$build" -j "$(nproc)" ${targets[@]+--target "${targets[@]}"}
