#!/usr/bin/env bash
# The Windows build, tested here under Wine against the block simulator on
# Linux pseudo-terminals:
#  1. installs the cross compiler and Wine when missing;
#  2. builds blocksim, quenbor-cli and bench_exchange_com natively (build/);
#  3. builds GoogleTest with MinGW-w64's posix-threads compiler and
#     cross-builds platform/, the catalogues, link/, settings/, record/,
#     quenbor-cli.exe, the COM-port suites and bench_exchange_com.exe
#     (build-win/, cmake/mingw-w64-x86_64.cmake, -DQB_WITH_QT=OFF);
#  4. starts the simulators (frozen; one answering on COM1, one that closes
#     its line at the first frame on COM2, one that never answers on COM3;
#     COM5 stays unmapped), makes one Wine prefix and maps COM1..COM3 to the
#     simulators' own dosdevices links in its registry;
#  5. runs test_serialdevice_com, test_exchange_com and test_cli_com under
#     Wine, quenbor-cli.exe's answers set against the Linux build's, and the
#     Linux build's suites that need neither a line nor Qt;
#  6. times the live data exchange of the two builds on the same simulator.
# Every Wine command runs through scripts/wine-sandbox.sh. QB_WIN_BUILD_DIR
# picks another folder than build-win/, QB_WINE_EXCHANGES the exchanges
# timed (default 1000; 0 skips the timing).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
win=${QB_WIN_BUILD_DIR:-$root/build-win}
exchanges=${QB_WINE_EXCHANGES:-1000}
sandbox=$root/scripts/wine-sandbox.sh
started=$(date +%s)

# Wine runs only in a mount namespace of its own (wine-sandbox.sh); where
# none can be made the pass cannot run safely, and says so.
if ! unshare -m true 2>/dev/null && ! unshare -r -m true 2>/dev/null; then
  echo "wine-test.sh: SKIPPED: no private mount namespace can be made here, so Wine is not" \
    "started (see scripts/wine-sandbox.sh)" >&2
  exit 0
fi

bash "$root/scripts/install-deps.sh" g++-mingw-w64-x86-64 wine64 googletest

echo "wine-test.sh: native blocksim, quenbor-cli, bench_exchange_com"
QB_BUILD_DIR=$build QB_BUILD_TARGETS="blocksim quenbor-cli bench_exchange_com" \
  bash "$root/scripts/build.sh" -DQB_BENCH=ON

echo "wine-test.sh: cross-building for Windows into $win"
toolchain=$root/cmake/mingw-w64-x86_64.cmake
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
fi
gtest=$win/gtest-install
if [ ! -e "$gtest/lib/libgtest.a" ]; then
  cmake -S /usr/src/googletest -B "$win/gtest" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$gtest" "${launcher[@]}" >/dev/null
  cmake --build "$win/gtest" -j "$(nproc)"
  cmake --install "$win/gtest" >/dev/null
fi
cmake -S "$root" -B "$win/qb" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQB_WITH_QT=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_PREFIX_PATH="$gtest" "${launcher[@]}" >/dev/null
cmake --build "$win/qb" -j "$(nproc)"
built=$(date +%s)

wine64=/usr/lib/wine/wine64
[ -x "$wine64" ] || wine64=$(command -v wine64 || command -v wine)

run=$(mktemp -d "${TMPDIR:-/tmp}/qb-wine-test.XXXXXX")
export WINEPREFIX=$run/prefix
sims=()
cleanup() {
  local pid
  for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$run"
}
trap cleanup EXIT

# A Linux path as Wine names it (the Z: drive is the root).
winpath() { echo "Z:${1//\//\\}"; }

# Starts a frozen simulator on COMn in the run folder and waits for its link.
start_sim() { # N [blocksim options...]
  local n=$1
  shift
  rm -f "$run/dosdevices/com$n"
  "$build/sim/tool/blocksim" --folder "$run" --com "$n" --frozen "$@" >/dev/null 2>&1 &
  sims[$n]=$!
  local i
  for i in $(seq 100); do
    [ -L "$run/dosdevices/com$n" ] && return 0
    sleep 0.05
  done
  echo "wine-test.sh: blocksim on COM$n did not start" >&2
  return 1
}
stop_sim() { # N
  kill "${sims[$1]}" 2>/dev/null || true
  wait "${sims[$1]}" 2>/dev/null || true
}

start_sim 1
start_sim 2 --fault hangup:all
start_sim 3 --fault silent:all

# Wine's device manager rewrites the prefix's dosdevices/comN at every
# start (its first start links com1 to /dev/ttyS0), so the ports are mapped
# in the registry; the server is stopped at the end of each sandbox run, and
# the next start links them.
echo "wine-test.sh: the Wine prefix, COM1..COM3 mapped to the simulators"
mapped_ports=(1 2 3)
bash "$sandbox" bash -c '
  set -e
  wine=$1 run=$2
  shift 2
  "$wine" wineboot -i >/dev/null 2>&1
  for n in "$@"; do
    "$wine" reg add "HKLM\\Software\\Wine\\Ports" /v COM$n /t REG_SZ /d "$run/dosdevices/com$n" /f >/dev/null
  done' _ "$wine64" "$run" "${mapped_ports[@]}"
