#!/usr/bin/env bash
# Tries the three packages as a technician gets them: a clean Debian 12 root
# made by debootstrap --variant=minbase, the packages installed there with
# apt (which fetches their dependencies), then
#   1. quenbor-blocksim serves COM1 in a folder,
#   2. quenbor-cli ident reads the simulated block there,
#   3. quenbor --folder starts under Xvfb to its main window, and on SIGTERM
#      saves its settings into that folder.
#   install-test.sh [FOLDER_WITH_DEBS]     (default: build-package/)
#   install-test.sh --prepare DIR           only makes the clean root in DIR
#                                           (DIR/root), to be used later by
# QB_INSTALL_ROOT=DIR/root install-test.sh: a root made so ahead (test.sh
# makes it while it builds and tests) is used in place of a new one, and
# removed at the end like one; where it was not made whole, a new one is.
# Needs root (debootstrap, chroot, mount) and the network; the Debian mirror
# is the one this machine's apt uses. Prints how long each step took. The
# root lives in a temporary folder that is removed at the end; only
# /proc, a private /dev/pts and the X server's socket folder are mounted in
# it, never the host's /dev.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
debs_dir=${1:-$src/build-package}
suite=bookworm
window_title="Quenbor light"
wait_s=120 # generous: a loaded machine, a slow mirror
shop=/root/shop

say() { echo "install-test: $*"; }
die() {
  echo "install-test: $*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap, chroot, mount)"
prepare=""
if [ "${1:-}" = --prepare ]; then
  prepare=${2:?"--prepare needs a folder"}
  set -- # no packages needed to make the root
fi
mapfile -t debs < <(ls "$debs_dir"/quenbor_*.deb "$debs_dir"/quenbor-cli_*.deb \
  "$debs_dir"/quenbor-blocksim_*.deb 2>/dev/null)
[ -n "$prepare" ] || [ ${#debs[@]} -eq 3 ] ||
  die "no packages in $debs_dir: run scripts/package.sh first"
bash "$src/scripts/install-deps.sh" debootstrap xvfb xauth xdotool

# The mirror of this machine's apt sources that serves the suite's main.
mirror=$(
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -r "$f" ] || continue
      awk -v suite="$suite" 'BEGIN { RS = "" }
        $0 ~ ("Suites:[^\n]*[ \t]" suite "([ \t\n]|$)") && /Components:[^\n]*main/ {
          match($0, /URIs:[ \t]*[^ \t\n]+/); u = substr($0, RSTART, RLENGTH)
          sub(/URIs:[ \t]*/, "", u); print u }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -r "$f" ] || continue
      awk -v suite="$suite" '$1 == "deb" {
          i = 2
          if ($i ~ /^\[/) { while (i < NF && $i !~ /\]$/) i++; i++ } # [options]
          if ($(i + 1) == suite) print $i }' "$f"
    done
  } | head -1
)
[ -n "$mirror" ] || die "no Debian mirror for $suite in /etc/apt/sources.list(.d)"

# debootstrap ROOT LOG: a clean root, a download that breaks off tried
# again (the mirror, not our packages); false when it still cannot be made.
bootstrap() {
  local attempt
  for attempt in 1 2 3; do
    debootstrap --variant=minbase "$suite" "$1" "$mirror" >"$2" 2>&1 && return 0
    say "debootstrap attempt $attempt failed; trying again"
    rm -rf --one-file-system "$1"
    sleep 5
  done
  return 1
}
# A whole root made ahead has this mark at its top.
made_mark=.qb-install-root-made

if [ -n "$prepare" ]; then
  mkdir -p "$prepare"
  t0=$SECONDS
  say "debootstrap --variant=minbase $suite from $mirror into $prepare/root (ahead)"
  bootstrap "$prepare/root" "$prepare/debootstrap.log" || die "debootstrap failed"
  touch "$prepare/root/$made_mark"
  say "root made ahead in $((SECONDS - t0)) s"
  exit 0
fi

work=$(mktemp -d /tmp/qb-install-test.XXXXXX)
root=$work/root
mounts=()
pids=()
cleanup() {
  local status=$?
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
  done
  # Never delete through a mount that is still there.
  if findmnt -rn -o TARGET | grep -q "^$work/"; then
    echo "install-test: mounts left under $work; not removed" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit $status
}
trap cleanup EXIT

mount_in() { # mount_in TARGET mount-arguments...
  local target=$1
  shift
  mount "$@" "$target"
  mounts+=("$target")
}

t0=$SECONDS
ahead=${QB_INSTALL_ROOT:-}
if [ -n "$ahead" ] && [ -f "$ahead/$made_mark" ] && [ -z "$(findmnt -rn -o TARGET | grep "^$ahead/")" ]; then
  say "the clean root made ahead: $ahead"
  mv "$ahead" "$root"
  rm -f "$root/$made_mark"
