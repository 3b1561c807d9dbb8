#!/usr/bin/env bash
# Installs what is missing, builds (warnings are errors, no benchmarks), and
# runs every test with ctest (build/); arguments go to that ctest run. Then,
# unless QB_WINE=0, the Windows build under Wine (scripts/wine-test.sh:
# cross-built into build-win/, its suites against the simulator, every Wine
# command in scripts/wine-sandbox.sh). Then, unless QB_SANITIZERS=0:
#  - the timer, host loop, serial port, exchange, simulator and recorder
#    tests built with ThreadSanitizer (build-tsan/, only those suites are built);
#  - every test built with AddressSanitizer and UndefinedBehaviorSanitizer
#    (build-asan/);
# and unless QB_PACKAGES=0, the Debian packages built, checked and installed
# into a clean Debian root (scripts/package.sh, scripts/install-test.sh).
# Each run must pass: the first failing one ends the script with its status.
# Suites that time a line hold a lock (tests/CMakeLists.txt), so two jobs
# run the others beside them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export QT_QPA_PLATFORM=offscreen
run_ctest() { (cd "$1" && shift && ctest -j2 --output-on-failure --no-label-summary --timeout 600 "$@"); }
passed() { echo "test.sh: $1 passed; $((SECONDS / 60)) min $((SECONDS % 60)) s so far"; }

bash "$root/scripts/install-deps.sh"

# The install test needs root: ours, or sudo's without a password.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo -n)
can_root=0
{ [ "$(id -u)" -eq 0 ] || sudo -n true 2>/dev/null; } && can_root=1

# The install test's clean Debian root is made while the first pass builds
# (it mostly waits on the mirror); the tests start once it is there, so
# that nothing else runs beside them.
ahead="" ahead_pid=""
if [ "${QB_PACKAGES:-1}" != 0 ] && [ $can_root = 1 ]; then
  bash "$root/scripts/install-deps.sh" debootstrap xvfb xauth xdotool
  ahead=$(mktemp -d /tmp/qb-install-ahead.XXXXXX)
  ${as_root[@]+"${as_root[@]}"} bash "$root/scripts/install-test.sh" --prepare "$ahead" \
    >"$ahead.log" 2>&1 &
  ahead_pid=$!
fi
# Runs at the end however the script ends, and keeps its status: nothing in
# it may fail.
drop_ahead() {
  local status=$? m
  if [ -n "$ahead" ]; then
    if [ -n "$ahead_pid" ]; then
      kill "$ahead_pid" 2>/dev/null || true
      wait "$ahead_pid" 2>/dev/null || true
    fi
    # Never delete through a mount that is still there.
    for m in $(findmnt -rn -o TARGET | grep "^$ahead/" | sort -r || true); do
      ${as_root[@]+"${as_root[@]}"} umount -l "$m" || true
    done
    if ! findmnt -rn -o TARGET | grep -q "^$ahead/"; then
      ${as_root[@]+"${as_root[@]}"} rm -rf --one-file-system "$ahead" || true
    fi
    rm -f "$ahead.log"
  fi
  exit $status
}
trap drop_ahead EXIT

# The tests time replies on pseudo-terminals; a build's files still being
# written out can hold up the kernel's delivery of their bytes, so every
# build is flushed to disk before its tests run.
bash "$root/scripts/build.sh" -DQB_WERROR=ON -DQB_BENCH=OFF
if [ -n "$ahead_pid" ]; then
  wait "$ahead_pid" || echo "test.sh: the clean root was not made ahead; the install test makes it"
  ahead_pid=""
  cat "$ahead.log"
fi
sync
run_ctest "${QB_BUILD_DIR:-$root/build}" "$@"
passed "the first pass"

if [ "${QB_WINE:-1}" != 0 ]; then
  echo "test.sh: the Windows build under Wine"
  # The whole pass runs where every /dev/ttyS*, /dev/ttyUSB* and
  # /dev/ttyACM* is /dev/null in a private mount namespace (checked before
  # anything runs); each Wine command in it goes through the sandbox again.
  bash "$root/scripts/wine-sandbox.sh" bash "$root/scripts/wine-test.sh"
  passed "the Windows pass"
fi

if [ "${QB_SANITIZERS:-1}" != 0 ]; then
# Every report stops the test that made it, which then fails.
# tests/tsan.supp holds the reports the checker cannot judge (Qt's own
# event queue, not built with it).
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp
export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

# The sanitizer builds optimise at -O1, as the sanitizers advise: their
# reports stay exact, and the test sources compile a third faster.
sanitizer_flags=(-DQB_BENCH=OFF -DQB_WERROR=ON "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG")

tsan_suites=(test_thdtimer test_loophost test_cpdrv test_exchange test_sim test_recorder)
echo "test.sh: ThreadSanitizer: ${tsan_suites[*]}"
QB_BUILD_DIR=$root/build-tsan QB_BUILD_TARGETS="${tsan_suites[*]}" \
  bash "$root/scripts/build.sh" -DQB_TSAN=ON "${sanitizer_flags[@]}"
sync
labels=$(IFS='|'; echo "${tsan_suites[*]}")
run_ctest "$root/build-tsan" -L "^($labels)\$"
passed "ThreadSanitizer"

echo "test.sh: AddressSanitizer and UndefinedBehaviorSanitizer: every test"
QB_BUILD_DIR=$root/build-asan bash "$root/scripts/build.sh" -DQB_ASAN=ON "${sanitizer_flags[@]}"
sync
run_ctest "$root/build-asan"
passed "AddressSanitizer and UndefinedBehaviorSanitizer"
fi

# The packages: built, checked by lintian, desktop-file-validate and
# appstreamcli, and installed into a clean Debian root, where the program,
# the tool and the simulated block are run (needs root and the mirror).
if [ "${QB_PACKAGES:-1}" != 0 ]; then
  echo "test.sh: packages"
  bash "$root/scripts/package.sh"
  if [ $can_root = 1 ]; then
    ${as_root[@]+"${as_root[@]}"} env QB_INSTALL_ROOT="${ahead:+$ahead/root}" \
      bash "$root/scripts/install-test.sh"
  else
    echo "test.sh: the install test needs root (debootstrap, chroot): left out"
  fi
  passed "packages"
fi
