#!/usr/bin/env bash
# Runs one command (Wine, or anything that starts it) where no serial device
# of this machine can be opened:
#
#   WINEPREFIX=/tmp/x/prefix scripts/wine-sandbox.sh COMMAND [ARG...]
#
# Wine's first start maps COM1 to /dev/ttyS0, and on our machines /dev/ttyS0
# is the machine's own console: it must never be opened. So the command runs
# in a private mount namespace (unshare -m --propagation private) in which
# every /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* is /dev/null, bind-mounted
# over it. Before the command runs, the script checks that it really is in a
# namespace of its own and that each of those names is now the null device
# (character device 1,3, by stat, which opens nothing); otherwise it refuses
# and the command never runs. The bind mounts live and die with the
# namespace: the machine's own /dev is never touched.
#
# WINEPREFIX must name a folder under the temporary folder (made when
# missing); without it a fresh one is made and removed at the end. The Wine
# server of the prefix is stopped when the command ends. Exit status: the
# command's, or 70 when the script refused.
#
# As root the namespace needs no more; another user gets one through a user
# namespace (unshare -r), where the kernel allows that.
set -euo pipefail

refused=70
server_end_s=30 # the longest the Wine server is waited for at the end
self=$(readlink -f "$0")
tmp_root=$(readlink -f "${TMPDIR:-/tmp}")

refuse() {
  echo "wine-sandbox: refused: $1" >&2
  exit "$refused"
}

[ $# -gt 0 ] || refuse "no command given"

# The devices that must not be reached, as this machine has them.
serial_devices() {
  local dev
  for dev in /dev/ttyS* /dev/ttyUSB* /dev/ttyACM*; do
    [ -e "$dev" ] || [ -L "$dev" ] || continue
    echo "$dev"
  done
}

# Major and minor numbers (hexadecimal, as stat prints them) of the null device.
null_device=1:3

if [ "${QB_WINE_SANDBOX_NS:-}" = "" ]; then
  # Outside: start again inside a mount namespace of our own, remembering
  # the namespace we came from so the inside can tell it is elsewhere.
  outer_ns=$(readlink /proc/self/ns/mnt)
  command -v unshare >/dev/null || refuse "unshare is missing (package util-linux)"
  as_user=()
  [ "$(id -u)" -eq 0 ] || as_user=(-r)
  QB_WINE_SANDBOX_NS=$outer_ns exec unshare "${as_user[@]}" -m --propagation private \
    bash "$self" "$@"
fi

# Inside. A namespace that is still the one we came from would carry the
# bind mounts out to the whole machine: never mount there.
inner_ns=$(readlink /proc/self/ns/mnt)
[ "$inner_ns" != "$QB_WINE_SANDBOX_NS" ] ||
  refuse "not in a mount namespace of its own ($inner_ns); start it as scripts/wine-sandbox.sh"
[ "$(stat -L -c '%F %t:%T' /dev/null)" = "character special file $null_device" ] ||
  refuse "/dev/null is not the null device"

mapfile -t devices < <(serial_devices)
if [ "${QB_WINE_SANDBOX_TEST_NO_MOUNT:-}" != 1 ]; then # test hook: skip the mounts
  for dev in "${devices[@]}"; do
    mount --bind /dev/null "$dev" || refuse "cannot bind /dev/null over $dev"
  done
fi
for dev in "${devices[@]}"; do
  what=$(stat -L -c '%F %t:%T' "$dev" 2>/dev/null || echo missing)
  [ "$what" = "character special file $null_device" ] ||
    refuse "$dev is still a device of this machine ($what), not /dev/null"
done

# A private prefix under the temporary folder.
made_prefix=
if [ -z "${WINEPREFIX:-}" ]; then
  WINEPREFIX=$(mktemp -d "$tmp_root/qb-wine.XXXXXX")/prefix
  made_prefix=$(dirname "$WINEPREFIX")
fi
WINEPREFIX=$(readlink -m "$WINEPREFIX")
case $WINEPREFIX in
  "$tmp_root"/?*) ;;
  *) refuse "WINEPREFIX $WINEPREFIX is not under $tmp_root" ;;
esac
mkdir -p "$WINEPREFIX"
export WINEPREFIX WINEDEBUG=${WINEDEBUG:--all}

wineserver=
for candidate in /usr/lib/wine/wineserver64 /usr/lib/wine/wineserver /usr/bin/wineserver; do
  [ -x "$candidate" ] && { wineserver=$candidate; break; }
done

# A server already running for this prefix (left by an earlier run, maybe
# started elsewhere) is stopped first: Wine here must not reach it.
if [ -n "$wineserver" ]; then
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
fi

# At the end the server is let go as Wine ends it, which writes the
# registry to the prefix (it ends a few seconds after its last program);
# one that does not end by then is stopped.
finish() {
  if [ -n "$wineserver" ]; then
    timeout "$server_end_s" "$wineserver" -w >/dev/null 2>&1 || true
    "$wineserver" -k >/dev/null 2>&1 || true
    "$wineserver" -w >/dev/null 2>&1 || true
  fi
  [ -z "$made_prefix" ] || rm -rf "$made_prefix"
}
trap finish EXIT

status=0
"$@" || status=$?
exit "$status"
