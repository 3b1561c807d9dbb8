#!/usr/bin/env bash
# The Wine sandbox runs a command only where every serial device of this
# machine is /dev/null, and refuses otherwise without running it. No Wine is
# needed: the command looked at is stat, which opens nothing.
#   check_wine_sandbox.sh ROOT
# Exit 77 (skipped) where no mount namespace can be made.
set -u
root=$1
sandbox=$root/scripts/wine-sandbox.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work

unshare -m true 2>/dev/null || unshare -r -m true 2>/dev/null || {
  echo "no mount namespace can be made here: skipped"
  exit 77
}

failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

devices=()
for dev in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
  [ -e "$dev" ] && devices+=("$dev")
done
before=$(for d in "${devices[@]}"; do stat -c '%n %t:%T' "$d"; done)

# Inside: every device is the null device, and the command runs.
out=$(bash "$sandbox" bash -c 'for d in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
  [ -e "$d" ] && stat -L -c "%t:%T" "$d"; done; echo ran' 2>&1)
status=$?
[ $status -eq 0 ] || fail "a plain run exited $status: $out"
[ "$(echo "$out" | tail -n 1)" = ran ] || fail "the command did not run: $out"
if [ ${#devices[@]} -gt 0 ]; then
  [ "$(echo "$out" | grep -vc '^1:3$')" -eq 1 ] || fail "a device inside is not /dev/null: $out"
fi

# Each refusal: status 70, the reason, and the command never ran.
refused() { # NAME EXPECTED-REASON ENV... -- (runs touch MARKER)
  local name=$1 reason=$2
  shift 2
  local marker=$work/ran-$name
  local err
  err=$(env "$@" bash "$sandbox" touch "$marker" 2>&1)
  local status=$?
  [ $status -eq 70 ] || fail "$name: exited $status, not 70: $err"
  [[ $err == *"$reason"* ]] || fail "$name: no reason \"$reason\" in: $err"
  [ ! -e "$marker" ] || fail "$name: the command ran"
}

refused SameNamespace "not in a mount namespace of its own" \
  QB_WINE_SANDBOX_NS="$(readlink /proc/self/ns/mnt)"
refused PrefixOutsideTemp "is not under" WINEPREFIX=/var/tmp/qb-wine-prefix-test
if [ ${#devices[@]} -gt 0 ]; then
  refused DeviceNotCovered "is still a device of this machine" QB_WINE_SANDBOX_TEST_NO_MOUNT=1
else
  echo "no serial device here: the refusal for an uncovered one is not shown"
fi
[ ! -e /var/tmp/qb-wine-prefix-test ] || fail "PrefixOutsideTemp: the prefix was made"

# The machine's own devices were never touched.
after=$(for d in "${devices[@]}"; do stat -c '%n %t:%T' "$d"; done)
[ "$before" = "$after" ] || fail "the machine's devices changed: $before / $after"

if [ $failures -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "wine sandbox: devices covered inside, refusals keep the command from running"