ports_mapped() {
  local n
  for n in "${mapped_ports[@]}"; do
    [ "$(readlink "$WINEPREFIX/dosdevices/com$n" || true)" = "$run/dosdevices/com$n" ] || return 1
  done
}
# The device manager rewrites the links a moment after the server starts.
bash "$sandbox" bash -c '
  wine=$1 run=$2
  shift 2
  for i in $(seq 50); do
    "$wine" cmd /c exit >/dev/null 2>&1
    for n in "$@"; do
      [ "$(readlink "$WINEPREFIX/dosdevices/com$n")" = "$run/dosdevices/com$n" ] || continue 2
    done
    break
  done' _ "$wine64" "$run" "${mapped_ports[@]}"
if ! ports_mapped; then
  echo "wine-test.sh: the prefix's COM ports do not lead to the test's own links:" >&2
  ls -l "$WINEPREFIX/dosdevices" >&2
  exit 1
fi
prefixed=$(date +%s)

# What the Linux build prints for the same block.
expect=$run/expect
mkdir -p "$expect"
(
  cd "$run"
  for what in ident times faults; do
    "$build/tools/quenbor-cli" "$what" --port COM1 --timeout 50 >"$expect/$what.txt"
  done
  "$build/tools/quenbor-cli" live --count 1 --port COM1 --timeout 50 --output "$expect/live.csv"
  head -n 1 "$expect/live.csv" >"$expect/live-header.txt"
)

export QB_TEST_PORT='\\.\COM1' QB_TEST_HANGUP_PORT='\\.\COM2' QB_TEST_SILENT_PORT='\\.\COM3'
export QB_EXPECT_DIR=$(winpath "$expect")
# A port that is not there: the first of COM5 and COM6 (the tool's --port
# takes COM1..COM6) that Wine did not give to a device of its own.
for n in 5 6; do
  if [ ! -e "$WINEPREFIX/dosdevices/com$n" ] && [ ! -L "$WINEPREFIX/dosdevices/com$n" ]; then
    export QB_TEST_MISSING_PORT="\\\\.\\COM$n"
    break
  fi
done
export QB_CLI=$(winpath "$win/qb/tools/quenbor-cli.exe")
failed=0
for suite in test_serialdevice_com test_exchange_com test_cli_com; do
  # The closing simulator closes for good: each suite gets a fresh one.
  stop_sim 2
  start_sim 2 --fault hangup:all
  echo "wine-test.sh: $suite under Wine"
  (cd "$run" && bash "$sandbox" "$wine64" "$win/qb/tests/$suite.exe" --gtest_brief=0) || failed=1
done
# The Linux build's suites that need neither a line nor Qt, in one session.
portable=(test_catalogue test_cli_args test_cli_format test_commandset test_faultcatalogue
  test_loophost test_record_format test_replyverdict)
echo "wine-test.sh: ${portable[*]} under Wine"
(cd "$run" && bash "$sandbox" bash -c '
  wine=$1 dir=$2 failed=0
  shift 2
  for suite in "$@"; do
    "$wine" "$dir/$suite.exe" --gtest_brief=1 || { echo "$suite failed"; failed=1; }
  done
  exit $failed' _ "$wine64" "$win/qb/tests" "${portable[@]}") || failed=1
tested=$(date +%s)

if [ "$exchanges" -gt 0 ]; then
  echo "wine-test.sh: the live data exchange, $exchanges times each, on the same simulator"
  linux=$(cd "$run" && "$build/bench/bench_exchange_com" '\\.\COM1' "$exchanges")
  windows=$(cd "$run" && bash "$sandbox" "$wine64" "$win/qb/bench/bench_exchange_com.exe" \
    '\\.\COM1' "$exchanges" | tr -d '\r')
  echo "  Linux:          $linux"
  echo "  Windows (Wine): $windows"
  median() { sed -n 's/.*median_ms=\([0-9.]*\).*/\1/p' <<<"$1"; }
  awk -v l="$(median "$linux")" -v w="$(median "$windows")" 'BEGIN {
    d = (w - l) / l * 100
    printf "  Wine median against Linux: %+.2f %% (target within 3 %%)%s\n", d,
      (d > 3 || d < -3) ? "  MISSED" : ""
  }'
fi
ended=$(date +%s)
echo "wine-test.sh: build $((built - started)) s, prefix $((prefixed - built)) s," \
  "suites $((tested - prefixed)) s, timing $((ended - tested)) s, total $((ended - started)) s"
exit $failed