else
  [ -n "$ahead" ] && say "no whole root made ahead in $ahead; making one"
  say "debootstrap --variant=minbase $suite from $mirror"
  bootstrap "$root" "$work/debootstrap.log" || { tail -20 "$work/debootstrap.log" >&2; die "debootstrap failed"; }
fi
t_bootstrap=$((SECONDS - t0))

mount_in "$root/proc" -t proc proc
mount_in "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=0620 devpts
ln -sf pts/ptmx "$root/dev/ptmx"
for dev in null zero urandom; do
  if [ ! -c "$root/dev/$dev" ]; then
    rm -f "$root/dev/$dev"
    touch "$root/dev/$dev"
    mount_in "$root/dev/$dev" --bind "/dev/$dev"
  fi
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
mkdir -p "$root/tmp/debs"
cp "${debs[@]}" "$root/tmp/debs/"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

t0=$SECONDS
say "apt-get install ${debs[*]##*/}"
in_root sh -c 'apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq /tmp/debs/*.deb' >"$work/apt.log" 2>&1 ||
  { tail -30 "$work/apt.log" >&2; die "apt-get install failed"; }
t_install=$((SECONDS - t0))
in_root dpkg-query -W quenbor quenbor-cli quenbor-blocksim

t0=$SECONDS
mkdir -p "$root$shop"
in_root sh -c "cd $shop && exec quenbor-blocksim" >"$work/blocksim.log" 2>&1 &
pids+=($!)
for ((i = 0; i < wait_s * 10; i++)); do
  [ -L "$root$shop/dosdevices/com1" ] && break
  kill -0 "${pids[0]}" 2>/dev/null || { cat "$work/blocksim.log" >&2; die "quenbor-blocksim ended"; }
  sleep 0.1
done
[ -L "$root$shop/dosdevices/com1" ] || die "quenbor-blocksim did not link dosdevices/com1"
say "quenbor-blocksim serves $(readlink "$root$shop/dosdevices/com1")"

say "quenbor-cli ident"
in_root sh -c "cd $shop && quenbor-cli --timeout 50 ident" ||
  die "quenbor-cli ident failed with status $?"
in_root quenbor-cli ports >/dev/null || die "quenbor-cli ports failed"
t_cli=$((SECONDS - t0))

# The X server runs here; its socket folder is mounted into the root.
t0=$SECONDS
mkdir -p -m 1777 /tmp/.X11-unix "$root/tmp/.X11-unix"
mount_in "$root/tmp/.X11-unix" --bind /tmp/.X11-unix
say "quenbor --folder $shop under xvfb-run"
gui_status=0
xvfb-run -a -f "$root/tmp/xauth" -s "-screen 0 1024x768x24 -nolisten tcp" \
  bash -s "$root" "$shop" "$window_title" "$wait_s" "$work/quenbor.log" <<'GUI' || gui_status=$?
set -u
root=$1 shop=$2 title=$3 wait_s=$4 log=$5
chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 DISPLAY="$DISPLAY" \
  XAUTHORITY=/tmp/xauth DBUS_SESSION_BUS_ADDRESS=disabled: \
  quenbor --folder "$shop" >"$log" 2>&1 &
pid=$!
if ! window=$(timeout "$wait_s" xdotool search --sync --onlyvisible --name "^$title\$"); then
  echo "install-test: no main window within $wait_s s" >&2
  kill "$pid" 2>/dev/null
  exit 1
fi
echo "install-test: main window $window: $(xdotool getwindowname "$window")"
sleep 1
kill -0 "$pid" 2>/dev/null || { echo "install-test: quenbor ended after showing its window" >&2; exit 1; }
kill -TERM "$pid"
wait "$pid"
status=$?
[ "$status" -eq $((128 + 15)) ] || { echo "install-test: quenbor ended with $status on SIGTERM" >&2; exit 1; }
GUI
t_gui=$((SECONDS - t0))
if [ -s "$work/quenbor.log" ]; then
  say "what quenbor wrote:"
  sed 's/^/  /' "$work/quenbor.log"
fi
[ $gui_status -eq 0 ] || die "the windowed program failed"
grep -qiE "fatal|could not (load|connect)|abort" "$work/quenbor.log" &&
  die "quenbor reported a fatal error"
[ -f "$root$shop/qb_store" ] || die "quenbor saved no qb_store in $shop"
say "qb_store saved in $shop"

say "passed: debootstrap ${t_bootstrap} s, apt install ${t_install} s," \
  "blocksim and cli ${t_cli} s, window ${t_gui} s; total $((SECONDS)) s"
